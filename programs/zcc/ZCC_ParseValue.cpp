/*
 * Manages the memory behind the parser's values. Strings, raw blocks and argument lists are
 * recorded in two registries as they are made, and freeParseAllocations releases them together, so
 * grammar rules need not free them singly.
 */
#include "ZCC_ParseValue.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
std::vector<void *> &
allocations()
{
    // Never destroyed: a run that exits during the parse (an output that
    // cannot be written) keeps its parse values reachable to the end.
    static std::vector<void *> *theAllocations = new std::vector<void *>;
    return *theAllocations;
}

std::vector<ZCC_ArgList *> &
argLists()
{
    static std::vector<ZCC_ArgList *> *theLists = new std::vector<ZCC_ArgList *>;
    return *theLists;
}
}

void
resetParseValue(ParseValue &v)
{
    // Pointers are overwritten, not freed.
    v.name = nullptr;
    v.type = -1;
    v.computed = 1;
    v.values = nullptr;
    v.code = nullptr;
    v.keywordLine = -1;
    v.componentVector = nullptr;
    v.componentIndex = nullptr;
    v.ival = 0;
    v.dval = 0;
}

char *
parseString(const char *text)
{
    char *s = strdup(text ? text : "");
    if (s)
        allocations().push_back(s);
    return s;
}

void *
parseAlloc(size_t size)
{
    // The block is zeroed, and a size of 0 still yields one byte.
    void *p = calloc(1, size ? size : 1);
    if (p)
        allocations().push_back(p);
    return p;
}

ZCC_ArgList *
parseArgList()
{
    ZCC_ArgList *a = (ZCC_ArgList *)parseAlloc(sizeof(ZCC_ArgList));
    // A list whose init fails is still returned, but only its block is registered.
    if (a && a->init())
        argLists().push_back(a);
    return a;
}

void
freeParseAllocations()
{
    // Lists are cleared first because their structures are themselves blocks freed by the loop
    // below.
    for (ZCC_ArgList *a : argLists())
        a->clear(true);
    argLists().clear();
    for (void *p : allocations())
        free(p);
    allocations().clear();
}
