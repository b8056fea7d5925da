/*
 * Declares the matcher's view of one op code and the helpers that classify op names. The
 * constructor derives the name, flags, types and modes once, while the signature, the kind, the
 * function mark and matchMark start empty, zero or false and are filled in through the setters or
 * directly. Modes of a variadic op code depend on the statement, so they are kept in a
 * ZEL_OpVariadicRW supplied by the caller and not in the instruction.
 */
#ifndef ZCC_Instruction_h
#define ZCC_Instruction_h

#include <UT_String.h>

#include <vector>

class ZCC_Statement;
class ZCC_SymbolTable;
class ZEL_OpCode;
class ZEL_OpVariadicRW;

// One op code of the current context as the matcher sees it: the argument
// types decoded from the op name's letters, each argument's read/write
// mode and a printable signature.
class ZCC_Instruction
{
public:
    // The op code's pointer and its name are kept without copying, so the op code must outlive the
    // instruction.
    explicit ZCC_Instruction(const ZEL_OpCode *op);

    const char *getOpName() const { return myOpName; }
    // Null for an ordinary op code; "" for control-flow and hidden ones.
    const char *getOperatorSymbol() const { return myOperatorSymbol; }
    int getArgCount() const { return myArgCount; }
    // Changes the count alone. The type and mode arrays keep their size, and positions beyond them
    // read as -1 and 0.
    void setArgCount(int n) { myArgCount = n; }
    // Counts write-only arguments; those that are also read are in getReadWriteCount.
    int getWrittenCount() const { return myWrittenCount; }
    int getReadWriteCount() const { return myReadWriteCount; }
    int getArgType(int i) const;
    int getArgMode(int i) const;
    // Index of the first argument that is written, whether or not it is also read, or -1 if there
    // is none.
    int getFirstWritten() const { return myFirstWritten; }
    int getFlag0() const { return myFlag0; }
    int getFlag6() const { return myFlag6; }
    int getFlag19() const { return myFlag19; }
    bool isVariadic() const { return myVariadic; }
    const char *getSignature() const { return mySignature.nonNullBuffer(); }
    void setSignature(const char *text) { mySignature.harden(text); }
    int getKind() const { return myKind; }
    void setKind(int kind) { myKind = kind; }
    bool isFunction() const { return myIsFunction; }
    void setIsFunction(bool f) { myIsFunction = f; }
    int matchMark = 0;
    const ZEL_OpCode *getOpCode() const { return myOp; }

    static void setVariadicModes(ZCC_Instruction *instruction,
                                 ZEL_OpVariadicRW &rw,
                                 const ZCC_Statement &statement,
                                 ZCC_SymbolTable &symbols);
    // Call after setVariadicModes on the same rw.
    static int variadicArgMode(const ZEL_OpVariadicRW &rw, int index);

private:
    void setArgTypes();
    void setArgModes();

    const char *myOpName;
    const char *myOperatorSymbol;
    int myArgCount;
    int myWrittenCount;
    int myReadWriteCount;
    std::vector<int> myArgTypes;
    int myFirstWritten;
    int myFlag0;
    int myFlag6;
    int myFlag6Copy;
    bool myVariadic;
    int myFlag19;
    UT_String mySignature;
    int myKind;
    bool myIsFunction;
    std::vector<int> myArgModes;
    const ZEL_OpCode *myOp;
};

// Names and predicates of op names.
const char *operatorSymbol(const char *opName);
const char *functionBaseName(const char *opName);
bool isAssignLikeOp(const char *opName);
bool isFunctionOp(const char *opName);
bool isArithmeticName(const char *name);

#endif
