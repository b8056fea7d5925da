/*
 * Keeps a stack of symbol tables, one per pushed scope, and resolves names from the innermost
 * scope outward. addSymbol needs an earlier pushScope, and besides the table it files symbols in
 * the side lists that the unused-name report and the temporary locks walk. The reference flags and
 * lock counts live in the symbols themselves, so each holder of a symbol sees the changes. A
 * separate static pool remembers interned names independently of the scopes.
 */
#include "ZCC_ContextStack.h"

#include "ZCC_Messages.h"

#include <cstdlib>

namespace
{
// Built on first call and shared by every stack, so names stay known after a stack is destroyed.
UT_SymbolTable &
namePool()
{
    static UT_SymbolTable thePool;
    return thePool;
}

struct ScopeWalk
{
    ZCC_SymbolList *list;
    bool lock;
    bool parameters;
};

int
walkScope(UT_Thing &value, const char *, void *data)
{
    ScopeWalk *w = (ScopeWalk *)data;
    ZCC_Symbol *s = value.asPointer<ZCC_Symbol>();
    if (!s)
        return 1;
    if (w->parameters)
    {
        if (!s->visible && (s->parameter || s->isExport))
            w->list->append(s);
    }
    else if (s->name.nonNullBuffer()[0] == '%' && (s->inUse || s->lockCount > 0))
    {
        w->list->append(s);
        ++s->lockCount;
    }
    return 1;
}
}

ZCC_ContextStack::ZCC_ContextStack()
{
}

ZCC_ContextStack::~ZCC_ContextStack()
{
    for (int i = (int)myScopes.entries() - 1; i >= 0; --i)
        delete myScopes(i);
}

void
ZCC_ContextStack::pushScope()
{
    myScopes.append(new UT_SymbolTable);
}

void
ZCC_ContextStack::addSymbol(const char *name, ZCC_Symbol *symbol, bool global,
                            bool untracked)
{
    if (!myScopes.entries())
    {
        printError("FATAL: CtxStack empty while adding symbol in %s %d\n",
                   "ZCC_ContextStack.cpp", 281);
        exit(1);
    }
    // The lookup key may differ from symbol->name: a null name falls back to internalName, while
    // the pool below gets symbol->name.
    const char *key = name ? name : symbol->internalName.nonNullBuffer();
    UT_SymbolTable *scope = global ? myScopes(0) : myScopes.last();
    scope->addSymbol(key, UT_Thing(symbol));
    if (!untracked)
    {
        myUnreferenced.append(symbol);
        symbol->unreferenced = true;
    }
    if (symbol->temporary)
        myTemporaries.append(symbol);
    internSymbolName(symbol->name.nonNullBuffer());
}

ZCC_Symbol *
ZCC_ContextStack::findSymbol(const char *name, bool all) const
{
    if (!name)
        return nullptr;
    for (int i = (int)myScopes.entries() - 1; i >= 0; --i)
    {
        UT_Thing v;
        if (myScopes(i)->findSymbol(name, &v))
        {
            // A hidden symbol does not end the search unless all is set; a visible one of the same
            // name further out can still be found.
            ZCC_Symbol *s = v.asPointer<ZCC_Symbol>();
            if (all || s->visible)
                return s;
        }
    }
    return nullptr;
}

void
ZCC_ContextStack::collectParameters(ZCC_SymbolList &list) const
{
    if (!myScopes.entries())
        return;
    ScopeWalk w{&list, false, true};
    myScopes.last()->traverseConst(walkScope, &w);
}

void
ZCC_ContextStack::markReferenced(ZCC_Symbol *symbol)
{
    if (!symbol)
        return;
    symbol->unreferenced = false;
    symbol->inUse = true;
}

bool
ZCC_ContextStack::isReferenced(const ZCC_Symbol *symbol) const
{
    return symbol && !symbol->unreferenced;
}

void
ZCC_ContextStack::lockTemporaries(ZCC_SymbolList &list) const
{
    for (unsigned i = 0; i < myTemporaries.entries(); ++i)
    {
        ZCC_Symbol *s = myTemporaries(i);
        if (s->inUse || s->lockCount > 0)
        {
            list.append(s);
            ++s->lockCount;
        }
    }
}

void
ZCC_ContextStack::unlockTemporaries(ZCC_SymbolList &list) const
{
    // A count already at zero is left alone, so it cannot go negative.
    for (int i = (int)list.entries() - 1; i >= 0; --i)
        if (list(i)->lockCount > 0)
            --list(i)->lockCount;
}

int
ZCC_ContextStack::unusedVariableNames(const char ***names) const
{
    *names = nullptr;
    int n = 0;
    // The first pass only counts, to size the array. Its condition must stay identical to the one
    // in the second pass, or the writes would overrun the array or leave entries unset.
    for (unsigned i = 0; i < myUnreferenced.entries(); ++i)
    {
        const ZCC_Symbol *s = myUnreferenced(i);
        if (s->unreferenced && !s->temporary && s->value.isEmpty() && !s->rFlag)
            ++n;
    }
    if (!n)
        return 0;
    *names = (const char **)malloc(sizeof(char *) * n);
    // A failed allocation gives the same result as no unused names.
    if (!*names)
        return 0;
    int k = 0;
    for (unsigned i = 0; i < myUnreferenced.entries(); ++i)
    {
        const ZCC_Symbol *s = myUnreferenced(i);
        if (s->unreferenced && !s->temporary && s->value.isEmpty() && !s->rFlag)
            (*names)[k++] = s->name.nonNullBuffer();
    }
    return n;
}

bool
ZCC_ContextStack::isSymbolName(const char *name)
{
    return name && namePool().findSymbol(name, nullptr);
}

void
ZCC_ContextStack::internSymbolName(const char *name)
{
    if (name)
        namePool().addSymbol(name, UT_Thing(1));
}
