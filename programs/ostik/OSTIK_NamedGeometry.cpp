#include "OSTIK_NamedGeometry.h"

#include "GU_Detail.h"
#include "UT_SymbolTable.h"

#include <set>

// The tables are never destroyed, so that clearAll may run from an exit
// callback after the static objects are gone.
static UT_SymbolTable &
table()
{
    static UT_SymbolTable *theTable = new UT_SymbolTable;
    return *theTable;
}

// every live entry, also those a newer one hid, so that clearAll finds them
static std::set<OSTIK_NamedGeometry *> &
live()
{
    static std::set<OSTIK_NamedGeometry *> *theLive = new std::set<OSTIK_NamedGeometry *>;
    return *theLive;
}

OSTIK_NamedGeometry::~OSTIK_NamedGeometry()
{
    live().erase(this);
    delete myGeometry;
}

void
OSTIK_NamedGeometry::clearAll()
{
    while (!live().empty())
    {
        OSTIK_NamedGeometry *e = *live().begin();
        if (find(e->myName.c_str()) == e)
            table().deleteSymbol(e->myName.c_str());
        delete e;
    }
}

OSTIK_NamedGeometry *
OSTIK_NamedGeometry::registerGeometry(GU_Detail *gdp, const char *name)
{
    OSTIK_NamedGeometry *e = new OSTIK_NamedGeometry(gdp, name ? name : "");
    live().insert(e);
    table().addSymbol(e->myName.c_str(), UT_Thing(e));
    return e;
}

OSTIK_NamedGeometry *
OSTIK_NamedGeometry::find(const char *name)
{
    UT_Thing v;
    if (!name || !table().findSymbol(name, &v))
        return nullptr;
    return v.asPointer<OSTIK_NamedGeometry>();
}

void
OSTIK_NamedGeometry::addReference(OSTIK_NamedGeometry *e, int amount)
{
    if (!e)
        return;
    e->myRefCount += amount;
    if (e->myRefCount >= 1)
        return;
    // a newer entry of the same name keeps its mapping
    if (find(e->myName.c_str()) == e)
        table().deleteSymbol(e->myName.c_str());
    delete e;
}
