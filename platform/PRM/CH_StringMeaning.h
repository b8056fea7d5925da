#ifndef CH_STRINGMEANING_H
#define CH_STRINGMEANING_H

// What the text of a parameter default means.  The numbers are stable.
enum CH_StringMeaning
{
    // Plain text.
    CH_STRING_LITERAL = 0,
    // An expression inside back quotes within the text.
    CH_EXPRESSION_IN_QUOTES = 1,
    // A script expression.
    CH_EXPRESSION_SCRIPT = 2,
    // A host expression ("$TIMESTEP", "ch(...)"): the host evaluates it;
    // without a host the default's number stands.
    CH_OLD_EXPRESSION = 3
};

#endif
