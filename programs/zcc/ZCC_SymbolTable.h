#ifndef ZCC_SymbolTable_h
#define ZCC_SymbolTable_h

#include "ZCC_ContextStack.h"
#include "ZCC_Symbol.h"

#include <string>
#include <unordered_map>

class ZEL_Assemble;

// The process-wide table of every symbol: the scopes for lookup, the
// globals, the parameters and a 9 x 4 grid of lists by type and storage
// class (constants live in storage 0 of their type).
class ZCC_SymbolTable
{
public:
    static ZCC_SymbolTable *getInstance();
    // For tests and the fuzz target: a fresh table.
    static void resetInstance();

    ~ZCC_SymbolTable();

    ZCC_ContextStack &stack() { return myStack; }

    ZCC_Symbol *useSymbol(const char *name, bool all);
    ZCC_Symbol *addGlobal(const char *name, const char *globalText, int type,
                          int storage, int access, bool fixedName);
    ZCC_Symbol *addParameter(const char *name, int type, ZCC_ValueHolder *value,
                             int kind);
    ZCC_Symbol *makeConstant(const char *name, int type, ZCC_ValueHolder *value);
    ZCC_Symbol *makeVariable(const char *name, int type, int storage);
    ZCC_Symbol *allocateVariable(int type, int storage, bool allowNamed);
    ZCC_Symbol *findParameter(const char *name) const;
    ZCC_Symbol *findGlobal(const char *name) const;
    ZCC_Symbol *parameterAt(int index) const;
    bool isParameter(const char *name) const;
    ZCC_Symbol *floatTwinOfIntConstant(const char *name, bool all);
    // Scopes are never pushed after the global one.
    void pushScope() {}

    const ZCC_SymbolList &list(int type, int storage) const
    {
        return myLists[type][storage];
    }
    const ZCC_SymbolList &globals() const { return myGlobals; }
    const ZCC_SymbolList &parameters() const { return myParameters; }

    // The "_decl" listing, allocated with malloc; the caller frees it.
    char *declarationText() const;
    // Hands every listing line to the assembler; 0 at the first refusal.
    int loadDeclarations(ZEL_Assemble *assembler) const;

private:
    ZCC_SymbolTable();
    static ZCC_Symbol *findFreeVariable(const ZCC_SymbolList &list,
                                        bool allowNamed);
    static ZCC_Symbol *findIn(const ZCC_SymbolList &list, const char *name);
    ZCC_Symbol *findEqualConstant(int type, const ZCC_ValueHolder &v) const;
    static std::string constantKey(int type, const ZCC_ValueHolder &v);
    template <typename F> void eachLine(bool oneParameterPass, F line) const;

    ZCC_ContextStack myStack;
    ZCC_SymbolList myGlobals;
    ZCC_SymbolList myParameters;
    ZCC_SymbolList myLists[9][4];
    std::unordered_map<std::string, ZCC_Symbol *> myConstantIndex;
};

// The generated internal name: prefix, base word, storage letter, type
// letter and index (valid until the next call).
const char *makeSymbolName(char prefix, const char *base, int storage,
                           int type, int index);

#endif
