#include "UT_HashTable.h"

#include "UT_Hash.h"
#include "UT_NumericUtil.h"
#include "UT_SmallObject.h"

#include <new>

// Entries come from a small-object allocator: entries made one after
// another lie side by side, so that lookups in the order of insertion
// share cache lines. A small key is kept inside its entry, so comparing
// it reads no other memory.
struct UT_HashTable::Entry : public UT_SmallObject<UT_HashTable::Entry>
{
    Entry(UT_Thing v, uint32 h) : key(nullptr), value(v), hash(h), dead(false), inlineKey(false), next(nullptr) {}
    ~Entry()
    {
        if (inlineKey)
            key->~UT_Hash();
        else
            delete key;
    }
    Entry(const Entry &) = delete;
    Entry &operator=(const Entry &) = delete;

    // The key's copy: inside the entry when it fits.
    bool setKey(const UT_Hash &k)
    {
        key = k.copyInto(keyStore, sizeof(keyStore));
        inlineKey = key != nullptr;
        if (!key)
            key = k.copy();
        return key != nullptr;
    }

    UT_Hash *key;
    UT_Thing value;
    uint32 hash;
    bool dead;
    bool inlineKey;
    Entry *next;
    alignas(void *) unsigned char keyStore[24];
};

namespace {

const float theMaxLoad = 0.75F;
const float theMinLoad = 0.1F;
const int theMinSize = 5;

} // namespace

UT_HashTable::UT_HashTable()
    : myBuckets(nullptr), mySize(0), myGrowthSize(0), myCount(0), myDead(0), myWalkDepth(0), myOrdered(false)
{
}

UT_HashTable::~UT_HashTable()
{
    myWalkDepth = 0;
    clear();
}

void
UT_HashTable::useOrderedLists(bool onoff)
{
    if (onoff == myOrdered || myWalkDepth)
        return;
    settle();
    myOrdered = onoff;
    if (onoff && mySize)
    {
        // Relink every entry into its sorted place.
        Entry *all = nullptr;
        for (int b = 0; b < mySize; ++b)
        {
            Entry *e = myBuckets[b];
            while (e)
            {
                Entry *next = e->next;
                e->next = all;
                all = e;
                e = next;
            }
            myBuckets[b] = nullptr;
        }
        while (all)
        {
            Entry *next = all->next;
            link(all);
            all = next;
        }
    }
}

UT_HashTable::Entry *
UT_HashTable::findEntry(const UT_Hash &key, uint32 h) const
{
    if (!mySize)
        return nullptr;
    // Only keys of the same hash are compared: an ordered chain is short,
    // and reading the stored hash is cheaper than reaching the key.
    for (Entry *e = myBuckets[h % (uint32)mySize]; e; e = e->next)
    {
        if (e->hash != h)
            continue;
        const int c = key.compare(*e->key);
        if (c == 0)
            return e;
        if (c < 0 && myOrdered)
            return nullptr;
    }
    return nullptr;
}

void
UT_HashTable::prefetch(const UT_Hash &key, bool chain) const
{
    if (!mySize)
        return;
    Entry *const *bucket = &myBuckets[key.hash() % (uint32)mySize];
    if (!chain)
        __builtin_prefetch(bucket);
    else if (*bucket)
        __builtin_prefetch(*bucket);
}

void
UT_HashTable::link(Entry *e)
{
    Entry **pp = &myBuckets[e->hash % (uint32)mySize];
    if (myOrdered)
    {
        while (*pp && e->key->compare(*(*pp)->key) >= 0)
            pp = &(*pp)->next;
    }
    else
    {
        while (*pp)
            pp = &(*pp)->next;
    }
    e->next = *pp;
    *pp = e;
}

void
UT_HashTable::unlink(Entry *e)
{
    Entry **pp = &myBuckets[e->hash % (uint32)mySize];
    while (*pp != e)
        pp = &(*pp)->next;
    *pp = e->next;
    e->next = nullptr;
}

void
UT_HashTable::removeEntry(Entry *e)
{
    --myCount;
    if (myWalkDepth)
    {
        e->dead = true;
        ++myDead;
        return;
    }
    unlink(e);
    delete e;
    shrinkCheck();
}

void
UT_HashTable::resize(int size)
{
    if (size == mySize || size < theMinSize)
        return;
    Entry **buckets = new (std::nothrow) Entry *[size]();
    if (!buckets)
        return;

    Entry **old = myBuckets;
    const int oldsize = mySize;
    myBuckets = buckets;
    mySize = size;
    // Entries and keys lie all over memory: the ones a few buckets ahead
    // are fetched early, first the entry, then its key and new bucket.
    const int ahead = 8;
    for (int b = 0; b < oldsize; ++b)
    {
        if (b + 2 * ahead < oldsize && old[b + 2 * ahead])
            __builtin_prefetch(old[b + 2 * ahead]);
        if (b + ahead < oldsize && old[b + ahead])
        {
            const Entry *p = old[b + ahead];
            __builtin_prefetch(p->key);
            __builtin_prefetch(&myBuckets[p->hash % (uint32)mySize]);
        }
        for (Entry *e = old[b]; e;)
        {
            Entry *next = e->next;
            link(e);
            e = next;
        }
    }
    delete[] old;
}

namespace {

// The bucket count after one add to a table of size buckets holding count
// entries (dead ones included).
int
grownSize(int size, int64 count)
{
    if (!size)
        return theMinSize;
    if ((float)count >= (float)size * theMaxLoad)
        return UTbumpAllocToPrime(size);
    return size;
}

} // namespace

void
UT_HashTable::growCheck()
{
    if (mySize && myWalkDepth)
        return;
    const int want = grownSize(myGrowthSize, (int64)myCount + myDead);
    if (want > mySize)
        resize(want);
    if (mySize >= want)
        myGrowthSize = want;
}

void
UT_HashTable::shrinkCheck()
{
    if (myWalkDepth || myGrowthSize <= theMinSize || (float)myGrowthSize * theMinLoad <= (float)myCount)
        return;
    const int want = UTdecreaseAllocToPrime(myGrowthSize);
    if (mySize == myGrowthSize)
        resize(want);
    if (mySize == want || mySize > myGrowthSize)
        myGrowthSize = want;
}

void
UT_HashTable::reserve(int64 count)
{
    if (!myOrdered || myWalkDepth || count <= 0)
        return;
    int size = myGrowthSize;
    const int64 have = (int64)myCount + myDead;
    for (int64 c = have; c < have + count; ++c)
        size = grownSize(size, c);
    if (size > mySize)
        resize(size);
}

void
UT_HashTable::settle() const
{
    if (mySize != myGrowthSize && !myWalkDepth)
        const_cast<UT_HashTable *>(this)->resize(myGrowthSize);
}

int
UT_HashTable::addSymbol(const UT_Hash &key, UT_Thing value)
{
    const uint32 h = key.hash();
    if (Entry *e = findEntry(key, h))
    {
        e->value = value;
        if (!e->dead)
            return 0;
        e->dead = false;
        --myDead;
        ++myCount;
        return 1;
    }

    Entry *e = new Entry(value, h);
    if (!e)
        return -1;
    if (!e->setKey(key))
    {
        delete e;
        return -1;
    }
    growCheck();
    if (!mySize)
    {
        delete e;
        return -1;
    }
    link(e);
    ++myCount;
    return 1;
}

bool
UT_HashTable::findSymbol(const UT_Hash &key, UT_Thing *value, const UT_Hash **stored) const
{
    const Entry *e = findEntry(key, key.hash());
    if (!e || e->dead)
        return false;
    if (value)
        *value = e->value;
    if (stored)
        *stored = e->key;
    return true;
}

int
UT_HashTable::deleteSymbol(const UT_Hash &key)
{
    Entry *e = findEntry(key, key.hash());
    if (!e || e->dead)
        return 0;
    removeEntry(e);
    return 1;
}

bool
UT_HashTable::moveSymbol(const UT_Hash &oldkey, const UT_Hash &newkey)
{
    Entry *e = findEntry(oldkey, oldkey.hash());
    if (!e || e->dead)
        return false;
    if (oldkey.compare(newkey) == 0)
        return true;

    const uint32 h = newkey.hash();
    Entry *n = findEntry(newkey, h);
    if (!n && myWalkDepth)
    {
        // A walk may stand on e: leave it in place and file a new entry.
        if (addSymbol(newkey, e->value) < 0)
            return false;
        removeEntry(e);
        return true;
    }
    if (n)
    {
        n->value = e->value;
        if (n->dead)
        {
            n->dead = false;
            --myDead;
            ++myCount;
        }
        removeEntry(e);
        return true;
    }

    // Re-key the entry in place.
    unlink(e);
    e->key->copy(newkey);
    e->hash = h;
    link(e);
    return true;
}

int
UT_HashTable::traverseConst(TraverseFunc func, void *data) const
{
    if (!func)
        return 1;
    settle();
    return traverseAsIs(func, data);
}

int
UT_HashTable::traverseAsIs(TraverseFunc func, void *data) const
{
    if (!func)
        return 1;
    ++myWalkDepth;
    int result = 1;
    // The entries lie all over memory: those a few buckets on are fetched
    // early (the buckets do not move while the walk lasts).
    const int ahead = 8;
    for (int b = 0; result && b < mySize; ++b)
    {
        if (b + ahead < mySize && myBuckets[b + ahead])
            __builtin_prefetch(myBuckets[b + ahead]);
        for (Entry *e = myBuckets[b]; e; e = e->next)
        {
            if (!e->dead && !func(e->value, *e->key, data))
            {
                result = 0;
                break;
            }
        }
    }
    endWalk();
    return result;
}

bool
UT_HashTable::walksBefore(const UT_Hash &a, const UT_Hash &b) const
{
    // A walk first gives back reserved room: its buckets are the growth
    // size's, visited in order, each chain as linked.
    const uint32 size = (uint32)myGrowthSize;
    if (!size)
        return false;
    const uint32 ha = a.hash(), hb = b.hash();
    if (ha % size != hb % size)
        return ha % size < hb % size;
    const int c = a.compare(b);
    if (myOrdered || c == 0)
        return c < 0;
    // Unordered chains are never over-reserved: the chain itself tells.
    for (const Entry *e = myBuckets[ha % (uint32)mySize]; e; e = e->next)
    {
        if (e->hash == ha && a.compare(*e->key) == 0)
            return true;
        if (e->hash == hb && b.compare(*e->key) == 0)
            return false;
    }
    return false;
}

int
UT_HashTable::traverse(TraverseFunc func, void *data)
{
    const int result = traverseConst(func, data);
    shrinkCheck();
    return result;
}

void
UT_HashTable::endWalk() const
{
    if (--myWalkDepth == 0 && myDead)
    {
        // Entries were deleted through a modifiable reference to this
        // table, so it is not a const object.
        const_cast<UT_HashTable *>(this)->purgeDead();
    }
}

void
UT_HashTable::purgeDead()
{
    for (int b = 0; b < mySize; ++b)
    {
        Entry **pp = &myBuckets[b];
        while (*pp)
        {
            Entry *e = *pp;
            if (e->dead)
            {
                *pp = e->next;
                delete e;
            }
            else
                pp = &e->next;
        }
    }
    myDead = 0;
}

void
UT_HashTable::clear()
{
    if (myWalkDepth)
    {
        for (int b = 0; b < mySize; ++b)
            for (Entry *e = myBuckets[b]; e; e = e->next)
                if (!e->dead)
                    removeEntry(e);
        return;
    }
    for (int b = 0; b < mySize; ++b)
    {
        for (Entry *e = myBuckets[b]; e;)
        {
            Entry *next = e->next;
            delete e;
            e = next;
        }
    }
    delete[] myBuckets;
    myBuckets = nullptr;
    mySize = 0;
    myGrowthSize = 0;
    myCount = 0;
    myDead = 0;
}

int64
UT_HashTable::getMemUsage() const
{
    int64 bytes = sizeof(*this) + (int64)mySize * (int64)sizeof(Entry *);
    for (int b = 0; b < mySize; ++b)
        for (const Entry *e = myBuckets[b]; e; e = e->next)
            bytes += sizeof(Entry) + (e->inlineKey ? 0 : e->key->getMemUsage());
    return bytes;
}
