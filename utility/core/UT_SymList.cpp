/*
 * Holds names, each with a UT_Thing value, in a singly linked chain kept in compareNames() order.
 * Searches by name stop at the first node that sorts after the wanted one, so insertion has to
 * keep that order; findHashed() instead tests the hash stored in each node. A node and its name
 * share one pool block, whose size is worked out again from the name's length on release, so a
 * stored name must not change length. Functions that take a head or a first node can also serve
 * chains other than myHead.
 */
#include "UT_SymList.h"

#include "UT_SmallObject.h"

#include <cstring>
#include <new>

namespace
{

// Gives the nodes their process-wide, thread-safe pool.
class ut_SymPool : public UT_SmallObject<ut_SymPool, true, 1024, true, 128>
{
};

// Bytes of the block holding a node and its name. Pool blocks of 16k + 8
// bytes leave room for the pool's 4-byte trailer without waste, so sizes are
// rounded up to those: few distinct sizes, few pools.
inline size_t
symBytes(size_t len)
{
    // For a node and name of 40 bytes in all the result is 40; for 41 it is 56.
    return ((sizeof(UT_SymList::UT_Sym) + len + 1 + 8 + 15) & ~(size_t)15) - 8;
}

inline void *
symAllocate(size_t bytes)
{
    return ut_SymPool::operator new(bytes);
}

inline void
symDeallocate(void *block, size_t bytes)
{
    ut_SymPool::operator delete(block, bytes);
}

} // namespace

// len must be the length of name, as len + 1 bytes are copied to take in the NUL. The caller links
// the node.
UT_SymList::UT_Sym *
UT_SymList::newSym(const char *name, size_t len, uint32 hash)
{
    void *block = symAllocate(symBytes(len));
    UT_Sym *sym = new (block) UT_Sym;
    sym->myValue = UT_Thing();
    sym->myNext = nullptr;
    sym->myHash = hash;
    sym->myFlags = 0;
    memcpy(sym->name(), name, len + 1);
    return sym;
}

void
UT_SymList::freeSym(UT_Sym *sym)
{
    if (!sym)
        return;
    // The same formula as in newSym() gives the block size back; the name is read before the
    // destructor runs.
    size_t bytes = symBytes(strlen(sym->getName()));
    sym->~UT_Sym();
    symDeallocate(sym, bytes);
}

void
UT_SymList::freeChain(UT_Sym *sym)
{
    while (sym)
    {
        UT_Sym *next = sym->myNext;
        freeSym(sym);
        sym = next;
    }
}

UT_SymList::~UT_SymList()
{
    UT_Sym *sym = myHead;
    myHead = nullptr;
    freeChain(sym);
}

UT_SymList::UT_Sym *
UT_SymList::findOrCreate(const char *name, int *created)
{
    // link addresses the pointer that leads to the current node, so adding at the head, in the
    // middle or at the end takes the same two writes.
    UT_Sym **link = &myHead;
    for (UT_Sym *sym; (sym = *link); link = &sym->myNext)
    {
        int c = compareNames(sym->getName(), name);
        if (c == 0)
        {
            if (created)
                *created = 0;
            return sym;
        }
        if (c > 0)
            break;
    }
    size_t len;
    uint32 hash = hashName(name, len);
    UT_Sym *sym = newSym(name, len, hash);
    sym->myNext = *link;
    *link = sym;
    if (created)
        *created = 1;
    return sym;
}

// created must not be null here, unlike in findOrCreate(), and the caller supplies the length and
// hash.
UT_SymList::UT_Sym *
UT_SymList::findOrCreateHashed(UT_Sym **head, const char *name, size_t len, uint32 hash,
                               int *created)
{
    UT_Sym **link = head;
    for (UT_Sym *sym; (sym = *link); link = &sym->myNext)
    {
        int c = compareNames(sym->getName(), name);
        if (c == 0)
        {
            *created = 0;
            return sym;
        }
        if (c > 0)
            break;
    }
    UT_Sym *sym = newSym(name, len, hash);
    sym->myNext = *link;
    *link = sym;
    *created = 1;
    return sym;
}

UT_SymList::UT_Sym *
UT_SymList::findHashed(const UT_Sym *sym, const char *name, uint32 hash)
{
    // Equal names have equal hashes, so only a matching hash needs strcmp.
    for (; sym; sym = sym->myNext)
    {
        if (sym->myHash == hash && strcmp(sym->getName(), name) == 0)
            return const_cast<UT_Sym *>(sym);
    }
    return nullptr;
}

// The reference stays good while the entry exists, as linking or unlinking other nodes does not
// move it.
UT_Thing &
UT_SymList::getEntry(const char *name, int *created)
{
    return findOrCreate(name, created)->myValue;
}

// An existing entry has its value overwritten; returns 1 for a new name and 0 otherwise.
int
UT_SymList::insertEntry(const char *name, UT_Thing value)
{
    int created;
    findOrCreate(name, &created)->myValue = value;
    return created;
}

const char *
UT_SymList::insertEntryAndGetReference(const char *name, UT_Thing value, int *created)
{
    UT_Sym *sym = findOrCreate(name, created);
    sym->myValue = value;
    return sym->getName();
}

const char *
UT_SymList::getStringReference(const char *name, int *created)
{
    return findOrCreate(name, created)->getName();
}

bool
UT_SymList::findEntry(const char *name, UT_Thing *value) const
{
    for (UT_Sym *sym = myHead; sym; sym = sym->myNext)
    {
        int c = compareNames(sym->getName(), name);
        if (c == 0)
        {
            if (value)
                *value = sym->myValue;
            return true;
        }
        if (c > 0)
            break;
    }
    return false;
}

// Callers must stop after count nodes, because the last one still points into the chain: removing
// b from a, b, b, c gives count 2, and the second b still leads to c.
UT_SymList::UT_Sym *
UT_SymList::unlinkRun(UT_Sym **head, const char *name, int &count)
{
    // Every comparison is made before anything is unlinked, since name may
    // be the text of one of the nodes removed.
    UT_Sym **link = head;
    UT_Sym *sym;
    int c = 1;
    while ((sym = *link) && (c = compareNames(sym->getName(), name)) < 0)
        link = &sym->myNext;
    if (!sym || c != 0)
    {
        count = 0;
        return nullptr;
    }
    UT_Sym *last = sym;
    int n = 1;
    while (last->myNext && strcmp(last->myNext->getName(), name) == 0)
    {
        last = last->myNext;
        ++n;
    }
    *link = last->myNext;
    count = n;
    return sym;
}

int
UT_SymList::deleteEntry(const char *name)
{
    int n;
    UT_Sym *sym = unlinkRun(&myHead, name, n);
    for (int i = 0; i < n; ++i)
    {
        UT_Sym *next = sym->myNext;
        freeSym(sym);
        sym = next;
    }
    return n;
}

bool
UT_SymList::traverse(TraverseFunc func, void *data)
{
    if (!func)
        return true;
    for (UT_Sym *sym = myHead, *next; sym; sym = next)
    {
        // Fetched first so that func may delete the entry it is given; deleting the one after it
        // would leave next dangling.
        next = sym->myNext;
        if (!func(sym->myValue, sym->getName(), data))
            return false;
    }
    return true;
}

int
UT_SymList::chainLength(const UT_Sym *sym)
{
    int n = 0;
    for (; sym; sym = sym->myNext)
        ++n;
    return n;
}

int
UT_SymList::count() const
{
    return chainLength(myHead);
}

void
UT_SymList::dumpChain(const UT_Sym *sym, FILE *fp, const char *format)
{
    for (; sym; sym = sym->myNext)
        fprintf(fp, format, sym->getName(), (uintptr_t)sym->myValue.asWord());
}

void
UT_SymList::dump(FILE *fp, const char *format) const
{
    dumpChain(myHead, fp, format);
}

// The caller takes over the detached node; null means the list is empty.
UT_SymList::UT_Sym *
UT_SymList::removeFirstSym()
{
    UT_Sym *sym = myHead;
    if (sym)
    {
        myHead = sym->myNext;
        sym->myNext = nullptr;
    }
    return sym;
}

// Takes over a node and places it before those of the same name without merging them, so
// duplicates can arise here.
void
UT_SymList::insertSym(UT_Sym *sym)
{
    const char *name = sym->getName();
    UT_Sym **link = &myHead;
    while (*link && compareNames((*link)->getName(), name) < 0)
        link = &(*link)->myNext;
    sym->myNext = *link;
    *link = sym;
}

int64
UT_SymList::chainMemUsage(const UT_Sym *sym)
{
    // Counts node, name and NUL, not the rounding done by symBytes().
    int64 mem = 0;
    for (; sym; sym = sym->myNext)
        mem += (int64)(sizeof(UT_Sym) + strlen(sym->getName()) + 1);
    return mem;
}

int64
UT_SymList::getMemUsage(bool shallow) const
{
    int64 mem = sizeof(*this);
    if (!shallow)
        mem += chainMemUsage(myHead);
    return mem;
}
