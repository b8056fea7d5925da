#ifndef ZCC_UserFunction_h
#define ZCC_UserFunction_h

#include "ZCC_ArgList.h"
#include "ZCC_Declaration.h"
#include "ZCC_Statement.h"
#include "ZCC_Symbol.h"

#include <UT_String.h>

#include <cstddef>

// A function written in the source (the shader function included): its
// arguments, recorded body and declarations, expanded inline where called.
class ZCC_UserFunction
{
public:
    enum
    {
        FLAG_EXPANDED = 1,
        FLAG_SHADER = 2,
        FLAG_NO_EARLY_RETURN = 4
    };

    ZCC_UserFunction(const char *name, int serial, int returnType, int fileId,
                     int line, int column, bool shader);
    ~ZCC_UserFunction();

    ZCC_UserFunction(const ZCC_UserFunction &) = delete;
    ZCC_UserFunction &operator=(const ZCC_UserFunction &) = delete;

    // name + "@" + return letter + one letter per argument, cut to fit.
    static void mangledName(const ZCC_UserFunction &f, char *buffer, size_t size);

    UT_String name;
    int serial;
    int returnType;
    ZCC_ArgList args;
    ZCC_StatementList body;
    ZCC_DeclarationList declarations;
    int flags;
    int fileId, line, column;
    ZCC_SymbolList argSymbols;
};

#endif
