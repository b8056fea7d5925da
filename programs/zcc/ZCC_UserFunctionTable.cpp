/*
 * Registers source functions under their plain names and owns the records until the table is
 * destroyed. addFunction builds a record and hands it to the table, findFunction gives it back as
 * a borrowed pointer, and checkFunctions later visits the stored records to compare signatures
 * with the context and set their return flag.
 */
#include "ZCC_UserFunctionTable.h"

#include "ZCC_Compiler.h"
#include "ZCC_UserFunction.h"

#include <ZEL_Context.h>

#include <cstring>

namespace
{
int
deleteFunction(UT_Thing &value, const char *, void *)
{
    delete value.asPointer<ZCC_UserFunction>();
    return 1;
}

int
checkFunction(UT_Thing &value, const char *, void *data)
{
    ZCC_UserFunction *f = value.asPointer<ZCC_UserFunction>();
    const ZEL_Context *ctx = (const ZEL_Context *)data;
    char mangled[1024];
    ZCC_UserFunction::mangledName(*f, mangled, sizeof(mangled));
    // Without a context just the warning is skipped; the flag below is still worked out.
    if (ctx && ctx->getOpCode(mangled))
        ZCC_Compiler::reportTo(2006, f->fileId, f->line, f->column,
                               f->name.nonNullBuffer(), "");
    // The flag is set first and cleared by a returninline statement in the body, so the check can
    // be repeated after the body has changed.
    f->flags |= ZCC_UserFunction::FLAG_NO_EARLY_RETURN;
    for (int i = (int)f->body.entries() - 1; i >= 0; --i)
    {
        const char *n = f->body(i) ? f->body(i)->getName() : nullptr;
        if (n && !strcmp(n, "returninline"))
        {
            f->flags &= ~ZCC_UserFunction::FLAG_NO_EARLY_RETURN;
            break;
        }
    }
    return 1;
}
}

ZCC_UserFunctionTable::ZCC_UserFunctionTable() : myNextSerial(0)
{
}

ZCC_UserFunctionTable::~ZCC_UserFunctionTable()
{
    traverse(deleteFunction, nullptr);
}

int
ZCC_UserFunctionTable::addFunction(int returnType, const char *name,
                                   const ZCC_ArgList &args, int fileId,
                                   int line, int column, bool userFunction)
{
    if (!name)
        return 1;
    // Tested before the record is built, so a refused name uses up no serial number.
    if (findSymbol(name, nullptr))
        return userFunction ? 1003 : 4;
    ZCC_UserFunction *f = new ZCC_UserFunction(name, myNextSerial++, returnType,
                                               fileId, line, column,
                                               !userFunction);
    // Each name is compared with those before it and reported once per later position: a name used
    // three times gives two reports.
    for (int i = args.count - 1; i >= 1; --i)
        for (int j = i - 1; j >= 0; --j)
            if (args.names[i] && args.names[j] && !strcmp(args.names[i], args.names[j]))
            {
                ZCC_Compiler::reportTo(1044, fileId, line, column, args.names[i], "");
                break;
            }
    if (!args.copyTo(f->args))
    {
        // The table doesn't hold the record yet, so it has to be freed here.
        delete f;
        return 1;
    }
    addSymbol(name, UT_Thing(f));
    return 0;
}

ZCC_UserFunction *
ZCC_UserFunctionTable::findFunction(const char *name) const
{
    UT_Thing v;
    if (!name || !findSymbol(name, &v))
        return nullptr;
    return v.asPointer<ZCC_UserFunction>();
}

void
ZCC_UserFunctionTable::checkFunctions(const ZEL_Context *context)
{
    traverse(checkFunction, const_cast<ZEL_Context *>(context));
}
