/*
 * Stores one-word values under text keys in an array of sorted chains. A key is hashed, reduced to
 * a bucket index with a precomputed reciprocal, and then looked up, linked in or unlinked by the
 * chain operations of UT_SymList. Additions check the load before picking a bucket and deletions
 * check it afterwards, so the array follows the entry count. While a walk runs, an existing bucket
 * array stays in place and deleted nodes are only marked and parked; endWalk() frees them when the
 * outermost walk finishes.
 */
#include "UT_SymbolTable.h"

#include "UT_NumericUtil.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <vector>

typedef UT_SymList::UT_Sym ut_Sym;

// Nodes deleted while a walk is in progress. They keep their links so that a
// walker standing on one of them can move on; they are released when the
// outermost walk ends.
struct UT_SymbolTable::ut_Pending
{
    // These nodes are out of their buckets and carry SYM_DEAD, so this vector is the only place
    // left from which to free them.
    std::vector<ut_Sym *> mySyms;
};

namespace
{

int
ut_mergeTable(UT_Thing &value, const char *key, void *data)
{
    static_cast<UT_SymbolTable *>(data)->addSymbol(key, value);
    return 1;
}

struct ut_NameSearch
{
    const char *myBase;
    size_t myBaseLen;
    int64 myCounter;
};

inline bool
isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Raises the counter past the number that follows the base in key. With base "geo" and counter 1,
// "geo12" raises it to 13, a later "geo5" changes nothing, and "geo12b" counts as 12 because
// reading stops at the first non-digit.
int
symFindTopCount(UT_Thing &, const char *key, void *data)
{
    ut_NameSearch *search = static_cast<ut_NameSearch *>(data);
    if (strncmp(key, search->myBase, search->myBaseLen) != 0)
        return 1;
    const char *p = key + search->myBaseLen;
    if (!isDigit(*p))
        return 1;
    // A number too large for the counter can never equal a generated one.
    int64 n = 0;
    for (; isDigit(*p); ++p)
    {
        int d = *p - '0';
        // Keeps n * 10 + d at or below INT64_MAX - 1, so neither that step nor the n + 1 further
        // down can overflow.
        if (n > (INT64_MAX - 1 - d) / 10)
            return 1;
        n = n * 10 + d;
    }
    if (n >= search->myCounter)
        search->myCounter = n + 1;
    return 1;
}

} // namespace

UT_SymbolTable::UT_SymbolTable()
    : myBuckets(nullptr)
    , mySize(0)
    , myCount(0)
    , myMaxLoad(0.75f)
    , myMinLoad(0.1f)
    , myModMagic(0)
    , myTraversing(0)
    , myPending(nullptr)
{
}

UT_SymbolTable::~UT_SymbolTable()
{
    releaseBuckets();
    if (myPending)
    {
        for (ut_Sym *sym : myPending->mySyms)
            UT_SymList::freeSym(sym);
        delete myPending;
    }
}

// Returns the table to its bucketless starting state, load factors aside. The next addition
// allocates buckets again, since growCheck() finds 0 entries >= 0 * myMaxLoad.
void
UT_SymbolTable::releaseBuckets()
{
    for (int i = 0; i < mySize; ++i)
    {
        if (i + 16 < mySize && myBuckets[i + 16])
            __builtin_prefetch(myBuckets[i + 16]);
        UT_SymList::freeChain(myBuckets[i]);
    }
    free(myBuckets);
    myBuckets = nullptr;
    mySize = 0;
    myCount = 0;
    myModMagic = 0;
}

void
UT_SymbolTable::clear()
{
    if (myTraversing && myBuckets)
    {
        // A walk holds on to the buckets: only the entries go.
        if (!myPending)
            myPending = new ut_Pending;
        for (int i = 0; i < mySize; ++i)
        {
            for (ut_Sym *sym = myBuckets[i]; sym; sym = sym->myNext)
            {
                // Makes a walker that still follows the old links pass over this node; myNext
                // stays intact so that it can.
                sym->myFlags |= SYM_DEAD;
                myPending->mySyms.push_back(sym);
            }
            myBuckets[i] = nullptr;
        }
        myCount = 0;
        return;
    }
    releaseBuckets();
}

// A factor that is not above both 0 and the minimum, NaN included, is replaced by the larger of
// 0.75 and twice the minimum: a minimum of 0.5 gives 1.0. No resize happens here; the next load
// check uses the new factor.
UT_SymbolTable &
UT_SymbolTable::setMaxLoadFactor(float f)
{
    myMaxLoad = f;
    if (!(f > 0) || f <= myMinLoad)
        myMaxLoad = 2 * myMinLoad > 0.75f ? 2 * myMinLoad : 0.75f;
    return *this;
}

UT_SymbolTable &
UT_SymbolTable::setMinLoadFactor(float f)
{
    myMinLoad = f;
    if (!(f >= 0) || f >= myMaxLoad)
        myMinLoad = myMaxLoad * 0.5f;
    return *this;
}

UT_SymList::UT_Sym *
UT_SymbolTable::findOrCreate(const char *key, int *created)
{
    if (!key)
        key = "";
    // Has to precede bucketFor(): growing frees the old bucket array, so a slot address taken
    // earlier would dangle. It also creates the first array of an empty table.
    growCheck();
    size_t len;
    uint32 hash = UT_SymList::hashName(key, len);
    ut_Sym *sym = UT_SymList::findOrCreateHashed(bucketFor(hash), key, len, hash, created);
    myCount += *created;
    return sym;
}

const UT_SymList::UT_Sym *
UT_SymbolTable::find(const char *key) const
{
    if (!myBuckets)
        return nullptr;
    if (!key)
        key = "";
    size_t len;
    uint32 hash = UT_SymList::hashName(key, len);
    return UT_SymList::findHashed(*bucketFor(hash), key, hash);
}

int
UT_SymbolTable::addSymbol(const char *key, UT_Thing value)
{
    int created;
    findOrCreate(key, &created)->myValue = value;
    return created;
}

// The returned text lives in the node, and rebuild() relinks nodes without moving them, so the
// pointer survives resizing and dies only with the node.
const char *
UT_SymbolTable::addSymbolAndGetReference(const char *key, UT_Thing value)
{
    int created;
    ut_Sym *sym = findOrCreate(key, &created);
    sym->myValue = value;
    return sym->getName();
}

const char *
UT_SymbolTable::getStringReference(const char *key)
{
    int created;
    return findOrCreate(key, &created)->getName();
}

const char *
UT_SymbolTable::getStringReference(const char *key, UT_Thing *&value)
{
    int created;
    ut_Sym *sym = findOrCreate(key, &created);
    value = &sym->myValue;
    return sym->getName();
}

const char *
UT_SymbolTable::findStringReference(const char *key) const
{
    const ut_Sym *sym = find(key);
    return sym ? sym->getName() : nullptr;
}

UT_Thing &
UT_SymbolTable::operator[](const char *key)
{
    int created;
    return findOrCreate(key, &created)->myValue;
}

bool
UT_SymbolTable::findSymbol(const char *key, UT_Thing *value) const
{
    const ut_Sym *sym = find(key);
    if (!sym)
        return false;
    if (value)
        *value = sym->myValue;
    return true;
}

int
UT_SymbolTable::deleteSymbol(const char *key)
{
    if (!myBuckets)
        return 0;
    if (!key)
        key = "";
    size_t len;
    uint32 hash = UT_SymList::hashName(key, len);
    int n;
    ut_Sym *sym = UT_SymList::unlinkRun(bucketFor(hash), key, n);
    if (n == 0)
        return 0;
    if (myTraversing)
    {
        if (!myPending)
            myPending = new ut_Pending;
        for (int i = 0; i < n; ++i, sym = sym->myNext)
        {
            sym->myFlags |= SYM_DEAD;
            myPending->mySyms.push_back(sym);
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            ut_Sym *next = sym->myNext;
            UT_SymList::freeSym(sym);
            sym = next;
        }
    }
    myCount -= n;
    // Does nothing during a walk; traverse() repeats the call once its own walk is over.
    adjustTableSize(false);
    return n;
}

int
UT_SymbolTable::walk(TraverseFunc func, void *data) const
{
    if (!func)
        return 1;
    ++myTraversing;
    int result = 1;
    // Size and buckets do not change while myTraversing is set.
    for (int i = 0; i < mySize && result; ++i)
    {
        for (ut_Sym *sym = myBuckets[i]; sym; sym = sym->myNext)
        {
            // A deleted node keeps its link, so a walker can step onto another deleted one. If the
            // callback for "a" deletes "a" and then "b", the walk goes from "a" to the dead "b",
            // skips it and reaches "c".
            if (sym->myFlags & SYM_DEAD)
                continue;
            if (!func(sym->myValue, sym->getName(), data))
            {
                result = 0;
                break;
            }
        }
    }
    endWalk();
    return result;
}

void
UT_SymbolTable::endWalk() const
{
    // An outer walk may still stand on a parked node, so only the last walk to end frees them.
    if (--myTraversing == 0 && myPending)
    {
        for (ut_Sym *sym : myPending->mySyms)
            UT_SymList::freeSym(sym);
        myPending->mySyms.clear();
    }
}

int
UT_SymbolTable::traverseConst(TraverseFunc func, void *data) const
{
    return walk(func, data);
}

int
UT_SymbolTable::traverse(TraverseFunc func, void *data)
{
    int result = walk(func, data);
    adjustTableSize(false);
    return result;
}

int
UT_SymbolTable::mergeTable(const UT_SymbolTable &other)
{
    if (&other == this)
        return 1;
    return other.traverseConst(ut_mergeTable, this);
}

// Strips the trailing digits to get the base, then walks the table for the highest number in use
// after it. For "geo7" with keys "geo1" and "geo12" the result is "geo13"; with no numbered key it
// is "geo1".
char *
UT_SymbolTable::newName(const char *name) const
{
    if (!name)
        return nullptr;
    size_t baselen = strlen(name);
    while (baselen > 0 && isDigit(name[baselen - 1]))
        --baselen;

    ut_NameSearch search = {name, baselen, 1};
    traverseConst(symFindTopCount, &search);

    char digits[24];
    int ndigits = snprintf(digits, sizeof(digits), "%" PRId64, search.myCounter);
    char *result = static_cast<char *>(malloc(baselen + (size_t)ndigits + 1));
    if (!result)
        return nullptr;
    memcpy(result, name, baselen);
    memcpy(result + baselen, digits, (size_t)ndigits + 1);
    return result;
}

int64
UT_SymbolTable::getMemUsage(bool shallow) const
{
    int64 mem = sizeof(*this);
    if (!shallow)
    {
        for (int i = 0; i < mySize; ++i)
            mem += (int64)sizeof(UT_SymList) + UT_SymList::chainMemUsage(myBuckets[i]);
    }
    return mem;
}

void
UT_SymbolTable::outputStats(FILE *fp) const
{
    int used = 0, shortest = 0, longest = 0, collisions = 0, entries = 0;
    for (int i = 0; i < mySize; ++i)
    {
        int b = UT_SymList::chainLength(myBuckets[i]);
        if (b == 0)
            continue;
        if (used == 0 || b < shortest)
            shortest = b;
        if (b > longest)
            longest = b;
        collisions += b - 1;
        entries += b;
        ++used;
    }
    fprintf(fp, "Table size: %d\n", mySize);
    fprintf(fp, "   Entries: %d\n", entries);
    if (mySize)
        fprintf(fp, "  Coverage: %g\n", (double)used / mySize);
    fprintf(fp, "Collisions: %d\n", collisions);
    if (used)
    {
        fprintf(fp, "   Lengths: [%d-%d] avg: %g\n", shortest, longest, (double)entries / used);
        // shortest is at least 1 here because empty buckets were skipped, so the division holds;
        // chains of 1 to 3 nodes give 2.
        fprintf(fp, " Deviation: %g\n", (double)(longest - shortest) / shortest);
    }
}

void
UT_SymbolTable::dumpTable(FILE *fp) const
{
    for (int i = 0; i < mySize; ++i)
    {
        if (!myBuckets[i])
            continue;
        fprintf(fp, "[%3d]: ", i);
        UT_SymList::dumpChain(myBuckets[i], fp, " \"%s\" = 0x%08" PRIXPTR "\n");
    }
}

// Resizes one step if the load has crossed the limit for the asked direction. With 101 buckets, a
// maximum of 0.75 lets the table grow from 76 entries on, and a minimum of 0.1 lets it shrink at
// 10 or fewer.
void
UT_SymbolTable::adjustTableSize(bool grow)
{
    // A table without buckets gets them even during a walk: no walker can
    // be inside it.
    if (myTraversing && myBuckets)
        return;
    int newsize;
    if (grow)
    {
        if (!((double)myCount >= (double)mySize * (double)myMaxLoad))
            return;
        newsize = UTbumpAllocToPrime(mySize);
    }
    else
    {
        if (!((double)mySize * (double)myMinLoad > (double)myCount))
            return;
        newsize = UTdecreaseAllocToPrime(mySize);
    }
    if (newsize == mySize)
        return;
    rebuild(newsize);
}

namespace
{

// A small FIFO of the rehash pipeline.
template <typename T, int N>
struct ut_Ring
{
    T myItems[N];
    int myFirst = 0;
    int myCount = 0;

    bool full() const { return myCount == N; }
    bool empty() const { return myCount == 0; }
    void push(const T &item)
    {
        // The mask works as a wrap only when N is a power of two: with N 16, first 14 and count 5,
        // the item lands at 19 & 15 = 3.
        myItems[(myFirst + myCount) & (N - 1)] = item;
        ++myCount;
    }
    T pop()
    {
        T item = myItems[myFirst];
        myFirst = (myFirst + 1) & (N - 1);
        --myCount;
        return item;
    }
};

} // namespace

void
UT_SymbolTable::rebuild(int newsize)
{
    ut_Sym **old = myBuckets;
    int oldsize = mySize;

    // All-zero storage is a row of empty chains.
    ut_Sym **heads = static_cast<ut_Sym **>(calloc((size_t)newsize, sizeof(ut_Sym *)));
    myBuckets = heads;
    mySize = newsize;
    // This is 2^64 / newsize rounded up, from which bucketIndex() gets hash mod size without
    // dividing. For size 7 and hash 10 the wrapped product is about 3/7 of 2^64, and multiplying
    // by 7 leaves 3 in the top bits. For size 1 the sum wraps to 0, which still yields index 0.
    myModMagic = UINT64_MAX / (uint64)newsize + 1;

    // Each node goes in front of the first node of its new chain that is not
    // smaller. Chains end up sorted whatever order the nodes come in, so the
    // nodes pass through a pipeline that fetches, several steps ahead, the
    // node, then its new slot, then the first node of that chain: the memory
    // waits overlap instead of adding up.
    struct Item
    {
        ut_Sym *mySym;
        ut_Sym **mySlot;
    };
    const int depth = 16;
    ut_Ring<ut_Sym *, depth> fetchNode;
    ut_Ring<Item, depth> fetchSlot, fetchHead;
    int cursor = 0;
    // The stages run last to first, so a full ring gives up an item before the stage feeding it
    // pushes one, and no ring overflows. Once the old buckets are used up, the rings drain in
    // order: nodes, slots, then heads.
    for (;;)
    {
        bool fed = cursor >= oldsize;
        if (fed && fetchNode.empty() && fetchSlot.empty() && fetchHead.empty())
            break;

        if (fetchHead.full() || (fed && fetchNode.empty() && fetchSlot.empty()))
        {
            Item item = fetchHead.pop();
            ut_Sym *sym = item.mySym;
            const char *name = sym->getName();
            ut_Sym **link = item.mySlot;
            // Ends with link at the pointer to change, be it the slot or a node's myNext: putting
            // "b" into "a", "c" stops at the link of "a".
            while (*link && UT_SymList::compareNames((*link)->getName(), name) < 0)
                link = &(*link)->myNext;
            sym->myNext = *link;
            *link = sym;
        }
        if (fetchSlot.full() || (fed && fetchNode.empty() && !fetchSlot.empty()))
        {
            Item item = fetchSlot.pop();
            if (ut_Sym *first = *item.mySlot)
                __builtin_prefetch(first);
            fetchHead.push(item);
        }
        if (fetchNode.full() || (fed && !fetchNode.empty()))
        {
            ut_Sym *sym = fetchNode.pop();
            // The old successor must be queued now, because the linking stage later overwrites
            // myNext and the rest of the old chain would be lost.
            if (sym->myNext)
            {
                __builtin_prefetch(sym->myNext);
                fetchNode.push(sym->myNext);
            }
            ut_Sym **slot = &heads[bucketIndex(sym->myHash)];
            __builtin_prefetch(slot, 1);
            fetchSlot.push({sym, slot});
        }
        while (!fetchNode.full() && cursor < oldsize)
        {
            if (ut_Sym *sym = old[cursor])
            {
                __builtin_prefetch(sym);
                fetchNode.push(sym);
            }
            ++cursor;
        }
    }
    free(old);
}
