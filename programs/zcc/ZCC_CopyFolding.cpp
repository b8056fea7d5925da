// Folding of copies through temporaries in the lowered code.
#include "ZCC_LoweringTools.h"

#include "ZCC_Instruction.h"
#include "ZCC_SymbolTable.h"
#include "ZCC_Types.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

using namespace ZCC_Lowering;

namespace
{
// Read (1) and write (2) bits of every argument of s named name (ins is
// s's instruction).
int
argumentAccess(const ZCC_Instruction *ins, const ZCC_Statement *s, const char *name)
{
    const ZCC_ArgList &a = s->getArgs();
    if (!ins || !a.names)
        return 0;
    int bits = 0;
    // The bits are combined over all matching arguments, so a name that is both read and written
    // gives 3, and a result of exactly 2 means written only. Arguments past the instruction's own
    // count are taken as read.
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

// Removes a temporary that only carries a value into a variable. With a statement that writes %1
// followed by set@FF x %1, the first is made to write x directly and the copy, now set@FF x x, is
// dropped. Works from the last statement to the first, then compacts the list and marks the
// symbols that are still named in it.
void
ZCC_Compiler::propagateCopies(ZCC_StatementList *list)
{
    if (!list)
        return;
    if (optimisation >= 2)
    {
        // Dropped statements are only flagged here and deleted at the end, so the indices held in
        // ins and readers stay valid throughout the folding.
        const int count = (int)list->entries();
        std::vector<char> gone((size_t)count, 0);
        // each statement's instruction (names do not change here)
        std::vector<const ZCC_Instruction *> ins((size_t)count);
        for (int k = 0; k < count; ++k)
            ins[(size_t)k] = myInstructions.findInstruction((*list)(k)->getName());
        // the temporaries by number, and the statements that read each, in
        // order.  Folding only ever replaces a temporary by a variable and
        // drops statements, so a statement that stopped reading one never
        // reads it again: the lists drop such entries when they meet them.
        std::unordered_map<std::string, int> temps;
        std::vector<std::vector<int>> readers;
        std::string key;
        // With make set, enters statement k in the list of each temporary it reads. Without it,
        // only tells whether k still reads the given name, stopping at the first hit.
        auto readsAt = [&](int k, const char *name, bool make) {
            const ZCC_ArgList &a = (*list)(k)->getArgs();
            const ZCC_Instruction *in = ins[(size_t)k];
            if (!in || !a.names)
                return false;
            bool reads = false;
            for (int j = 0; j < a.count; ++j)
                if (a.names[j] && a.names[j][0] == '%'
                    && (j >= in->getArgCount() || (in->getArgMode(j) & 1))
                    && (!name || named(a.names[j], name)))
                {
                    reads = true;
                    if (!make)
                        break;
                    key.assign(a.names[j]);
                    // The new number is the current size of readers and a list is appended only
                    // when the name was new, so a number is always the index of its list.
                    const auto at = temps.emplace(key, (int)readers.size());
                    if (at.second)
                        readers.emplace_back();
                    std::vector<int> &r = readers[(size_t)at.first->second];
                    // Statements are indexed in ascending order, so comparing with the last entry
                    // is enough to keep out duplicates when one statement reads a temporary twice.
                    if (r.empty() || r.back() != k)
                        r.push_back(k);
                }
            return reads;
        };
        for (int k = 0; k < count; ++k)
            readsAt(k, nullptr, true);
        // true when a live statement past i reads the temporary
        auto readPast = [&](const char *name, int i) {
            key.assign(name);
            const auto it = temps.find(key);
            if (it == temps.end())
                return false;
            std::vector<int> &r = readers[(size_t)it->second];
            // The list is ascending, so the latest reader is at the back. Entries that are dropped
            // or no longer read the name are removed for good, which keeps repeated queries cheap.
            while (!r.empty() && r.back() > i)
            {
                const int k = r.back();
                if (!gone[(size_t)k] && readsAt(k, name, false))
                    return true;
                r.pop_back();
            }
            return false;
        };
        auto drop = [&](int k) { gone[(size_t)k] = 1; };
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
            // Only a plain copy between equal type letters qualifies, such as set@FF, from a
            // temporary into a name that starts with neither % nor &.
            if (!(nm && strlen(nm) == 6 && !strncmp(nm, "set@", 4) && nm[4] == nm[5]
                  && a.count == 2 && a.names[1] && a.names[1][0] == '%' && a.names[0]
                  && a.names[0][0] != '%' && a.names[0][0] != '&'))
                continue;
            // Copied into strings because the rewriting below replaces the arguments of this very
            // statement too.
            const std::string d = a.names[0], tv = a.names[1];
            // depth is the nesting relative to the copy. Going backwards, an end marker enters a
            // block and if@LI leaves one, so 0 is the copy's own level and a negative value lies
            // outside the block that holds it.
            int writer = -1, depth = 0;
            for (int k = i - 1; k >= 0; --k)
            {
                if (gone[(size_t)k])
                    continue;
                const ZCC_Statement *s = (*list)(k);
                const char *sn = s->getName();
                // No writer is looked for beyond an #EOS marker.
                if (named(sn, "#EOS"))
                    break;
                if (sn && (!strcmp(sn, "endel@I") || !strcmp(sn, "endif@I")))
                    ++depth;
                else if (named(sn, "if@LI"))
                    --depth;
                const int acc = argumentAccess(ins[(size_t)k], s, tv.c_str());
                if (acc == 2)
                {
                    // the writer may read d: it runs before d is replaced
                    if (depth == 0)
                    {
                        // The scan goes on after a writer, so an earlier one at the same level can
                        // extend the range to be renamed.
                        writer = k;
                        continue;
                    }
                    break;
                }
                // A read of d met before any writer leaves writer at -1 and blocks the folding,
                // since that read needs the old value of d. At depth 0, a read found ahead of the
                // writer is harmless and merely ends the scan.
                if (argumentAccess(ins[(size_t)k], s, d.c_str()) & 1)
                {
                    if (depth != 0)
                        writer = -1;
                    break;
                }
            }
            if (writer >= 0)
            {
                // read again further on: the temporary stays
                if (readPast(tv.c_str(), i))
                    writer = -1;
            }
            if (writer < 0)
                continue;
            // The whole range is renamed, the copy included, so that statements between the writer
            // and the copy which use the temporary follow it to d.
            for (int k = writer; k <= i; ++k)
            {
                if (gone[(size_t)k])
                    continue;
                ZCC_Statement *s = (*list)(k);
                const ZCC_ArgList &now = s->getArgs();
                bool changed = false;
                for (int j = 0; j < now.count && now.names && !changed; ++j)
                    changed = named(now.names[j], tv.c_str());
                if (changed)
                {
                    ZCC_ArgList copy;
                    now.copyTo(copy);
                    for (int j = 0; j < copy.count; ++j)
                        if (named(copy.names[j], tv.c_str()))
                            setArg(copy, j, d.c_str(), copy.types[j]);
                    s->setArgs(copy);
                    s->setOwnership(ZCC_Statement::ARGS_OWNED);
                    copy.clear(true);
                }
                // This catches the copy itself and also a writer that has become one: set@FF %1 x
                // followed by set@FF x %1 leaves nothing of either.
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
    // Runs at every optimisation level, and after the folding, so only names in surviving
    // statements count as referenced. Hidden symbols are included, and a name found in no scope is
    // passed over.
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
