/*
 * Creates, finds and owns the compiler's symbols, and lists them as declarations. The add and make
 * methods check the type range, then put a new symbol both in one owning list and in myStack,
 * where useSymbol looks names up. Constants are also indexed by value, so that asking for an equal
 * one gives back the symbol already there. The lists keep their symbols until the table is
 * destroyed, at exit or by resetInstance, and pointers handed out are good until then. Both
 * listing methods write the parameters first, then those grid symbols that myStack reports as
 * referenced.
 */
#include "ZCC_SymbolTable.h"


#include "ZCC_Types.h"

#include <ZEL_Assemble.h>
#include <UT_String.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
ZCC_SymbolTable *theTable = nullptr;

void
destroyTable()
{
    delete theTable;
    // Cleared so that getInstance builds a new table after a reset, and so that the exit handler
    // deletes null when no table was made since.
    theTable = nullptr;
}

void
deleteList(ZCC_SymbolList &list)
{
    for (int i = (int)list.entries() - 1; i >= 0; --i)
        delete list(i);
    list.resize(0);
}
}

const char *
makeSymbolName(char prefix, const char *base, int storage, int type, int index)
{
    static std::string theName;
    static const char *const theStorage[] = {"c", "u", "v"};
    static const char *const theTypes[] = {"p", "v", "f", "i", "s", "3", "4",
                                           "B", ""};
    // Example: ('%', "var", 1, 2, 5) gives "%varuf5". Storage 3 has no letter of its own, so ('%',
    // "var", 3, 2, 5) gives "%varf5".
    theName.assign(1, prefix);
    theName += base;
    if (storage >= 0 && storage <= 2)
        theName += theStorage[storage];
    if (type >= 0 && type <= 8)
        theName += theTypes[type];
    theName += std::to_string(index);
    return theName.c_str();
}

ZCC_SymbolTable *
ZCC_SymbolTable::getInstance()
{
    if (!theTable)
    {
        theTable = new ZCC_SymbolTable;
        // Outlives the table: after resetInstance a second table may be made, but destroyTable
        // must be registered with atexit only once.
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            atexit(destroyTable);
        }
    }
    return theTable;
}

void
ZCC_SymbolTable::resetInstance()
{
    destroyTable();
}

ZCC_SymbolTable::ZCC_SymbolTable()
{
    myStack.pushScope();
}

ZCC_SymbolTable::~ZCC_SymbolTable()
{
    // Each symbol sits in one of these lists only, so it is deleted once; myConstantIndex merely
    // borrows its pointers.
    for (int t = 8; t >= 0; --t)
        for (int s = 3; s >= 0; --s)
            deleteList(myLists[t][s]);
    deleteList(myParameters);
    deleteList(myGlobals);
}

ZCC_Symbol *
ZCC_SymbolTable::useSymbol(const char *name, bool all)
{
    ZCC_Symbol *s = myStack.findSymbol(name, all);
    if (s)
        s->inUse = true;
    return s;
}

ZCC_Symbol *
ZCC_SymbolTable::addGlobal(const char *name, const char *text, int type,
                           int storage, int access, bool fixedName)
{
    if (type > 8 || type < 0)
        return nullptr;
    ZCC_Symbol *s = ZCC_Symbol::create(name, name, type, nullptr, storage, access);
    s->global = true;
    s->visible = true;
    s->globalText = text ? text : "";
    s->fixedName = fixedName;
    myStack.addSymbol(name, s, true, true);
    myGlobals.append(s);
    return s;
}

ZCC_Symbol *
ZCC_SymbolTable::addParameter(const char *name, int type, ZCC_ValueHolder *value,
                              int kind)
{
    if (type > 8 || type < 0)
        return nullptr;
    ZCC_Symbol *s = ZCC_Symbol::create(name, name, type, value,
                                       kind == 3 ? 3 : kind, kind == 3 ? 3 : 1);
    // Exports share myParameters with the plain parameters, and the flags tell them apart:
    // isParameter is false for an export, and the two-pass listing puts exports last.
    if (kind == 3)
        s->isExport = true;
    else
        s->parameter = true;
    myStack.addSymbol(name, s, false, false);
    myParameters.append(s);
    return s;
}

// The lookup key of a constant's value: equal values (as valuesEqual
// compares them) give equal keys; empty for values that are never equal.
std::string
ZCC_SymbolTable::constantKey(int type, const ZCC_ValueHolder &v)
{
    if (v.isEmpty())
        return std::string();
    // The type digit keeps equal numbers of different types apart, and keeps the key of a string
    // without characters from looking like "no key".
    std::string key(1, (char)('0' + type));
    if (type == ZCC_TYPE_STRING)
        return key + v.string();
    const int n = typeValueSize(type);
    if (n == 0)
        return std::string();
    for (int i = 0; i < n; ++i)
    {
        double d = v.doubles()[i];
        if (d != d)
            return std::string();
        if (d == 0)
            d = 0;  // -0 equals 0
        char buf[32];
        // Hexadecimal output is exact, so different doubles cannot round to the same text. The
        // comma separates components: 1 and 0.5 typically give "0x1p+0,0x1p-1,". The longest
        // finite double takes 24 characters, so 32 is enough.
        snprintf(buf, sizeof buf, "%a,", d);
        key += buf;
    }
    return key;
}

ZCC_Symbol *
ZCC_SymbolTable::findEqualConstant(int type, const ZCC_ValueHolder &v) const
{
    const std::string key = constantKey(type, v);
    if (!key.empty())
    {
        // A keyed value absent from the index is new without a scan, because makeConstant indexes
        // each keyed constant it adds. The scan below serves values without a key.
        auto it = myConstantIndex.find(key);
        return it == myConstantIndex.end() ? nullptr : it->second;
    }
    const ZCC_SymbolList &l = myLists[type][0];
    for (unsigned i = 0; i < l.entries(); ++i)
        if (!l(i)->value.isEmpty() && l(i)->type == type
            && valuesEqual(l(i)->value, v, type))
            return l(i);
    return nullptr;
}

ZCC_Symbol *
ZCC_SymbolTable::makeConstant(const char *name, int type, ZCC_ValueHolder *value)
{
    if (type > 8 || type < 0)
        return nullptr;
    if (value)
        if (ZCC_Symbol *found = findEqualConstant(type, *value))
            return found;
    ZCC_SymbolList &l = myLists[type][0];
    // The number is the list's length before the append, so the first entry gets 0. The '&' is
    // what type inference looks for to recognise a constant argument.
    const char *internal = makeSymbolName('&', "const", 0, type, (int)l.entries());
    ZCC_Symbol *s = ZCC_Symbol::create(name, internal, type, value, 0, 1);
    l.append(s);
    s->constant = true;
    s->visible = true;
    myStack.addSymbol(name, s, true, false);
    const std::string key = constantKey(type, s->value);
    if (!key.empty())
        myConstantIndex.emplace(key, s);
    return s;
}

ZCC_Symbol *
ZCC_SymbolTable::makeVariable(const char *name, int type, int storage)
{
    if (type > 8 || type < 0 || storage < 0 || storage > 3)
        return nullptr;
    // A name already in reach is reused when type and storage both agree; a clash gives null and
    // adds nothing. Unnamed requests skip this and make a new temporary.
    if (name)
        if (ZCC_Symbol *s = myStack.findSymbol(name, false))
            return s->type == type && s->storage == storage ? s : nullptr;
    ZCC_SymbolList &l = myLists[type][storage];
    const char *internal = makeSymbolName('%', "var", storage, type,
                                          (int)l.entries());
    ZCC_Symbol *s = ZCC_Symbol::create(name, internal, type, nullptr, storage, 2);
    s->temporary = name == nullptr;
    l.append(s);
    myStack.addSymbol(name, s, false, false);
    return s;
}

ZCC_Symbol *
ZCC_SymbolTable::findFreeVariable(const ZCC_SymbolList &l, bool allowNamed)
{
    for (unsigned i = 0; i < l.entries(); ++i)
    {
        ZCC_Symbol *s = l(i);
        if (!s->inUse && s->lockCount == 0 && (s->temporary || allowNamed))
            return s;
    }
    return nullptr;
}

ZCC_Symbol *
ZCC_SymbolTable::allocateVariable(int type, int storage, bool allowNamed)
{
    if (type > 8 || type < 0 || storage < 0 || storage > 3)
        return nullptr;
    ZCC_Symbol *s = findFreeVariable(myLists[type][storage], allowNamed);
    if (s)
        s->inUse = true;
    return s;
}

ZCC_Symbol *
ZCC_SymbolTable::findIn(const ZCC_SymbolList &l, const char *name)
{
    // For each symbol the internal name is tried before the source name, and the first symbol
    // matching by either wins. A null name matches a symbol that lacks one of the two.
    for (unsigned i = 0; i < l.entries(); ++i)
    {
        ZCC_Symbol *s = l(i);
        const char *in = s->internalName.buffer();
        if ((!name && !in) || (name && in && !strcmp(name, in)))
            return s;
        const char *nm = s->name.buffer();
        if ((!name && !nm) || (name && nm && !strcmp(name, nm)))
            return s;
    }
    return nullptr;
}

ZCC_Symbol *
ZCC_SymbolTable::findParameter(const char *name) const
{
    return findIn(myParameters, name);
}

ZCC_Symbol *
ZCC_SymbolTable::findGlobal(const char *name) const
{
    return findIn(myGlobals, name);
}

ZCC_Symbol *
ZCC_SymbolTable::parameterAt(int index) const
{
    return index >= 0 && index < (int)myParameters.entries() ? myParameters(index)
                                                            : nullptr;
}

bool
ZCC_SymbolTable::isParameter(const char *name) const
{
    ZCC_Symbol *s = findParameter(name);
    return s && s->parameter;
}

ZCC_Symbol *
ZCC_SymbolTable::floatTwinOfIntConstant(const char *name, bool all)
{
    ZCC_Symbol *s = useSymbol(name, all);
    if (!s || s->type != ZCC_TYPE_INT || s->storage != 0 || s->value.isEmpty())
        return nullptr;
    ZCC_ValueHolder v;
    v.setDouble(s->value.doubles()[0]);
    // makeConstant shares equal values, so asking twice for the twin of int 2 gives the same float
    // 2.
    return makeConstant(nullptr, ZCC_TYPE_FLOAT, &v);
}

namespace
{
// The listing line of a referenced constant (with its value) or local.
std::string
symbolLine(const ZCC_Symbol *s, int type)
{
    if (!s->value.isEmpty())
        return "    _decl\t" + std::string(s->internalName.nonNullBuffer()) + "\t"
               + typeName(type) + "\tconst\t" + formatValuePlain(s->value, type) + "\n";
    return "    _decl\t"
           + std::string(s->name.isstring() ? s->name.buffer()
                                            : s->internalName.nonNullBuffer())
           + "\t" + typeName(type) + "\tlocal\n";
}
}

// With parameters a, b (an export) and c, one pass hands over a, b, c and two passes hand over a,
// c, b. As the template is defined here, its callers must be in this source file.
template <typename F>
void
ZCC_SymbolTable::eachLine(bool onePass, F line) const
{
    auto parm = [&](const ZCC_Symbol *s) {
        line("    _decl\t" + std::string(s->name.nonNullBuffer()) + "\t"
             + typeName(s->type) + (s->isExport ? "\texport\t" : "\tparm\t")
             + formatValuePlain(s->value, s->type) + "\n");
    };
    for (unsigned i = 0; i < myParameters.entries(); ++i)
        if (onePass || !myParameters(i)->isExport)
            parm(myParameters(i));
    if (!onePass)
        for (unsigned i = 0; i < myParameters.entries(); ++i)
            if (myParameters(i)->isExport)
                parm(myParameters(i));
}

char *
ZCC_SymbolTable::declarationText() const
{
    // Locals are gathered apart so that they follow all constants, though the grid can hold both
    // in storage 0.
    std::string text, locals;
    eachLine(false, [&](const std::string &l) { text += l; });
    for (int t = 0; t <= 8; ++t)
        for (int st = 0; st <= 3; ++st)
        {
            const ZCC_SymbolList &l = myLists[t][st];
            for (unsigned i = 0; i < l.entries(); ++i)
            {
                const ZCC_Symbol *s = l(i);
                if (!myStack.isReferenced(s))
                    continue;
                (s->value.isEmpty() ? locals : text) += symbolLine(s, t);
            }
        }
    text += locals + "\n\n";
    return strdup(text.c_str());
}

int
ZCC_SymbolTable::loadDeclarations(ZEL_Assemble *as) const
{
    bool ok = true;
    // eachLine has no way to stop early, so after a refusal further lines are dropped here.
    auto hand = [&](const std::string &line) {
        if (!ok)
            return;
        // A private copy, because parseInPlace cuts the text up and words points into it; it has
        // to live until ld_decl returns.
        UT_String copy(line.c_str(), 1);
        char *words[40];
        int n = copy.parseInPlace(words, 40);
        if (!ZEL_Assemble::ld_decl(as, n, words))
            ok = false;
    };
    eachLine(true, hand);
    for (int t = 0; t <= 8 && ok; ++t)
        for (int st = 0; st <= 3 && ok; ++st)
        {
            const ZCC_SymbolList &l = myLists[t][st];
            for (unsigned i = 0; i < l.entries() && ok; ++i)
            {
                const ZCC_Symbol *s = l(i);
                if (myStack.isReferenced(s))
                    hand(symbolLine(s, t));
            }
        }
    return ok ? 1 : 0;
}
