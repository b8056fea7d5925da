#ifndef ZCC_ParseValue_h
#define ZCC_ParseValue_h

#include "ZCC_Statement.h"

// The value every grammar symbol carries (also the token value yylval).
struct ParseValue
{
    char *name;          // identifier, constant, reference name or "ERROR"
    int type;            // type code
    int computed;        // 0 literal; storage kind in declaration specifiers
    void *values;        // literal value, or an argument list
    ZCC_StatementList *code;
    int keywordLine;
    char *componentVector;
    char *componentIndex;
    // Token values from the scanner.
    int ival;
    double dval;
};

// Name none, type -1, computed 1, values none, code none, keyword line -1,
// component names none.
void resetParseValue(ParseValue &v);
// Copies made during a parse, freed when it ends.
char *parseString(const char *text);
void *parseAlloc(size_t size);
// An initialised argument list whose names are freed with the parse's
// allocations unless a rule hands the list on first.
ZCC_ArgList *parseArgList();
void freeParseAllocations();

#endif
