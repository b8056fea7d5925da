#include "ZCC_Compiler.h"

#include "ZCC_Error.h"
#include "ZCC_ErrorLog.h"
#include "ZCC_Instruction.h"
#include "ZCC_Messages.h"
#include "ZCC_ParmCreator.h"
#include "ZCC_ParmReader.h"
#include "ZCC_Reserved.h"
#include "ZCC_SymbolTable.h"
#include "ZCC_Types.h"
#include "ZCC_UserFunction.h"

#include <UT_MakeDirectory.h>
#include <UT_WorkBuffer.h>
#include <FS_IndexFile.h>
#include <FS_Writer.h>
#include <OP_OTLDefinition.h>
#include <OP_OTLLibrary.h>
#include <UT_OStream.h>
#include <ZEL_Assemble.h>
#include <ZEL_Context.h>
#include <ZEL_ContextManager.h>
#include <ZEL_DataPool.h>
#include <ZEL_IStream.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <map>
#include <unordered_map>
#include <memory>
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
    writeZlopDialogScript(list, zlop);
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
    if ((uiMode == 2 || zlopMode == 2) && !forceCode && !opDefinitionFile.isstring()
        && !opLibraryFile.isstring())
        return;
    // SOURCE_DATE_EPOCH fixes the clock of the header (reproducible output)
    time_t now = time(nullptr);
    if (const char *fixed = getenv("SOURCE_DATE_EPOCH"))
        if (*fixed)
            now = (time_t)strtoll(fixed, nullptr, 10);
    char stamp[64];
    if (!ctime_r(&now, stamp))
        strcpy(stamp, "\n");
    std::ostringstream os;
    ZEL_IStream out(1);
    out.setOutput(&os);
    const std::string header = std::string("#\n#  \"") + outputBaseName.nonNullBuffer()
                               + ".zel\" created " + (crypt ? "and encrypted " : "")
                               + "on " + stamp + "#\twith zcc\n#\n";
    out.writeLine(header.c_str());
    if (crypt)
        out.writeLine("#pragma crypt\n");
    for (unsigned i = 0; list && i < list->entries(); ++i)
        (*list)(i)->writeStatementLine(out, indentation != 0);
    if (crypt)
        out.writeLine("#pragma endcrypt\n");
    out.close();
    text = os.str();
}

void
ZCC_Compiler::writeDialogScript(std::string &text)
{
    text.clear();
    if (!uiMode && !opDefinitionFile.isstring() && !opLibraryFile.isstring())
        return;
    std::unique_ptr<ZEL_Assemble> as(new ZEL_Assemble(myContext));
    if (!mySymbols->loadDeclarations(as.get()))
    {
        printError("Failed to print the symbols!\n");
        exit(1);
    }
    ZCC_ParmReader reader(this, as.get(), myContext, false);
    reader.parmsPerGroup = (int16)groupSize;
    ZCC_ParmCreator creator(&reader, theContextType, false, nullptr);
    applyPragmas(&reader);
    std::ostringstream os;
    if (!creator.openOutput(os, outputBaseName.nonNullBuffer()))
        return;
    creator.prepareToWriteOutput();
    creator.writeOutput();
    creator.closeOutput();
    text = os.str();
}

int
ZCC_Compiler::createDialogScriptsFromCode(int count, char **args, const char *context)
{
    setContext(context, contextTypeFromName(context));
    int failed = 0;
    for (int i = 1; i < count; ++i)
    {
        std::string in = args[i] ? args[i] : "";
        const size_t dot = in.rfind('.');
        if (dot == std::string::npos || in.compare(dot, std::string::npos, ".zel") != 0)
            in += ".zel";
        const std::string out = in.substr(0, in.size() - 4) + ".ds";
        // read through the scrambling stream, so scrambled files convert too
        ZEL_Assemble *as = nullptr;
        {
            ZEL_IStream reader(0);
            if (reader.open(in.c_str()))
            {
                std::string text;
                UT_WorkBuffer line;
                while (reader.getLine(line))
                {
                    text += line.buffer();
                    if (text.empty() || text.back() != '\n')
                        text += '\n';
                }
                if (!reader.getReadError() || !*reader.getReadError())
                    as = ZEL_Context::loadSymbolTableFromText(myContext, text);
            }
        }
        if (!as)
        {
            fprintf(stderr, "Unable to open .zel file '%s'\r\n", in.c_str());
            ++failed;
            continue;
        }
        std::string source = in.substr(0, in.size() - 4);
        if (source.rfind('/') != std::string::npos)
            source = source.substr(source.rfind('/') + 1);
        ZEL_Assemble::setName(source.c_str());
        bool ok = false;
        {
            ZCC_ParmReader reader(this, as, myContext, false);
            reader.parmsPerGroup = (int16)groupSize;
            ZCC_ParmCreator creator(&reader, theContextType, true, nullptr);
            std::ostringstream os;
            if (creator.openOutput(os, source.c_str()))
            {
                creator.prepareToWriteOutput();
                creator.writeOutput();
                ok = creator.closeOutput() && replaceFile(out, os.str());
            }
        }
        delete as;
        if (!ok)
        {
            fprintf(stderr, "Unable to create dialog script '%s'\r\n", out.c_str());
            ++failed;
        }
    }
    return failed;
}

int
ZCC_Compiler::applyPragmas(ZCC_ParmReader *reader)
{
    if (!reader)
        return 0;
    int all = 1;
    for (unsigned i = 0; i < myPragmas.entries(); ++i)
    {
        const ZCC_Pragma *p = myPragmas(i);
        if (!reader->parsePragma(p->getText()))
        {
            report(2009, p->getFileId(), p->getLine(), 0, p->getText(), "");
            all = 0;
        }
    }
    return all;
}

int
ZCC_Compiler::setOperatorInfo(int argc, char **argv)
{
    if (argc != 3 || !argv[1] || !argv[2])
        return 0;
    const std::string key = argv[1];
    const char *value = argv[2];
    if (key == "opicon")
    {
        if (!icon.isstring())
            icon.harden(value);
    }
    else if (key == "opname")
    {
        if (!operatorName.isstring())
        {
            operatorName.harden(value);
            operatorName.forceAlphaNumeric();
        }
    }
    else if (key == "opshader")
    {
        if (!shaderFileName.isstring())
            shaderFileName.harden(value);
    }
    else if (key == "oplabel")
    {
        if (!operatorLabel.isstring())
            operatorLabel.harden(value);
    }
    else if (key == "opmininputs")
    {
        if (minInputs < 0)
            minInputs = (int)strtol(value, nullptr, 10);
    }
    else if (key == "opmaxinputs")
    {
        if (maxInputs < 0)
            maxInputs = (int)strtol(value, nullptr, 10);
    }
    else
        return 0;
    return 1;
}

void
ZCC_Compiler::closeHelpBlockOf(const char *name)
{
    if (!zlopOutputsWanted())
        return;
    myHelpFunctionName = name ? name : "";
    closeHelpBlock();
}

namespace
{
bool
sameText(const char *a, const char *b)
{
    return a && b && !strcmp(a, b);
}

std::string
quoted(const std::string &text)
{
    return "\t\"" + text + "\"";
}

bool
isWordChar(char c)
{
    return isalnum((unsigned char)c) || c == '_';
}

// Every whole-word occurrence of from replaced by to.
std::string
changeWord(const std::string &text, const std::string &from, const std::string &to)
{
    std::string out;
    size_t i = 0;
    while (i < text.size())
    {
        const size_t p = text.find(from, i);
        if (p == std::string::npos)
            break;
        const bool left = p == 0 || !isWordChar(text[p - 1]);
        const bool right = p + from.size() >= text.size() || !isWordChar(text[p + from.size()]);
        out += text.substr(i, p - i);
        if (left && right)
            out += to;
        else
            out += from;
        i = p + from.size();
    }
    return out + text.substr(std::min(i, text.size()));
}
}

std::string
ZCC_Compiler::uniqueName(const std::string &name)
{
    UT_String n(UT_String::ALWAYS_DEEP, name.c_str());
    while (mySymbols->stack().findSymbol(n.buffer(), true))
        n.incrementNumberedName();
    return n.buffer();
}

void
ZCC_Compiler::prepareZlopCode(ZCC_StatementList *list, std::vector<ZCC_Symbol *> &outputs,
                              std::vector<ZCC_Symbol *> &tests)
{
    const bool lit = theContextType == 1 || theContextType == 2 || theContextType == 16;
    for (unsigned i = 0; list && i < list->entries(); ++i)
    {
        const ZCC_Statement *s = (*list)(i);
        const ZCC_Instruction *ins = myInstructions.findInstruction(s->getName());
        const ZCC_ArgList &a = s->getArgs();
        if (!ins || !a.count)
            continue;
        for (int j = 0; j < a.count && j < ins->getArgCount(); ++j)
        {
            ZCC_Symbol *g = mySymbols->findGlobal(a.names[j]);
            if (!g || !(ins->getArgMode(j) & 2))
                continue;
            if (lit && (sameText(a.names[j], "Cl") || sameText(a.names[j], "L")))
                continue;
            if (std::find(outputs.begin(), outputs.end(), g) == outputs.end())
                outputs.push_back(g);
        }
    }
    for (unsigned i = 0; i < myHelpLines.entries(); ++i)
    {
        std::string t = myHelpLines(i)->nonNullBuffer();
        size_t p;
        bool changed = false;
        while ((p = t.find("isbound")) != std::string::npos)
        {
            const size_t open = t.find('(', p), close = open == std::string::npos
                                                            ? open : t.find(')', open);
            const size_t q1 = open == std::string::npos ? open : t.find("\\\"", open);
            const size_t q2 = q1 == std::string::npos ? q1 : t.find("\\\"", q1 + 2);
            if (close == std::string::npos || q2 == std::string::npos || q2 > close)
                break;
            const std::string name = t.substr(q1 + 2, q2 - q1 - 2);
            if (ZCC_Symbol *parm = mySymbols->findParameter(name.c_str()))
                if (std::find(tests.begin(), tests.end(), parm) == tests.end())
                    tests.push_back(parm);
            t = t.substr(0, p) + name + "IsConnected" + t.substr(close + 1);
            changed = true;
        }
        if (changed)
            *myHelpLines(i) = t.c_str();
    }
    // user functions: own names that clash with outputs take the local form
    const int blocks = (int)myHelpNames.entries();
    for (int b = 0; b + 1 < blocks; ++b)
    {
        ZCC_UserFunction *f = myUserFunctions.findFunction(myHelpNames(b).nonNullBuffer());
        if (!f)
            continue;
        const int from = myHelpMarks(b), to = b + 1 < blocks ? myHelpMarks(b + 1)
                                                             : (int)myHelpLines.entries();
        std::vector<std::pair<std::string, std::string>> renames;
        auto own = [&](const std::string &n) {
            for (int k = 0; k < f->args.count; ++k)
                if (sameText(f->args.names[k], n.c_str()))
                    return true;
            for (unsigned k = 0; k < f->declarations.entries(); ++k)
                if (n == f->declarations(k)->getName())
                    return true;
            return false;
        };
        for (ZCC_Symbol *o : outputs)
            if (own(o->name.nonNullBuffer()))
                renames.push_back({o->name.nonNullBuffer(),
                                   uniqueName(std::string("local") + o->name.nonNullBuffer())});
        for (ZCC_Symbol *c : tests)
        {
            const std::string n = std::string(c->name.nonNullBuffer()) + "IsConnected";
            if (own(n))
                renames.push_back({n, uniqueName("local" + n)});
        }
        for (int k = from; k < to && k < (int)myHelpLines.entries(); ++k)
        {
            std::string t = myHelpLines((unsigned)k)->nonNullBuffer();
            for (const auto &r : renames)
                t = changeWord(t, r.first, r.second);
            *myHelpLines((unsigned)k) = t.c_str();
        }
    }
    std::vector<std::string> mine;
    for (ZCC_Symbol *o : outputs)
        mine.push_back(uniqueName(std::string("my") + o->name.nonNullBuffer()));
    for (unsigned i = 0; i < myHelpLines.entries(); ++i)
    {
        std::string t = myHelpLines(i)->nonNullBuffer();
        for (size_t k = 0; k < outputs.size(); ++k)
            t = changeWord(t, outputs[k]->name.nonNullBuffer(), mine[k]);
        *myHelpLines(i) = t.c_str();
    }
    // user functions become "$__" functions taking the outputs and tests
    for (int b = 0; b + 1 < blocks; ++b)
    {
        const std::string fname = myHelpNames(b).nonNullBuffer();
        bool first = true;
        for (unsigned i = 0; i < myHelpLines.entries(); ++i)
        {
            std::string t = myHelpLines(i)->nonNullBuffer();
            size_t p = 0;
            for (;;)
            {
                p = t.find(fname, p);
                if (p == std::string::npos)
                    break;
                const bool left = p == 0 || !isWordChar(t[p - 1]);
                size_t q = p + fname.size();
                if (!left || (q < t.size() && isWordChar(t[q])))
                {
                    p = q;
                    continue;
                }
                while (q < t.size() && (t[q] == ' ' || t[q] == '\t'))
                    ++q;
                if (q >= t.size() || t[q] != '(')
                {
                    p = q;
                    continue;
                }
                std::string rest = t.substr(q + 1);
                std::string mid;
                const bool closes = !rest.empty() && rest[0] == ')';
                std::vector<std::string> items;
                for (size_t k = 0; k < outputs.size(); ++k)
                    items.push_back((first ? std::string(typeName(outputs[k]->type)) + " " : "")
                                    + mine[k]);
                for (ZCC_Symbol *c : tests)
                    items.push_back((first ? "int " : "") + std::string(c->name.nonNullBuffer())
                                    + "IsConnected");
                if (!rest.empty() && rest != "\"")
                    for (size_t k = 0; k < items.size(); ++k)
                    {
                        mid += items[k];
                        if (!(k + 1 == items.size() && closes))
                            mid += first ? "; " : ", ";
                    }
                const std::string head = t.substr(0, p) + "$__" + fname + "(";
                t = head + mid + rest;
                p = head.size() + mid.size();
                first = false;
            }
            *myHelpLines(i) = t.c_str();
        }
    }
    // the shader's head
    int at = -1;
    for (unsigned i = 0; i < myHelpLines.entries(); ++i)
        if (!strcmp(myHelpLines(i)->nonNullBuffer(), "$output variables$"))
            at = (int)i;
    if (at < 0)
        return;
    delete myHelpLines((unsigned)at);
    myHelpLines.removeAt((unsigned)at);
    std::vector<std::string> head;
    head.push_back(quoted("void"));
    head.push_back(quoted("$" + std::string(myShaderName) + "("));
    const ZCC_SymbolList &parms = mySymbols->parameters();
    for (unsigned i = 0; i < parms.entries(); ++i)
        head.push_back(quoted(std::string("\t") + typeName(parms(i)->type) + " "
                              + parms(i)->name.nonNullBuffer() + ";"));
    for (size_t k = 0; k < outputs.size(); ++k)
        head.push_back(quoted(std::string("\t") + typeName(outputs[k]->type) + " "
                              + mine[k] + ";"));
    for (ZCC_Symbol *c : tests)
        head.push_back(quoted(std::string("\tint ") + c->name.nonNullBuffer() + "IsConnected;"));
    head.push_back(quoted(")"));
    for (size_t k = 0; k < head.size(); ++k)
        myHelpLines.insert(new UT_String(UT_String::ALWAYS_DEEP, head[k].c_str()),
                           (unsigned)(at + (int)k));
    if (outputs.empty())
        return;
    for (unsigned i = (unsigned)(at + (int)head.size()); i < myHelpLines.entries(); ++i)
    {
        std::string t = myHelpLines(i)->nonNullBuffer();
        const size_t brace = t.find('{');
        if (brace == std::string::npos)
            continue;
        unsigned next = i + 1;
        const std::string rest = t.substr(brace + 1);
        if (!rest.empty() && rest != "\"")
        {
            *myHelpLines(i) = (t.substr(0, brace + 1) + "\"").c_str();
            myHelpLines.insert(new UT_String(UT_String::ALWAYS_DEEP, ("\t\"" + rest).c_str()),
                               next);
        }
        for (size_t k = 0; k < outputs.size(); ++k)
            myHelpLines.insert(
                new UT_String(UT_String::ALWAYS_DEEP,
                              quoted("    " + mine[k] + " = " + outputs[k]->name.nonNullBuffer()
                                     + ";").c_str()),
                next + (unsigned)k);
        break;
    }
}

void
ZCC_Compiler::finishZlopCode(ZCC_ParmReader &reader, const std::vector<ZCC_Symbol *> &outputs,
                             const std::vector<ZCC_Symbol *> &tests)
{
    auto add = [&](const std::string &l) {
        myHelpLines.append(new UT_String(UT_String::ALWAYS_DEEP, l.c_str()));
    };
    auto label = [&](const char *name) {
        for (int i = reader.getNumParms() - 1; i >= 0; --i)
            if (reader.getParmInfo(i)->getName() == name)
                return reader.getParmInfo(i)->label;
        return std::string(name);
    };
    myHelpLines.insert(new UT_String(UT_String::ALWAYS_DEEP, "    outercode {"), 0);
    add("    }");
    add("");
    add("    code {");
    const ZCC_SymbolList &parms = mySymbols->parameters();
    std::vector<std::string> outNames(parms.entries());
    for (unsigned i = 0; i < parms.entries(); ++i)
        if (parms(i)->isExport)
        {
            outNames[i] = uniqueName(std::string(parms(i)->name.nonNullBuffer()) + "_out");
            add(quoted("$" + outNames[i] + " = $" + parms(i)->name.nonNullBuffer() + ";"));
        }
    std::vector<std::string> args;
    for (unsigned i = 0; i < parms.entries(); ++i)
        args.push_back(parms(i)->isExport ? outNames[i] : parms(i)->name.nonNullBuffer());
    for (ZCC_Symbol *o : outputs)
        args.push_back(o->name.nonNullBuffer());
    for (ZCC_Symbol *c : tests)
        args.push_back(std::string("isconnected_") + c->name.nonNullBuffer());
    std::string call = "$" + std::string(myShaderName) + "(";
    for (size_t k = 0; k < args.size(); ++k)
        call += (k ? ", $" : "$") + args[k];
    add(quoted(call + ");"));
    add("    }");
    add("");
    for (unsigned i = 0; i < parms.entries(); ++i)
        add(std::string("    input\t") + typeName(parms(i)->type) + "\t"
            + parms(i)->name.nonNullBuffer() + "\t\"" + label(parms(i)->name.nonNullBuffer())
            + "\"");
    add("");
    for (ZCC_Symbol *o : outputs)
        add(std::string("    output\t") + typeName(o->type) + "\t" + o->name.nonNullBuffer()
            + "\t\"" + o->globalText.nonNullBuffer() + "\"");
    for (unsigned i = 0; i < parms.entries(); ++i)
        if (parms(i)->isExport)
            add(std::string("    output\t") + typeName(parms(i)->type) + "\t" + outNames[i]
                + "\t\"" + label(parms(i)->name.nonNullBuffer()) + "\"");
    add("");
}

void
ZCC_Compiler::writeZlopDialogScript(ZCC_StatementList *list, std::string &text)
{
    text.clear();
    if (!zlopMode && !zlopDefinitionFile.isstring() && !zlopLibraryFile.isstring())
        return;
    std::unique_ptr<ZEL_Assemble> as(new ZEL_Assemble(myContext));
    if (!mySymbols->loadDeclarations(as.get()))
    {
        printError("Failed to print the symbols!\n");
        exit(1);
    }
    ZCC_ParmReader reader(this, as.get(), myContext, true);
    reader.parmsPerGroup = (int16)groupSize;
    std::vector<std::string> lines;
    ZCC_ParmCreator creator(&reader, theContextType, false, &lines);
    applyPragmas(&reader);
    std::ostringstream os;
    if (!creator.openOutput(os, outputBaseName.nonNullBuffer()))
        return;
    creator.prepareToWriteOutput();
    std::vector<ZCC_Symbol *> outputs, tests;
    prepareZlopCode(list, outputs, tests);
    finishZlopCode(reader, outputs, tests);
    for (unsigned i = 0; i < myHelpLines.entries(); ++i)
        lines.push_back(myHelpLines(i)->nonNullBuffer());
    creator.writeOutput();
    creator.closeOutput();
    text = os.str();
}

namespace
{
const char *
contextNameList(int type)
{
    switch (type)
    {
    case 1: return "surface";
    case 2: return "displace";
    case 4: return "light";
    case 8: return "shadow";
    case 16: return "fog";
    case 32: return "photon";
    case 0x10000: return "image3d";
    case 0x20000: return "cvex";
    case 256: return "chop";
    case 1024: return "pop";
    case 2048: return "sop";
    case 4096: return "cop2gen cop2filter";
    default: return "";
    }
}

// Name, label, icon, context list, table and path of an operator type;
// returns its section name.
std::string
describeOperator(OP_OTLDefinition &def, const std::string &table, const UT_String &name,
                 const UT_String &label, const UT_String &icon, const std::string &shader,
                 int contextType, const UT_String &library, const UT_String &definition)
{
    def.setExtraInfo(contextNameList(contextType));
    const std::string opName = name.isstring() ? name.buffer() : shader;
    def.setName(opName.c_str());
    def.setLabel(label.isstring() ? label.buffer() : shader.c_str());
    if (icon.isstring())
        def.setIcon(icon.buffer());
    const std::string section = table + "/" + opName;
    def.setPath(library.isstring() ? definition.buffer()
                                   : ("oplib:/" + section + "?" + section).c_str());
    def.setOpTableName(table.c_str());
    return section;
}
}

void
ZCC_Compiler::writeOperatorLibrary(const std::string &code, const std::string &ui)
{
    const UT_String &path = opLibraryFile.isstring() ? opLibraryFile : opDefinitionFile;
    OP_OTLLibrary lib(path.nonNullBuffer(), nullptr);
    FS_IndexFile index;
    OP_OTLDefinition def;
    std::string table = "Shop";
    switch (theContextType)
    {
    case 2048:
        table = "Sop";
        if (minInputs < 1)
            minInputs = 1;
        break;
    case 1024:
        table = "Pop";
        minInputs = maxInputs = 1;
        break;
    case 256: table = "Chop"; break;
    case 4096: table = "Cop2"; break;
    default: minInputs = maxInputs = 0; break;
    }
    const std::string section =
        describeOperator(def, table, operatorName, operatorLabel, icon, myShaderName,
                         theContextType, opLibraryFile, opDefinitionFile);
    if (minInputs >= 0)
    {
        def.setMinInputs(minInputs);
        def.setMaxInputs(minInputs);
        if (maxInputs >= 0 && maxInputs >= minInputs)
            def.setMaxInputs(maxInputs);
    }
    lib.addDefinition(def, -1);
    index.addSection("DialogScript", ui.c_str(), -1);
    if (uiMode < 2)
    {
        index.addSection("ZelCode", code.c_str(), -1);
        if (sourceFileName.isstring())
            index.addSection("ZsrcCode", sourceFileName.buffer());
    }
    writeLibraryFiles(opLibraryFile, opDefinitionFile, section, lib, index);
}

void
ZCC_Compiler::writeZlopLibrary(const std::string &zlop)
{
    const UT_String &path = zlopLibraryFile.isstring() ? zlopLibraryFile : zlopDefinitionFile;
    OP_OTLLibrary lib(path.nonNullBuffer(), nullptr);
    FS_IndexFile index;
    OP_OTLDefinition def;
    const std::string section =
        describeOperator(def, "Zlop", operatorName, operatorLabel, icon, myShaderName,
                         theContextType, zlopLibraryFile, zlopDefinitionFile);
    if (minInputs >= 0)
    {
        def.setMaxInputs(minInputs);
        if (maxInputs >= 0 && maxInputs >= minInputs)
            def.setMaxInputs(maxInputs);
    }
    lib.addDefinition(def, -1);
    index.addSection("DialogScript", zlop.c_str(), -1);
    writeLibraryFiles(zlopLibraryFile, zlopDefinitionFile, section, lib, index);
}

void
ZCC_Compiler::writeLibraryFiles(const UT_String &library, const UT_String &definition,
                                const std::string &section, OP_OTLLibrary &lib,
                                FS_IndexFile &index)
{
    UTcreateDirectoryForFile(library.nonNullBuffer());
    UTcreateDirectoryForFile(definition.nonNullBuffer());
    if (library.isstring())
    {
        if (backup && !OP_OTLLibrary::createBackupFile(definition.buffer()))
        {
            report(34, -1, -1, 0, definition.buffer(), "");
            return;
        }
        FS_Writer w(definition.buffer());
        std::ostream *os = w.getStream();
        if (!os || !*os || !index.writeFile(*os) || !w.close())
        {
            w.abandon();
            report(33, -1, -1, 0, definition.buffer(), "");
        }
    }
    else
    {
        std::ostringstream os;
        index.writeFile(os);
        const std::string bytes = os.str();
        lib.addSection(section.c_str(), bytes.data(), (int64)bytes.size());
    }
    std::string buffer;
    buffer.reserve((size_t)std::max<int64>(0, lib.guessStreamSize()));
    std::ostringstream os(std::move(buffer));
    lib.writeToStream(os);
    const UT_String &target = library.isstring() ? library : definition;
    if (backup && !OP_OTLLibrary::createBackupFile(target.nonNullBuffer()))
    {
        report(34, -1, -1, 0, target.nonNullBuffer(), "");
        return;
    }
    FS_Writer w(target.nonNullBuffer());
    std::ostream *out = w.getStream();
    const std::string bytes = os.str();
    if (!out || !*out || !out->write(bytes.data(), (std::streamsize)bytes.size()) || !w.close())
    {
        w.abandon();
        report(33, -1, -1, 0, target.nonNullBuffer(), "");
    }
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
        // a backslash is escaped too, so the script reads the line back
        if (*p == '"' || *p == '\\')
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
    // the source is read ahead of the parse: the function's head is the
    // first line after the last block's head that names it before a "("
    const int start = myHelpMarks.entries() ? myHelpMarks.last() + 1 : 0;
    if (myHelpFunctionName.isstring() && !myHelpContextWord.isstring())
        for (int i = start; i < (int)myHelpLines.entries(); ++i)
        {
            const char *t = myHelpLines(i)->nonNullBuffer();
            const char *w = myHelpLines(i)->findWord(myHelpFunctionName.buffer());
            if (!w)
                continue;
            const char *q = t + (w - myHelpLines(i)->buffer()) + myHelpFunctionName.length();
            while (*q == ' ' || *q == '\t')
                ++q;
            if (*q == '(')
            {
                head = i;
                break;
            }
        }
    if (myHelpContextWord.isstring())
    {
        // the shader's head: the first line after the functions' heads
        // that holds the context word
        for (int i = start; i < (int)myHelpLines.entries(); ++i)
            if (myHelpLines(i)->findWord(myHelpContextWord.buffer()))
            {
                head = i;
                break;
            }
    }
    if (myHelpContextWord.isstring() && head >= 0)
    {
        UT_String *h = myHelpLines(head);
        const char *word = h->findWord(myHelpContextWord.buffer());
        std::string after;
        if (word)
        {
            std::string cut(h->buffer(), (size_t)(word - h->buffer()));
            after = word;
            cut += '"';
            *h = cut.c_str();
        }
        // the parameter list goes, up to the brace that follows its ")"
        bool closed = false;
        std::string rest;
        int last = head;
        for (int i = head; i < (int)myHelpLines.entries(); ++i)
        {
            std::string t = i == head ? after : std::string(myHelpLines(i)->nonNullBuffer());
            size_t p = 0;
            if (!closed)
            {
                p = t.find(')');
                if (p == std::string::npos)
                {
                    last = i;
                    continue;
                }
                closed = true;
            }
            const size_t brace = t.find('{', p);
            last = i;
            if (brace != std::string::npos)
            {
                rest = t.substr(brace);
                break;
            }
        }
        for (int i = last; i > head; --i)
        {
            delete myHelpLines((unsigned)i);
            myHelpLines.removeAt((unsigned)i);
        }
        int at = head + 1;
        myHelpLines.insert(new UT_String(UT_String::ALWAYS_DEEP, "$output variables$"),
                           (unsigned)at++);
        if (!rest.empty())
            myHelpLines.insert(new UT_String(UT_String::ALWAYS_DEEP,
                                             (std::string("\t\"") + rest).c_str()),
                               (unsigned)at);
        myHelpContextWord = "";
        myHelpMarks.append((int)myHelpLines.entries() - 1);
    }
    else
        myHelpMarks.append(head >= 0 ? head : 0);
    myHelpNames.append(myHelpFunctionName.nonNullBuffer());
    myHelpFunctionName = "";
}

// ---------------------------------------------------------------- lowering

namespace
{
int theInlineCounter = 0;
int theReturnCounter = 0;
bool theFirstAmbiguity = true;

void
setArg(ZCC_ArgList &a, int i, const char *name, int type)
{
    if (i < 0 || i >= a.count)
        return;
    char *copy = strdup(name ? name : "");
    free(a.names[i]);
    a.names[i] = copy;
    a.types[i] = type;
}

// A version that takes every argument as given beats one that leaves its
// result out (set v f: set@VF, not set@PVF).
void
preferFullMatches(std::vector<ZCC_Instruction *> &cands, int argCount)
{
    if (cands.size() < 2)
        return;
    std::vector<ZCC_Instruction *> full;
    for (ZCC_Instruction *c : cands)
        if (!c->matchMark && c->getArgCount() == argCount)
            full.push_back(c);
    if (!full.empty())
        cands.swap(full);
}

// The choice of inference, as far as it takes the arguments as they
// turned out in the lowering.
void
keepFitting(const ZCC_InstructionTable &table, UT_PtrArray<ZCC_Instruction *> &given,
            const char *name, const ZCC_ArgList &args, std::vector<ZCC_Instruction *> &out)
{
    out.clear();
    if (!given.entries())
        return;
    std::vector<ZCC_Instruction *> fit;
    table.matchCandidates(fit, name, args, -1);
    for (unsigned i = 0; i < given.entries(); ++i)
        if (std::find(fit.begin(), fit.end(), given(i)) != fit.end())
            out.push_back(given(i));
}

bool
named(const char *a, const char *b)
{
    return a && b && !strcmp(a, b);
}

bool
isBlockName(const char *n)
{
    for (const char *b : {"if", "else", "end", "bwhile", "while", "gatherloop",
                          "bpointloop", "pointloop", "blight", "nlight"})
        if (named(n, b))
            return true;
    return false;
}
}

// One expansion in progress: the function, its rename table and return
// variable.
struct ZCC_Compiler::Expansion
{
    ZCC_UserFunction *function = nullptr;
    ZCC_RenameTable rename;
    ZCC_Symbol *returnVariable = nullptr;
    int eosStatus = 0;

    const char *map(const char *name) const
    {
        if (!name)
            return name;
        auto it = rename.find(name);
        return it == rename.end() ? name : it->second.c_str();
    }
    bool mapped(const char *name) const { return name && rename.count(name); }
};

ZCC_Symbol *
ZCC_Compiler::findVariable(const char *name, bool all)
{
    return mySymbols->useSymbol(name, all);
}

std::string
ZCC_Compiler::ambiguityText(const char *name, const ZCC_Instruction *chosen,
                            const std::vector<ZCC_Instruction *> &candidates)
{
    std::string t = std::string("Implicit casting failed for ") + (name ? name : "")
                    + "().\n";
    if (theFirstAmbiguity)
    {
        theFirstAmbiguity = false;
        t += "\tThis is because there are multiple versions of the function\n"
             "\tand the compiler cannot determine which version to use\n"
             "\tbased solely on the arguments given.\n";
    }
    t += std::string("\tThe compiler has chosen \"") + chosen->getSignature()
         + "\" instead of:";
    for (const ZCC_Instruction *c : candidates)
        if (c != chosen)
            t += std::string("\n\t    ") + c->getSignature();
    return t;
}

int
ZCC_Compiler::emit(const char *name, ZCC_ArgList &args, ZCC_StatementList *&target,
                   int expected, int fileId, int line, int column,
                   const UT_PtrArray<ZCC_Instruction *> *candidates)
{
    ZCC_Statement s(name, expected, args, fileId, line, column, false);
    s.setOwnership(ZCC_Statement::ARGS_BORROWED);
    if (candidates)
        for (unsigned i = 0; i < candidates->entries(); ++i)
            s.candidates().append((*candidates)(i));
    const int status = lowerStatement(s, target);
    // the borrowed list may have been given new arrays
    args = s.getArgs();
    s.mutableArgs().count = 0;
    s.mutableArgs().names = nullptr;
    s.mutableArgs().types = nullptr;
    return status;
}

int
ZCC_Compiler::checkArgument(const ZCC_Instruction &ins, int mode, ZCC_Statement &s,
                            int j, std::vector<ZCC_Symbol *> &setLater,
                            std::vector<ZCC_Symbol *> &release)
{
    ZCC_ArgList &a = s.mutableArgs();
    const char *name = a.names[j];
    auto refuse = [&](int status) {
        setArg(a, 0, "ERROR", ZCC_TYPE_ERROR);
        return status;
    };
    if (a.types[j] == ZCC_TYPE_LABEL)
        return 0;
    if (named(name, "ERROR"))
        return refuse(1);
    ZCC_Symbol *v = findVariable(name, true);
    if (!v)
    {
        reportAt(1008, &s, name, "");
        return refuse(4);
    }
    if (v->fixedName && !myInsideIlluminance)
    {
        reportAt(30, &s, name, "");
        return refuse(4);
    }
    v->inUse = true;
    if (v->access == 0)
    {
        reportAt(1009, &s, name, "");
        return refuse(4);
    }
    int status = 0;
    if ((mode & 1) && v->access == 2 && !ins.getFlag6())
    {
        char second[512];
        snprintf(second, sizeof second, "%d for \"%s\"", j + 1, s.getName());
        reportAt(2003, &s, name, second);
        status = 3;
    }
    if (!(mode & 2))
        return status;
    if (v->parameter && !v->isExport)
    {
        reportAt(1027, &s, name, "");
        return refuse(4);
    }
    if (myIterationStack.isConditionVariable(v->name.nonNullBuffer(),
                                             v->internalName.nonNullBuffer()))
    {
        reportAt(1028, &s, name, "");
        return refuse(4);
    }
    if (v->temporary && ins.getWrittenCount() + ins.getReadWriteCount() > 1)
    {
        reportAt(1030, &s, name, "");
        return refuse(4);
    }
    if (!(v->access & 2))
    {
        int code = v->constant ? 1029 : 1031;
        if (v->bindCount > 0)
            code = v->temporary ? 1033 : v->constant ? 1032 : 1034;
        const std::string text = v->constant ? formatValuePlain(v->value, v->type)
                                             : std::string(name);
        reportAt(code, &s, text.c_str(), "");
        return refuse(4);
    }
    if (v->access == 2)
        setLater.push_back(v);
    for (auto it = release.begin(); it != release.end(); ++it)
        if (*it == v)
        {
            release.erase(it);
            break;
        }
    return status;
}

int
ZCC_Compiler::lowerStatement(ZCC_Statement &s, ZCC_StatementList *&target)
{
    int status = 0;
    ZCC_ArgList &a = s.mutableArgs();
    std::vector<ZCC_Instruction *> cands;
    keepFitting(myInstructions, s.candidates(), s.getName(), a, cands);
    if (cands.empty())
        myInstructions.match(cands, s.getName(), a, s.getExpectedType(), false);
    preferFullMatches(cands, a.count);
    if (cands.size() > 1)
    {
        reportAt(2005, &s, ambiguityText(s.getName(), cands[0], cands).c_str(), "");
        status = 3;
    }
    if (cands.empty())
    {
        std::string base(s.getName() ? s.getName() : "");
        if (base.find('@') != std::string::npos)
            base.resize(base.find('@'));
        ZCC_UserFunction *f = myUserFunctions.findFunction(base.c_str());
        if (!f)
        {
            const std::vector<std::string> *lines =
                myInstructions.signatureLines(base.c_str(), false);
            if (lines && !lines->empty())
            {
                std::string t = "\n";
                for (auto it = lines->rbegin(); it != lines->rend(); ++it)
                    t += *it;
                reportAt(1022, &s, base.c_str(), t.c_str());
            }
            else
                reportAt(1010, &s, base.c_str(), "");
            setArg(a, 0, "ERROR", ZCC_TYPE_ERROR);
            return 4;
        }
        if (f->serial >= 0 && (unsigned)f->serial < myExpansionGuard.size()
            && myExpansionGuard.getBit(f->serial))
        {
            reportAt(1007, &s, f->name.nonNullBuffer(), "");
            setArg(a, 0, "ERROR", ZCC_TYPE_ERROR);
            return 4;
        }
        if (f->serial >= 0 && (unsigned)f->serial >= myExpansionGuard.size())
            myExpansionGuard.resize(f->serial + 1);
        if (f->serial >= 0)
            myExpansionGuard.setBit(f->serial, true);
        // messages from the expansion are preceded by a remark naming the call
        myLog->pushContext(s.getFileId(), s.getLine(), s.getColumn());
        ZCC_SymbolList locked;
        mySymbols->stack().lockTemporaries(locked);
        status = std::max(status, expandFunction(f, a, s.getFileId(), s.getLine(),
                                                 s.getColumn(), target));
        mySymbols->stack().unlockTemporaries(locked);
        myLog->popContext();
        // arguments that name unlocked temporaries are free again
        for (int i = 0; i < a.count; ++i)
            if (ZCC_Symbol *t = mySymbols->stack().findSymbol(a.names[i], true))
                if (t->temporary && t->lockCount == 0)
                    t->inUse = false;
        if (f->serial >= 0)
            myExpansionGuard.setBit(f->serial, false);
        return status;
    }
    ZCC_Instruction *ins = cands[0];
    std::vector<ZCC_Symbol *> release, setLater;
    if (!named(s.getName(), "if") && !named(s.getName(), "else"))
        for (int i = 0; i < a.count; ++i)
        {
            ZCC_Symbol *v = mySymbols->stack().findSymbol(a.names[i], true);
            if (v && v->temporary)
                release.push_back(v);
        }
    const int n = ins->getArgCount();
    const int rp = ins->getFirstWritten();
    int o;
    int total;
    if (ins->isVariadic())
    {
        o = ZCC_InstructionTable::matchesWithResultOmitted(*ins, a) ? 1 : 0;
        total = a.count + o;
    }
    else
    {
        o = n - a.count;
        if (o < 0 || o > 1)
            o = 0;
        total = n;
    }
    if (ins->getFlag19() && myOpenBlocks > 0)
    {
        reportAt(2011, &s, functionBaseName(ins->getOpName()), "");
        status = std::max(status, 3);
    }
    ZCC_ArgList out;
    out.init();
    ZCC_Symbol *result = nullptr;
    for (int p = 0; p < n; ++p)
    {
        const int ptype = ins->getArgType(p);
        if (o && p >= rp && p < rp + o)
        {
            ZCC_Symbol *v = nullptr;
            for (int j = 0; j < a.count && !v; ++j)
            {
                ZCC_Symbol *t = mySymbols->stack().findSymbol(a.names[j], true);
                if (t && t->temporary && t->bindCount == 0 && t->type == ptype
                    && t->indexList.entries() == 0 && t->uFlag && t->lockCount == 0
                    && !myIterationStack.isConditionVariable(
                        t->name.nonNullBuffer(), t->internalName.nonNullBuffer()))
                    v = t;
            }
            if (!v)
            {
                v = mySymbols->allocateVariable(ptype, temporaryClass(ptype), false);
                if (v && !(v->uFlag && v->indexList.entries() == 0))
                    v = nullptr;
            }
            if (!v)
                v = mySymbols->makeVariable(nullptr, ptype, temporaryClass(ptype));
            if (!v)
            {
                reportAt(19, &s, s.getName(), "");
                setArg(a, 0, "ERROR", ZCC_TYPE_ERROR);
                out.clear(true);
                return 5;
            }
            release.erase(std::remove(release.begin(), release.end(), v), release.end());
            v->inUse = true;
            v->access = 3;
            out.append(v->internalName.nonNullBuffer(), ptype);
            if (!result)
                result = v;
            continue;
        }
        const int j = (o && p > rp) ? p - o : p;
        if (j >= a.count)
        {
            out.clear(true);
            setArg(a, 0, "ERROR", ZCC_TYPE_ERROR);
            return std::max(status, 4);
        }
        if (a.types[j] == ZCC_TYPE_INT && ptype == ZCC_TYPE_FLOAT && a.names[j]
            && a.names[j][0] == '&')
            if (ZCC_Symbol *twin = mySymbols->floatTwinOfIntConstant(a.names[j], true))
                setArg(a, j, twin->internalName.buffer(), ZCC_TYPE_FLOAT);
        const int st = checkArgument(*ins, ins->getArgMode(p), s, j, setLater, release);
        status = std::max(status, st);
        if (st >= 4 || (st == 1 && named(a.names[0], "ERROR")))
        {
            out.clear(true);
            return status;
        }
        out.append(a.names[j], ptype);
    }
    for (int j = n - o; ins->isVariadic() && j < a.count; ++j)
    {
        const int st = checkArgument(*ins, 1, s, j, setLater, release);
        status = std::max(status, st);
        if (st >= 4 || named(a.names[0], "ERROR"))
        {
            out.clear(true);
            return status;
        }
        out.append(a.names[j], a.types[j]);
    }
    (void)total;
    ZCC_Statement *final = new ZCC_Statement(ins->getOpName(), -1, out, s.getFileId(),
                                             s.getLine(), s.getColumn(), true);
    out.clear(true);
    final->setOwnership(ZCC_Statement::ARGS_OWNED);
    final->setDepth(blockDepth);
    if (!target)
        target = new ZCC_StatementList;
    target->append(final);
    for (ZCC_Symbol *v : setLater)
        v->access = 3;
    for (ZCC_Symbol *v : release)
        if (v->lockCount == 0 && v != result)
            v->inUse = false;
    if (result)
    {
        setArg(a, 0, result->internalName.nonNullBuffer(), result->type);
        if (ins->getFlag6())
            myDiscardable.insert(result);
    }
    else if (rp < 0)
    {
        for (int i = 0; i < a.count; ++i)
            if (ZCC_Symbol *v = mySymbols->stack().findSymbol(a.names[i], true))
            {
                myDiscardable.insert(v);
                break;
            }
    }
    else if (rp < a.count && rp > 0)
        setArg(a, 0, a.names[rp], a.types[rp]);
    return status;
}

void
ZCC_Compiler::skipStatements(ZCC_StatementList &list, int i, const char *closing,
                             bool backwards)
{
    const int n = (int)list.entries();
    if (backwards)
        for (int k = i - 1; k >= 0 && !named(list(k)->getName(), "End_Of_Stmt"); --k)
            list(k)->setDead(1);
    int k = i;
    if (closing)
    {
        int depth = 0;
        for (; k < n; ++k)
        {
            const char *nm = list(k)->getName();
            list(k)->setDead(1);
            if (k > i && (named(nm, "if") || named(nm, "bwhile") || named(nm, "gatherloop")
                          || named(nm, "bpointloop") || named(nm, "blight")))
                ++depth;
            if (named(nm, closing) && depth-- == 0)
            {
                ++k;
                break;
            }
        }
    }
    for (; k < n && !named(list(k)->getName(), "End_Of_Stmt"); ++k)
        list(k)->setDead(1);
}

// ---------------------------------------------------------------- inference

namespace
{
const unsigned theAllTypes = ~0u;
// Operands deeper than this are left to the lowering.
const int theMaxInferDepth = 256;

unsigned
typeBit(int type)
{
    return type >= 0 && type <= 8 ? 1u << type : 0u;
}

// The one type code of a mask; -1 when it holds none or several.
int
singleType(unsigned mask)
{
    for (int n = 0; n <= 8; ++n)
        if (mask == (1u << n))
            return n;
    return -1;
}

bool
isTypeCode(int type)
{
    return type >= 0 && type <= 8;
}

int
resultType(const ZCC_Instruction *c)
{
    const int rp = c->getFirstWritten();
    return rp >= 0 && rp < c->getArgCount() ? c->getArgType(rp) : -1;
}

bool
hasResult(const ZCC_Instruction *c)
{
    return c->getWrittenCount() || c->getReadWriteCount();
}

// The parameter index of argument j; -1 past the fixed parameters.
int
parameterOf(const ZCC_Instruction *c, bool omitted, int j)
{
    const int k = omitted && j >= c->getFirstWritten() ? j + 1 : j;
    return k < c->getArgCount() ? k : -1;
}

// Candidates with the flag of a match that left the result out.
struct Candidate
{
    ZCC_Instruction *ins;
    bool omitted;
};

int
parameterType(const Candidate &c, int j)
{
    const int k = parameterOf(c.ins, c.omitted, j);
    return k < 0 ? -1 : c.ins->getArgType(k);
}

// The types the candidates take at argument j (any type past the fixed
// parameters of a variadic one).
unsigned
parameterMask(const std::vector<Candidate> &cands, int j)
{
    unsigned m = 0;
    for (const Candidate &c : cands)
    {
        const int k = parameterOf(c.ins, c.omitted, j);
        m |= k < 0 ? theAllTypes : typeBit(c.ins->getArgType(k));
    }
    return m;
}

void
keepTakingAt(std::vector<Candidate> &cands, int j, unsigned mask)
{
    std::vector<Candidate> keep;
    for (const Candidate &c : cands)
        if (parameterOf(c.ins, c.omitted, j) < 0 || (typeBit(parameterType(c, j)) & mask))
            keep.push_back(c);
    cands.swap(keep);
}

bool
isEndOfStatement(const ZCC_Statement *s)
{
    return s->getName() && !strcmp(s->getName(), "End_Of_Stmt");
}

// The statement a reference names when it still needs inference.
ZCC_Statement *
openOperand(const char *name)
{
    ZCC_Statement *r = ZCC_Statement::lookupByRefName(name);
    if (!r || r->isDead() || r->isResolved() || isEndOfStatement(r))
        return nullptr;
    return r;
}
}

void
ZCC_Compiler::bindReturnTypes(ZCC_UserFunction *f)
{
    if (!isTypeCode(f->returnType))
        return;
    for (unsigned i = 0; i < f->body.entries(); ++i)
    {
        ZCC_Statement *s = f->body(i);
        if (named(s->getName(), "returninline"))
            for (int j = 0; j < s->getArgs().count; ++j)
                s->mutableArgs().types[j] = f->returnType;
    }
}

bool
ZCC_Compiler::castConstantArgs(ZCC_Statement &s, bool omitted)
{
    if (s.candidates().entries() == 0)
        return false;
    const ZCC_Instruction *ins = s.candidates()(0);
    ZCC_ArgList &a = s.mutableArgs();
    bool ok = true;
    for (int j = a.count - 1; j >= 0; --j)
    {
        const int k = parameterOf(ins, omitted, j);
        if (k < 0)
            continue;
        const int p = ins->getArgType(k);
        if (a.types[j] == p)
            continue;
        if (a.types[j] == ZCC_TYPE_INT && p == ZCC_TYPE_FLOAT && a.names[j]
            && a.names[j][0] == '&')
            if (ZCC_Symbol *twin = mySymbols->floatTwinOfIntConstant(a.names[j], true))
            {
                setArg(a, j, twin->internalName.buffer(), ZCC_TYPE_FLOAT);
                continue;
            }
        if (isTypeCode(a.types[j]))
            return false;
        ok = false;
    }
    return ok;
}

int
ZCC_Compiler::inferStatement(const ZCC_RenameTable &rename, ZCC_Statement &s,
                             unsigned &mask, std::vector<unsigned> &masks,
                             int expected, bool strict)
{
    if (myInferDepth >= theMaxInferDepth)
        return 0;
    struct Depth
    {
        int &d;
        explicit Depth(int &depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } depth(myInferDepth);
    unsigned spare = 0;
    auto maskOf = [&](const ZCC_Statement *r) -> unsigned & {
        const int serial = r->getSerial();
        if (serial >= 0 && serial < (int)masks.size())
            return masks[(size_t)serial];
        spare = 0;
        return spare;
    };
    ZCC_ArgList &a = s.mutableArgs();
    const int n = a.count;
    std::vector<int> saved(a.types, a.types + n);
    int status = 0;

    // 1. the types the operands are known to have
    for (int i = n - 1; i >= 0; --i)
    {
        if (a.types[i] != ZCC_TYPE_VOID || !a.names[i])
            continue;
        if (ZCC_Statement::serialFromRefName(a.names[i]) >= 0)
        {
            ZCC_Statement *r = ZCC_Statement::lookupByRefName(a.names[i]);
            const unsigned rm = r ? maskOf(r) : 0u;
            const int one = singleType(rm);
            if (!strict || one >= 0)
            {
                a.types[i] = one >= 0 ? one : ZCC_TYPE_VOID;
                continue;
            }
            if (!r)
                continue;
            const int e = r->getExpectedType();
            if (isTypeCode(e))
            {
                a.types[i] = e;
                break;
            }
            if (e == ZCC_TYPE_VOID || e == -4)
            {
                // a void value
                reportAt(1041, r, "", "");
                r->setDead(1);
                return 4;
            }
            if (rm == 0)
            {
                // an operand that inference could not type: the lowering
                // chooses by the types the operands turn out to have and
                // names what is wrong with them
                s.candidates().resize(0);
                return 0;
            }
            continue;
        }
        auto it = rename.find(a.names[i]);
        const int t = variableType(it == rename.end() ? a.names[i] : it->second.c_str(), true);
        if (isTypeCode(t))
            a.types[i] = t;
    }

    // 2. the instructions that take them
    int wanted = singleType(mask);
    std::string op(s.getName() ? s.getName() : "");
    const size_t cut = op.find_first_of("=?");
    if (cut != std::string::npos)
        op.resize(cut);
    const char *first = n == 2 ? a.names[0] : nullptr;
    std::vector<ZCC_Instruction *> found;
    myInstructions.match(found, op.c_str(), a,
                         s.getExpectedType() != -1 ? s.getExpectedType() : wanted,
                         cut == std::string::npos);
    if (first && a.names[0] != first)
        std::swap(saved[0], saved[1]);  // the operands were swapped
    preferFullMatches(found, n);
    std::vector<Candidate> cands;
    for (ZCC_Instruction *c : found)
        cands.push_back({c, c->matchMark != 0});
    auto store = [&]() {
        s.candidates().resize(0);
        for (const Candidate &c : cands)
            s.candidates().append(c.ins);
    };

    // 3. a call of a user function or a return
    if (cands.empty())
    {
        std::string base(op);
        if (base.find('@') != std::string::npos)
            base.resize(base.find('@'));
        if (ZCC_UserFunction *f = myUserFunctions.findFunction(base.c_str()))
        {
            s.replaceExpectedType(f->returnType);
            if (isTypeCode(f->returnType))
                maskOf(&s) = typeBit(f->returnType);
            if (n == f->args.count)
                for (int i = n - 1; i >= 0; --i)
                    if (ZCC_Statement *r = openOperand(a.names[i]))
                    {
                        unsigned m = typeBit(f->args.types[i]);
                        const int st = inferStatement(rename, *r, m, masks,
                                                      f->args.types[i], strict);
                        if (st > 3)
                            return st;
                        status = std::max(status, st);
                    }
        }
        else if (op == "returninline")
            for (int i = n - 1; i >= 0; --i)
                if (ZCC_Statement *r = openOperand(a.names[i]))
                {
                    unsigned m = isTypeCode(a.types[i]) ? typeBit(a.types[i]) : theAllTypes;
                    const int st = inferStatement(rename, *r, m, masks, -1, strict);
                    if (st > 3)
                        return st;
                    status = std::max(status, st);
                }
        s.candidates().resize(0);
        return status;
    }

    // 4. the result types they can give
    unsigned results = 0;
    for (const Candidate &c : cands)
        if (hasResult(c.ins) && !c.ins->isFunction())
            results |= typeBit(resultType(c.ins));
    mask &= results;
    wanted = mask == 0 ? -3 : singleType(mask);

    // 5. none wanted: only functions
    if (wanted == -3)
    {
        std::vector<Candidate> keep;
        for (const Candidate &c : cands)
            if (c.ins->isFunction())
                keep.push_back(c);
        cands.swap(keep);
        if (cands.empty())
        {
            s.candidates().resize(0);
            mask = results;
            return 4;
        }
        wanted = ZCC_TYPE_VOID;
    }

    if (!strict && wanted != -1)
    {
        // 6. one result type wanted
        if (isTypeCode(wanted))
        {
            std::vector<Candidate> keep;
            for (const Candidate &c : cands)
                if (resultType(c.ins) == wanted)
                    keep.push_back(c);
            cands.swap(keep);
            bool samePosition = !cands.empty();
            for (const Candidate &c : cands)
                if (c.omitted || c.ins->getFirstWritten() != cands[0].ins->getFirstWritten())
                    samePosition = false;
            const int rp = samePosition ? cands[0].ins->getFirstWritten() : -1;
            if (rp >= 0 && rp < n && !isTypeCode(a.types[rp]))
                a.types[rp] = wanted;
        }
    }
    else
    {
        // 7. narrowed by the result and the operands, then ranked
        if (wanted != ZCC_TYPE_VOID)
        {
            std::vector<Candidate> keep;
            for (const Candidate &c : cands)
                if (typeBit(resultType(c.ins)) & mask)
                    keep.push_back(c);
            cands.swap(keep);
        }
        for (int j = 0; j < n; ++j)
            if (ZCC_Statement::serialFromRefName(a.names[j]) >= 0)
                if (ZCC_Statement *r = ZCC_Statement::lookupByRefName(a.names[j]))
                    if (maskOf(r))
                        keepTakingAt(cands, j, maskOf(r));
        if ((strict || isTypeCode(expected)) && !cands.empty())
        {
            const bool arith = isArithmeticName(s.getName()) && n >= 2
                               && a.types[1] == ZCC_TYPE_VOID;
            const int target = typeDistanceRank(expected);
            auto distance = [&](const Candidate &c) {
                const int r = typeDistanceRank(resultType(c.ins));
                const int second = typeDistanceRank(c.ins->getArgCount() > 1
                                                        ? c.ins->getArgType(1) : -1);
                if (strict)
                    return arith ? std::abs(second - r) : 0;
                return std::abs(r - target) + (arith ? std::abs(second - target) : 0);
            };
            int best = INT_MAX;
            for (const Candidate &c : cands)
                best = std::min(best, distance(c));
            std::vector<Candidate> keep;
            for (const Candidate &c : cands)
                if (distance(c) == best)
                    keep.push_back(c);
            cands.swap(keep);
            size_t chosen = 0;
            if (cands.size() > 1)
            {
                long lowest = LONG_MAX;
                for (size_t k = 0; k < cands.size(); ++k)
                {
                    const ZCC_Instruction *c = cands[k].ins;
                    long score = distance(cands[k]);
                    for (int p = 0; p < c->getArgCount(); ++p)
                        if (p != c->getFirstWritten())
                            score += typeDistanceRank(c->getArgType(p));
                    if (score < lowest)
                    {
                        lowest = score;
                        chosen = k;
                    }
                }
                std::vector<ZCC_Instruction *> all;
                for (const Candidate &c : cands)
                    all.push_back(c.ins);
                reportAt(2005, &s, ambiguityText(op.c_str(), cands[chosen].ins, all).c_str(),
                         "");
                status = std::max(status, 3);
            }
            const Candidate one = cands[chosen];
            cands.assign(1, one);
            mask = typeBit(resultType(one.ins));
        }
    }

    // 8. the operands narrowed to what the candidates take
    for (const Candidate &c : cands)
        maskOf(&s) |= typeBit(resultType(c.ins));
    const bool assignLike = n == 2
                            && (named(s.getName(), "set") || named(s.getName(), "add=")
                                || named(s.getName(), "mul=") || named(s.getName(), "div=")
                                || named(s.getName(), "sub="));
    for (int i = n - 1; i >= 0; --i)
    {
        if (i == 0 && !strict && n == 2 && named(s.getName(), "set?"))
            break;
        if (a.types[i] != ZCC_TYPE_VOID && a.types[i] == saved[(size_t)i])
            continue;
        unsigned takes = parameterMask(cands, i);
        if (ZCC_Statement *r = openOperand(a.names[i]))
        {
            const int st = inferStatement(rename, *r, takes, masks,
                                          assignLike ? a.types[0] : -1, strict);
            if (st > 3)
            {
                s.candidates().resize(0);
                return st;
            }
            status = std::max(status, st);
        }
        if (cands.size() > 1)
            keepTakingAt(cands, i, takes);
    }

    // 9. resolved with one instruction left
    store();
    if (cands.size() == 1)
    {
        s.setResolved(1);
        castConstantArgs(s, cands[0].omitted);
        for (int j = 0; j < n; ++j)
        {
            const int k = parameterOf(cands[0].ins, cands[0].omitted, j);
            if (k >= 0)
                a.types[j] = cands[0].ins->getArgType(k);
        }
    }
    return status;
}

void
ZCC_Compiler::unifyConditionalBranch(ZCC_StatementList &list, int index, int count)
{
    if (index < 0 || index >= count || index >= (int)list.entries())
        return;
    ZCC_Statement *c = list(index);
    const ZCC_ArgList &ca = c->getArgs();
    if (ca.count < 2)
        return;
    ZCC_Statement *sa = ZCC_Statement::lookupByRefName(ca.names[0]);
    ZCC_Statement *sb = ZCC_Statement::lookupByRefName(ca.names[1]);
    if (!sa || !sb || sa->getArgs().count < 1 || sb->getArgs().count < 2)
        return;
    ZCC_ArgList &aa = sa->mutableArgs();
    ZCC_ArgList &ba = sb->mutableArgs();
    auto intConstant = [](const ZCC_ArgList &l, int j) {
        return l.types[j] == ZCC_TYPE_INT && l.names[j] && l.names[j][0] == '&';
    };
    auto bothFloat = [&]() {
        if (sa->getExpectedType() == -1 && sb->getExpectedType() == -1)
        {
            sa->setExpectedType(ZCC_TYPE_FLOAT);
            sb->setExpectedType(ZCC_TYPE_FLOAT);
        }
    };
    ZCC_Symbol *twin = nullptr;
    if (ba.types[1] == ZCC_TYPE_FLOAT && intConstant(aa, 0)
        && (twin = mySymbols->floatTwinOfIntConstant(aa.names[0], true)) != nullptr)
    {
        setArg(aa, 0, twin->internalName.buffer(), ZCC_TYPE_FLOAT);
        ba.types[0] = ZCC_TYPE_FLOAT;
        sa->setResolved(0);
        sa->candidates().resize(0);
        bothFloat();
        return;
    }
    if (aa.types[0] == ZCC_TYPE_FLOAT && intConstant(ba, 1)
        && (twin = mySymbols->floatTwinOfIntConstant(ba.names[1], true)) != nullptr)
    {
        setArg(ba, 1, twin->internalName.buffer(), ZCC_TYPE_FLOAT);
        sb->setResolved(0);
        sb->candidates().resize(0);
        bothFloat();
        return;
    }
    const int ta = aa.types[0], tb = ba.types[1];
    if (ta == tb)
    {
        if (isTypeCode(ta) && sa->getExpectedType() == -1 && sb->getExpectedType() == -1)
        {
            sa->setExpectedType(ta);
            sb->setExpectedType(ta);
        }
        return;
    }
    if (ta == ZCC_TYPE_VOID || tb == ZCC_TYPE_VOID)
        return;
    if (sa->isResolved() && sb->isResolved() && sa->candidates().entries() == 1
        && sb->candidates().entries() == 1
        && resultType(sa->candidates()(0)) == resultType(sb->candidates()(0)))
        return;
    reportAt(1042, c, "", "");
    c->setDead(1);
    skipStatements(list, index, nullptr, true);
}

int
ZCC_Compiler::inferTypes(ZCC_UserFunction *f, const ZCC_RenameTable &rename)
{
    std::vector<unsigned> masks((size_t)ZCC_Statement::registryCount() + 1, 0u);
    ZCC_StatementList &body = f->body;
    const int n = (int)body.entries();
    int status = 0;
    auto infer = [&](ZCC_Statement &s, bool strict) {
        unsigned m = theAllTypes;
        status = std::max(status, inferStatement(rename, s, m, masks, -1, strict));
    };
    for (int i = 0; i < n; ++i)
    {
        ZCC_Statement &s = *body(i);
        if (!s.getName())
            continue;
        if (isEndOfStatement(&s))
        {
            // the source statement again, from its value down, strictly
            s.setResolved(1);
            for (int k = i - 1; k >= 0 && !isEndOfStatement(body(k)); --k)
            {
                ZCC_Statement &t = *body(k);
                if (t.isDead())
                    continue;
                if (named(t.getName(), "#END_COND"))
                    unifyConditionalBranch(body, k, n);
                if (!t.isDead() && !t.isResolved())
                    infer(t, true);
            }
        }
        else if (named(s.getName(), "#END_COND"))
        {
            if (s.isDead())
                continue;
            unifyConditionalBranch(body, i, n);
            if (!s.isDead())
                infer(s, false);
        }
        else if (!s.isDead() && !s.isResolved())
            infer(s, false);
    }
    return status;
}

int
ZCC_Compiler::expandFunction(ZCC_UserFunction *f, ZCC_ArgList &args, int fileId,
                             int line, int column, ZCC_StatementList *&target)
{
    int status = 0;
    const bool shader = (f->flags & ZCC_UserFunction::FLAG_SHADER) != 0;
    pushInlineScope();
    ZCC_SymbolList *scope = currentInlineScope();
    if (shader && scope)
        mySymbols->stack().collectParameters(*scope);
    auto fail = [&]() {
        report(1023, fileId, line, column, f->name.nonNullBuffer(), "");
        if (args.count > 0)
            setArg(args, 0, "ERROR", ZCC_TYPE_ERROR);
        popInlineScope();
        return 4;
    };
    if (args.count != f->args.count)
        return fail();
    Expansion x;
    x.function = f;
    std::vector<ZCC_Symbol *> bound;
    for (int i = args.count - 1; i >= 0; --i)
    {
        const int pt = f->args.types[i];
        if (args.types[i] != pt)
        {
            ZCC_Symbol *twin = nullptr;
            if (args.types[i] == ZCC_TYPE_INT && pt == ZCC_TYPE_FLOAT && args.names[i]
                && args.names[i][0] == '&')
                twin = mySymbols->floatTwinOfIntConstant(args.names[i], true);
            if (!twin)
            {
                for (ZCC_Symbol *b : bound)
                    ZCC_Symbol::adjustBindCount(b, -1);
                return fail();
            }
            setArg(args, i, twin->internalName.buffer(), ZCC_TYPE_FLOAT);
        }
        ZCC_Symbol *v = mySymbols->stack().findSymbol(args.names[i], true);
        if (v)
        {
            ZCC_Symbol::adjustBindCount(v, 1);
            bound.push_back(v);
        }
        x.rename[f->args.names[i]] = args.names[i];
    }
    for (int i = (int)f->declarations.entries() - 1; i >= 0; --i)
    {
        const ZCC_Declaration *d = f->declarations(i);
        const std::string inl = shader ? std::string(d->getName())
                                       : "_" + std::string(f->name.nonNullBuffer()) + "_"
                                             + d->getName() + "_";
        ZCC_Symbol *v = mySymbols->stack().findSymbol(inl.c_str(), true);
        if (!v)
            v = mySymbols->makeVariable(inl.c_str(), d->getType(),
                                        d->getStorage() >= 0 && d->getStorage() <= 3
                                            ? d->getStorage() : 1);
        if (!v)
        {
            report(1004, d->getFileId(), d->getLine(), d->getColumn(), d->getName(), "");
            status = std::max(status, 4);
            continue;
        }
        if (scope)
            collectLocalSymbol(*scope, v);
        x.rename[d->getName()] = inl;
    }
    if (scope)
        setVisible(*scope);
    if (!(f->flags & ZCC_UserFunction::FLAG_EXPANDED) && !shader)
        bindReturnTypes(f);
    f->flags |= ZCC_UserFunction::FLAG_EXPANDED;
    // Inference only narrows the choices: what it reports is logged, and
    // where it gives up the lowering matches the statement itself.
    inferTypes(f, x.rename);
    bool hasReturn = false;
    for (unsigned i = 0; i < f->body.entries(); ++i)
        if (named(f->body(i)->getName(), "returninline"))
            hasReturn = true;
    std::string endLabel;
    if (shader)
        ++blockDepth;
    else if (hasReturn)
    {
        endLabel = std::string((size_t)blockDepth * 4, ' ') + ":"
                   + f->name.nonNullBuffer() + "_" + std::to_string(theInlineCounter++)
                   + "\n";
        ZCC_ArgList la;
        la.init();
        la.append(endLabel.c_str(), ZCC_TYPE_LABEL);
        status = std::max(status, emit("pushinline", la, target, -1, -1, -1, -1, nullptr));
        la.clear(true);
        ++blockDepth;
    }
    status = std::max(status, replay(x, target));
    if (shader || hasReturn)
        blockDepth = std::max(0, blockDepth - 1);
    if (!shader && hasReturn)
    {
        appendBareStatement(target, endLabel.c_str());
        appendBareStatement(target, "popinline");
    }
    if (args.count == 0)
    {
        // make room for the call's value
        args.clear(true);
        args.init();
        args.append("", ZCC_TYPE_VOID);
    }
    if (f->returnType == ZCC_TYPE_VOID || shader)
        setArg(args, 0, "VOID", ZCC_TYPE_VOID);
    else if (x.returnVariable)
        setArg(args, 0, x.returnVariable->name.nonNullBuffer(), x.returnVariable->type);
    else
    {
        report(1026, f->fileId, f->line, f->column, f->name.nonNullBuffer(), "");
        status = std::max(status, 4);
        setArg(args, 0, "ERROR", ZCC_TYPE_ERROR);
    }
    for (ZCC_Symbol *b : bound)
        ZCC_Symbol::adjustBindCount(b, -1);
    popInlineScope();
    return status;
}

int
ZCC_Compiler::replay(Expansion &x, ZCC_StatementList *&target)
{
    ZCC_StatementList &body = x.function->body;
    int status = 0;
    const int n = (int)body.entries();
    for (int i = 0; i < n; ++i)
    {
        ZCC_Statement &b = *body(i);
        const char *nm = b.getName();
        if (!nm)
            continue;
        if (b.isDead())
        {
            x.rename[b.getRefName()] = "ERROR";
            continue;
        }
        int st = 0;
        bool blockRule = false;
        if (named(nm, "#END_COND"))
            continue;
        if (named(nm, "End_Of_Stmt"))
        {
            x.eosStatus = 0;
            if (b.getArgs().count > 0)
            {
                const char *v = x.map(b.getArgs().names[0]);
                ZCC_Symbol *sym = mySymbols->stack().findSymbol(v, true);
                if (sym && sym->temporary && !myDiscardable.count(sym))
                {
                    reportAt(2001, &b, "", "");
                    x.eosStatus = 3;
                }
                else if (sym)
                    myDiscardable.erase(sym);
                else if (v && !named(v, "VOID") && !named(v, "ERROR"))
                {
                    reportAt(1008, &b, v, "");
                    x.eosStatus = 4;
                }
            }
            myDiscardable.clear();
            status = std::max(status, x.eosStatus);
            appendBareStatement(target, "#EOS");
            continue;
        }
        if (named(nm, "returninline"))
            st = lowerReturn(x, b, i == n - 1 || (i == n - 2 && named(body(n - 1)->getName(), "End_Of_Stmt")), target);
        else if (isBlockName(nm))
        {
            st = lowerBlock(x, b, target);
            if (st >= 4 && !named(nm, "end"))
            {
                skipStatements(body, i, "end", false);
                blockRule = true;
            }
        }
        else
        {
            // arithmetic, assignments and every other call
            const bool arith = named(nm, "add") || named(nm, "sub") || named(nm, "mul")
                               || named(nm, "div");
            const bool condSet = named(nm, "set?");
            std::string op(nm);
            if (op.find('=') != std::string::npos)
                op.resize(op.find('='));
            if (condSet)
                op = "set";
            ZCC_ArgList a;
            if (!b.getArgs().copyTo(a))
            {
                reportAt(1, &b, nm, "");
                return std::max(status, 5);
            }
            if (b.getArgs().count == 0)
                a.count = 0;
            bool error = false;
            for (int k = a.count - 1; k >= 0; --k)
            {
                const bool wasMapped = x.mapped(a.names[k]);
                const char *m = x.map(a.names[k]);
                if (named(m, "VOID") || (named(m, "ERROR") && a.types[k] == -4))
                {
                    reportAt(1041, &b, "", "");
                    error = true;
                    continue;
                }
                if (named(m, "ERROR"))
                {
                    error = true;
                    continue;
                }
                int t = variableType(m, wasMapped);
                if (t < 0 && !wasMapped)
                    t = variableType(m, true) >= 0 && m && (m[0] == '&' || m[0] == '%')
                            ? variableType(m, true) : t;
                if (t < 0)
                {
                    reportAt(1008, &b, m, "");
                    st = 4;
                    error = true;
                    continue;
                }
                setArg(a, k, m, t);
            }
            if (error)
            {
                x.rename[b.getRefName()] = "ERROR";
                a.clear(true);
                status = std::max(status, std::max(st, x.eosStatus));
                if (st >= 4)
                    skipStatements(body, i, nullptr, false);
                continue;
            }
            int expected = b.getExpectedType();
            if (expected == -2 && a.count > 0 && a.types[0] >= 0 && a.types[0] <= 8)
                expected = a.types[0];
            if (arith && a.count == 2)
            {
                std::vector<ZCC_Instruction *> c;
                ZCC_ArgList probe;
                a.copyTo(probe);
                // inference has ordered the operands of its choice already
                keepFitting(myInstructions, b.candidates(), op.c_str(), a, c);
                const bool inferred = !c.empty();
                if (!inferred)
                    myInstructions.match(c, op.c_str(), probe, expected, true);
                if (c.empty())
                {
                    const std::vector<std::string> *lines =
                        myInstructions.signatureLines(op.c_str(), false);
                    if (lines && !lines->empty())
                    {
                        std::string t;
                        for (auto it = lines->rbegin(); it != lines->rend(); ++it)
                            t += *it;
                        reportAt(1022, &b, op.c_str(), t.c_str());
                    }
                    else
                        reportAt(1010, &b, op.c_str(), "");
                    st = 4;
                }
                else
                {
                    // the operands as the matcher ordered them
                    for (int k = 0; k < 2; ++k)
                        setArg(a, k, probe.names[k], probe.types[k]);
                    ZCC_Symbol *first = mySymbols->stack().findSymbol(a.names[0], true);
                    if (!(first && first->temporary && first->bindCount == 0
                          && first->lockCount == 0))
                    {
                        ZCC_ArgList one;
                        one.init();
                        one.append(a.names[0], a.types[0]);
                        st = emit("set", one, target, a.types[0], b.getFileId(),
                                  b.getLine(), b.getColumn(), nullptr);
                        if (st < 4 && !named(one.names[0], "ERROR"))
                            setArg(a, 0, one.names[0], one.types[0]);
                        else
                            st = std::max(st, 4);
                        one.clear(true);
                    }
                    if (st < 4)
                        st = std::max(st, emit(op.c_str(), a, target, expected,
                                               b.getFileId(), b.getLine(),
                                               b.getColumn(),
                                               inferred ? &b.candidates() : nullptr));
                }
                probe.clear(true);
            }
            else
            {
                if (condSet && a.count == 1)
                    if (ZCC_Symbol *t = mySymbols->stack().findSymbol(a.names[0], true))
                        if (t->temporary)
                            t->uFlag = false;
                st = emit(op.c_str(), a, target, expected, b.getFileId(), b.getLine(),
                          b.getColumn(), &b.candidates());
                if (condSet && target && target->entries())
                    if (ZCC_Symbol *t = mySymbols->stack().findSymbol(a.names[0], true))
                        if (t->temporary)
                        {
                            t->indexList.append((int)target->entries() - 1);
                            t->uFlag = true;
                        }
            }
            const int run = std::max(st, x.eosStatus);
            x.rename[b.getRefName()] =
                (run >= 4 || a.count == 0) ? (a.count ? "ERROR" : "VOID") : a.names[0];
            if (a.count && run >= 4)
                x.rename[b.getRefName()] = "ERROR";
            a.clear(true);
            status = std::max(status, run);
            if (st >= 4)
                skipStatements(body, i, nullptr, false);
            continue;
        }
        status = std::max(status, st);
        if (st >= 4 && !blockRule)
            skipStatements(body, i, nullptr, false);
    }
    return status;
}

int
ZCC_Compiler::conditionOf(Expansion &x, ZCC_Statement &b, ZCC_Symbol *&cond)
{
    cond = nullptr;
    const ZCC_ArgList &a = b.getArgs();
    const char *m = a.count ? x.map(a.names[0]) : "ERROR";
    if (named(m, "ERROR"))
        return 1;
    cond = findVariable(m, true);
    if (!cond)
    {
        reportAt(1008, &b, m, "");
        return 4;
    }
    if (cond->type != ZCC_TYPE_INT)
    {
        reportAt(1035, &b, m, "");
        cond = nullptr;
        return 4;
    }
    return 0;
}

int
ZCC_Compiler::lowerBlock(Expansion &x, ZCC_Statement &b, ZCC_StatementList *&target)
{
    const char *nm = b.getName();
    auto emitArgs = [&](const char *op, std::initializer_list<std::pair<std::string, int>> list,
                        bool positioned) {
        ZCC_ArgList a;
        a.init();
        for (const auto &p : list)
            a.append(p.first.c_str(), p.second);
        const int st = emit(op, a, target, -1, positioned ? b.getFileId() : -1,
                            positioned ? b.getLine() : -1, positioned ? b.getColumn() : -1,
                            nullptr);
        a.clear(true);
        return st;
    };
    auto label = [&](int which) {
        UT_String l;
        myIterationStack.getLabel(which, l);
        return std::string(l.nonNullBuffer());
    };
    // A loop's opening: its block, the marker and label 1.
    auto openLoop = [&](int kind, int message, const char *marker) {
        if (!myIterationStack.push(kind, nullptr, nullptr))
        {
            reportAt(message, &b, "", "");
            return 5;
        }
        ++myOpenBlocks;
        appendBareStatement(target, marker);
        appendBareStatement(target, label(1).c_str());
        return 0;
    };
    // A block instruction emitted: a failed one pops its block again, a
    // good one indents what follows.
    auto opened = [&](int st) {
        if (st >= 4)
        {
            UT_String dummy;
            myIterationStack.pop(dummy);
        }
        else
            ++blockDepth;
        return st;
    };
    auto condText = [](ZCC_Symbol *c) {
        return std::string(c->internalName.isstring() && c->temporary
                               ? c->internalName.buffer() : c->name.nonNullBuffer());
    };
    if (named(nm, "if"))
    {
        ZCC_Symbol *c;
        int st = conditionOf(x, b, c);
        // an erroneous condition was reported where it was made: the block
        // is skipped up to its end without a further message
        if (!c)
            return std::max(st, 4);
        const std::string cn = condText(c);
        if (!myIterationStack.push(ITER_IF, c->name.nonNullBuffer(),
                                   c->internalName.nonNullBuffer()))
        {
            reportAt(14, &b, "", "");
            return 5;
        }
        ++myOpenBlocks;
        return opened(std::max(st, emitArgs("if", {{label(1), 8}, {cn, 3}}, true)));
    }
    if (named(nm, "else"))
    {
        UT_String cond;
        if (!myIterationStack.enterElse(cond))
        {
            reportAt(15, &b, "", "");
            return 5;
        }
        blockDepth = std::max(0, blockDepth - 1);
        appendBareStatement(target, label(1).c_str());
        ZCC_Symbol *c = findVariable(cond.nonNullBuffer(), true);
        const std::string cn = c ? condText(c) : std::string(cond.nonNullBuffer());
        const int st = emitArgs("else", {{label(2), 8}, {cn, 3}}, true);
        if (st < 4)
            ++blockDepth;
        return st;
    }
    if (named(nm, "end"))
    {
        const std::string l1 = label(1), l2 = label(2);
        UT_String cond;
        const int depthBefore = myIterationStack.entries();
        const int topKind = myIterationStack.topKind();
        if (!depthBefore || !myIterationStack.pop(cond) || topKind == 0)
        {
            reportAt(17, &b, "", "");
            return 5;
        }
        blockDepth = std::max(0, blockDepth - 1);
        myOpenBlocks = std::max(0, myOpenBlocks - 1);
        ZCC_Symbol *c = findVariable(cond.nonNullBuffer(), true);
        const std::string cn = c ? condText(c) : std::string(cond.nonNullBuffer());
        switch (topKind)
        {
        case ITER_IF:
            appendBareStatement(target, l1.c_str());
            return emitArgs("endif", {{cn, 3}}, false);
        case ITER_ELSE:
            appendBareStatement(target, l2.c_str());
            return emitArgs("endel", {{cn, 3}}, false);
        case ITER_ILLUMINANCE:
            myInsideIlluminance = 0;
            // fall through
        default:
        {
            const int st = emitArgs("jump", {{l1, 8}}, false);
            appendBareStatement(target, l2.c_str());
            return st;
        }
        }
    }
    if (named(nm, "bwhile"))
        return openLoop(ITER_WHILE, 13, "bwhile");
    if (named(nm, "while"))
    {
        ZCC_Symbol *c;
        int st = conditionOf(x, b, c);
        // an erroneous condition was reported where it was made: the block
        // is skipped up to its end without a further message
        if (!c)
            return std::max(st, 4);
        if (!myIterationStack.setCondition(c->name.nonNullBuffer(),
                                           c->internalName.nonNullBuffer()))
        {
            reportAt(13, &b, "", "");
            return 5;
        }
        return opened(std::max(st, emitArgs("while", {{label(2), 8}, {condText(c), 3}}, true)));
    }
    // loops with arguments: gather, forpoints, illuminance
    std::vector<std::pair<std::string, int>> args;
    int st = 0;
    bool reported = false;
    auto collect = [&]() {
        const ZCC_ArgList &a = b.getArgs();
        for (int k = 0; k < a.count; ++k)
        {
            const char *m = x.map(a.names[k]);
            if (named(m, "ERROR"))
            {
                if (a.types[k] == -4 && !reported)
                {
                    reportAt(1041, &b, "", "");
                    reported = true;
                }
                continue;
            }
            ZCC_Symbol *v = findVariable(m, true);
            if (!v)
            {
                reportAt(1008, &b, m, "");
                st = std::max(st, 4);
                continue;
            }
            args.push_back({m, v->type});
        }
    };
    if (named(nm, "gatherloop"))
    {
        if (!gatherAllowed())
        {
            reportAt(1053, &b, getContextName(), "");
            return 4;
        }
        if (openLoop(ITER_GATHER, 35, "bgather"))
            return 5;
        ZCC_Symbol *h = mySymbols->makeVariable(nullptr, ZCC_TYPE_INT,
                                                temporaryClass(ZCC_TYPE_INT));
        if (!h)
        {
            reportAt(19, &b, nm, "");
            return 5;
        }
        h->access = 3;
        h->inUse = true;
        collect();
        ZCC_ArgList a;
        a.init();
        a.append(label(2).c_str(), 8);
        a.append(h->internalName.buffer(), ZCC_TYPE_INT);
        for (const auto &p : args)
            a.append(p.first.c_str(), p.second);
        st = std::max(st, emit("ngather", a, target, -1, b.getFileId(), b.getLine(),
                               b.getColumn(), nullptr));
        a.clear(true);
        if (st >= 4)
        {
            UT_String dummy;
            myIterationStack.pop(dummy);
            return st;
        }
        ++blockDepth;
        if (!myIterationStack.push(ITER_IF, h->name.nonNullBuffer(),
                                   h->internalName.nonNullBuffer()))
        {
            reportAt(14, &b, "", "");
            return 5;
        }
        ++myOpenBlocks;
        return opened(std::max(st, emitArgs("if", {{label(1), 8},
                                                   {h->internalName.buffer(), 3}}, true)));
    }
    if (named(nm, "bpointloop"))
        return openLoop(ITER_FORPOINTS, 32, "bpointloop");
    if (named(nm, "pointloop"))
    {
        const ZCC_ArgList &a = b.getArgs();
        if (a.count < 1 || a.count > 2)
        {
            reportAt(1022, &b, "pointloop", "");
            return 4;
        }
        if (strcmp(getContextName(), "Image3d"))
        {
            reportAt(1046, &b, getContextName(), "");
            return 4;
        }
        const char *pos = x.map(a.names[0]);
        const char *rad = a.count > 1 ? x.map(a.names[1]) : nullptr;
        if (named(pos, "ERROR") || named(rad, "ERROR"))
            return 1;
        ZCC_Symbol *pv = findVariable(pos, true);
        ZCC_Symbol *rv = rad ? findVariable(rad, true) : nullptr;
        if (!pv || (rad && !rv))
        {
            reportAt(1008, &b, !pv ? pos : rad, "");
            return 4;
        }
        if (pv->type != ZCC_TYPE_VECTOR)
        {
            reportAt(1048, &b, pos, "");
            return 4;
        }
        if (rv && rv->type != ZCC_TYPE_FLOAT)
        {
            reportAt(1047, &b, rad, "");
            return 4;
        }
        std::string r = rad ? rad : "";
        if (!rad)
        {
            ZCC_ValueHolder zero;
            zero.setDouble(0);
            r = constantName(nullptr, ZCC_TYPE_FLOAT, &zero);
        }
        return opened(emitArgs("pointloop", {{label(2), 8}, {pos, 1}, {r, 2}}, true));
    }
    if (named(nm, "blight"))
    {
        if (!illuminanceAllowed())
        {
            reportAt(1036, &b, getContextName(), "");
            return 4;
        }
        if (myInsideIlluminance)
        {
            reportAt(29, &b, "", "");
            return 5;
        }
        if (!myIterationStack.push(ITER_ILLUMINANCE, nullptr, nullptr))
        {
            reportAt(16, &b, "", "");
            return 5;
        }
        ++myOpenBlocks;
        myInsideIlluminance = 1;
        appendBareStatement(target, "blight");
        myPendingLight = target->last();
        appendBareStatement(target, label(1).c_str());
        return 0;
    }
    if (named(nm, "nlight"))
    {
        if (b.getArgs().count > 255)
        {
            reportAt(3, &b, "", "");
            return 5;
        }
        collect();
        size_t lead = 0;
        while (lead < args.size() && args[lead].second != ZCC_TYPE_STRING)
            ++lead;
        if (lead < 1 || lead > 4)
        {
            reportAt(1022, &b, "nlight", "");
            return std::max(st, 4);
        }
        if (myPendingLight)
        {
            ZCC_ArgList trailing;
            trailing.init();
            for (size_t k = lead; k < args.size(); ++k)
                trailing.append(args[k].first.c_str(), args[k].second);
            myPendingLight->setArgs(trailing);
            myPendingLight->setOwnership(ZCC_Statement::ARGS_OWNED);
            trailing.clear(true);
            myPendingLight = nullptr;
        }
        ZCC_ValueHolder angle, mask;
        angle.setDouble(1.5707963267948966);
        mask.setDouble(6);
        const std::string axis = lead > 1 ? args[1].first : std::string("N");
        const std::string cone =
            lead > 2 ? args[2].first : std::string(constantName(nullptr, ZCC_TYPE_FLOAT, &angle));
        const std::string bits =
            lead > 3 ? args[3].first : std::string(constantName(nullptr, ZCC_TYPE_INT, &mask));
        st = std::max(st, emitArgs("nlight", {{label(2), 8}, {args[0].first, args[0].second},
                                              {axis, ZCC_TYPE_VECTOR},
                                              {cone, lead > 2 ? args[2].second : 2},
                                              {bits, lead > 3 ? args[3].second : 3}},
                                   true));
        return opened(st);
    }
    return 0;
}

int
ZCC_Compiler::lowerReturn(Expansion &x, ZCC_Statement &b, bool last,
                          ZCC_StatementList *&target)
{
    ZCC_UserFunction *f = x.function;
    const ZCC_ArgList &a = b.getArgs();
    int st = 0;
    if (a.count >= 2)
    {
        reportAt(1022, &b, "returninline", " void returninline()");
        return 4;
    }
    if (f->flags & ZCC_UserFunction::FLAG_SHADER)
    {
        reportAt(1014, &b, f->name.nonNullBuffer(), "");
        return 4;
    }
    if (a.count == 1)
    {
        if (f->returnType == ZCC_TYPE_VOID)
        {
            reportAt(2002, &b, f->name.nonNullBuffer(), "");
            st = 3;
        }
        else
        {
            if (!x.returnVariable)
            {
                const std::string rn = "_ret_" + std::string(f->name.nonNullBuffer())
                                       + std::to_string(theReturnCounter++) + "_";
                x.returnVariable = mySymbols->makeVariable(rn.c_str(), f->returnType, 1);
                if (!x.returnVariable)
                {
                    reportAt(11, &b, f->name.nonNullBuffer(), typeName(f->returnType));
                    return 5;
                }
                x.returnVariable->rFlag = true;
                x.returnVariable->visible = true;
            }
            const char *v = x.map(a.names[0]);
            if (named(v, "ERROR"))
                return 0;
            ZCC_Symbol *sym = findVariable(v, true);
            if (!sym)
            {
                reportAt(1008, &b, v, "");
                return 4;
            }
            ZCC_ArgList s;
            s.init();
            s.append(x.returnVariable->name.nonNullBuffer(), f->returnType);
            s.append(v, sym->type);
            if (sym->type != f->returnType)
            {
                std::vector<ZCC_Instruction *> c;
                if (!myInstructions.match(c, "set", s, -1, false))
                {
                    reportAt(1025, &b, v, f->name.nonNullBuffer());
                    s.clear(true);
                    return 4;
                }
            }
            st = std::max(st, emit("set", s, target, b.getExpectedType(), b.getFileId(),
                                   b.getLine(), b.getColumn(), &b.candidates()));
            s.clear(true);
        }
    }
    else if (f->returnType != ZCC_TYPE_VOID)
    {
        reportAt(1024, &b, f->name.nonNullBuffer(), "");
        return 4;
    }
    if (!last)
    {
        ZCC_ArgList none;
        none.init();
        appendBareStatement(target, "returninline");
        target->last()->setDepth(blockDepth);
        none.clear(true);
    }
    return st;
}

void
ZCC_Compiler::expandShader(const char *name, ZCC_StatementList *target)
{
    ZCC_UserFunction *f = myUserFunctions.findFunction(name);
    if (!f)
        return;
    myShaderName = name;
    ZCC_ArgList none;
    none.init();
    ZCC_StatementList *list = target;
    ZCC_Statement call(name, -1, none, -1, -1, -1, true);
    lowerStatement(call, list);
    none.clear(true);
    propagateCopies(target);
}

namespace
{
// Read (1) and write (2) bits of every argument of s named name.
int
argumentAccess(const ZCC_InstructionTable &table, const ZCC_Statement *s,
               const char *name)
{
    const ZCC_Instruction *ins = table.findInstruction(s->getName());
    const ZCC_ArgList &a = s->getArgs();
    if (!ins || !a.names)
        return 0;
    int bits = 0;
    for (int i = 0; i < a.count; ++i)
        if (named(a.names[i], name))
            bits |= i < ins->getArgCount() ? ins->getArgMode(i) : 1;
    return bits;
}

bool
isSelfCopy(const ZCC_Statement *s)
{
    const ZCC_ArgList &a = s->getArgs();
    return s->getName() && !strncmp(s->getName(), "set@", 4) && a.count == 2
           && named(a.names[0], a.names[1]);
}
}

void
ZCC_Compiler::propagateCopies(ZCC_StatementList *list)
{
    if (!list)
        return;
    if (optimisation >= 2)
    {
        std::vector<char> gone(list->entries(), 0);
        // where each name is read, kept up to date as arguments change
        std::unordered_map<std::string, std::set<int>> readers;
        auto index = [&](int k, bool add) {
            const ZCC_Statement *s = (*list)(k);
            const ZCC_Instruction *ins = myInstructions.findInstruction(s->getName());
            const ZCC_ArgList &a = s->getArgs();
            if (!ins || !a.names)
                return;
            for (int j = 0; j < a.count; ++j)
                if (a.names[j] && (j >= ins->getArgCount() || (ins->getArgMode(j) & 1)))
                {
                    if (add)
                        readers[a.names[j]].insert(k);
                    else
                        readers[a.names[j]].erase(k);
                }
        };
        for (int k = 0; k < (int)list->entries(); ++k)
            index(k, true);
        auto drop = [&](int k) {
            index(k, false);
            gone[(size_t)k] = 1;
        };
        for (int i = (int)list->entries() - 1; i >= 0; --i)
        {
            if (gone[(size_t)i])
                continue;
            ZCC_Statement *t = (*list)(i);
            if (isSelfCopy(t))
            {
                drop(i);
                continue;
            }
            const char *nm = t->getName();
            const ZCC_ArgList &a = t->getArgs();
            if (!(nm && strlen(nm) == 6 && !strncmp(nm, "set@", 4) && nm[4] == nm[5]
                  && a.count == 2 && a.names[1] && a.names[1][0] == '%' && a.names[0]
                  && a.names[0][0] != '%' && a.names[0][0] != '&'))
                continue;
            const std::string d = a.names[0], tv = a.names[1];
            int writer = -1, depth = 0;
            for (int k = i - 1; k >= 0; --k)
            {
                if (gone[(size_t)k])
                    continue;
                const ZCC_Statement *s = (*list)(k);
                const char *sn = s->getName();
                if (named(sn, "#EOS"))
                    break;
                if (sn && (!strcmp(sn, "endel@I") || !strcmp(sn, "endif@I")))
                    ++depth;
                else if (named(sn, "if@LI"))
                    --depth;
                const int acc = argumentAccess(myInstructions, s, tv.c_str());
                if (acc == 2)
                {
                    // the writer may read d: it runs before d is replaced
                    if (depth == 0)
                    {
                        writer = k;
                        continue;
                    }
                    break;
                }
                if (argumentAccess(myInstructions, s, d.c_str()) & 1)
                {
                    if (depth != 0)
                        writer = -1;
                    break;
                }
            }
            if (writer >= 0)
            {
                const auto it = readers.find(tv);
                if (it != readers.end() && !it->second.empty() && *it->second.rbegin() > i)
                    writer = -1;
            }
            if (writer < 0)
                continue;
            for (int k = writer; k <= i; ++k)
            {
                if (gone[(size_t)k])
                    continue;
                ZCC_Statement *s = (*list)(k);
                ZCC_ArgList copy;
                s->getArgs().copyTo(copy);
                bool changed = false;
                for (int j = 0; j < copy.count; ++j)
                    if (named(copy.names[j], tv.c_str()))
                    {
                        setArg(copy, j, d.c_str(), copy.types[j]);
                        changed = true;
                    }
                if (changed)
                {
                    index(k, false);
                    s->setArgs(copy);
                    s->setOwnership(ZCC_Statement::ARGS_OWNED);
                    index(k, true);
                }
                copy.clear(true);
                if (isSelfCopy(s))
                    drop(k);
            }
        }
        ZCC_StatementList kept;
        for (unsigned i = 0; i < list->entries(); ++i)
            if (gone[i])
                delete (*list)(i);
            else
                kept.append((*list)(i));
        *list = kept;
    }
    for (unsigned i = 0; i < list->entries(); ++i)
    {
        const ZCC_Statement *s = (*list)(i);
        const ZCC_ArgList &a = s->getArgs();
        for (int j = 0; j < a.count; ++j)
            if (a.types[j] != ZCC_TYPE_LABEL)
                if (ZCC_Symbol *v = mySymbols->stack().findSymbol(a.names[j], true))
                    mySymbols->stack().markReferenced(v);
    }
}
