#ifndef ZCC_Front_h
#define ZCC_Front_h

#include "ZCC_ArgList.h"
#include "ZCC_Statement.h"
#include "ZCC_ValueHolder.h"

struct ParseValue;

// The plain functions through which the grammar actions reach the one
// compiler object: each fetches it and forwards to one operation.
int zccVariableType(const char *name);
int zccParameterType(const char *function, const char *name);
// Unknown names: message 22 and the surface context.
void zccSetContext(const char *name);
// Nothing when value is null; the value is copied for the call.
int zccDeclareParameter(const char *name, int type, const ZCC_ValueHolder *value,
                        int kind, int fileId, int line, int column);
const char *zccConstantName(const char *name, int type, const ZCC_ValueHolder &value);
int zccIsTemporaryName(const char *name);
void zccSetOutputName(const char *name);
void zccAddHelpLine(int fileId, int line, const char *text);
int zccFileIdForName(const char *name);
// The -S shader name when set, else the output base name.
const char *zccShaderName();
int zccDefineFunction(int returnType, const char *name, ZCC_ArgList *params,
                      int fileId, int line, int column, int userFunction);
int zccDeclareLocal(const char *function, const char *name, int type, int storage,
                    int fileId, int line, int column);
char *zccRecordStatement(const char *function, const char *op,
                         const ZCC_ArgList &args, int type, int fileId, int line,
                         int column, ZCC_StatementList **slot);
void zccQueuePostStatement(const char *op, const ZCC_ArgList &args, int type,
                           int fileId, int line, int column);
void zccFlushPostStatements(ZCC_StatementList **slot);
void zccSetFunctionBody(const char *function, ZCC_StatementList *list);
// Reads both cells (null for a null address) and clears the second.
ZCC_StatementList *zccJoinLists(ZCC_StatementList **first,
                                ZCC_StatementList **second);
char *zccDeclarationText();
void zccFinishFunctions();
void zccAppendBareStatement(ZCC_StatementList *&list, const char *name);
void zccRemoveLastStatement(ZCC_StatementList *list);
int zccReportUnusedVariables();
void zccGetMessageCounts(int &errors, int &warnings);
int zccWriteOutputs(ZCC_StatementList *list);
// Ends the help lines of a function (ZLOP outputs).
void zccCloseHelpBlock(const char *name);
// Lowers the shader function (inline expansion of its body) into the list.
void zccExpandShader(const char *name, ZCC_StatementList *list);
// The grammar's value reset (not forwarded).
void zccResetValue(ParseValue &value);

#endif
