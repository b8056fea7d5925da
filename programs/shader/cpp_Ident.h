#ifndef CPP_IDENT_H
#define CPP_IDENT_H

// Characters of preprocessor identifiers: an ASCII letter or '_' first,
// then letters, digits and '_'.  Plain comparisons: these run for every
// character of every line, and the programs keep the "C" locale anyway.
inline bool
CPPisIdentStart(char c)
{
    return unsigned((unsigned char)c | 0x20) - 'a' < 26u || c == '_';
}

inline bool
CPPisIdentChar(char c)
{
    return CPPisIdentStart(c) || unsigned((unsigned char)c) - '0' < 10u;
}

// White space as isspace() gives it in the "C" locale.
inline bool
CPPisSpace(char c)
{
    return c == ' ' || unsigned((unsigned char)c) - '\t' < 5u;
}

#endif
