#include "ZCC_Compiler.h"

#include "ZCC_Error.h"
#include "ZCC_ErrorLog.h"
#include "ZCC_Messages.h"
#include "ZCC_Reserved.h"
#include "ZCC_SymbolTable.h"
#include "ZCC_Types.h"
#include "ZCC_UserFunction.h"

#include <UT_MakeDirectory.h>
#include <ZEL_Assemble.h>
#include <ZEL_Context.h>
#include <ZEL_ContextManager.h>
#include <ZEL_DataPool.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
ZCC_Compiler *theCompiler = nullptr;
CPP_Manager *thePreprocessor = nullptr;
int theContextType = 1;
UT_PtrArray<char *> theStringPool;
ZCC_StatementList thePending;
UT_PtrArray<ZCC_SymbolList *> theInlineScopes;

// Writes the text beside the path and renames it over the path; false
// (nothing left behind) when any step fails.
bool
replaceFile(const std::string &path, const std::string &text)
{
    std::string tmp = path + ".zcctmp" + std::to_string(getpid());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        return false;
    const char *p = text.data();
    size_t left = text.size();
    bool ok = true;
    while (left && ok)
    {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
        {
            p += n;
            left -= (size_t)n;
        }
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok)
        unlink(tmp.c_str());
    return ok;
}

bool
writeStdout(const std::string &text)
{
    return fwrite(text.data(), 1, text.size(), stdout) == text.size()
           && fflush(stdout) == 0;
}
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
    theInlineScopes.append(new ZCC_SymbolList);
}

void
popInlineScope()
{
    if (!theInlineScopes.entries())
        return;
    ZCC_SymbolList *top = theInlineScopes.last();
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
    for (int n = 0; n <= 7; ++n)
        if (mask == (1 << n))
            return n;
    return severalValue;
}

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
    myContext = ZEL_ContextManager::createContext(1);
    ZEL_DataPool::setDataSize(256);
}

ZCC_Compiler::~ZCC_Compiler()
{
    delete myAssembler;
    delete myContext;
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
    if (theCompiler == this)
        theCompiler = nullptr;
}

const char *
ZCC_Compiler::poolString(const char *text)
{
    char *copy = strdup(text ? text : "");
    if (copy)
        theStringPool.append(copy);
    return copy;
}

// ---------------------------------------------------------------- outputs

void
ZCC_Compiler::setOutputName(const char *path, int lock)
{
    if (nameLocked)
        return;
    if (path)
    {
        const char *slash = strrchr(path, '/');
        if (slash)
            outputDirectory.harden(path, (int)(slash - path));
        else
            outputDirectory = ".";
        std::string base(slash ? slash + 1 : path);
        size_t dot = base.rfind('.');
        if (dot != std::string::npos)
            base.resize(dot);
        outputBaseName = base.c_str();
    }
    if (!outputBaseName.isstring() || !strncmp(outputBaseName.buffer(), "stdout", 6))
    {
        outputBaseName = "stdout";
        stdoutFlag = 1;
    }
    nameLocked = lock;
}

bool
ZCC_Compiler::ensureOutputDirectory()
{
    if (!outputDirectory.isstring())
        outputDirectory = ".";
    if (stdoutFlag)
        return true;
    struct stat st;
    const char *dir = outputDirectory.buffer();
    if (stat(dir, &st) != 0)
    {
        if (!CorvaneMakeDirectory(dir, 0777))
        {
            report(20, -1, -1, 0, dir, "");
            return false;
        }
        return true;
    }
    if (!S_ISDIR(st.st_mode) || access(dir, R_OK | W_OK | X_OK) != 0)
    {
        report(21, -1, -1, 0, dir, "");
        return false;
    }
    return true;
}

int
ZCC_Compiler::writeOutputs(ZCC_StatementList *list)
{
    if (!list)
    {
        fprintf(stderr, "code pointer is null!\n");
        return -1;
    }
    ZEL_Assemble::setName(shaderFileName.isstring() ? shaderFileName.buffer()
                                                    : outputBaseName.nonNullBuffer());
    std::string code, ui, zlop;
    writeCode(list, code);
    writeDialogScript(ui);
    writeZlopDialogScript(zlop);
    const bool opFiles = opDefinitionFile.isstring() || opLibraryFile.isstring();
    const bool zlopFiles = zlopDefinitionFile.isstring() || zlopLibraryFile.isstring();
    auto emit = [&](const std::string &text, const char *suffix, int message,
                    const char *extra, int &mode) {
        if (!ensureOutputDirectory())
            exit(1);
        if (stdoutFlag || !outputBaseName.isstring())
        {
            if (!writeStdout(text))
                report(31, -1, -1, 0, "stdout", "");
            return;
        }
        std::string path = std::string(outputDirectory.buffer()) + "/"
                           + outputBaseName.buffer() + suffix;
        if (extra)
            report(message, -1, -1, 0, extra, path.c_str());
        else
            report(message, -1, -1, 0, path.c_str(), "");
        if (!replaceFile(path, text))
        {
            report(31, -1, -1, 0, path.c_str(), "");
            mode = 0;
        }
    };
    if ((uiMode < 2 && zlopMode < 2 && !opFiles && !zlopFiles) || forceCode)
        emit(code, ".zel", 3005, crypt ? " encrypted" : "", uiMode);
    if (uiMode && !opFiles)
        emit(ui, ".ds", 3006, nullptr, uiMode);
    if (zlopMode && !zlopFiles)
        emit(zlop, uiMode ? "zlop.ds" : ".ds", 3010, nullptr, zlopMode);
    if (opFiles)
    {
        if (!opDefinitionFile.isstring())
            opDefinitionFile = opLibraryFile.buffer();
        if (opDefinitionFile == opLibraryFile)
            opLibraryFile = "";
        writeOperatorLibrary(code, ui);
    }
    if (zlopFiles)
    {
        if (!zlopDefinitionFile.isstring())
            zlopDefinitionFile = zlopLibraryFile.buffer();
        if (zlopDefinitionFile == zlopLibraryFile)
            zlopLibraryFile = "";
        writeZlopLibrary(zlop);
    }
    deleteStatements(list);
    return 1;
}

void
ZCC_Compiler::writeCode(ZCC_StatementList *list, std::string &text)
{
    text.clear();
    for (unsigned i = 0; list && i < list->entries(); ++i)
        text += (*list)(i)->formatLine(indentation != 0);
}

void
ZCC_Compiler::writeDialogScript(std::string &text)
{
    text.clear();
}

void
ZCC_Compiler::writeZlopDialogScript(std::string &text)
{
    text.clear();
}

void
ZCC_Compiler::writeOperatorLibrary(const std::string &, const std::string &)
{
}

void
ZCC_Compiler::writeZlopLibrary(const std::string &)
{
}

int
ZCC_Compiler::reportUnusedVariables()
{
    const char **names = nullptr;
    int n = mySymbols->stack().unusedVariableNames(&names);
    for (int i = n - 1; i >= 0; --i)
        report(2007, -1, -1, 0, names[i], "");
    free(names);
    return n;
}

void
ZCC_Compiler::getMessageCounts(int &errors, int &warnings) const
{
    errors = myLog->getErrors() + myLog->getFatals();
    warnings = myLog->getWarnings();
}

// ---------------------------------------------------------------- context

void
ZCC_Compiler::setContext(const char *keyword, int type)
{
    theContextType = type;
    ZEL_Context *ctx = ZEL_ContextManager::createContext(type);
    if (ctx)
    {
        delete myContext;
        myContext = ctx;
    }
    myContextName = myContext ? myContext->getName() : "";
    if (myContext)
        myInstructions.loadContext(*myContext);
    installContextGlobals();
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
        const int type = rt >= 1 && rt <= 8 ? rt - 1 : -1;
        const int storage = myContext->getGlobalStorage(i) == 7 ? 1 : 2;
        int access = myContext->getGlobalAccess(i);
        if (access < 0 || access > 2)
            access = 3;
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

void
ZCC_Compiler::reportAt(int code, const ZCC_Statement *s, const char *a,
                       const char *b)
{
    report(code, s ? s->getFileId() : -1, s ? s->getLine() : -1,
           s ? s->getColumn() : -1, a, b);
}

// ---------------------------------------------------------------- names

int
ZCC_Compiler::declareParameter(const char *name, int type, ZCC_ValueHolder *value,
                               int kind, int fileId, int line, int column)
{
    if (isReservedWord(name))
        report(2010, fileId, line, column, name, "");
    const UT_StringArray &reserved = reservedParameters(theContextType);
    if (name && reserved.find(name) >= 0)
        report(1043, fileId, line, column, name, "");
    if (mySymbols->findParameter(name))
        report(1044, fileId, line, column, name, "");
    if (kind == 3 && mySymbols->findGlobal(name))
        report(1045, fileId, line, column, name, "");
    reservedNameHook();
    return mySymbols->addParameter(name, type, value, kind) ? 1 : 0;
}

const char *
ZCC_Compiler::constantName(const char *name, int type, ZCC_ValueHolder *value)
{
    ZCC_Symbol *s = mySymbols->makeConstant(name, type, value);
    return s ? s->internalName.buffer() : nullptr;
}

const char *
ZCC_Compiler::variableName(const char *name, int type, int storage)
{
    ZCC_Symbol *s = mySymbols->makeVariable(name, type, storage);
    return s ? s->internalName.buffer() : nullptr;
}

int
ZCC_Compiler::variableType(const char *name, bool all)
{
    if (name && !strcmp(name, "ERROR"))
        return -3;
    ZCC_Symbol *s = mySymbols->useSymbol(name, all);
    return s ? s->type : -1;
}

int
ZCC_Compiler::parameterType(const char *function, const char *name)
{
    if (name && !strcmp(name, "ERROR"))
        return -3;
    ZCC_UserFunction *f = myUserFunctions.findFunction(function);
    if (!f || !name)
        return -1;
    for (int i = (int)f->declarations.entries() - 1; i >= 0; --i)
        if (!strcmp(f->declarations(i)->getName(), name))
            return f->declarations(i)->getType();
    for (int i = f->args.count - 1; i >= 0; --i)
        if (f->args.names[i] && !strcmp(f->args.names[i], name))
            return f->args.types[i];
    return -1;
}

int
ZCC_Compiler::isTemporaryName(const char *name)
{
    ZCC_Symbol *s = mySymbols->stack().findSymbol(name, true);
    return s && s->temporary ? 1 : 0;
}

// ---------------------------------------------------------------- parser

int
ZCC_Compiler::defineFunction(int returnType, const char *name, ZCC_ArgList *params,
                             int fileId, int line, int column, int userFunction)
{
    if (!userFunction)
        setOutputName(name, 0);
    ZCC_ArgList empty;
    empty.count = 0;
    empty.names = nullptr;
    empty.types = nullptr;
    const ZCC_ArgList &args = params ? *params : empty;
    int result = myUserFunctions.addFunction(returnType, name, args, fileId, line,
                                             column, userFunction != 0);
    for (int i = 0; i < args.count; ++i)
        ZCC_ContextStack::internSymbolName(args.names[i]);
    if (result)
        report(result, fileId, line, column, name, "");
    if (params)
        params->clear(true);
    if (zlopMode || zlopDefinitionFile.isstring() || zlopLibraryFile.isstring())
        currentZlopFunction = name ? name : "";
    return result;
}

int
ZCC_Compiler::declareLocal(const char *function, const char *name, int type,
                           int storage, int fileId, int line, int column)
{
    reservedParameters(theContextType);
    ZCC_UserFunction *f = myUserFunctions.findFunction(function);
    if (!f)
    {
        report(2, fileId, line, column, function ? function : "", "");
        return 5;
    }
    for (int i = 0; i < f->args.count; ++i)
        if (name && f->args.names[i] && !strcmp(f->args.names[i], name))
        {
            report(1001, fileId, line, column, name, function);
            return 4;
        }
    for (int i = (int)f->declarations.entries() - 1; i >= 0; --i)
    {
        const ZCC_Declaration *d = f->declarations(i);
        if (name && !strcmp(d->getName(), name))
        {
            if (d->getType() == type && d->getStorage() == storage)
            {
                report(2014, fileId, line, column, name, "");
                return 0;
            }
            report(1002, fileId, line, column, name, "");
            return 4;
        }
    }
    if (isReservedWord(name))
        report(2010, fileId, line, column, name, "");
    reservedNameHook();
    f->declarations.append(new ZCC_Declaration(name, type, storage, fileId, line,
                                               column));
    ZCC_ContextStack::internSymbolName(name);
    return 0;
}

void
ZCC_Compiler::queuePostStatement(const char *op, const ZCC_ArgList &args,
                                 int type, int fileId, int line, int column)
{
    thePending.append(new ZCC_Statement(op, type, args, fileId, line, column, true));
}

void
ZCC_Compiler::flushPostStatements(ZCC_StatementList **slot)
{
    if (!*slot)
        *slot = new ZCC_StatementList;
    for (unsigned i = 0; i < thePending.entries(); ++i)
        (*slot)->append(thePending(i));
    thePending.resize(0);
}

namespace
{
void
propagateType(ZCC_Statement *s, int type, int depth)
{
    if (!s || depth > 10000)
        return;
    const bool openSet = s->getName() && !strcmp(s->getName(), "set?");
    int found = 0;
    const ZCC_ArgList &a = s->getArgs();
    for (int i = a.count - 1; i >= 0; --i)
    {
        ZCC_Statement *other = ZCC_Statement::lookupByRefName(a.names[i]);
        if (other && other != s)
        {
            ++found;
            if (openSet)
                propagateType(other, type, depth + 1);
        }
    }
    if (found || openSet)
        s->setExpectedType(type);
}
}

char *
ZCC_Compiler::recordStatement(const char *function, const char *op,
                              const ZCC_ArgList &args, int type, int fileId,
                              int line, int column, ZCC_StatementList **slot)
{
    if (!*slot)
        *slot = new ZCC_StatementList;
    ZCC_Statement *s = new ZCC_Statement(op, type, args, fileId, line, column, true);
    (*slot)->append(s);
    const ZCC_ArgList &a = s->getArgs();
    ZCC_UserFunction *called = nullptr;
    if (op && !strcmp(op, "set") && a.count == 2 && a.types[0] >= 0 && a.types[0] <= 8)
    {
        propagateType(ZCC_Statement::lookupByRefName(a.names[1]), a.types[0], 0);
        propagateType(ZCC_Statement::lookupByRefName(a.names[0]), a.types[0], 0);
    }
    else if (op && !strcmp(op, "returninline") && a.count == 1)
    {
        ZCC_UserFunction *f = myUserFunctions.findFunction(function);
        if (f && !(f->flags & ZCC_UserFunction::FLAG_SHADER) && f->returnType >= 0
            && f->returnType <= 8)
            propagateType(ZCC_Statement::lookupByRefName(a.names[0]), f->returnType, 0);
    }
    else if ((called = myUserFunctions.findFunction(op)) != nullptr)
    {
        for (int i = a.count - 1; i >= 0; --i)
            if (i < called->args.count)
                propagateType(ZCC_Statement::lookupByRefName(a.names[i]),
                              called->args.types[i], 0);
    }
    return strdup(s->getRefName());
}

void
ZCC_Compiler::setFunctionBody(const char *function, ZCC_StatementList *list)
{
    ZCC_UserFunction *f = myUserFunctions.findFunction(function);
    if (!list)
        return;
    if (f)
        for (unsigned i = 0; i < list->entries(); ++i)
            f->body.append((*list)(i));
    else
        deleteStatements(list);
    delete list;
}

ZCC_StatementList *
ZCC_Compiler::joinLists(ZCC_StatementList *first, ZCC_StatementList *second)
{
    return concatStatementLists(first, second);
}

char *
ZCC_Compiler::declarationText() const
{
    return mySymbols->declarationText();
}

void
ZCC_Compiler::finishFunctions()
{
    myUserFunctions.checkFunctions(myContext);
    if (myUserFunctions.getNextSerial() > 0)
        myExpansionGuard.resize(myUserFunctions.getNextSerial());
}

int
ZCC_Compiler::fileIdForName(const char *name)
{
    int id = myLog->findSourceFile(name);
    if (id < 0 && name)
        id = myLog->addSourceFile(strdup(name));
    return id;
}

// ---------------------------------------------------------------- lists

ZCC_Statement *
ZCC_Compiler::appendStatement(ZCC_StatementList *&list, const char *name,
                              const char *const *argTexts)
{
    if (!list)
        list = new ZCC_StatementList;
    ZCC_ArgList args;
    args.init();
    for (const char *const *p = argTexts; p && *p; ++p)
        args.append(*p, ZCC_TYPE_STRING);
    ZCC_Statement *s = new ZCC_Statement(name, -1, args, -1, -1, -1, false);
    s->setOwnership(ZCC_Statement::ARGS_OWNED);
    s->setDepth(blockDepth);
    list->append(s);
    return s;
}

void
ZCC_Compiler::appendBareStatement(ZCC_StatementList *&list, const char *name)
{
    if (name)
        appendStatement(list, name, nullptr);
}

void
ZCC_Compiler::removeLastStatement(ZCC_StatementList *list)
{
    if (list && list->entries())
        list->removeAt(list->entries() - 1);
}

void
ZCC_Compiler::printStatements(const ZCC_StatementList *list) const
{
    for (unsigned i = 0; list && i < list->entries(); ++i)
        (*list)(i)->printStatementLine(std::cout, indentation != 0);
    std::cout.flush();
}

// ---------------------------------------------------------------- pragmas

void
ZCC_Compiler::addPragma(const char *text, int fileId, int line)
{
    myPragmas.append(new ZCC_Pragma(text, fileId, line));
}

bool
ZCC_Compiler::zlopOutputsWanted() const
{
    return zlopMode || zlopDefinitionFile.isstring() || zlopLibraryFile.isstring();
}

void
ZCC_Compiler::addHelpLine(int fileId, int line, const char *text)
{
    myLog->addSourceLine(fileId, line, text);
    if (!text || !*text || text[0] == '\n' || text[0] == '#' || !zlopOutputsWanted())
        return;
    if (myHelpFunctionName.isstring())
        closeHelpBlock();
    std::string h = "\t\"";
    const char *p = text;
    for (; *p && *p != '\n'; ++p)
    {
        if (*p == '"')
            h += '\\';
        h += *p;
    }
    h += '"';
    myHelpLines.append(new UT_String(UT_String::ALWAYS_DEEP, h.c_str()));
}

void
ZCC_Compiler::closeHelpBlock()
{
    int head = -1;
    for (int i = (int)myHelpLines.entries() - 1; i >= 0; --i)
        if (strchr(myHelpLines(i)->nonNullBuffer(), '('))
        {
            head = i;
            break;
        }
    if (myHelpContextWord.isstring() && head >= 0)
    {
        UT_String *h = myHelpLines(head);
        const char *word = h->findWord(myHelpContextWord.buffer());
        if (word)
        {
            std::string cut(h->buffer(), (size_t)(word - h->buffer()));
            cut += '"';
            *h = cut.c_str();
        }
        // Drop the lines up to the one where a brace follows the first ")".
        int i = head + 1;
        while (i < (int)myHelpLines.entries())
        {
            const char *t = myHelpLines(i)->nonNullBuffer();
            const char *close = strchr(t, ')');
            const char *brace = close ? strchr(close, '{') : nullptr;
            UT_String *gone = myHelpLines(i);
            myHelpLines.removeAt(i);
            if (brace)
            {
                std::string rest = std::string("\t\"") + brace;
                delete gone;
                myHelpLines.insert(new UT_String(UT_String::ALWAYS_DEEP, rest.c_str()), i);
                break;
            }
            delete gone;
        }
        myHelpLines.insert(new UT_String(UT_String::ALWAYS_DEEP, "$output variables$"),
                           head + 1);
        myHelpContextWord = "";
        myHelpMarks.append((int)myHelpLines.entries() - 1);
    }
    else
        myHelpMarks.append(head >= 0 ? head : 0);
    myHelpNames.append(myHelpFunctionName.nonNullBuffer());
    myHelpFunctionName = "";
}
