#ifndef UT_SYMBOLTABLE_H
#define UT_SYMBOLTABLE_H

#include "SYS_Types.h"
#include "UT_SymList.h"
#include "UT_Thing.h"

#include <cstdio>

// String-keyed hash table of one-word values. Keys are copied into the
// table; values are stored as given. Chains hold their keys in strcmp order;
// bucket counts step through a sequence of primes by load factor. A null key
// is taken as the empty text.
class UT_SymbolTable
{
public:
    // Called with the value, the key and the user data; return 0 to stop.
    typedef int (*TraverseFunc)(UT_Thing &value, const char *key, void *data);

    UT_SymbolTable();
    virtual ~UT_SymbolTable();

    UT_SymbolTable(const UT_SymbolTable &) = delete;
    UT_SymbolTable &operator=(const UT_SymbolTable &) = delete;

    // Frees every entry and the buckets; the load factors stay.
    void clear();

    UT_SymbolTable &setMaxLoadFactor(float f);
    UT_SymbolTable &setMinLoadFactor(float f);
    float getMaxLoadFactor() const { return myMaxLoad; }
    float getMinLoadFactor() const { return myMinLoad; }

    // Stores value under key; 1 when the key is new, 0 when it was replaced.
    int addSymbol(const char *key, UT_Thing value);
    // As addSymbol; returns the table's own copy of the key.
    const char *addSymbolAndGetReference(const char *key, UT_Thing value);
    // The table's own copy of key, adding it with value 0 when absent. Equal
    // texts give the same pointer for as long as the key stays in the table.
    const char *getStringReference(const char *key);
    // Both at once: the table's own copy of key, and its value in value.
    const char *getStringReference(const char *key, UT_Thing *&value);
    // The stored value of key, adding it with value 0 when absent.
    UT_Thing &operator[](const char *key);
    // The table's own copy of key, or null when key is absent.
    const char *findStringReference(const char *key) const;

    // True (and the value, when value is not null) when key is present.
    bool findSymbol(const char *key, UT_Thing *value) const;
    // Removes key; returns the number removed (0 or 1).
    int deleteSymbol(const char *key);

    // Calls func for every entry, buckets in index order and each chain in
    // key order; 0 when a call returned 0, else 1. Callbacks may add and
    // delete entries (any of them); the table is not resized during a walk.
    int traverseConst(TraverseFunc func, void *data) const;
    // As traverseConst, then gives the table the chance to shrink.
    int traverse(TraverseFunc func, void *data);

    // Adds every entry of other (values of common keys are replaced).
    int mergeTable(const UT_SymbolTable &other);

    // name with its trailing digits replaced by a number no key of the form
    // base<digits> uses; allocated with malloc. Null for a null name.
    char *newName(const char *name) const;

    // With shallow set, the table object alone; else also every chain.
    int64 getMemUsage(bool shallow) const;

    void outputStats(FILE *fp) const;
    void dumpTable(FILE *fp) const;

    int entries() const { return myCount; }
    int getTableSize() const { return mySize; }

private:
    struct ut_Pending;

    enum { SYM_DEAD = 1 };

    UT_SymList::UT_Sym **bucketFor(uint32 hash) const { return &myBuckets[bucketIndex(hash)]; }
    uint32 bucketIndex(uint32 hash) const
    {
        // hash mod size through a precomputed reciprocal.
        uint64 low = myModMagic * hash;
        uint64 size = (uint64)mySize;
        uint64 hi = (low >> 32) * size + (((low & 0xFFFFFFFFu) * size) >> 32);
        return (uint32)(hi >> 32);
    }

    // Finds the entry for key (null reads as ""), adding it when absent.
    UT_SymList::UT_Sym *findOrCreate(const char *key, int *created);
    const UT_SymList::UT_Sym *find(const char *key) const;
    void growCheck()
    {
        if ((double)myCount >= (double)mySize * (double)myMaxLoad)
            adjustTableSize(true);
    }
    void adjustTableSize(bool grow);
    void rebuild(int newsize);
    void releaseBuckets();
    int walk(TraverseFunc func, void *data) const;
    void endWalk() const;

    // The chains: the first node of each bucket's list, null when empty.
    UT_SymList::UT_Sym **myBuckets;
    int32 mySize;
    int32 myCount;
    fpreal32 myMaxLoad;
    fpreal32 myMinLoad;
    uint64 myModMagic;
    // Depth of walks in progress; no resize and no node release meanwhile.
    mutable int32 myTraversing;
    // Nodes deleted during a walk, released when the walk ends.
    mutable ut_Pending *myPending;
};

#endif
