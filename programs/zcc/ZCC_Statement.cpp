/*
 * Creates statements, numbers them in a process-wide registry and writes them out as text lines. A
 * statement's serial is its index in the registry, and its reference name spells that serial, so
 * the name can be turned back into the statement. Statement names and reference names sit in
 * process-wide storage outside the statements, so releaseNames may run only when no statement is
 * left that uses them.
 */
#include "ZCC_Statement.h"

#include <ZEL_IStream.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

namespace
{
std::vector<ZCC_Statement *> &
registry()
{
    static std::vector<ZCC_Statement *> theRegistry;
    return theRegistry;
}

// Statement names, one copy of each for the life of the process.
std::unordered_set<std::string> *thePool = nullptr;

const char *
pooledName(const char *name)
{
    if (!thePool)
        thePool = new std::unordered_set<std::string>;
    // Set elements keep their address when the table grows, so the returned pointer stays valid
    // until releaseNames.
    return name ? thePool->emplace(name).first->c_str() : nullptr;
}

// Reference names live in large blocks kept for the life of the process,
// not in an allocation each.
std::vector<std::unique_ptr<char[]>> *theBlocks = nullptr;
size_t theLeft = 0;
char *theNext = nullptr;

char *
keepRefName(const char *text, size_t len)
{
    if (!theBlocks)
        theBlocks = new std::vector<std::unique_ptr<char[]>>;
    const size_t theBlock = std::max<size_t>(65536, len + 1);
    // The unused rest of the old block is given up; earlier names in it stay where they are.
    if (len + 1 > theLeft)
    {
        theBlocks->emplace_back(new char[theBlock]);
        theNext = theBlocks->back().get();
        theLeft = theBlock;
    }
    char *out = theNext;
    std::memcpy(out, text, len + 1);
    theNext += len + 1;
    theLeft -= len + 1;
    return out;
}

// A statement created with exactly one of these names starts out resolved.
const char *const theBornResolved[] = {"end", "else", "#START_COND",
    "#END_COND", "End_Of_Stmt", "#EOS"};
}

ZCC_Statement::ZCC_Statement()
    : myName(nullptr), myRefName(nullptr), myExpectedType(-1), myOwnership(ARGS_BORROWED),
      myDead(0), myResolved(0), myFileId(-1), myLine(-1), myColumn(-1), myDepth(1),
      mySerial(-1)
{
    myArgs.count = 0;
    myArgs.names = nullptr;
    myArgs.types = nullptr;
    registerStatement();
}

ZCC_Statement::ZCC_Statement(const char *name, int expectedType,
                             const ZCC_ArgList &args, int fileId, int line,
                             int column, bool deep)
    : myName(pooledName(name)), myRefName(nullptr), myExpectedType(expectedType),
      myOwnership(ARGS_BORROWED), myDead(0), myResolved(0), myFileId(fileId), myLine(line),
      myColumn(column), myDepth(1), mySerial(-1)
{
    if (deep)
    {
        // When the copy fails the statement keeps an empty list, so the destructor has nothing
        // half-copied to clear.
        if (!args.copyTo(myArgs))
        {
            myArgs.count = 0;
            myArgs.names = nullptr;
            myArgs.types = nullptr;
        }
        myOwnership = ARGS_OWNED;
    }
    else
        myArgs = args;
    // Shares the creator's arrays, which must outlive this use because the destructor does not
    // clear borrowed arguments.
    registerStatement();
}

ZCC_Statement::~ZCC_Statement()
{
    // The flag is true only for ARGS_OWNED; pooled names belong to the string pool and must
    // survive.
    if (myOwnership != ARGS_BORROWED)
        myArgs.clear(myOwnership == ARGS_OWNED);
    // The slot is emptied, not removed, so other statements keep their serials. The size test
    // covers a registry that was cleared earlier.
    if (mySerial >= 0 && mySerial < (int)registry().size())
        registry()[mySerial] = nullptr;
    myCandidates.resize(0);
}

void
ZCC_Statement::registerStatement()
{
    mySerial = (int)registry().size();
    registry().push_back(this);
    // "^__<serial>_"
    char digits[16], buf[24];
    int d = 0;
    // Collects the digits from the last to the first; the loop below reverses them. Serial 120
    // gives '0', '2', '1' and then "^__120_". The d == 0 test makes serial 0 yield one digit.
    for (unsigned v = unsigned(mySerial); d == 0 || v; v /= 10)
        digits[d++] = char('0' + v % 10);
    size_t n = 0;
    buf[n++] = '^';
    buf[n++] = '_';
    buf[n++] = '_';
    while (d)
        buf[n++] = digits[--d];
    buf[n++] = '_';
    buf[n] = '\0';
    myRefName = keepRefName(buf, n);
    if (myName)
        for (const char *n : theBornResolved)
            if (!strcmp(myName, n))
                myResolved = 1;
}

void
ZCC_Statement::setExpectedType(int type)
{
    if (myExpectedType == -1)
        myExpectedType = type;
}

bool
ZCC_Statement::setArgs(const ZCC_ArgList &args)
{
    // Copied before the old arguments are cleared, so a failure leaves the statement unchanged and
    // its own list may be passed in.
    ZCC_ArgList copy;
    if (!args.copyTo(copy))
        return false;
    if (myOwnership != ARGS_BORROWED)
        myArgs.clear(myOwnership == ARGS_OWNED);
    myArgs = copy;
    myOwnership = ARGS_OWNED;
    return true;
}

std::string
ZCC_Statement::formatLine(bool indent) const
{
    const char *name = myName ? myName : "";
    std::string out;
    if (name[0] == '#')
        return out;
    if (!isspace((unsigned char)name[0]) && name[0] != '_' && name[0] != ':')
    {
        // With indentation on, depth 2, name "add" and arguments "a" and "b" give eight blanks,
        // then "add", tab, "a", tab, "b".
        const int n = indent ? myDepth : 1;
        for (int i = 0; i < n; ++i)
            out += "    ";
    }
    out += name;
    for (int i = 0; i < myArgs.count; ++i)
    {
        out += '\t';
        out += myArgs.names && myArgs.names[i] ? myArgs.names[i] : "";
    }
    out += '\n';
    return out;
}

void
ZCC_Statement::printStatementLine(std::ostream &os, bool indent) const
{
    os << formatLine(indent);
}

bool
ZCC_Statement::writeStatementLine(ZEL_IStream &os, bool indent) const
{
    // A skipped statement counts as success, and no empty line is written.
    if (myName && myName[0] == '#')
        return true;
    return os.writeLine(formatLine(indent).c_str());
}

int
ZCC_Statement::registryCount()
{
    return (int)registry().size();
}

ZCC_Statement *
ZCC_Statement::lookupBySerial(int serial)
{
    if (serial < 0 || serial >= registryCount())
        return nullptr;
    // Null when the statement with this serial has been destroyed.
    return registry()[serial];
}

int
ZCC_Statement::serialFromRefName(const char *text)
{
    if (!text || strncmp(text, "^_", 2))
        return -1;
    const size_t len = strlen(text);
    if (len < 4)
        return -1;
    // The number stands between the last "_" (before the final one) and
    // the final character.
    std::string body(text + 2, len - 3);
    size_t us = body.rfind('_');
    if (us == std::string::npos)
        return -1;
    const char *digits = body.c_str() + us + 1;
    if (!*digits)
        return -1;
    long v = 0;
    for (const char *p = digits; *p; ++p)
    {
        // With v at most 100000000 before the step, the result is at most 1000000009 and fits an
        // int.
        if (!isdigit((unsigned char)*p) || v > 100000000)
            return -1;
        v = v * 10 + (*p - '0');
    }
    return (int)v;
}

ZCC_Statement *
ZCC_Statement::lookupByRefName(const char *text)
{
    return lookupBySerial(serialFromRefName(text));
}

void
ZCC_Statement::clearRegistry()
{
    // Swapping with an empty vector also frees the capacity. Destroy older statements before new
    // ones register, since their destructors would empty slots now used by the new ones.
    std::vector<ZCC_Statement *>().swap(registry());
}

void
ZCC_Statement::releaseNames()
{
    delete thePool;
    thePool = nullptr;
    delete theBlocks;
    theBlocks = nullptr;
    // Forces the next reference name into a new block instead of the freed one.
    theLeft = 0;
    theNext = nullptr;
}

ZCC_StatementList *
concatStatementLists(ZCC_StatementList *first, ZCC_StatementList *second)
{
    if (!first)
        first = new ZCC_StatementList;
    if (second)
    {
        for (unsigned i = 0; i < second->entries(); ++i)
            first->append((*second)(i));
        // Only the list object goes; its statements now belong to first.
        delete second;
    }
    return first;
}

void
deleteStatements(ZCC_StatementList *list)
{
    if (!list)
        return;
    // The list object itself is not deleted and remains the caller's.
    for (int i = (int)list->entries() - 1; i >= 0; --i)
        delete (*list)(i);
    list->resize(0);
}
