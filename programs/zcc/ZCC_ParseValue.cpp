#include "ZCC_ParseValue.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
std::vector<void *> &
allocations()
{
    static std::vector<void *> theAllocations;
    return theAllocations;
}
}

void
resetParseValue(ParseValue &v)
{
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
    void *p = calloc(1, size ? size : 1);
    if (p)
        allocations().push_back(p);
    return p;
}

void
freeParseAllocations()
{
    for (void *p : allocations())
        free(p);
    allocations().clear();
}
