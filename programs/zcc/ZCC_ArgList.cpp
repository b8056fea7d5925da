/*
 * Manages an argument list whose two arrays live in one allocation, so only names is passed to
 * free and types is worked out again whenever the slot count changes. init or copyTo sets up the
 * block that append needs, and clear puts the list back to empty.
 */
#include "ZCC_ArgList.h"

#include <cstdlib>
#include <cstring>

// The names and the types share one block: n name slots, then n types.
namespace
{
char **
newBlock(int n)
{
    return (char **)calloc(1, (sizeof(char *) + sizeof(int)) * (size_t)n);
}

int *
typesOf(char **block, int n)
{
    return (int *)(block + n);
}
} // namespace

bool
ZCC_ArgList::init()
{
    count = 0;
    names = newBlock(1);
    types = names ? typesOf(names, 1) : nullptr;
    return names != nullptr;
}

bool
ZCC_ArgList::append(const char *name, int type)
{
    if (!names || !types)
        return false;
    // Copied before the block is touched, so a failure here or in realloc leaves the list as it
    // was.
    char *copy = strdup(name ? name : "");
    if (!copy)
        return false;
    // the block holds count slots of each (one at least)
    const int had = count > 0 ? count : 1;
    const int want = count + 1;
    if (want > had)
    {
        // With 8-byte pointers and 4-byte ints, growing from 3 to 4 slots moves the types from
        // offset 24 to 32. The two ranges overlap, and the new name slot lies where the first
        // types were, so the move must come before names[count] is written.
        char **n = (char **)realloc(names, (sizeof(char *) + sizeof(int)) * (size_t)want);
        if (!n)
        {
            free(copy);
            return false;
        }
        // the types move up behind the larger name array
        memmove(typesOf(n, want), typesOf(n, had), sizeof(int) * (size_t)had);
        names = n;
        types = typesOf(n, want);
    }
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
    dest.names = newBlock(n);
    dest.types = dest.names ? typesOf(dest.names, n) : nullptr;
    if (!dest.names)
        return false;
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
            // Limits clear to the names copied before the one that failed.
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
    names = nullptr;
    types = nullptr;
    count = 0;
}
