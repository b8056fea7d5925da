/*
 * Keeps parameters in order of arrival, with a name table beside them to detect duplicates, and
 * owns every symbol passed to addParam().
 */
#include "MI_Shader.h"

MI_Shader::MI_Shader(const char *n)
    : name(UT_String::ALWAYS_DEEP, n), sourceFile(UT_String::ALWAYS_DEEP, "")
{
}

MI_Shader::~MI_Shader()
{
    for (unsigned i = 0; i < params.entries(); ++i)
        delete params(i);
}

bool
MI_Shader::addParam(MI_Symbol *sym)
{
    if (paramNames.findSymbol(sym->name.nonNullBuffer(), nullptr))
    {
        delete sym;
        return false;
    }
    paramNames.addSymbol(sym->name.nonNullBuffer(), UT_Thing(1));
    params.append(sym);
    return true;
}
