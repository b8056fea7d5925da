#ifndef UT_SYMLIST_H
#define UT_SYMLIST_H

#include "SYS_Types.h"
#include "UT_Thing.h"

#include <cstdio>
#include <cstring>

class UT_SymbolTable;

// A singly linked list of named values kept in ascending strcmp order of the
// names. Each node owns a private copy of its name. The symbol table uses one
// list per bucket; a list also serves on its own as a small ordered map.
class UT_SymList
{
public:
    class UT_Sym;

    // Called with the value, the name and the user data; return 0 to stop.
    typedef int (*TraverseFunc)(UT_Thing &value, const char *name, void *data);

    UT_SymList() : myHead(nullptr) {}
    ~UT_SymList();

    UT_SymList(const UT_SymList &) = delete;
    UT_SymList &operator=(const UT_SymList &) = delete;

    // The node named name, linked in at its sorted place with value 0 when
    // there was none. *created (when given) tells whether it is new.
    UT_Sym *findOrCreate(const char *name, int *created);
    // As findOrCreate; gives the node's value.
    UT_Thing &getEntry(const char *name, int *created);

    // Finds or creates the node and stores value; returns 1 for a new node.
    int insertEntry(const char *name, UT_Thing value);
    // As insertEntry; returns the node's own copy of the name.
    const char *insertEntryAndGetReference(const char *name, UT_Thing value, int *created);
    // The node's own copy of the name, creating the node when needed.
    const char *getStringReference(const char *name, int *created);

    // True (and the value, when value is not null) when the name is present.
    bool findEntry(const char *name, UT_Thing *value) const;

    // Removes every node with that name; returns how many were removed. The
    // name may be a node's own copy (from getStringReference).
    int deleteEntry(const char *name);

    // Calls func for every node in order; false when a call returned 0. The
    // callback may delete the node it is given.
    bool traverse(TraverseFunc func, void *data);

    int count() const;
    int entries() const { return count(); }
    bool empty() const { return myHead == nullptr; }

    // fprintf(fp, format, name, value) for every node; the value is passed
    // as a whole word (uintptr_t, print it with PRIxPTR).
    void dump(FILE *fp, const char *format) const;

    // Unlinks the first node and hands it to the caller (null when empty).
    UT_Sym *removeFirstSym();
    // Links a node in before the first node whose name is not smaller.
    void insertSym(UT_Sym *sym);
    // Frees a node that was unlinked with removeFirstSym.
    static void freeSym(UT_Sym *sym);

    // With shallow set, the list object alone; else also every node.
    int64 getMemUsage(bool shallow) const;

private:
    friend class UT_SymbolTable;

    // h = h * 37 + c over the characters as signed bytes; also gives the length.
    static uint32 hashName(const char *name, size_t &len);

    // strcmp with the first characters compared inline.
    static int compareNames(const char *a, const char *b)
    {
        if (*a != *b)
            return (int)(uchar)*a - (int)(uchar)*b;
        return strcmp(a, b);
    }

    // Chain operations, shared with the symbol table's buckets.
    static UT_Sym *findHashed(const UT_Sym *head, const char *name, uint32 hash);
    static UT_Sym *findOrCreateHashed(UT_Sym **head, const char *name, size_t len,
                                      uint32 hash, int *created);
    // Unlinks the run of nodes named name; they stay linked among themselves
    // and to their old successor. Returns the first (null when none).
    static UT_Sym *unlinkRun(UT_Sym **head, const char *name, int &count);
    static void freeChain(UT_Sym *head);
    static int chainLength(const UT_Sym *head);
    static int64 chainMemUsage(const UT_Sym *head);
    static void dumpChain(const UT_Sym *head, FILE *fp, const char *format);

    static UT_Sym *newSym(const char *name, size_t len, uint32 hash);

    UT_Sym *myHead;
};

// A list node: the value, the next node, the name's hash and the name text,
// which is stored right after the node in the same block.
class UT_SymList::UT_Sym
{
public:
    UT_Thing &getValue() { return myValue; }
    const UT_Thing &getValue() const { return myValue; }
    const char *getName() const { return reinterpret_cast<const char *>(this + 1); }
    UT_Sym *getNext() const { return myNext; }

private:
    friend class UT_SymList;
    friend class UT_SymbolTable;

    UT_Sym() = default;
    ~UT_Sym() = default;

    char *name() { return reinterpret_cast<char *>(this + 1); }

    UT_Thing myValue;
    UT_Sym *myNext;
    uint32 myHash;
    uint32 myFlags;
};

inline uint32
UT_SymList::hashName(const char *name, size_t &len)
{
    const char *p = name;
    uint32 h = 0;
    // Two characters per step: h * 37^2 + c0 * 37 + c1 shortens the chain of
    // dependent multiplies.
    for (;;)
    {
        if (!p[0])
            break;
        if (!p[1])
        {
            h = h * 37u + (uint32)(int32)(signed char)p[0];
            ++p;
            break;
        }
        h = h * 1369u + (uint32)(int32)(signed char)p[0] * 37u +
            (uint32)(int32)(signed char)p[1];
        p += 2;
    }
    len = (size_t)(p - name);
    return h;
}

#endif
