#ifndef UT_SNAPSHOTTABLE_H
#define UT_SNAPSHOTTABLE_H

#include "UT_SymbolTable.h"

// A symbol table that can keep a snapshot of its contents. Subclasses supply
// the snapshot handling.
class UT_SnapshotTable : public UT_SymbolTable
{
public:
    UT_SnapshotTable() = default;
    ~UT_SnapshotTable() override;

    virtual void takeSnapshot() = 0;
    virtual void restoreSnapshot() = 0;
    virtual void clearSnapshot() = 0;
    virtual bool hasSnapshot() const = 0;
};

#endif
