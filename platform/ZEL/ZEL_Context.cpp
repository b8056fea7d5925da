#include "ZEL_Context.h"

#include "ZEL_OpCode.h"
#include "zel_Catalogue.h"

ZEL_Context::ZEL_Context(int type) : myType(type)
{
    const zel_Catalogue &cat = zel_Catalogue::get();
    if (const zel_Catalogue::Context *c = cat.findContext(type))
        myName = c->name;
    for (const zel_Catalogue::Global &g : cat.globals())
        if (g.contextMask & (uint32)type)
            myGlobals.push_back({g.name, g.external, g.type, g.storage, g.access});
    for (const auto &op : cat.ops())
        if (op->getContextMask() & (uint32)type)
            addOpCode(op.get());
}

ZEL_Context::~ZEL_Context() = default;

const char *
ZEL_Context::getGlobalName(int i) const
{
    return i >= 0 && i < getNumGlobals() ? myGlobals[i].name.c_str() : nullptr;
}

const char *
ZEL_Context::getGlobalExternalName(int i) const
{
    return i >= 0 && i < getNumGlobals() ? myGlobals[i].external.c_str() : nullptr;
}

int
ZEL_Context::getGlobalType(int i) const
{
    return i >= 0 && i < getNumGlobals() ? myGlobals[i].type : 0;
}

int
ZEL_Context::getGlobalStorage(int i) const
{
    return i >= 0 && i < getNumGlobals() ? myGlobals[i].storage : 0;
}

int
ZEL_Context::getGlobalAccess(int i) const
{
    return i >= 0 && i < getNumGlobals() ? myGlobals[i].access : 0;
}

const ZEL_OpCode *
ZEL_Context::getOpCode(int i) const
{
    return i >= 0 && i < getNumOpCodes() ? myOps[i] : nullptr;
}

const ZEL_OpCode *
ZEL_Context::getOpCode(const char *name) const
{
    return myOpTable.find(name);
}

bool
ZEL_Context::addOpCode(const ZEL_OpCode *op)
{
    if (!myOpTable.add(op))
        return false;
    myOps.push_back(op);
    return true;
}
