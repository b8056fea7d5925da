/*
 * Keeps two stacks of steps whose backs are the next to undo and the next to redo. undo() and
 * redo() pop a step, run its records and push it on the other stack unless it is discarded.
 * myDepth counts nested blocks, while myOpenStep tells whether the outermost begin really created
 * a step; the two differ when additions were refused at that moment.
 */
#include "UT_UndoManager.h"

UT_UndoManager *
UT_UndoManager::getManager()
{
    // The instance is never deleted, so it stays usable during static destruction.
    static UT_UndoManager *manager = new UT_UndoManager;
    return manager;
}

void
UT_UndoManager::beginUndoBlock(const char *name)
{
    // The depth rises even when no step is made, so that the matching endUndoBlock() stays
    // balanced. Names of nested blocks are ignored.
    if (myDepth++ > 0 || !willAcceptUndoAddition())
        return;
    myRedos.clear();
    myUndos.push_back(Step{name ? name : "", {}});
    myOpenStep = true;
}

void
UT_UndoManager::endUndoBlock()
{
    // An end without a begin is ignored.
    if (myDepth == 0 || --myDepth > 0)
        return;
    // A block that recorded nothing is no step.
    if (myOpenStep && !myUndos.empty() && myUndos.back().records.empty())
        myUndos.pop_back();
    myOpenStep = false;
}

bool
UT_UndoManager::addToUndoBlock(const char *name, UT_Undo *undo)
{
    // Ownership is taken before the tests, so a refused record is deleted on return.
    std::unique_ptr<UT_Undo> record(undo);
    if (!record || !willAcceptUndoAddition())
        return false;
    // A block begun while additions were refused has no step to join; a record accepted later
    // inside it becomes its own step.
    if (myDepth > 0 && myOpenStep)
    {
        myUndos.back().records.push_back(std::move(record));
        return true;
    }
    myRedos.clear();
    myUndos.push_back(Step{name ? name : "", {}});
    myUndos.back().records.push_back(std::move(record));
    return true;
}

void
UT_UndoManager::undo(bool discard, bool closeOpenBlock)
{
    if (myDepth > 0)
    {
        if (!closeOpenBlock)
            return;
        // Collapses all nesting so that one end closes the block; the callers' remaining ends then
        // find depth 0 and do nothing.
        myDepth = 1;
        endUndoBlock();
    }
    if (myUndos.empty())
        return;
    Step step = std::move(myUndos.back());
    myUndos.pop_back();
    // While this is set, additions are refused, so changes made by the records' own undo() are not
    // recorded as new steps.
    myRunning = true;
    for (auto it = step.records.rbegin(); it != step.records.rend(); ++it)
        if ((*it)->isValid() && (*it)->isUndoNeeded())
            (*it)->undo();
    myRunning = false;
    if (!discard)
        myRedos.push_back(std::move(step));
}

void
UT_UndoManager::redo(bool discard)
{
    // Unlike undo(), redo never closes an open block.
    if (myDepth > 0 || myRedos.empty())
        return;
    Step step = std::move(myRedos.back());
    myRedos.pop_back();
    myRunning = true;
    for (auto &r : step.records)
        if (r->isValid() && r->isRedoNeeded())
            r->redo();
    myRunning = false;
    if (!discard)
        myUndos.push_back(std::move(step));
}

std::string
UT_UndoManager::getUndoName() const
{
    return myUndos.empty() ? std::string() : myUndos.back().name;
}

std::string
UT_UndoManager::getRedoName() const
{
    return myRedos.empty() ? std::string() : myRedos.back().name;
}

void
UT_UndoManager::clearUndos()
{
    myUndos.clear();
    myRedos.clear();
    myDepth = 0;
    myOpenStep = false;
}

bool
UTaddToUndoBlock(const char *name, UT_Undo *undo)
{
    return UT_UndoManager::getManager()->addToUndoBlock(name, undo);
}

bool
UTwillAcceptUndoAddition()
{
    return UT_UndoManager::getManager()->willAcceptUndoAddition();
}
