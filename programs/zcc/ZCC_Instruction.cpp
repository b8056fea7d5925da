/*
 * Turns an op code's name, flags and argument data into a ZCC_Instruction, and classifies op names
 * by their text. The constructor reads the flags and the argument count, then fills the type and
 * mode arrays, which depend on that count. Fixed modes come straight from the op code; for a
 * variadic op code, setVariadicModes computes them from a concrete statement and variadicArgMode
 * reads them back. The name helpers work on plain strings and split at the "@" that separates the
 * base name from the type letters.
 */
#include "ZCC_Instruction.h"

#include "ZCC_Statement.h"
#include "ZCC_SymbolTable.h"
#include "ZCC_Types.h"

#include <UT_EnvControl.h>
#include <ZEL_OpCode.h>
#include <ZEL_OpVariadicRW.h>

#include <cstring>
#include <string>

namespace
{
const char *const theOperators[40][2] = {
    {"blight", ""}, {"nlight", ""}, {"bgather", ""}, {"ngather", ""},
    {"bwhile", ""}, {"while", ""}, {"returninline", ""}, {"pushinline", ""},
    {"popinline", ""}, {"bpointloop", ""}, {"pointloop", ""}, {"if", ""},
    {"notif", ""}, {"else", ""}, {"endel", ""}, {"endif", ""},
    {"endnotif", ""}, {"break", ""}, {"jump", ""}, {"nop", ""},
    {"eq", "=="}, {"ne", "!="}, {"ge", ">="}, {"gt", ">"}, {"le", "<="},
    {"lt", "<"}, {"add", "+"}, {"sub", "-"}, {"mul", "*"}, {"div", "/"},
    {"mod", "%"}, {"neg", "-"}, {"and", "&&"}, {"or", "||"}, {"not", "!"},
    {"xor", "^^"}, {"band", "&"}, {"bor", "|"}, {"bnot", "~"}, {"bxor", "^"}};

bool
startsWith(const char *s, const char *prefix)
{
    return s && !strncmp(s, prefix, strlen(prefix));
}
}

// The whole name must match a row, so add gives "+", while a name with an "@" suffix gives null.
// Control-flow names give an empty string, which differs from null.
const char *
operatorSymbol(const char *opName)
{
    if (!opName)
        return nullptr;
    for (const auto &row : theOperators)
        if (!strcmp(row[0], opName))
            return row[1];
    return nullptr;
}

// Cuts the name at "@", so add@FFF becomes add. The result lives in one static string and is
// overwritten by the next call, so copy it if it must last.
const char *
functionBaseName(const char *opName)
{
    static std::string theBase;
    const char *s = opName ? opName : "";
    const char *at = strchr(s, '@');
    theBase.assign(s, at ? (size_t)(at - s) : strlen(s));
    return theBase.c_str();
}

bool
isAssignLikeOp(const char *n)
{
    return startsWith(n, "set@") || startsWith(n, "mod@") || startsWith(n, "band@")
           || startsWith(n, "bor@") || startsWith(n, "bxor@");
}

bool
isFunctionOp(const char *n)
{
    // Defined by exclusion: a name without one of these prefixes counts as a function, and so does
    // a null name.
    return !(isAssignLikeOp(n) || startsWith(n, "add@") || startsWith(n, "div@")
             || startsWith(n, "mul@") || startsWith(n, "sub@"));
}

bool
isArithmeticName(const char *n)
{
    return n && (!strcmp(n, "add") || !strcmp(n, "sub") || !strcmp(n, "mul")
                 || !strcmp(n, "div"));
}

ZCC_Instruction::ZCC_Instruction(const ZEL_OpCode *op)
    : myOpName(op->getName()), myOperatorSymbol(nullptr), myArgCount(0),
      myWrittenCount(0), myReadWriteCount(0), myFirstWritten(-1), myFlag0(0),
      myFlag6(0), myFlag6Copy(0), myVariadic(false), myFlag19(0),
      myKind(0), myIsFunction(false), myOp(op)
{
    const uint32 flags = op->getFlags();
    myFlag0 = flags & 1;
    myFlag6 = myFlag6Copy = (flags >> 6) & 1;
    myFlag19 = (flags >> 19) & 1;
    myOperatorSymbol = operatorSymbol(myOpName);
    // Flag bit 21 hides the op code by giving it the empty symbol, unless the environment control
    // is nonzero.
    if (((flags >> 21) & 1) && !UT_EnvControl::getInt(ENV_CORVANE_ZEL_URANDOM))
        myOperatorSymbol = "";
    int count = op->getArgCount();
    if (count < 0)
    {
        myVariadic = true;
        // A negative count marks a variadic op code and holds the complement of the number: -3
        // becomes 2, and -1 becomes 0.
        count = ~count;
    }
    myArgCount = count;
    setArgTypes();
    setArgModes();
}

void
ZCC_Instruction::setArgTypes()
{
    // The array has at least one element even without arguments. Positions with no letter after
    // the "@" keep -1.
    myArgTypes.assign(myArgCount > 0 ? myArgCount : 1, -1);
    const char *at = strchr(myOpName, '@');
    if (!at)
        return;
    const char *p = at + 1;
    for (int i = 0; i < myArgCount && p[i]; ++i)
        myArgTypes[i] = typeFromLetter(p[i]);
}

// Mode 1 is read, 2 is write only and 3 is both. Arguments that are read-write, written and read
// give modes 3, 2, 1, with one in each counter and 0 as the first written index.
void
ZCC_Instruction::setArgModes()
{
    myArgModes.assign(myArgCount > 0 ? myArgCount : 1, 1);
    myWrittenCount = 0;
    myReadWriteCount = 0;
    myFirstWritten = -1;
    for (int i = 0; i < myArgCount; ++i)
    {
        bool r, w;
        myOp->getArgReadWrite(i, r, w);
        if (w)
        {
            if (myFirstWritten < 0)
                myFirstWritten = i;
            if (r)
            {
                myArgModes[i] = 3;
                ++myReadWriteCount;
            }
            else
            {
                myArgModes[i] = 2;
                ++myWrittenCount;
            }
        }
        else
            myArgModes[i] = 1;
    }
}

int
ZCC_Instruction::getArgType(int i) const
{
    return i >= 0 && i < (int)myArgTypes.size() ? myArgTypes[i] : -1;
}

int
ZCC_Instruction::getArgMode(int i) const
{
    return i >= 0 && i < (int)myArgModes.size() ? myArgModes[i] : 0;
}

void
ZCC_Instruction::setVariadicModes(ZCC_Instruction *ins, ZEL_OpVariadicRW &rw,
                                  const ZCC_Statement &st, ZCC_SymbolTable &symbols)
{
    // For a fixed op code rw receives the op code and nothing else.
    rw.setOpCode(ins->myOp);
    if (!rw.isVariadic())
        return;
    const ZCC_ArgList &args = st.getArgs();
    rw.setArgCount(args.count);
    for (int i = 0; i < args.count; ++i)
    {
        const int t = args.types[i];
        const char *text = nullptr;
        if (t == ZCC_TYPE_STRING)
        {
            // A string argument also passes its symbol's value, if it has one, as its type alone
            // does not carry the text.
            ZCC_Symbol *s = symbols.useSymbol(args.names[i], true);
            if (s && !s->value.isEmpty())
                text = s->value.string();
        }
        // Types shift up by one, so 0 to 7 become 1 to 8, and 0 stands for any other type.
        rw.setArg(i, t >= 0 && t <= 7 ? t + 1 : 0, text);
    }
    rw.computeRW();
}

int
ZCC_Instruction::variadicArgMode(const ZEL_OpVariadicRW &rw, int index)
{
    // The answer is meaningful only after setVariadicModes has run computeRW on the same rw.
    return rw.getArgRW(index);
}
