/*
 * Maps op names to borrowed pointers; emplace does not replace, so the first op of a name stays.
 */
#include "ZEL_SymbolTable.h"

#include "ZEL_OpCode.h"

bool
ZEL_SymbolTable::add(const ZEL_OpCode *op)
{
    return op && myTable.emplace(op->getName(), op).second;
}

const ZEL_OpCode *
ZEL_SymbolTable::find(const char *name) const
{
    if (!name)
        return nullptr;
    auto it = myTable.find(name);
    return it == myTable.end() ? nullptr : it->second;
}
