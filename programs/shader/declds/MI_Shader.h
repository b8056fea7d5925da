#ifndef MI_Shader_h
#define MI_Shader_h

#include "MI_Symbol.h"

#include <UT_PtrArray.h>
#include <UT_String.h>
#include <UT_SymbolTable.h>

// One shader or phenomenon declaration with its recorded parameters.
class MI_Shader
{
public:
    explicit MI_Shader(const char *name);
    ~MI_Shader();

    MI_Shader(const MI_Shader &) = delete;
    MI_Shader &operator=(const MI_Shader &) = delete;

    // Appends the parameter unless one of its name is there already (then
    // false and the parameter is deleted).
    bool addParam(MI_Symbol *sym);

    UT_PtrArray<MI_Symbol *> params;
    UT_SymbolTable paramNames;
    int applyFlags = 0;
    UT_String name;
    UT_String sourceFile;
    // The declared name held a zero byte (name holds the text before it).
    bool nameHasZero = false;
};

#endif
