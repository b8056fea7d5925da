/*
 * Creates symbols and keeps their state flags. Construction goes through create, which takes the
 * value out of the caller's holder, and temporaries change their access while they are bound.
 */
#include "ZCC_Symbol.h"

ZCC_Symbol::ZCC_Symbol()
    : name(UT_String::ALWAYS_DEEP), internalName(UT_String::ALWAYS_DEEP),
      globalText(UT_String::ALWAYS_DEEP)
{
}

ZCC_Symbol *
ZCC_Symbol::create(const char *nm, const char *internal, int type,
                   ZCC_ValueHolder *value, int storage, int access)
{
    ZCC_Symbol *s = new ZCC_Symbol;
    s->internalName = internal ? internal : "";
    // Falls back on internalName, which must therefore be set first.
    s->name = nm ? nm : s->internalName.nonNullBuffer();
    s->type = type;
    if (value)
        value->moveTo(s->value);
    s->storage = storage;
    s->access = access;
    return s;
}

void
ZCC_Symbol::setInUse(ZCC_Symbol *symbol, bool value)
{
    if (symbol)
        symbol->inUse = value;
}

void
ZCC_Symbol::adjustBindCount(ZCC_Symbol *s, int delta)
{
    if (!s)
        return;
    if (delta > 0)
    {
        // Only the first binding saves the access; a nested one would otherwise save the 1 set
        // here. Only the sign of delta matters: each call counts one step.
        if (s->bindCount++ == 0 && s->temporary)
        {
            s->savedAccess = s->access;
            s->access = 1;
        }
    }
    else if (delta < 0 && s->bindCount > 0)
    {
        // The last release restores the saved access; a release at count 0 is ignored.
        if (--s->bindCount == 0 && s->temporary)
            s->access = s->savedAccess;
    }
}

void
setVisible(ZCC_SymbolList &list)
{
    for (unsigned i = 0; i < list.entries(); ++i)
        list(i)->visible = true;
}

void
clearVisible(ZCC_SymbolList &list)
{
    for (unsigned i = 0; i < list.entries(); ++i)
        list(i)->visible = false;
}

void
collectLocalSymbol(ZCC_SymbolList &list, ZCC_Symbol *symbol)
{
    if (symbol && !symbol->global && !symbol->constant && !symbol->temporary)
        list.append(symbol);
}
