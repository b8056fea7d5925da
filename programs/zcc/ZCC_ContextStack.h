#ifndef ZCC_ContextStack_h
#define ZCC_ContextStack_h

#include "ZCC_Symbol.h"

#include <UT_PtrArray.h>
#include <UT_SymbolTable.h>

// The scopes of name lookup (the bottom one is the global scope) and the
// list of symbols added but not yet referenced.
class ZCC_ContextStack : public UT_PtrArray<UT_SymbolTable *>
{
public:
    ZCC_ContextStack();
    ~ZCC_ContextStack() override;

    void pushScope();
    int scopeCount() const { return (int)myScopes.entries(); }

    void addSymbol(const char *name, ZCC_Symbol *symbol, bool global,
                   bool untracked);
    ZCC_Symbol *findSymbol(const char *name, bool all) const;
    void collectParameters(ZCC_SymbolList &list) const;
    void markReferenced(ZCC_Symbol *symbol);
    bool isReferenced(const ZCC_Symbol *symbol) const;
    void lockTemporaries(ZCC_SymbolList &list) const;
    void unlockTemporaries(ZCC_SymbolList &list) const;
    // Allocated array of borrowed names (null when the count is 0).
    int unusedVariableNames(const char ***names) const;

    static bool isSymbolName(const char *name);
    static void internSymbolName(const char *name);

private:
    UT_PtrArray<UT_SymbolTable *> myScopes;
    ZCC_SymbolList myUnreferenced;  // in order of addition; see the symbols' flag
    ZCC_SymbolList myTemporaries;
};

#endif
