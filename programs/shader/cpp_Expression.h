#ifndef CPP_EXPRESSION_H
#define CPP_EXPRESSION_H

// Conditions of #if and #elif: integer expressions over numbers, macro
// values and the tests defined(), environment(), access() and strcmp(),
// scanned with a value stack and an operator stack.  The text is not
// macro-expanded.

class CPP_Manager;

class cpp_Expression
{
public:
    enum { SYNTAX_ERROR = -1 };

    // 1 true, 0 false, -1 syntax error.
    static int evaluate(const CPP_Manager &manager, const char *text);
};

#endif
