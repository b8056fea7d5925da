#ifndef UT_HASHTABLE_H
#define UT_HASHTABLE_H

#include "SYS_Types.h"
#include "UT_Thing.h"

class UT_Hash;

// Hash table from UT_Hash keys to one-word values. The table stores its own
// copy of every key (UT_Hash::copy) and deletes it with the entry; values
// are stored as given and never owned. Buckets hold chains; bucket counts
// step through a sequence of primes by load factor.
//
// With ordered lists, each chain is kept in ascending key order
// (UT_Hash::compare), so a miss stops early and a walk visits each bucket's
// keys in order; otherwise a chain's order follows from the sequence of
// operations alone, and only compare's zero answer is used.
class UT_HashTable
{
public:
    // Called with the value, the stored key and the user data; 0 stops.
    typedef int (*TraverseFunc)(UT_Thing &value, const UT_Hash &key, void *data);

    UT_HashTable();
    virtual ~UT_HashTable();

    UT_HashTable(const UT_HashTable &) = delete;
    UT_HashTable &operator=(const UT_HashTable &) = delete;

    // Switches the chain order; existing chains are sorted when it is
    // turned on.
    void useOrderedLists(bool onoff);
    bool usesOrderedLists() const { return myOrdered; }

    // Stores value under a copy of key: 1 for a new key; 0 when the key was
    // present (its value is replaced, its stored key kept); -1 when the key
    // could not be copied.
    int addSymbol(const UT_Hash &key, UT_Thing value);
    // True when key is present; then the value and the table's own key are
    // written through the pointers that are not null.
    bool findSymbol(const UT_Hash &key, UT_Thing *value = nullptr,
                    const UT_Hash **stored = nullptr) const;
    // Removes key; the number removed (0 or 1).
    int deleteSymbol(const UT_Hash &key);
    // Files the value of oldkey under newkey instead (replacing a value
    // newkey had); false when oldkey is absent.
    bool moveSymbol(const UT_Hash &oldkey, const UT_Hash &newkey);

    // Calls func for every entry, bucket by bucket; 0 when a call returned
    // 0, else 1. Callbacks may add, move and delete entries: deleted entries
    // are not visited again, added ones may or may not be, and the table is
    // not resized until the walk ends.
    int traverseConst(TraverseFunc func, void *data) const;
    int traverse(TraverseFunc func, void *data);
    // As traverseConst, but in no set order, and room that a reserve made
    // is kept (not relinked first).
    int traverseAsIs(TraverseFunc func, void *data) const;
    // True when traverseConst visits key a before key b; both must be in
    // the table.
    bool walksBefore(const UT_Hash &a, const UT_Hash &b) const;

    // Asks the memory for where key would be, ahead of a lookup: with
    // chain false its bucket, with chain true (the bucket fetched
    // before) the first entry there. Changes nothing.
    void prefetch(const UT_Hash &key, bool chain) const;

    // Makes room at once for count more entries, as many buckets as adding
    // them one by one would reach, so that the adds do not relink. Only
    // with ordered lists: there a walk's order depends on the keys and the
    // bucket count alone. Room not taken by the time of the next walk is
    // given back first, so walks see the table exactly as growth alone
    // would have made it (traverseAsIs keeps it).
    void reserve(int64 count);

    // Deletes every entry and the buckets.
    void clear();

    int entries() const { return myCount; }
    int getTableSize() const { return myGrowthSize; }
    // Bytes used by the table, its entries and their keys.
    int64 getMemUsage() const;

private:
    struct Entry;

    Entry *findEntry(const UT_Hash &key, uint32 h) const;
    // Links e into its bucket: sorted position or chain end.
    void link(Entry *e);
    void unlink(Entry *e);
    void removeEntry(Entry *e);
    void resize(int size);
    void growCheck();
    void shrinkCheck();
    // Sets the buckets to the growth size when a reserve left more.
    void settle() const;
    void endWalk() const;
    void purgeDead();

    Entry **myBuckets;
    // Buckets allocated; at least myGrowthSize, the count that growth and
    // shrinking alone would have given.
    int mySize;
    int myGrowthSize;
    int myCount;
    // Entries deleted during a walk, unlinked when it ends.
    int myDead;
    mutable int myWalkDepth;
    bool myOrdered;
};

#endif
