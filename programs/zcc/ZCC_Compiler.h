#ifndef ZCC_Compiler_h
#define ZCC_Compiler_h

#include "ZCC_ArgList.h"
#include "ZCC_InstructionTable.h"
#include "ZCC_IterationStack.h"
#include "ZCC_Pragma.h"
#include "ZCC_RenameTable.h"
#include "ZCC_Statement.h"
#include "ZCC_Symbol.h"
#include "ZCC_UserFunctionTable.h"
#include "ZCC_ValueHolder.h"

#include <UT_BitArray.h>
#include <UT_IntArray.h>
#include <UT_PtrArray.h>
#include <UT_String.h>
#include <UT_StringArray.h>

#include <map>
#include <unordered_map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CPP_Manager;
class FS_IndexFile;
class OP_OTLLibrary;
class ZCC_ParmReader;
class ZCC_ErrorLog;
class ZCC_SymbolTable;
class ZEL_Assemble;
class ZEL_Context;

// Names of a recorded body to the names that stand for them in one
// expansion (parameters, locals, statement references).

// Everything the compiler knows during one run: the settings from the
// command line, the current context and its instructions, the symbols,
// the user functions, the open blocks, the kept pragma and help lines and
// the message log. One per process (ZCC_Compiler::getInstance).
class ZCC_Compiler
{
public:
    explicit ZCC_Compiler(int indent);
    ~ZCC_Compiler();

    ZCC_Compiler(const ZCC_Compiler &) = delete;
    ZCC_Compiler &operator=(const ZCC_Compiler &) = delete;

    static ZCC_Compiler *getInstance();
    static void setInstance(ZCC_Compiler *compiler);
    static CPP_Manager *getPreprocessor();
    static void setPreprocessor(CPP_Manager *cpp);
    static int getCurrentContextType();
    // Reports through the compiler when there is one, else to the log.
    static void reportTo(int code, int fileId, int line, int column,
                         const char *a, const char *b);

    // Settings (written by the command line).
    int indentation;
    int blockDepth;
    int crypt;
    int optimisation;
    int uiMode;
    int zlopMode;
    int forceCode;
    UT_String outputDirectory;
    UT_String outputBaseName;
    int stdoutFlag;
    int nameLocked;
    UT_String sourceFileName;
    UT_String opDefinitionFile, opLibraryFile;
    UT_String zlopDefinitionFile, zlopLibraryFile;
    unsigned char backup;
    UT_String icon, operatorName, shaderFileName, operatorLabel;
    int minInputs, maxInputs;
    int groupSize;
    UT_String currentZlopFunction;

    // Output naming and writing.
    void setOutputName(const char *path, int lock);
    // False after message 20 or 21 (the caller ends the run).
    bool ensureOutputDirectory();
    int writeOutputs(ZCC_StatementList *list);
    int reportUnusedVariables();
    void getMessageCounts(int &errors, int &warnings) const;
    // The writers of the outputs; each leaves the text empty when it has
    // nothing to write.
    void writeCode(ZCC_StatementList *list, std::string &text);
    void writeDialogScript(std::string &text);
    // -v: a dialog script beside every compiled file named by args[1] to
    // args[count - 1]; returns the number of files that failed.
    int createDialogScriptsFromCode(int count, char **args, const char *context);
    // The operator pragmas (opicon, opname, opshader, oplabel, opmininputs,
    // opmaxinputs): 1 when taken; the command line's settings win.
    int setOperatorInfo(int argc, char **argv);
    // Every kept pragma to the reader; message 2009 for each refused one.
    int applyPragmas(ZCC_ParmReader *reader);
    void writeZlopDialogScript(ZCC_StatementList *list, std::string &text);
    // The operator type library outputs (-l/-L and -m/-M).
    void writeOperatorLibrary(const std::string &code, const std::string &ui);
    void writeZlopLibrary(const std::string &zlop);

    // Context.
    void setContext(const char *keyword, int type);
    void installContextGlobals();
    ZEL_Context *getContext() const { return myContext; }
    const char *getContextName() const { return myContextName.nonNullBuffer(); }
    ZCC_InstructionTable &instructions() { return myInstructions; }
    ZEL_Assemble *getAssembler() const { return myAssembler; }
    void exploreContext(const char *name);

    // Messages.
    void report(int code, int fileId, int line, int column, const char *a,
                const char *b);
    void reportAt(int code, const ZCC_Statement *statement, const char *a,
                  const char *b);

    // Declarations and names.
    int declareParameter(const char *name, int type, ZCC_ValueHolder *value,
                         int kind, int fileId, int line, int column);
    const char *constantName(const char *name, int type, ZCC_ValueHolder *value);
    const char *variableName(const char *name, int type, int storage);
    int variableType(const char *name, bool all);
    int parameterType(const char *function, const char *name);
    int isTemporaryName(const char *name);

    // Parser-facing operations.
    int defineFunction(int returnType, const char *name, ZCC_ArgList *params,
                       int fileId, int line, int column, int userFunction);
    int declareLocal(const char *function, const char *name, int type,
                     int storage, int fileId, int line, int column);
    void queuePostStatement(const char *op, const ZCC_ArgList &args, int type,
                            int fileId, int line, int column);
    void flushPostStatements(ZCC_StatementList **slot);
    char *recordStatement(const char *function, const char *op,
                          const ZCC_ArgList &args, int type, int fileId,
                          int line, int column, ZCC_StatementList **slot);
    void setFunctionBody(const char *function, ZCC_StatementList *list);
    ZCC_StatementList *joinLists(ZCC_StatementList *first,
                                 ZCC_StatementList *second);
    char *declarationText() const;
    void finishFunctions();
    int fileIdForName(const char *name);
    ZCC_UserFunctionTable &userFunctions() { return myUserFunctions; }
    ZCC_IterationStack &iterationStack() { return myIterationStack; }

    // Statement lists.
    ZCC_Statement *appendStatement(ZCC_StatementList *&list, const char *name,
                                   const char *const *args);
    void appendBareStatement(ZCC_StatementList *&list, const char *name);
    void removeLastStatement(ZCC_StatementList *list);
    void printStatements(const ZCC_StatementList *list) const;

    // Pragma and help lines.
    void addPragma(const char *text, int fileId, int line);
    const UT_PtrArray<ZCC_Pragma *> &pragmas() const { return myPragmas; }
    void addHelpLine(int fileId, int line, const char *text);
    void closeHelpBlock();
    // Ends the help lines of the named function.
    void closeHelpBlockOf(const char *name);
    bool zlopOutputsWanted() const;
    const UT_PtrArray<UT_String *> &helpLines() const { return myHelpLines; }
    const UT_StringArray &helpFunctionNames() const { return myHelpNames; }
    const UT_IntArray &helpLineMarks() const { return myHelpMarks; }

    // Code generation: the shader function expanded into the target list,
    // its statements lowered to the context's instructions.
    void expandShader(const char *name, ZCC_StatementList *target);
    int emit(const char *name, ZCC_ArgList &args, ZCC_StatementList *&target,
             int expected, int fileId, int line, int column,
             const UT_PtrArray<ZCC_Instruction *> *candidates);
    int lowerStatement(ZCC_Statement &s, ZCC_StatementList *&target);
    int expandFunction(ZCC_UserFunction *f, ZCC_ArgList &args, int fileId,
                       int line, int column, ZCC_StatementList *&target);
    void propagateCopies(ZCC_StatementList *list);

    // Type inference of a recorded body before it is expanded: narrows each
    // statement's instructions from the types its value is used as down to
    // its operands. Statuses: 0 fine, 1 an argument was erroneous already,
    // 3 a warning, 4 an error; each returns the highest reached.
    int inferTypes(ZCC_UserFunction *f, const ZCC_RenameTable &rename);
    int inferStatement(const ZCC_RenameTable &rename, ZCC_Statement &s,
                       unsigned &mask, std::vector<unsigned> &masks, int expected,
                       bool strict);
    // The two branch values of the ?: closed by the "#END_COND" at index.
    void unifyConditionalBranch(ZCC_StatementList &list, int index, int count);
    // Int constants that a resolved statement's instruction takes as float
    // become the float constants; false when another argument differs.
    bool castConstantArgs(ZCC_Statement &s, bool resultOmitted);
    // The arguments of the "returninline" statements take the return type.
    void bindReturnTypes(ZCC_UserFunction *f);
    std::string ambiguityText(const char *name, const ZCC_Instruction *chosen,
                              const std::vector<ZCC_Instruction *> &candidates);

    // The string pool of output argument names.
    const char *poolString(const char *text);

private:
    struct Expansion;
    int checkArgument(const ZCC_Instruction &ins, int mode, ZCC_Statement &s,
                      int argIndex, std::vector<ZCC_Symbol *> &setLater,
                      std::vector<ZCC_Symbol *> &release);
    int replay(Expansion &x, ZCC_StatementList *&target);
    int lowerBlock(Expansion &x, ZCC_Statement &b, ZCC_StatementList *&target);
    // The block operations lowerBlock hands each block statement to.
    typedef std::vector<std::pair<std::string, int>> BlockArgs;
    int lowerIf(Expansion &x, ZCC_Statement &b, ZCC_StatementList *&target);
    int lowerElse(ZCC_Statement &b, ZCC_StatementList *&target);
    int lowerEnd(ZCC_Statement &b, ZCC_StatementList *&target);
    int lowerWhileStart(ZCC_Statement &b, ZCC_StatementList *&target);
    int lowerWhile(Expansion &x, ZCC_Statement &b, ZCC_StatementList *&target);
    int lowerGather(Expansion &x, ZCC_Statement &b, ZCC_StatementList *&target);
    int lowerForpointsStart(ZCC_Statement &b, ZCC_StatementList *&target);
    int lowerForpoints(Expansion &x, ZCC_Statement &b, ZCC_StatementList *&target);
    int lowerIlluminance(ZCC_Statement &b, ZCC_StatementList *&target);
    int lowerLight(Expansion &x, ZCC_Statement &b, ZCC_StatementList *&target);
    int emitBlockOp(ZCC_Statement &b, const char *op, const BlockArgs &args,
                    bool positioned, ZCC_StatementList *&target);
    std::string blockLabel(int which);
    int openLoop(ZCC_Statement &b, int kind, int message, const char *marker,
                 ZCC_StatementList *&target);
    int openedBlock(int status);
    int collectBlockArgs(Expansion &x, ZCC_Statement &b, BlockArgs &args);
    int lowerReturn(Expansion &x, ZCC_Statement &b, bool last,
                    ZCC_StatementList *&target);
    void prepareZlopCode(ZCC_StatementList *list, std::vector<ZCC_Symbol *> &outputs,
                         std::vector<ZCC_Symbol *> &tests);
    void finishZlopCode(ZCC_ParmReader &reader, const std::vector<ZCC_Symbol *> &outputs,
                        const std::vector<ZCC_Symbol *> &tests);
    std::string uniqueName(const std::string &name);
    void writeLibraryFiles(const UT_String &library, const UT_String &definition,
                           const std::string &section, OP_OTLLibrary &lib,
                           FS_IndexFile &index);
    int conditionOf(Expansion &x, ZCC_Statement &b, ZCC_Symbol *&cond);
    void skipStatements(ZCC_StatementList &list, int index, const char *closing,
                        bool backwards);
    ZCC_Symbol *findVariable(const char *name, bool all);

    ZEL_Context *myContext;
    UT_String myContextName;
    UT_BitArray myExpansionGuard;
    ZCC_InstructionTable myInstructions;
    ZCC_SymbolTable *mySymbols;
    ZCC_IterationStack myIterationStack;
    ZCC_UserFunctionTable myUserFunctions;
    ZCC_ErrorLog *myLog;
    UT_PtrArray<ZCC_Pragma *> myPragmas;
    ZEL_Assemble *myAssembler;
    int myOpenBlocks;
    UT_String myHelpContextWord;
    UT_String myHelpFunctionName;
    UT_StringArray myHelpNames;
    UT_IntArray myHelpMarks;
    UT_PtrArray<UT_String *> myHelpLines;
    int myInsideIlluminance = 0;
    ZCC_Statement *myPendingLight = nullptr;
    std::set<ZCC_Symbol *> myDiscardable;
    int myInferDepth = 0;
    // inference masks by statement serial, kept between calls: entries
    // touched by one call are zeroed again at its end
    std::vector<unsigned> myInferMasks;
    std::vector<int> myInferTouched;
    int myInferCalls = 0;
    std::string myShaderName;
};

// The symbols visible in the inline expansion in progress: a push hides
// the current top list's symbols, a pop frees the top list and shows the
// symbols of the new top.
void pushInlineScope();
void popInlineScope();
ZCC_SymbolList *currentInlineScope();

// Where the context type makes illuminance and gather loops legal.
bool illuminanceAllowed();
bool gatherAllowed();
// Storage class of temporaries of a type (1 or 2, 0 for other codes).
int temporaryClass(int type);
// Type code n of a mask holding only bit n (n 0-7).
int typeFromMask(int mask, int emptyValue, int severalValue);
// Makes the shading context of a name current (message 22 and "surface"
// for an unknown name).
void contextFromName(const char *name);
int contextTypeFromName(const char *name);

#endif
