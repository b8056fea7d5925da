/*
 * Evaluates a preprocessor condition to 1, 0 or a syntax error without building a tree. evaluate
 * scans left to right, keeping one stack of values and one of pending operators; readOperand turns
 * literals, macro names and the built-in tests into values, and apply folds the top of the value
 * stack with an operator. The operand flag makes operands and binary operators alternate.
 */
#include "cpp_Expression.h"
#include "cpp_Ident.h"

#include "CPP_Manager.h"
#include "cpp_Macro.h"

#include "UT_IntArray.h"
#include "UT_String.h"
#include "UT_WorkBuffer.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
// The values index theOps, so both lists must keep the same order. Two-character operators stand
// first; otherwise <= would match as < and leave a stray =.
enum OpCode
{
    OP_AND, OP_OR, OP_EQ, OP_NE, OP_LE, OP_GE, OP_BITAND, OP_BITOR, OP_XOR,
    OP_LT, OP_GT, OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD, OP_NOT, OP_COMPL,
    OP_OPEN, OP_CLOSE, OP_COUNT
};

struct OpInfo
{
    const char *myText;
    // A lower number binds tighter. && and || share a level, so 1 || 0 && 0 is taken left to right
    // and gives 0. The 9 of an open parenthesis is above every binary operator, so none of them
    // pops it.
    int myPrecedence;
};

// Tried in this order at each position.
const OpInfo theOps[OP_COUNT] = {
    {"&&", 7}, {"||", 7}, {"==", 5}, {"!=", 5}, {"<=", 4}, {">=", 4},
    {"&", 6},  {"|", 6},  {"^", 6},  {"<", 4},  {">", 4},  {"+", 3},
    {"-", 3},  {"*", 2},  {"/", 2},  {"%", 2},  {"!", 1},  {"~", 1},
    {"(", 9},  {")", 0},
};

const int MAX_IDENT = 1024;

inline void
skipSpace(const char *&p)
{
    while (*p && std::isspace((unsigned char)*p))
        p++;
}

// 32-bit arithmetic that wraps instead of overflowing.
inline int
wrap(int64 v)
{
    return (int)(uint32)(uint64)v;
}

// Pops the right operand and overwrites the left one with the result, so each successful call
// shrinks the stack by one. A zero divisor is no error: division gives 1000, which counts as true,
// and remainder gives 0.
bool
apply(UT_IntArray &values, int op)
{
    if (values.entries() < 2)
        return false;
    int r = values.last();
    values.removeAt(values.entries() - 1);
    int l = values.last();
    int v = 0;
    switch (op)
    {
    // Both sides were evaluated before this point, so && and || do not short-circuit and a syntax
    // error on the right still fails.
    case OP_AND: v = l && r; break;
    case OP_OR: v = l || r; break;
    case OP_EQ: v = l == r; break;
    case OP_NE: v = l != r; break;
    case OP_LE: v = l <= r; break;
    case OP_GE: v = l >= r; break;
    case OP_LT: v = l < r; break;
    case OP_GT: v = l > r; break;
    case OP_BITAND: v = l & r; break;
    case OP_BITOR: v = l | r; break;
    case OP_XOR: v = l ^ r; break;
    case OP_ADD: v = wrap((int64)l + r); break;
    case OP_SUB: v = wrap((int64)l - r); break;
    case OP_MUL: v = wrap((int64)l * r); break;
    // INT_MIN / -1 wraps to INT_MIN; INT_MIN % -1 is 0.
    case OP_DIV: v = r == 0 ? 1000 : wrap((int64)l / r); break;
    case OP_MOD: v = r == 0 ? 0 : (int)((int64)l % r); break;
    case OP_NOT: v = r == 0; break;
    // Only the low 16 bits are kept: ~1 gives 65534, never a negative number.
    case OP_COMPL: v = (~r) & 0xFFFF; break;
    default: v = 0; break;
    }
    values.last() = v;
    return true;
}

// An identifier of at most MAX_IDENT characters.
void
readIdent(const char *&p, UT_WorkBuffer &word)
{
    word.clear();
    int n = 0;
    while (CPPisIdentChar(*p) && n < MAX_IDENT)
    {
        word.append(*p++);
        n++;
    }
}

// A double-quoted string (a backslash keeps a following quote; backslashes
// stay) or an identifier.  False on anything else.
bool
readStringOrIdent(const char *&p, UT_WorkBuffer &text, bool &wasIdent)
{
    text.clear();
    wasIdent = false;
    if (*p == '"')
    {
        p++;
        while (*p && *p != '"')
        {
            // The backslash is copied here and the quote below, so "a\"b" yields four characters,
            // the backslash among them.
            if (*p == '\\' && p[1] == '"')
            {
                text.append(*p++);
            }
            text.append(*p++);
        }
        if (*p != '"')
            return false;
        p++;
        return true;
    }
    if (!CPPisIdentStart(*p))
        return false;
    readIdent(p, text);
    wasIdent = true;
    return true;
}

bool
expectChar(const char *&p, char c)
{
    skipSpace(p);
    if (*p != c)
        return false;
    p++;
    return true;
}

// "(" name ")" with optional white space around the name.
bool
readParenName(const char *&p, UT_WorkBuffer &name)
{
    if (!expectChar(p, '('))
        return false;
    skipSpace(p);
    name.clear();
    while (CPPisIdentChar(*p))
        name.append(*p++);
    return expectChar(p, ')');
}

// The decimal value of text's leading digits (an optional sign first).
int
leadingDecimal(const char *text)
{
    const char *p = text;
    bool neg = false;
    if (*p == '-' || *p == '+')
        neg = *p++ == '-';
    // Unsigned so that a long number wraps instead of overflowing. Only decimal is known: a macro
    // body 0x10 gives 0 and 010 gives 10.
    uint32 v = 0;
    while (std::isdigit((unsigned char)*p))
        v = v * 10u + (uint32)(*p++ - '0');
    return (int)(neg ? 0u - v : v);
}

// The first token of a macro body: a quoted string or an identifier.
void
firstBodyToken(const char *body, UT_WorkBuffer &out)
{
    const char *p = body ? body : "";
    skipSpace(p);
    bool ident;
    if (!readStringOrIdent(p, out, ident))
        out.clear();
}

bool
readOperand(const CPP_Manager &mgr, const char *&p, int &value)
{
    if (std::isdigit((unsigned char)*p) || *p == '-')
    {
        bool neg = false;
        if (*p == '-')
        {
            neg = true;
            p++;
        }
        uint32 v = 0;
        // Only a lower-case x marks hex. Digits past 32 bits push the high ones out, and
        // 0xFFFFFFFF becomes -1.
        if (p[0] == '0' && p[1] == 'x')
        {
            p += 2;
            while (std::isxdigit((unsigned char)*p))
            {
                int c = std::tolower((unsigned char)*p++);
                v = v * 16u + (uint32)(std::isdigit(c) ? c - '0' : c - 'a' + 10);
            }
        }
        else
        {
            const char *start = p;
            while (std::isdigit((unsigned char)*p))
                p++;
            // Base detection: a leading 0 is octal; stop at the first digit
            // that does not belong.
            uint32 base = (*start == '0') ? 8u : 10u;
            // p already stands past the whole digit run, so 019 gives 1 and its 9 is dropped, not
            // read as another operand.
            for (const char *q = start; q < p && (uint32)(*q - '0') < base; q++)
                v = v * base + (uint32)(*q - '0');
        }
        value = (int)(neg ? 0u - v : v);
        return true;
    }
    if (!CPPisIdentStart(*p))
        return false;

    UT_WorkBuffer word;
    readIdent(p, word);
    const char *w = word.buffer();
    UT_WorkBuffer name;
    if (!::strcmp(w, "defined"))
    {
        if (!readParenName(p, name))
            return false;
        value = mgr.isDefined(name.buffer()) ? 1 : 0;
        return true;
    }
    if (!::strcmp(w, "environment"))
    {
        if (!readParenName(p, name))
            return false;
        // Tests presence alone: a variable set to nothing still gives 1.
        value = ::getenv(name.buffer()) ? 1 : 0;
        return true;
    }
    if (!::strcmp(w, "access"))
    {
        bool ident;
        if (!expectChar(p, '('))
            return false;
        skipSpace(p);
        if (!readStringOrIdent(p, name, ident) || !expectChar(p, ')'))
            return false;
        UT_String path(name.buffer(), 1);
        path.expandVariables();
        value = ::access(path.nonNullBuffer(), R_OK) == 0 ? 1 : 0;
        return true;
    }
    if (!::strcmp(w, "strcmp"))
    {
        UT_WorkBuffer a, b;
        bool ia, ib;
        if (!expectChar(p, '('))
            return false;
        skipSpace(p);
        if (!readStringOrIdent(p, a, ia) || !expectChar(p, ','))
            return false;
        skipSpace(p);
        if (!readStringOrIdent(p, b, ib) || !expectChar(p, ')'))
            return false;
        // Bare identifiers that name macros are replaced by the first token of the body; other
        // identifiers and quoted text stand for themselves. Only one level is resolved, and the
        // result is strcmp's own, so equal texts give 0.
        UT_WorkBuffer ta, tb;
        const cpp_Macro *m;
        if (ia && (m = mgr.findMacro(a.buffer())))
            firstBodyToken(m->getBody(), ta);
        else
            ta.strcpy(a.buffer());
        if (ib && (m = mgr.findMacro(b.buffer())))
            firstBodyToken(m->getBody(), tb);
        else
            tb.strcpy(b.buffer());
        value = ::strcmp(ta.buffer(), tb.buffer());
        return true;
    }
    const cpp_Macro *m = mgr.findMacro(w);
    if (!m)
    {
        // An undefined name counts as 0, but a macro with an empty body is a syntax error.
        value = 0;
        return true;
    }
    const char *body = m->getBody() ? m->getBody() : "";
    skipSpace(body);
    if (!*body)
        return false;
    value = leadingDecimal(body);
    return true;
}
} // namespace

int
cpp_Expression::evaluate(const CPP_Manager &mgr, const char *text)
{
    if (!text || !*text)
        return SYNTAX_ERROR;
    UT_IntArray values;
    UT_IntArray ops;
    bool operand = false;
    const char *p = text;
    for (;;)
    {
        skipSpace(p);
        if (!*p)
            break;
        int op = -1;
        for (int i = 0; i < OP_COUNT; i++)
        {
            size_t len = ::strlen(theOps[i].myText);
            if (!::strncmp(p, theOps[i].myText, len))
            {
                op = i;
                break;
            }
        }
        // A minus directly before a digit belongs to the number, so a subtraction of a literal has
        // a space after its sign, as in 5 - 3.
        if (op == OP_SUB && std::isdigit((unsigned char)p[1]))
            op = -1;
        if (op < 0)
        {
            int value;
            if (operand || !readOperand(mgr, p, value))
                return SYNTAX_ERROR;
            values.append(value);
            operand = true;
            continue;
        }
        if (op == OP_OPEN)
        {
            if (operand)
                return SYNTAX_ERROR;
            ops.append(op);
            p++;
            continue;
        }
        if (op == OP_CLOSE)
        {
            if (!operand)
                return SYNTAX_ERROR;
            while (ops.entries() && ops.last() != OP_OPEN)
            {
                if (!apply(values, ops.last()))
                    return SYNTAX_ERROR;
                ops.removeAt(ops.entries() - 1);
            }
            if (!ops.entries())
                return SYNTAX_ERROR;
            ops.removeAt(ops.entries() - 1);
            operand = true;
            p++;
            continue;
        }
        if (op == OP_NOT || op == OP_COMPL)
        {
            if (operand)
                return SYNTAX_ERROR;
            // A placeholder left operand lets apply treat unary operators as binary: !5 holds 0
            // and 5, and only the 5 is looked at, giving 0.
            values.append(0);
            operand = true;
        }
        if (!operand)
            return SYNTAX_ERROR;
        int prec = theOps[op].myPrecedence;
        // Equal levels are applied first, which makes binary operators left-associative: 8 - 3 - 2
        // becomes 5 - 2. In 2 + 3 * 4 the + waits, as its level 3 is above 2.
        while (ops.entries() && theOps[ops.last()].myPrecedence <= prec)
        {
            if (!apply(values, ops.last()))
                return SYNTAX_ERROR;
            ops.removeAt(ops.entries() - 1);
        }
        ops.append(op);
        operand = false;
        p += ::strlen(theOps[op].myText);
    }
    // An unclosed parenthesis is still on the stack here; it uses up a value like an operator, so
    // apply runs short and the text is a syntax error.
    while (ops.entries())
    {
        if (!apply(values, ops.last()))
            return SYNTAX_ERROR;
        ops.removeAt(ops.entries() - 1);
    }
    if (!values.entries())
        return SYNTAX_ERROR;
    return values.last() != 0 ? 1 : 0;
}
