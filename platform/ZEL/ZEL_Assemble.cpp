#include "ZEL_Assemble.h"

#include "ZEL_Error.h"

#include <cstring>

namespace
{
std::string theName;

bool
oneOf(const char *word, const char *const *list)
{
    for (; *list; ++list)
        if (!strcmp(word, *list))
            return true;
    return false;
}
}

ZEL_Assemble::ZEL_Assemble(ZEL_Context *context) : myContext(context)
{
}

void
ZEL_Assemble::setName(const char *name)
{
    theName = name ? name : "";
}

const char *
ZEL_Assemble::getName()
{
    return theName.c_str();
}

int
ZEL_Assemble::ld_decl(ZEL_Assemble *as, int argc, char **argv)
{
    static const char *const theTypes[] = {"vector4", "vector", "float", "int",
        "string", "matrix3", "matrix", "bsdf", nullptr};
    static const char *const theKinds[] = {"parm", "export", "const", "local",
        nullptr};
    if (!as || argc < 4 || !argv || !argv[0] || strcmp(argv[0], "_decl"))
    {
        ZELerror("Bad declaration");
        return 0;
    }
    for (int i = 1; i < argc; ++i)
        if (!argv[i])
        {
            ZELerror("Bad declaration");
            return 0;
        }
    if (!oneOf(argv[2], theTypes) || !oneOf(argv[3], theKinds))
    {
        ZELerror("Bad declaration of %s", argv[1]);
        return 0;
    }
    for (const Declaration &d : as->myDecls)
        if (d.name == argv[1])
        {
            ZELerror("%s declared twice", argv[1]);
            return 0;
        }
    Declaration d{argv[1], argv[2], argv[3], ""};
    for (int i = 4; i < argc; ++i)
    {
        if (i > 4)
            d.value += ' ';
        d.value += argv[i];
    }
    as->myDecls.push_back(d);
    return 1;
}
