#ifndef ZCC_LoweringTools_h
#define ZCC_LoweringTools_h

#include "ZCC_Compiler.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
        const char *to = rename.find(name);
        return to ? to : name;
    }
    bool mapped(const char *name) const { return rename.find(name) != nullptr; }
};

namespace ZCC_Lowering
{
inline void
setArg(ZCC_ArgList &a, int i, const char *name, int type)
{
    if (i < 0 || i >= a.count)
        return;
    char *copy = strdup(name ? name : "");
    free(a.names[i]);
    a.names[i] = copy;
    a.types[i] = type;
}

inline bool
named(const char *a, const char *b)
{
    return a && b && !strcmp(a, b);
}

// The operator the user wrote for an internal operation ("=" for set);
// null for the names of functions.
const char *operatorText(const char *op);
// "float = string": the operand types around a binary operator, else the
// operator before the parenthesised types.
std::string operandTypesText(const char *op, const ZCC_ArgList &args);

// A version that takes every argument as given beats one that leaves its
// result out (set v f: set@VF, not set@PVF).
void preferFullMatches(std::vector<ZCC_Instruction *> &cands, int argCount);

// The choice of inference, as far as it takes the arguments as they
// turned out in the lowering.
void keepFitting(const ZCC_InstructionTable &table, UT_PtrArray<ZCC_Instruction *> &given,
                 const char *name, const ZCC_ArgList &args,
                 std::vector<ZCC_Instruction *> &out);
}

#endif
