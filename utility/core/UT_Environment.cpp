/*
 * Keeps a sorted, null-terminated array of name=value texts and makes environ point at it. The
 * set, get, unset and list calls run ensureEnvironment before they touch the array; it adopts a
 * replaced environ or corrects the count, so the index work that follows sees the current entries.
 * Lookups and inserts are binary searches by cmpVarName, which depends on the order cmpString
 * gives the whole texts. A set of owned pointers decides which texts may be freed.
 */
#include "UT_Environment.h"

#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

extern char **environ;

namespace {

// The private array, its number of entries and its number of slots (the
// terminating null excluded).
char **theEnv = nullptr;
int theCount = 0;
int theCapacity = 0;

// Entries this file allocated. Code outside may replace entries of the
// array in place (setenv, putenv); only our own texts are ever freed.
std::unordered_set<const char *> &
ownedEntries()
{
    static std::unordered_set<const char *> *theOwned =
        new std::unordered_set<const char *>();
    return *theOwned;
}

std::vector<char **> &
retiredArrays()
{
    static std::vector<char **> *theRetired = new std::vector<char **>();
    return *theRetired;
}

void
freeEntry(char *entry)
{
    // erase returns 0 for a text that came from outside, which is then left alone. An owned one is
    // also forgotten, so its address cannot be mistaken for ours later.
    if (entry && ownedEntries().erase(entry))
        ::free(entry);
}

void
reserveSlots(int slots)
{
    if (slots <= theCapacity)
        return;
    // Doubles from at least 16: with 20 slots full, a request for 21 gives 40. The extra slot
    // allocated holds the null.
    int cap = theCapacity < 16 ? 16 : theCapacity;
    while (cap < slots)
        cap *= 2;
    theEnv = static_cast<char **>(
        ::realloc(static_cast<void *>(theEnv), sizeof(char *) * (size_t(cap) + 1)));
    theCapacity = cap;
    // realloc may move the array; without this NEED_RESET would report a replaced environ.
    environ = theEnv;
}

// Rebuilds when environ was replaced; recounts when code outside removed an
// entry of the array in place (unsetenv shifts the tail down).
void
ensureEnvironment()
{
    if (NEED_RESET())
    {
        initializeEnvironment();
        return;
    }
    // A shorter array shows as a null in the last counted slot, a longer one as a text where the
    // terminator was.
    if (theEnv[theCount] || (theCount > 0 && !theEnv[theCount - 1]))
    {
        int n = 0;
        while (theEnv[n])
            ++n;
        theCount = n;
    }
}

bool
validName(const char *name)
{
    return name && *name && !::strchr(name, '=');
}

} // namespace

bool
NEED_RESET()
{
    return !theEnv || environ != theEnv;
}

int
cmpString(const void *a, const void *b)
{
    return ::strcmp(*static_cast<char *const *>(a), *static_cast<char *const *>(b));
}

int
cmpVarName(const char *name, const char *entry)
{
    const unsigned char *n = reinterpret_cast<const unsigned char *>(name);
    const unsigned char *e = reinterpret_cast<const unsigned char *>(entry);
    for (; *n; ++n, ++e)
    {
        if (*n != *e)
            return int(*n) - int(*e);
    }
    // The name is treated as if it ended in '=', and bytes compare unsigned as in strcmp, so the
    // result agrees with the sort. For A against A1=x it gives '=' minus '1', 61 - 49 = 12: A
    // sorts after A1.
    return int('=') - int(*e);
}

void
sortEnvironment()
{
    if (theEnv && theCount > 1)
        ::qsort(theEnv, size_t(theCount), sizeof(char *), cmpString);
}

void
initializeEnvironment()
{
    char **src = environ;
    int n = 0;
    if (src)
        while (src[n])
            ++n;

    char **old = theEnv;
    int cap = n + 16;
    char **env = static_cast<char **>(::malloc(sizeof(char *) * (size_t(cap) + 1)));
    int count = 0;
    auto &owned = ownedEntries();
    for (int i = 0; i < n; ++i)
    {
        char *entry = src[i];
        if (!::strchr(entry, '='))
            continue;
        // Our own texts move over as they are; others are copied.
        if (!owned.count(entry))
        {
            entry = ::strdup(entry);
            owned.insert(entry);
        }
        env[count++] = entry;
    }
    env[count] = nullptr;

    theEnv = env;
    theCount = count;
    theCapacity = cap;
    environ = theEnv;
    // Code that saved environ may put our previous array back: keep it.
    if (old)
        retiredArrays().push_back(old);
    sortEnvironment();
}

int
findVariable(const char *name)
{
    if (!name || !theEnv || theCount <= 0)
        return -1;
    int lo = 0;
    int hi = theCount - 1;
    int c = cmpVarName(name, theEnv[lo]);
    if (c == 0)
        return lo;
    if (c < 0)
        return -1;
    c = cmpVarName(name, theEnv[hi]);
    if (c == 0)
        return hi;
    if (c > 0)
        return -1;
    // theEnv[lo] < name < theEnv[hi]
    while (hi - lo > 1)
    {
        int mid = lo + (hi - lo) / 2;
        c = cmpVarName(name, theEnv[mid]);
        if (c == 0)
            return mid;
        if (c < 0)
            hi = mid;
        else
            lo = mid;
    }
    return -1;
}

int
CorvaneSetenv(const char *name, const char *value)
{
    if (!validName(name))
        return -1;
    if (!value)
        value = "";
    ensureEnvironment();

    // The new text is complete before the old one is freed, so value may point into the variable's
    // present text. A and bc take 1 + 2 + 2 = 5 bytes, the last two for '=' and the NUL.
    size_t nlen = ::strlen(name);
    size_t vlen = ::strlen(value);
    char *entry = static_cast<char *>(::malloc(nlen + vlen + 2));
    ::memcpy(entry, name, nlen);
    entry[nlen] = '=';
    ::memcpy(entry + nlen + 1, value, vlen + 1);
    ownedEntries().insert(entry);

    int idx = findVariable(name);
    if (idx >= 0)
    {
        char *old = theEnv[idx];
        theEnv[idx] = entry;
        freeEntry(old);
        return 0;
    }

    reserveSlots(theCount + 1);
    // Insert at the sorted position: the name decides the order against
    // every other entry.
    int lo = 0;
    int hi = theCount;
    // Finds the first entry that sorts after name. The move below takes the terminator along: with
    // 3 entries and lo at 1, 3 slots move up.
    while (lo < hi)
    {
        int mid = lo + (hi - lo) / 2;
        if (cmpVarName(name, theEnv[mid]) > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    ::memmove(static_cast<void *>(theEnv + lo + 1), static_cast<void *>(theEnv + lo),
              sizeof(char *) * size_t(theCount - lo + 1));
    theEnv[lo] = entry;
    ++theCount;
    return 0;
}

int
CorvanePutenv(const char *text)
{
    if (!text)
        return -1;
    // Splits at the first '=', so A=b=c sets A to b=c, while =x yields an empty name that
    // CorvaneSetenv rejects.
    const char *eq = ::strchr(text, '=');
    if (!eq)
        return -1;
    size_t nlen = size_t(eq - text);
    char small[256];
    char *name = nlen < sizeof(small) ? small : static_cast<char *>(::malloc(nlen + 1));
    ::memcpy(name, text, nlen);
    name[nlen] = '\0';
    int result = CorvaneSetenv(name, eq + 1);
    if (name != small)
        ::free(name);
    return result;
}

const char *
CorvaneGetenv(const char *name)
{
    if (!name)
        return nullptr;
    ensureEnvironment();
    int idx = findVariable(name);
    if (idx < 0)
        return nullptr;
    return theEnv[idx] + ::strlen(name) + 1;
}

int
CorvaneUnsetenv(const char *name)
{
    if (!name)
        return -1;
    ensureEnvironment();
    int idx = findVariable(name);
    if (idx < 0)
        return -1;
    // Saved before the shift overwrites its slot. The shift includes the null: with 3 entries and
    // idx 1, 2 slots move down.
    char *old = theEnv[idx];
    ::memmove(static_cast<void *>(theEnv + idx), static_cast<void *>(theEnv + idx + 1),
              sizeof(char *) * size_t(theCount - idx));
    --theCount;
    freeEntry(old);
    return 0;
}

char **
CorvaneGetenvlist()
{
    ensureEnvironment();
    return theEnv;
}
