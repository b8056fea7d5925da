#ifndef ZCC_UserFunctionTable_h
#define ZCC_UserFunctionTable_h

#include <UT_SymbolTable.h>

struct ZCC_ArgList;
class ZCC_UserFunction;
class ZEL_Context;

// The user functions by name; owns the records.
class ZCC_UserFunctionTable : public UT_SymbolTable
{
public:
    ZCC_UserFunctionTable();
    ~ZCC_UserFunctionTable() override;

    // 0 when added; 1 for a null name or a failed copy; for a name in the
    // table 1003 (user function) or 4 (the shader function). Duplicate
    // argument names are reported (1044) and the function still added.
    int addFunction(int returnType, const char *name, const ZCC_ArgList &args,
                    int fileId, int line, int column, bool userFunction);
    ZCC_UserFunction *findFunction(const char *name) const;
    // Warning 2006 for a function of a context op code's signature; sets
    // or clears each function's no-early-return flag.
    void checkFunctions(const ZEL_Context *context);
    int getNextSerial() const { return myNextSerial; }

private:
    int myNextSerial;
};

#endif
