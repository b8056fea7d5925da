/*
 * Answers context name and type queries from the catalogue and picks the class of a new context,
 * after refusing types the catalogue does not name.
 */
#include "ZEL_ContextManager.h"

#include "ZEL_I3DContext.h"
#include "ZMAT_Context.h"
#include "zel_Catalogue.h"

#include <cstring>

int
ZEL_ContextManager::getContextTypeFromName(const char *name)
{
    const zel_Catalogue::Context *c = zel_Catalogue::get().findContext(name);
    return c ? c->type : 0;
}

const char *
ZEL_ContextManager::getContextName(int type)
{
    const zel_Catalogue::Context *c = zel_Catalogue::get().findContext(type);
    return c ? c->name.c_str() : nullptr;
}

ZEL_Context *
ZEL_ContextManager::createContext(int type)
{
    const char *name = getContextName(type);
    if (!name)
        return nullptr;
    // The catalogue stores this name as Image3d, which a strcmp with the lower-case spelling would
    // miss, so the type number is compared.
    if (type == getContextTypeFromName("image3d"))
        return new ZEL_I3DContext(type);
    static const char *const theMaterial[] = {
        "surface", "displace", "light", "shadow", "fog", "photon", "bsdf"};
    for (const char *m : theMaterial)
        if (!strcmp(name, m))
            return new ZMAT_Context(type);
    return new ZEL_Context(type);
}
