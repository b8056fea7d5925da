#include "ZCC_ArgList.h"

#include <cstdlib>
#include <cstring>

bool
ZCC_ArgList::init()
{
    count = 0;
    names = (char **)calloc(1, sizeof(char *));
    types = (int *)calloc(1, sizeof(int));
    if (!names || !types)
    {
        free(names);
        free(types);
        names = nullptr;
        types = nullptr;
        return false;
    }
    return true;
}

bool
ZCC_ArgList::append(const char *name, int type)
{
    if (!names || !types)
        return false;
    char *copy = strdup(name ? name : "");
    char **n = copy ? (char **)realloc(names, sizeof(char *) * (count + 1)) : nullptr;
    if (!n)
    {
        free(copy);
        return false;
    }
    names = n;
    int *t = (int *)realloc(types, sizeof(int) * (count + 1));
    if (!t)
    {
        free(copy);
        return false;
    }
    types = t;
    names[count] = copy;
    types[count] = type;
    ++count;
    return true;
}

bool
ZCC_ArgList::copyTo(ZCC_ArgList &dest) const
{
    const int n = count > 0 ? count : 1;
    dest.count = 0;
    dest.names = (char **)calloc(n, sizeof(char *));
    dest.types = (int *)calloc(n, sizeof(int));
    if (!dest.names || !dest.types)
    {
        dest.clear(false);
        return false;
    }
    if (count <= 0)
    {
        dest.types[0] = -2;
        return true;
    }
    for (int i = 0; i < count; ++i)
    {
        dest.names[i] = strdup(names[i] ? names[i] : "");
        dest.types[i] = types[i];
        if (!dest.names[i])
        {
            dest.count = i;
            dest.clear(true);
            return false;
        }
    }
    dest.count = count;
    return true;
}

void
ZCC_ArgList::clear(bool freeNames)
{
    if (freeNames && names)
        for (int i = 0; i < count; ++i)
            free(names[i]);
    free(names);
    free(types);
    names = nullptr;
    types = nullptr;
    count = 0;
}
