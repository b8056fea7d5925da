/*
 * Holds the compiler's process-wide state, sets up the shading context and passes messages to the
 * log. The current instance, context type, string pool, queued statements and inline scopes are
 * variables of this file, not members, and the destructor empties the last three. setContext ties
 * the rest together: it records the type, replaces the context, loads its instructions and
 * globals, then makes a new assembler.
 */
#include "ZCC_Compiler.h"

#include "ZCC_Error.h"
#include "ZCC_ErrorLog.h"
#include "ZCC_SymbolTable.h"

#include <ZEL_Assemble.h>
#include <ZEL_Context.h>
#include <ZEL_ContextManager.h>
#include <ZEL_DataPool.h>

#include <cstdlib>
#include <cstring>

namespace
{
ZCC_Compiler *theCompiler = nullptr;
CPP_Manager *thePreprocessor = nullptr;
// Starts as the type the constructor creates its first context with.
int theContextType = 1;
UT_PtrArray<char *> theStringPool;
ZCC_StatementList thePending;
UT_PtrArray<ZCC_SymbolList *> theInlineScopes;
}

ZCC_Compiler *
ZCC_Compiler::getInstance()
{
    return theCompiler;
}

void
ZCC_Compiler::setInstance(ZCC_Compiler *c)
{
    theCompiler = c;
}

CPP_Manager *
ZCC_Compiler::getPreprocessor()
{
    return thePreprocessor;
}

void
ZCC_Compiler::setPreprocessor(CPP_Manager *cpp)
{
    thePreprocessor = cpp;
}

int
ZCC_Compiler::getCurrentContextType()
{
    return theContextType;
}

void
ZCC_Compiler::reportTo(int code, int fileId, int line, int column,
                       const char *a, const char *b)
{
    if (theCompiler)
        theCompiler->report(code, fileId, line, column, a, b);
    else
        ZCC_ErrorLog::getInstance()->report(
            new ZCC_Error(code, fileId, line, column, a, b), false);
}

void
pushInlineScope()
{
    if (theInlineScopes.entries())
        clearVisible(*theInlineScopes.last());
    // The new list starts empty and is owned by the stack until popInlineScope frees it.
    theInlineScopes.append(new ZCC_SymbolList);
}

void
popInlineScope()
{
    if (!theInlineScopes.entries())
        return;
    ZCC_SymbolList *top = theInlineScopes.last();
    // The symbols are hidden before their list is freed, and only then does the enclosing scope
    // become visible again.
    clearVisible(*top);
    theInlineScopes.removeAt(theInlineScopes.entries() - 1);
    delete top;
    if (theInlineScopes.entries())
        setVisible(*theInlineScopes.last());
}

ZCC_SymbolList *
currentInlineScope()
{
    return theInlineScopes.entries() ? theInlineScopes.last() : nullptr;
}

// Like gatherAllowed, this reads the file's context type, so the answer changes with each
// setContext.
bool
illuminanceAllowed()
{
    return theContextType == 1 || theContextType == 2 || theContextType == 16;
}

bool
gatherAllowed()
{
    return theContextType == 1 || theContextType == 4 || theContextType == 8
           || theContextType == 16;
}

int
temporaryClass(int type)
{
    switch (type)
    {
    case 0: case 1: case 5: case 6: case 7:
        return 1;
    case 2: case 3:
        return 2;
    default:
        return 0;
    }
}

int
typeFromMask(int mask, int emptyValue, int severalValue)
{
    if (mask == 0)
        return emptyValue;
    // A mask of 8 gives 3. A mask of 10 has two bits and gives severalValue, as does a single bit
    // above 7, such as 256.
    for (int n = 0; n <= 7; ++n)
        if (mask == (1 << n))
            return n;
    return severalValue;
}

// Falls back to "surface" silently, where contextFromName reports message 22 first. A type of 0
// means the name is unknown.
int
contextTypeFromName(const char *name)
{
    int t = ZEL_ContextManager::getContextTypeFromName(name);
    return t ? t : ZEL_ContextManager::getContextTypeFromName("surface");
}

void
contextFromName(const char *name)
{
    int t = ZEL_ContextManager::getContextTypeFromName(name);
    if (!t)
    {
        ZCC_Compiler::reportTo(22, -1, -1, 0, name ? name : "", "");
        t = ZEL_ContextManager::getContextTypeFromName("surface");
    }
    // Without a current compiler, only the check of the name and its message take effect.
    if (theCompiler)
        theCompiler->setContext(name, t);
}

ZCC_Compiler::ZCC_Compiler(int indent)
    : indentation(indent), blockDepth(0), crypt(0), optimisation(2), uiMode(0),
      zlopMode(0), forceCode(0), outputDirectory(UT_String::ALWAYS_DEEP),
      outputBaseName(UT_String::ALWAYS_DEEP), stdoutFlag(0), nameLocked(0),
      sourceFileName(UT_String::ALWAYS_DEEP),
      opDefinitionFile(UT_String::ALWAYS_DEEP), opLibraryFile(UT_String::ALWAYS_DEEP),
      zlopDefinitionFile(UT_String::ALWAYS_DEEP),
      zlopLibraryFile(UT_String::ALWAYS_DEEP), backup(0),
      icon(UT_String::ALWAYS_DEEP), operatorName(UT_String::ALWAYS_DEEP),
      shaderFileName(UT_String::ALWAYS_DEEP), operatorLabel(UT_String::ALWAYS_DEEP),
      minInputs(-1), maxInputs(-1), groupSize(0),
      currentZlopFunction(UT_String::ALWAYS_DEEP), myContext(nullptr),
      myContextName(UT_String::ALWAYS_DEEP), mySymbols(ZCC_SymbolTable::getInstance()),
      myLog(ZCC_ErrorLog::getInstance()), myAssembler(nullptr), myOpenBlocks(0),
      myHelpContextWord(UT_String::ALWAYS_DEEP),
      myHelpFunctionName(UT_String::ALWAYS_DEEP)
{
    mySymbols->pushScope();
    // This context has no instructions or globals loaded yet, and the assembler is still null;
    // setContext supplies them.
    myContext = ZEL_ContextManager::createContext(1);
    ZEL_DataPool::setDataSize(256);
}

ZCC_Compiler::~ZCC_Compiler()
{
    // The assembler goes before the context it was made from.
    delete myAssembler;
    delete myContext;
    // Pointers handed out by poolString end here, so they must not be used after the compiler is
    // gone.
    for (unsigned i = 0; i < theStringPool.entries(); ++i)
        free(theStringPool(i));
    theStringPool.resize(0);
    for (unsigned i = 0; i < myPragmas.entries(); ++i)
        delete myPragmas(i);
    for (unsigned i = 0; i < myHelpLines.entries(); ++i)
        delete myHelpLines(i);
    deleteStatements(&thePending);
    while (theInlineScopes.entries())
        popInlineScope();
    // Another instance may have been made current, and then it stays so.
    if (theCompiler == this)
        theCompiler = nullptr;
}

// Null is stored as an empty string. The pool owns the copy; the result is null only when the copy
// cannot be allocated.
const char *
ZCC_Compiler::poolString(const char *text)
{
    char *copy = strdup(text ? text : "");
    if (copy)
        theStringPool.append(copy);
    return copy;
}


int
ZCC_Compiler::reportUnusedVariables()
{
    const char **names = nullptr;
    int n = mySymbols->stack().unusedVariableNames(&names);
    // Reported from the last name to the first. The array is freed below, but not the strings it
    // points to.
    for (int i = n - 1; i >= 0; --i)
        report(2007, -1, -1, 0, names[i], "");
    free(names);
    return n;
}

void
ZCC_Compiler::getMessageCounts(int &errors, int &warnings) const
{
    // Fatal messages count as errors.
    errors = myLog->getErrors() + myLog->getFatals();
    warnings = myLog->getWarnings();
}

// ---------------------------------------------------------------- context

void
ZCC_Compiler::setContext(const char *keyword, int type)
{
    // Set before the globals are installed, because installContextGlobals asks illuminanceAllowed,
    // which reads it.
    theContextType = type;
    ZEL_Context *ctx = ZEL_ContextManager::createContext(type);
    // When no context can be created, the previous one is kept and its instructions and globals
    // are loaded again.
    if (ctx)
    {
        delete myContext;
        myContext = ctx;
    }
    myContextName = myContext ? myContext->getName() : "";
    if (myContext)
        myInstructions.loadContext(*myContext);
    installContextGlobals();
    // An assembler is built for one context, so it is replaced along with it.
    delete myAssembler;
    myAssembler = new ZEL_Assemble(myContext);
    if (zlopOutputsWanted())
        myHelpContextWord = keyword ? keyword : "";
}

void
ZCC_Compiler::installContextGlobals()
{
    if (!myContext)
        return;
    for (int i = 0; i < myContext->getNumGlobals(); ++i)
    {
        const char *name = myContext->getGlobalName(i);
        const int rt = myContext->getGlobalType(i);
        // Context types 1 to 8 become the compiler's codes 0 to 7, so 3 becomes 2; anything else
        // becomes -1.
        const int type = rt >= 1 && rt <= 8 ? rt - 1 : -1;
        const int storage = myContext->getGlobalStorage(i) == 7 ? 1 : 2;
        int access = myContext->getGlobalAccess(i);
        // Access codes 0 to 2 are kept and the rest become 3.
        if (access < 0 || access > 2)
            access = 3;
        // Cl and L are marked only in contexts that allow illuminance loops.
        const bool fixed = illuminanceAllowed() && name
                           && (!strcmp(name, "Cl") || !strcmp(name, "L"));
        mySymbols->addGlobal(name, myContext->getGlobalExternalName(i), type,
                             storage, access, fixed);
    }
}

// ---------------------------------------------------------------- messages

void
ZCC_Compiler::report(int code, int fileId, int line, int column, const char *a,
                     const char *b)
{
    myLog->report(new ZCC_Error(code, fileId, line, column, a ? a : "", b ? b : ""),
                  false);
}

// A null statement gives a message without a position, with -1 for file, line and column.
void
ZCC_Compiler::reportAt(int code, const ZCC_Statement *s, const char *a,
                       const char *b)
{
    report(code, s ? s->getFileId() : -1, s ? s->getLine() : -1,
           s ? s->getColumn() : -1, a, b);
}

// The statement waits in the file's queue, in order, until flushPostStatements moves it to a list.
void
ZCC_Compiler::queuePostStatement(const char *op, const ZCC_ArgList &args,
                                 int type, int fileId, int line, int column)
{
    thePending.append(new ZCC_Statement(op, type, args, fileId, line, column, true));
}

void
ZCC_Compiler::flushPostStatements(ZCC_StatementList **slot)
{
    // The list is made even when nothing is queued, so the slot is not null afterwards.
    if (!*slot)
        *slot = new ZCC_StatementList;
    for (unsigned i = 0; i < thePending.entries(); ++i)
        (*slot)->append(thePending(i));
    // Only the queue is emptied; the statements now belong to the list and must not be deleted
    // here.
    thePending.resize(0);
}
