#ifndef ZCC_Symbol_h
#define ZCC_Symbol_h

#include "ZCC_ValueHolder.h"

#include <UT_IntArray.h>
#include <UT_PtrArray.h>
#include <UT_String.h>

// One name the compiled program uses: a context global, a shader
// parameter or export, a shared constant, a named local or a temporary.
class ZCC_Symbol
{
public:
    // name null: the symbol is named by its internal name. The value is
    // moved out of the holder.
    static ZCC_Symbol *create(const char *name, const char *internalName,
                              int type, ZCC_ValueHolder *value, int storage,
                              int access);

    static void setInUse(ZCC_Symbol *symbol, bool value);
    // +1 / -1: a temporary bound to a function argument is read only while
    // its binding count is above 0.
    static void adjustBindCount(ZCC_Symbol *symbol, int delta);

    UT_String name;
    UT_String internalName;
    UT_String globalText;
    int type = -1;
    ZCC_ValueHolder value;
    int storage = 0;
    int access = 0;
    bool temporary = false;
    bool global = false;
    bool constant = false;
    bool parameter = false;
    bool isExport = false;
    bool rFlag = false;
    bool uFlag = true;
    UT_IntArray indexList;
    bool fixedName = false;
    bool visible = false;
    int lockCount = 0;
    bool inUse = false;
    // added to the scopes and not referenced by the final code yet
    bool unreferenced = false;
    int bindCount = 0;
    int savedAccess = 0;

private:
    ZCC_Symbol();
};

typedef UT_PtrArray<ZCC_Symbol *> ZCC_SymbolList;

void setVisible(ZCC_SymbolList &list);
void clearVisible(ZCC_SymbolList &list);
// Appends the symbol unless it is global, constant or temporary.
void collectLocalSymbol(ZCC_SymbolList &list, ZCC_Symbol *symbol);

#endif
