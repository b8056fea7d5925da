// The grammar's records: declarations, statements recorded into the
// user functions' bodies, pragma and help lines.
#include "ZCC_Compiler.h"

#include "ZCC_ContextStack.h"
#include "ZCC_ErrorLog.h"
#include "ZCC_Reserved.h"
#include "ZCC_SymbolTable.h"
#include "ZCC_Types.h"
#include "ZCC_UserFunction.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

// ---------------------------------------------------------------- names

int
ZCC_Compiler::declareParameter(const char *name, int type, ZCC_ValueHolder *value,
                               int kind, int fileId, int line, int column)
{
    // None of these checks stops the declaration: each clash is reported and the parameter is
    // still handed to the symbol table, so one name can raise several reports. The result is 1
    // only when addParameter accepts it.
    if (isReservedWord(name))
        report(2010, fileId, line, column, name, "");
    const UT_StringArray &reserved = reservedParameters(getCurrentContextType());
    if (name && reserved.find(name) >= 0)
        report(1043, fileId, line, column, name, "");
    if (mySymbols->findParameter(name))
        report(1044, fileId, line, column, name, "");
    // Only kind 3 is checked against the globals; the other kinds may share a global's name
    // without a report here.
    if (kind == 3 && mySymbols->findGlobal(name))
        report(1045, fileId, line, column, name, "");
    reservedNameHook();
    return mySymbols->addParameter(name, type, value, kind) ? 1 : 0;
}

const char *
ZCC_Compiler::constantName(const char *name, int type, ZCC_ValueHolder *value)
{
    ZCC_Symbol *s = mySymbols->makeConstant(name, type, value);
    // The returned text is the symbol's own internalName buffer, not a copy, so the caller must
    // not free it. Null means that no symbol was made.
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
    // The name "ERROR" gives -3 without a symbol lookup, which keeps it distinct from the -1 of an
    // unknown name.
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
    // Locals are searched before the parameters, and both from the last entry back, so on a
    // repeated name the later entry decides the type.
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
    // The output name is set for the shader only; a user function leaves it alone.
    if (!userFunction)
        setOutputName(name, 0);
    ZCC_ArgList empty;
    empty.count = 0;
    empty.names = nullptr;
    empty.types = nullptr;
    // A null parameter list is read as an empty one, so the code below needs no null checks.
    const ZCC_ArgList &args = params ? *params : empty;
    int result = myUserFunctions.addFunction(returnType, name, args, fileId, line,
                                             column, userFunction != 0);
    // args refers to *params itself, so the names must be interned before params->clear empties
    // the list further down.
    for (int i = 0; i < args.count; ++i)
        ZCC_ContextStack::internSymbolName(args.names[i]);
    // A nonzero result from addFunction is itself the message number to report, and it is also
    // returned to the caller.
    if (result)
        report(result, fileId, line, column, name, "");
    if (params)
        params->clear(true);
    if (zlopMode || zlopDefinitionFile.isstring() || zlopLibraryFile.isstring())
        currentZlopFunction = name ? name : "";
    return result;
}

// Adds a local to a function's declarations. Returns 5 if the function is unknown, 4 if the name
// clashes with a parameter or a different declaration, and 0 otherwise.
int
ZCC_Compiler::declareLocal(const char *function, const char *name, int type,
                           int storage, int fileId, int line, int column)
{
    reservedParameters(getCurrentContextType());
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
            // Repeating a declaration with the same type and storage reports 2014 and succeeds
            // without appending a second entry. If either differs, 1002 is reported and 4
            // returned, and the first declaration stays as it was.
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

namespace
{
// Pushes a wanted type down to the statements that produced an operand. Only "set?" passes it on
// to its own operands; other statements take the type themselves if at least one argument refers
// to another statement, and otherwise stay unchanged. The depth limit ends the recursion if
// references form a very long chain or a cycle.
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
        // Arguments that are not the reference name of a recorded statement, such as plain
        // variables, find nothing here and do not count.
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

// Appends one operation to the list in *slot, creating the list on first use, and then lets the
// context of that operation settle the expected types of its operands. The result is a strdup copy
// of the statement's reference name, which the caller must free; later statements use that name as
// an argument to refer to this one.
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
    // The target's type, argument 0, rules both sides. For a "set" with types {3, 1}, 3 is
    // propagated to the statement behind the source and then to the one behind the target. Types
    // outside 0 to 8 propagate nothing here.
    if (op && !strcmp(op, "set") && a.count == 2 && a.types[0] >= 0 && a.types[0] <= 8)
    {
        propagateType(ZCC_Statement::lookupByRefName(a.names[1]), a.types[0], 0);
        propagateType(ZCC_Statement::lookupByRefName(a.names[0]), a.types[0], 0);
    }
    else if (op && !strcmp(op, "returninline") && a.count == 1)
    {
        ZCC_UserFunction *f = myUserFunctions.findFunction(function);
        // A returned value takes the function's declared return type. The shader is excluded by
        // its flag, as are return types outside 0 to 8.
        if (f && !(f->flags & ZCC_UserFunction::FLAG_SHADER) && f->returnType >= 0
            && f->returnType <= 8)
            propagateType(ZCC_Statement::lookupByRefName(a.names[0]), f->returnType, 0);
    }
    else if ((called = myUserFunctions.findFunction(op)) != nullptr)
    {
        // For a call to a user function, each argument takes the type of the parameter at the same
        // position. Arguments beyond the declared parameters are skipped, since they have no type
        // to take.
        for (int i = a.count - 1; i >= 0; --i)
            if (i < called->args.count)
                propagateType(ZCC_Statement::lookupByRefName(a.names[i]),
                              called->args.types[i], 0);
    }
    return strdup(s->getRefName());
}

// Consumes the list: its statements move to the function's body, or are deleted if the function is
// unknown. The caller must not use the list afterwards.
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
    // Only the list object may go here, since the body now holds the same statement pointers.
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
    // The guard gets a slot for each serial number handed out so far, so this has to follow the
    // definition of the functions.
    if (myUserFunctions.getNextSerial() > 0)
        myExpansionGuard.resize(myUserFunctions.getNextSerial());
}

int
ZCC_Compiler::fileIdForName(const char *name)
{
    int id = myLog->findSourceFile(name);
    // The log gets its own strdup copy, so the caller's name need not outlive the call. A null
    // name is never added and returns whatever the lookup gave.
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
    // argTexts ends with a null pointer; a null array means no arguments.
    for (const char *const *p = argTexts; p && *p; ++p)
        args.append(*p, ZCC_TYPE_STRING);
    // The -1 values mean no expected type and no source position, as this statement does not come
    // from a source line.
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
    // The check for an empty list matters because entries() - 1 would not be a valid index there.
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

// Keeps each source line in the log, and also as quoted help text when a zlop output is wanted.
// Empty lines and those starting with "#" are left out of the help text.
void
ZCC_Compiler::addHelpLine(int fileId, int line, const char *text)
{
    myLog->addSourceLine(fileId, line, text);
    if (!text || !*text || text[0] == '\n' || text[0] == '#' || !zlopOutputsWanted())
        return;
    // A block still open is closed before this line is stored, so the line falls after that
    // block's contents.
    if (myHelpFunctionName.isstring())
        closeHelpBlock();
    // The stored form is a tab, a quote, the text up to its newline, and a closing quote. A line
    // holding say "hi" is kept with both inner quotes preceded by a backslash.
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

// Finds the head line of the block just parsed and records its index in myHelpMarks beside its
// name in myHelpNames. For the shader it also rewrites the head and replaces the parameter list
// with a marker line.
void
ZCC_Compiler::closeHelpBlock()
{
    int head = -1;
    // The fallback head is the last line holding a "("; the searches below replace it when they
    // find a better match.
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
            // Steps past the name and any blanks to see whether a "(" follows. With the name foo
            // and the text int foo (int a), stored after a tab and a quote, the word is at offset
            // 6, q starts at 9 and stops on the "(" at 10.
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
            // word points into the buffer of h, so the tail is copied before h is assigned its
            // shortened text.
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
                // Until the ")" is found, whole lines are skipped; after that, the brace is looked
                // for from the ")" on, or from the start of later lines.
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
                // The rest keeps the line's own closing quote. For surface foo(float a = 1;) {
                // with the context word surface, rest is the brace and a quote, and the insertion
                // below puts a tab and a quote before it.
                rest = t.substr(brace);
                break;
            }
        }
        // Removal runs backwards so that the indices still to be visited stay valid. The head line
        // is kept, and the text from the brace on survives in rest.
        for (int i = last; i > head; --i)
        {
            delete myHelpLines((unsigned)i);
            myHelpLines.removeAt((unsigned)i);
        }
        int at = head + 1;
        myHelpLines.insert(new UT_String(UT_String::ALWAYS_DEEP, "$output variables$"),
                           (unsigned)at++);
        // Without a brace, rest is empty and only the marker line follows the head.
        if (!rest.empty())
            myHelpLines.insert(new UT_String(UT_String::ALWAYS_DEEP,
                                             (std::string("\t\"") + rest).c_str()),
                               (unsigned)at);
        myHelpContextWord = "";
        // The mark is the last line rather than the head, so a later search starts after the whole
        // rewritten shader head.
        myHelpMarks.append((int)myHelpLines.entries() - 1);
    }
    else
        myHelpMarks.append(head >= 0 ? head : 0);
    // Each call appends one mark and one name, which keeps the two lists parallel. Clearing the
    // name afterwards stops addHelpLine from closing the same block again.
    myHelpNames.append(myHelpFunctionName.nonNullBuffer());
    myHelpFunctionName = "";
}

void
ZCC_Compiler::closeHelpBlockOf(const char *name)
{
    if (!zlopOutputsWanted())
        return;
    // The name must be set first, because closeHelpBlock searches for it and then clears it.
    myHelpFunctionName = name ? name : "";
    closeHelpBlock();
}
