#ifndef UT_UNDO_H
#define UT_UNDO_H

// One step that the undo manager can take back and do again.  undo and
// redo are called alternately, undo first; a record that is no longer
// valid is dropped without being run.

#include "SYS_Types.h"

class UT_Undo
{
public:
    UT_Undo() = default;
    virtual ~UT_Undo() = default;
    UT_Undo(const UT_Undo &) = delete;
    UT_Undo &operator=(const UT_Undo &) = delete;

    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual bool isValid() const { return true; }
    virtual bool isUndoNeeded() const { return isValid(); }
    virtual bool isRedoNeeded() const { return isValid(); }
    virtual bool isUndoBlock() const { return false; }
    virtual int64 getMemoryUsage() const { return int64(sizeof(*this)); }
};

#endif
