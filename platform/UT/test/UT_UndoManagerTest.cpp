// The undo history: steps made of blocks, undone last record first, redone
// in order, and nothing recorded while a step runs.

#include "UT_UndoManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Appends "u<name>" or "r<name>" to a log; may try to record while it runs.
class LogUndo : public UT_Undo
{
public:
    LogUndo(std::vector<std::string> &log, const char *name, UT_UndoManager *nest = nullptr)
        : myLog(log), myName(name), myNest(nest)
    {
    }
    void undo() override
    {
        myLog.push_back("u" + myName);
        if (myNest)
            nested = myNest->addToUndoBlock("nested", new LogUndo(myLog, "x"));
    }
    void redo() override { myLog.push_back("r" + myName); }
    bool nested = true;

private:
    std::vector<std::string> &myLog;
    std::string myName;
    UT_UndoManager *myNest;
};

} // namespace

TEST(UndoManager, BlocksStepsAndRedo)
{
    UT_UndoManager m;
    std::vector<std::string> log;
    m.addToUndoBlock("one", new LogUndo(log, "1"));
    m.beginUndoBlock("two");
    m.addToUndoBlock("a", new LogUndo(log, "2a"));
    m.beginUndoBlock("inner");
    m.addToUndoBlock("b", new LogUndo(log, "2b"));
    m.endUndoBlock();
    m.endUndoBlock();
    // An empty block is no step.
    m.beginUndoBlock("empty");
    m.endUndoBlock();
    EXPECT_EQ(m.getNumUndos(), 2);
    EXPECT_EQ(m.getUndoName(), "two");

    m.undo();
    EXPECT_EQ(log, (std::vector<std::string>{"u2b", "u2a"}));
    m.redo();
    EXPECT_EQ(log, (std::vector<std::string>{"u2b", "u2a", "r2a", "r2b"}));
    m.undo();
    m.undo();
    EXPECT_EQ(m.getNumRedos(), 2);
    EXPECT_EQ(m.getRedoName(), "one");
    // A new step drops what could be redone.
    m.addToUndoBlock("three", new LogUndo(log, "3"));
    EXPECT_EQ(m.getNumRedos(), 0);
    log.clear();
    m.redo();
    EXPECT_TRUE(log.empty());
    // A discarded undo cannot be redone.
    m.undo(true);
    EXPECT_EQ(log, (std::vector<std::string>{"u3"}));
    EXPECT_EQ(m.getNumRedos(), 0);
    EXPECT_EQ(m.getNumUndos(), 0);
}

TEST(UndoManager, NothingRecordedWhileRunningOrDisabled)
{
    UT_UndoManager m;
    std::vector<std::string> log;
    LogUndo *nesting = new LogUndo(log, "n", &m);
    m.addToUndoBlock("n", nesting);
    EXPECT_TRUE(m.willAcceptUndoAddition());
    m.undo();
    EXPECT_FALSE(nesting->nested);
    EXPECT_EQ(m.getNumUndos(), 0);

    m.enableUndoCreation(false);
    EXPECT_FALSE(m.addToUndoBlock("off", new LogUndo(log, "off")));
    EXPECT_EQ(m.getNumUndos(), 0);
    m.enableUndoCreation(true);

    // An open block is closed by undo, or left alone when asked.
    m.beginUndoBlock("open");
    m.addToUndoBlock("o", new LogUndo(log, "o"));
    m.undo(false, false);
    EXPECT_TRUE(m.isBlockOpen());
    m.undo();
    EXPECT_FALSE(m.isBlockOpen());
    EXPECT_EQ(log.back(), "uo");
}
