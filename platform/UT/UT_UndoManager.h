#ifndef UT_UNDOMANAGER_H
#define UT_UNDOMANAGER_H

// The process's undo history: a list of steps, each a block of undo
// records.  Records added while a block is open join it; a record added
// with no block open is a step of its own.  Undoing a step runs its
// records' undo last first and makes it redoable; redo runs them first to
// last.  A new step drops the steps that could be redone.  Nothing is
// recorded while disabled or while a step is being undone or redone.

#include "UT_Undo.h"

#include <memory>
#include <string>
#include <vector>

class UT_UndoManager
{
public:
    UT_UndoManager() = default;
    UT_UndoManager(const UT_UndoManager &) = delete;
    UT_UndoManager &operator=(const UT_UndoManager &) = delete;

    // The process's manager.
    static UT_UndoManager *getManager();

    // Blocks nest; the outermost end closes the step.
    void beginUndoBlock(const char *name);
    void endUndoBlock();
    bool isBlockOpen() const { return myDepth > 0; }

    bool willAcceptUndoAddition() const { return myEnabled && !myRunning; }
    // Takes the record; refused (deleted, false) when additions are not
    // accepted.
    bool addToUndoBlock(const char *name, UT_Undo *undo);

    // Takes back the last step.  discard: the step is dropped instead of
    // becoming redoable; closeOpenBlock: a block still open is closed
    // first (else an open block is not undone and nothing happens).
    void undo(bool discard = false, bool closeOpenBlock = true);
    // Does the last undone step again (discard: and drops it).
    void redo(bool discard = false);

    int getNumUndos() const { return int(myUndos.size()); }
    int getNumRedos() const { return int(myRedos.size()); }
    // The name of the step undo (redo) would take; "" when none.
    std::string getUndoName() const;
    std::string getRedoName() const;

    void enableUndoCreation(bool on) { myEnabled = on; }
    // Drops every step.
    void clearUndos();

private:
    struct Step
    {
        std::string name;
        std::vector<std::unique_ptr<UT_Undo>> records;
    };
    std::vector<Step> myUndos;
    std::vector<Step> myRedos;
    int myDepth = 0;
    bool myEnabled = true;
    bool myRunning = false;
    bool myOpenStep = false;
};

// The process manager's addToUndoBlock and willAcceptUndoAddition.
bool UTaddToUndoBlock(const char *name, UT_Undo *undo);
bool UTwillAcceptUndoAddition();

#endif
