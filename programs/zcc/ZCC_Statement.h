#ifndef ZCC_Statement_h
#define ZCC_Statement_h

#include "ZCC_ArgList.h"

#include <UT_PtrArray.h>

#include <ostream>
#include <string>

class ZCC_Instruction;
class ZEL_IStream;

// One statement of recorded or final code: an operation name with named,
// typed arguments. Every statement takes the next serial of the
// process-wide registry and the reference name "^__<serial>_" by which
// later statements name its value.
class ZCC_Statement
{
public:
    enum Ownership
    {
        ARGS_BORROWED = 0,
        ARGS_OWNED = 1,
        ARGS_POOLED = 2  // arrays owned, names held by the string pool
    };

    ZCC_Statement();
    // With deep the arguments are copied and owned; otherwise the
    // statement takes the creator's three fields as they are.
    ZCC_Statement(const char *name, int expectedType, const ZCC_ArgList &args,
                  int fileId, int line, int column, bool deep);
    ~ZCC_Statement();

    ZCC_Statement(const ZCC_Statement &) = delete;
    ZCC_Statement &operator=(const ZCC_Statement &) = delete;

    const char *getName() const { return myName; }
    int getExpectedType() const { return myExpectedType; }
    // Stores the type only while the expected type is still open (-1).
    void setExpectedType(int type);
    void replaceExpectedType(int type) { myExpectedType = type; }
    const ZCC_ArgList &getArgs() const { return myArgs; }
    ZCC_ArgList &mutableArgs() { return myArgs; }
    // Replaces the arguments by an owned deep copy of the list.
    bool setArgs(const ZCC_ArgList &args);
    void setOwnership(int ownership) { myOwnership = ownership; }
    int getOwnership() const { return myOwnership; }

    UT_PtrArray<ZCC_Instruction *> &candidates() { return myCandidates; }
    int isDead() const { return myDead; }
    void setDead(int dead) { myDead = dead; }
    int isResolved() const { return myResolved; }
    void setResolved(int resolved) { myResolved = resolved; }
    int getFileId() const { return myFileId; }
    int getLine() const { return myLine; }
    int getColumn() const { return myColumn; }
    int getDepth() const { return myDepth; }
    void setDepth(int depth) { myDepth = depth; }
    int getSerial() const { return mySerial; }
    const char *getRefName() const { return myRefName; }

    // Output line: nothing for a name starting with "#"; four blanks per
    // depth level (one level when indentation is off) unless the name
    // starts with white space, "_" or ":"; the name and a tab before each
    // argument; a line end.
    std::string formatLine(bool indent) const;
    void printStatementLine(std::ostream &os, bool indent) const;
    bool writeStatementLine(ZEL_IStream &os, bool indent) const;

    // The registry.
    static int registryCount();
    static ZCC_Statement *lookupBySerial(int serial);
    static int serialFromRefName(const char *text);
    static ZCC_Statement *lookupByRefName(const char *text);
    // Releases the registry's array (statements are not destroyed).
    static void clearRegistry();
    // Frees the statement names and reference names kept for the life of
    // the process, for a process that compiles again once no statement of
    // the last compile is left.
    static void releaseNames();

private:
    void registerStatement();

    // pointers first, then the numbers: no padding between them
    // pooled: one copy of each name
    const char *myName;
    // kept in the reference-name blocks
    const char *myRefName;
    ZCC_ArgList myArgs;
    UT_PtrArray<ZCC_Instruction *> myCandidates;
    int myExpectedType;
    int myOwnership;
    int myDead;
    int myResolved;
    int myFileId, myLine, myColumn;
    int myDepth;
    int mySerial;
};

typedef UT_PtrArray<ZCC_Statement *> ZCC_StatementList;

// Moves the statements of second to the end of first (made when missing);
// deletes the second list object; returns first.
ZCC_StatementList *concatStatementLists(ZCC_StatementList *first,
                                        ZCC_StatementList *second);
// Destroys every statement, last first, and empties the list.
void deleteStatements(ZCC_StatementList *list);

#endif
