/*
 * Shields the parser from a missing compiler object: the instance is looked up anew on each use,
 * and without one a call does nothing or returns a fixed fallback such as -1, 0 or null. Values
 * that arrive as const are copied into a local holder before the compiler gets a pointer to them.
 * Statement lists travel as addresses of the caller's pointers, so the compiler can extend a list
 * in place. Text and list ownership differs from call to call, as noted below.
 */
#include "ZCC_Front.h"

#include "ZCC_Compiler.h"
#include "ZCC_ParseValue.h"

namespace
{
ZCC_Compiler *
compiler()
{
    return ZCC_Compiler::getInstance();
}
}

// The fallback -1 is the same answer that the grammar actions read as "no such variable".
int
zccVariableType(const char *name)
{
    return compiler() ? compiler()->variableType(name, true) : -1;
}

// On -1 operandType goes on to ask zccVariableType, so names of the function are tried first.
int
zccParameterType(const char *function, const char *name)
{
    return compiler() ? compiler()->parameterType(function, name) : -1;
}

void
zccSetContext(const char *name)
{
    contextFromName(name);
}

int
zccDeclareParameter(const char *name, int type, const ZCC_ValueHolder *value,
                    int kind, int fileId, int line, int column)
{
    if (!value || !compiler())
        return 0;
    // The compiler takes a non-const pointer, so it works on this copy, which ends with the call;
    // the caller's value stays as it was.
    ZCC_ValueHolder copy;
    copyValueHolder(copy, *value, type);
    return compiler()->declareParameter(name, type, &copy, kind, fileId, line, column);
}

// The name may be null, as numberName passes it when it wants a constant for a bare number.
// numberName also copies the returned text before keeping it.
const char *
zccConstantName(const char *name, int type, const ZCC_ValueHolder &value)
{
    if (!compiler())
        return nullptr;
    ZCC_ValueHolder copy;
    copyValueHolder(copy, value, type);
    return compiler()->constantName(name, type, &copy);
}

// A null name or a missing compiler gives -1, which counts as true in a plain test; compare with a
// number where that matters.
int
zccIsTemporaryName(const char *name)
{
    return name && compiler() ? compiler()->isTemporaryName(name) : -1;
}

void
zccSetOutputName(const char *name)
{
    if (compiler())
        compiler()->setOutputName(name, 0);
}

void
zccAddHelpLine(int fileId, int line, const char *text)
{
    if (compiler())
        compiler()->addHelpLine(fileId, line, text);
}

int
zccFileIdForName(const char *name)
{
    return compiler() ? compiler()->fileIdForName(name) : -1;
}

// Falls back to an empty string, not null, because finishShader appends the result straight to a
// std::string.
const char *
zccShaderName()
{
    ZCC_Compiler *c = compiler();
    if (!c)
        return "";
    return c->shaderFileName.isstring() ? c->shaderFileName.buffer()
                                        : c->outputBaseName.nonNullBuffer();
}

int
zccDefineFunction(int returnType, const char *name, ZCC_ArgList *params,
                  int fileId, int line, int column, int userFunction)
{
    if (!compiler())
    {
        // With no compiler to hand the parameters to, the list is emptied here, and the call
        // returns 1.
        if (params)
            params->clear(true);
        return 1;
    }
    return compiler()->defineFunction(returnType, name, params, fileId, line,
                                      column, userFunction);
}

int
zccDeclareLocal(const char *function, const char *name, int type, int storage,
                int fileId, int line, int column)
{
    return compiler() ? compiler()->declareLocal(function, name, type, storage,
                                                 fileId, line, column)
                      : 5;
}

// The returned text is released with free by the caller, see takeResultName; null means that
// nothing was recorded and is reported there. The slot is the address of the caller's list.
char *
zccRecordStatement(const char *function, const char *op, const ZCC_ArgList &args,
                   int type, int fileId, int line, int column,
                   ZCC_StatementList **slot)
{
    return compiler() ? compiler()->recordStatement(function, op, args, type, fileId,
                                                    line, column, slot)
                      : nullptr;
}

// Holds a statement back until zccFlushPostStatements places it in a list; postfix "++" and "--"
// use it so that their operand is read before it changes.
void
zccQueuePostStatement(const char *op, const ZCC_ArgList &args, int type,
                      int fileId, int line, int column)
{
    if (compiler())
        compiler()->queuePostStatement(op, args, type, fileId, line, column);
}

void
zccFlushPostStatements(ZCC_StatementList **slot)
{
    if (compiler())
        compiler()->flushPostStatements(slot);
}

// The caller gives up the list: finishShader clears its own pointer right after the call.
void
zccSetFunctionBody(const char *function, ZCC_StatementList *list)
{
    if (compiler())
        compiler()->setFunctionBody(function, list);
}

ZCC_StatementList *
zccJoinLists(ZCC_StatementList **first, ZCC_StatementList **second)
{
    ZCC_StatementList *a = first ? *first : nullptr;
    ZCC_StatementList *b = second ? *second : nullptr;
    ZCC_StatementList *joined = concatStatementLists(a, b);
    // The second list is now part of the joined one, so its cell is cleared to keep it from being
    // used or freed twice. The first cell keeps its old pointer, and the caller must go on with
    // the returned list.
    if (second)
        *second = nullptr;
    return joined;
}

char *
zccDeclarationText()
{
    return compiler() ? compiler()->declarationText() : nullptr;
}

void
zccFinishFunctions()
{
    if (compiler())
        compiler()->finishFunctions();
}

// The list is taken by reference because it may still be null on the first append, as in
// finishShader.
void
zccAppendBareStatement(ZCC_StatementList *&list, const char *name)
{
    if (compiler())
        compiler()->appendBareStatement(list, name);
}

// The statement taken off is not handed back, so a caller that wants to delete it must fetch it
// first, as plainAssign does.
void
zccRemoveLastStatement(ZCC_StatementList *list)
{
    if (compiler())
        compiler()->removeLastStatement(list);
}

int
zccReportUnusedVariables()
{
    return compiler() ? compiler()->reportUnusedVariables() : 0;
}

void
zccGetMessageCounts(int &errors, int &warnings)
{
    // Set before the check so that both counts are defined even without a compiler.
    errors = warnings = 0;
    if (compiler())
        compiler()->getMessageCounts(errors, warnings);
}

int
zccWriteOutputs(ZCC_StatementList *list)
{
    return compiler() ? compiler()->writeOutputs(list) : -1;
}

void
zccResetValue(ParseValue &value)
{
    resetParseValue(value);
}

void
zccExpandShader(const char *name, ZCC_StatementList *list)
{
    if (compiler())
        compiler()->expandShader(name, list);
}

void
zccCloseHelpBlock(const char *name)
{
    if (compiler())
        compiler()->closeHelpBlockOf(name);
}
