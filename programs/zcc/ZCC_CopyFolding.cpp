// Folding of copies through temporaries in the lowered code.
#include "ZCC_LoweringTools.h"

#include "ZCC_Instruction.h"
#include "ZCC_SymbolTable.h"
#include "ZCC_Types.h"

#include <set>
#include <string>
#include <unordered_map>

using namespace ZCC_Lowering;

namespace
{
// Read (1) and write (2) bits of every argument of s named name.
int
argumentAccess(const ZCC_InstructionTable &table, const ZCC_Statement *s,
               const char *name)
{
    const ZCC_Instruction *ins = table.findInstruction(s->getName());
    const ZCC_ArgList &a = s->getArgs();
    if (!ins || !a.names)
        return 0;
    int bits = 0;
    for (int i = 0; i < a.count; ++i)
        if (named(a.names[i], name))
            bits |= i < ins->getArgCount() ? ins->getArgMode(i) : 1;
    return bits;
}

bool
isSelfCopy(const ZCC_Statement *s)
{
    const ZCC_ArgList &a = s->getArgs();
    return s->getName() && !strncmp(s->getName(), "set@", 4) && a.count == 2
           && named(a.names[0], a.names[1]);
}
}

void
ZCC_Compiler::propagateCopies(ZCC_StatementList *list)
{
    if (!list)
        return;
    if (optimisation >= 2)
    {
        std::vector<char> gone(list->entries(), 0);
        // where each name is read, kept up to date as arguments change
        std::unordered_map<std::string, std::set<int>> readers;
        auto index = [&](int k, bool add) {
            const ZCC_Statement *s = (*list)(k);
            const ZCC_Instruction *ins = myInstructions.findInstruction(s->getName());
            const ZCC_ArgList &a = s->getArgs();
            if (!ins || !a.names)
                return;
            for (int j = 0; j < a.count; ++j)
                if (a.names[j] && (j >= ins->getArgCount() || (ins->getArgMode(j) & 1)))
                {
                    if (add)
                        readers[a.names[j]].insert(k);
                    else
                        readers[a.names[j]].erase(k);
                }
        };
        for (int k = 0; k < (int)list->entries(); ++k)
            index(k, true);
        auto drop = [&](int k) {
            index(k, false);
            gone[(size_t)k] = 1;
        };
        for (int i = (int)list->entries() - 1; i >= 0; --i)
        {
            if (gone[(size_t)i])
                continue;
            ZCC_Statement *t = (*list)(i);
            if (isSelfCopy(t))
            {
                drop(i);
                continue;
            }
            const char *nm = t->getName();
            const ZCC_ArgList &a = t->getArgs();
            if (!(nm && strlen(nm) == 6 && !strncmp(nm, "set@", 4) && nm[4] == nm[5]
                  && a.count == 2 && a.names[1] && a.names[1][0] == '%' && a.names[0]
                  && a.names[0][0] != '%' && a.names[0][0] != '&'))
                continue;
            const std::string d = a.names[0], tv = a.names[1];
            int writer = -1, depth = 0;
            for (int k = i - 1; k >= 0; --k)
            {
                if (gone[(size_t)k])
                    continue;
                const ZCC_Statement *s = (*list)(k);
                const char *sn = s->getName();
                if (named(sn, "#EOS"))
                    break;
                if (sn && (!strcmp(sn, "endel@I") || !strcmp(sn, "endif@I")))
                    ++depth;
                else if (named(sn, "if@LI"))
                    --depth;
                const int acc = argumentAccess(myInstructions, s, tv.c_str());
                if (acc == 2)
                {
                    // the writer may read d: it runs before d is replaced
                    if (depth == 0)
                    {
                        writer = k;
                        continue;
                    }
                    break;
                }
                if (argumentAccess(myInstructions, s, d.c_str()) & 1)
                {
                    if (depth != 0)
                        writer = -1;
                    break;
                }
            }
            if (writer >= 0)
            {
                const auto it = readers.find(tv);
                if (it != readers.end() && !it->second.empty() && *it->second.rbegin() > i)
                    writer = -1;
            }
            if (writer < 0)
                continue;
            for (int k = writer; k <= i; ++k)
            {
                if (gone[(size_t)k])
                    continue;
                ZCC_Statement *s = (*list)(k);
                ZCC_ArgList copy;
                s->getArgs().copyTo(copy);
                bool changed = false;
                for (int j = 0; j < copy.count; ++j)
                    if (named(copy.names[j], tv.c_str()))
                    {
                        setArg(copy, j, d.c_str(), copy.types[j]);
                        changed = true;
                    }
                if (changed)
                {
                    index(k, false);
                    s->setArgs(copy);
                    s->setOwnership(ZCC_Statement::ARGS_OWNED);
                    index(k, true);
                }
                copy.clear(true);
                if (isSelfCopy(s))
                    drop(k);
            }
        }
        ZCC_StatementList kept;
        for (unsigned i = 0; i < list->entries(); ++i)
            if (gone[i])
                delete (*list)(i);
            else
                kept.append((*list)(i));
        *list = kept;
    }
    for (unsigned i = 0; i < list->entries(); ++i)
    {
        const ZCC_Statement *s = (*list)(i);
        const ZCC_ArgList &a = s->getArgs();
        for (int j = 0; j < a.count; ++j)
            if (a.types[j] != ZCC_TYPE_LABEL)
                if (ZCC_Symbol *v = mySymbols->stack().findSymbol(a.names[j], true))
                    mySymbols->stack().markReferenced(v);
    }
}
