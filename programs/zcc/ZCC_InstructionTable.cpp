/*
 * Files a context's op codes under their base names, builds their printable signatures, and finds
 * the ones whose parameters accept the arguments of a call. Loading a context fills the table once
 * and keeps it in a process-wide map, and later tables for the same key point to that data.
 * Changes therefore go through a step that first makes a private copy. Matching tries exact fits,
 * then near ones, and narrows the result by promotion and parameter count. It notes on the
 * instruction itself whether the result was left out, so that mark must be read before the name is
 * matched again.
 */
#include "ZCC_InstructionTable.h"

#include "ZCC_Instruction.h"
#include "ZCC_Types.h"
#include "ZCC_ArgList.h"

#include <algorithm>

#include <ZEL_Context.h>
#include <ZEL_OpCode.h>

#include <cstring>

#include <UT_EnvControl.h>

#include <array>
#include <unordered_map>
#include <utility>

ZCC_InstructionTable::ZCC_InstructionTable() : myData(std::make_shared<Data>()) {}
ZCC_InstructionTable::~ZCC_InstructionTable() = default;

void
ZCC_InstructionTable::clear()
{
    // A new block replaces the old one instead of emptying it, because other tables may still be
    // using the old one.
    myData = std::make_shared<Data>();
    myShared = false;
}

// Returns data that this table may change. Shared data is copied first, and the instructions are
// built anew from their op codes because each table's data owns its instructions. Pointers fetched
// before the copy still refer to the shared ones.
ZCC_InstructionTable::Data &
ZCC_InstructionTable::writable()
{
    if (!myShared)
        return *myData;
    // every instruction of a shared table came from its context's op codes
    auto copy = std::make_shared<Data>();
    std::unordered_map<const ZCC_Instruction *, ZCC_Instruction *> made;
    for (const auto &ins : myData->owned)
    {
        ZCC_Instruction *again = new ZCC_Instruction(ins->getOpCode());
        std::string line;
        // Run for what it sets on the new instruction, such as kind and signature; the line itself
        // is dropped because the stored lines are copied below.
        makeSignature(*again, line);
        copy->owned.emplace_back(again);
        made[ins.get()] = again;
    }
    copy->entries = myData->entries;
    // The copied entries still point to the old instructions and are redirected one by one. This
    // relies on each filed instruction also being in the owned list, which addInstruction ensures.
    for (auto &e : copy->entries)
        for (ZCC_Instruction *&ins : e.second.instructions)
            ins = made[ins];
    myData = std::move(copy);
    myShared = false;
    return *myData;
}

// Takes ownership of the instruction, which then lives as long as the table's data.
void
ZCC_InstructionTable::addInstruction(ZCC_Instruction *ins)
{
    Data &d = writable();
    d.owned.emplace_back(ins);
    d.entries[functionBaseName(ins->getOpName())].instructions.push_back(ins);
}

ZCC_Instruction *
ZCC_InstructionTable::findInstruction(const char *opName) const
{
    if (!opName)
        return nullptr;
    auto it = myData->entries.find(functionBaseName(opName));
    if (it == myData->entries.end())
        return nullptr;
    const auto &l = it->second.instructions;
    // The search runs from the newest entry, so of two instructions with the same op name the one
    // added last is found.
    for (auto i = l.rbegin(); i != l.rend(); ++i)
        if (!strcmp((*i)->getOpName(), opName))
            return *i;
    return nullptr;
}

// An entry can exist with signature lines alone, so an empty instruction list also gives null. The
// returned pointer refers into the table and should not be kept across a change to it.
const std::vector<ZCC_Instruction *> *
ZCC_InstructionTable::instructions(const char *name) const
{
    auto it = myData->entries.find(functionBaseName(name));
    return it == myData->entries.end() || it->second.instructions.empty()
               ? nullptr : &it->second.instructions;
}

void
ZCC_InstructionTable::addSignatureLine(const char *base, const char *line,
                                       const char *opName)
{
    Entry &e = writable().entries[base ? base : ""];
    bool listed;
    // Of the "set" versions only these two appear in listings; for other names it depends on
    // whether the base has an operator symbol. Lines that are not listed can still be fetched by
    // asking for all.
    if (base && !strcmp(base, "set"))
        listed = opName && (!strcmp(opName, "set@PFFFF") || !strcmp(opName, "set@VFFF"));
    else
        listed = operatorSymbol(base) == nullptr;
    if (listed)
        e.listed.push_back(line);
    e.all.push_back(line);
}

const std::vector<std::string> *
ZCC_InstructionTable::signatureLines(const char *name, bool all) const
{
    auto it = myData->entries.find(functionBaseName(name));
    if (it == myData->entries.end())
        return nullptr;
    const auto &l = all ? it->second.all : it->second.listed;
    return l.empty() ? nullptr : &l;
}

// Derives the printed form from the op name's letters and the argument modes, and sets the
// instruction's kind on the way. An instruction with an operator symbol gets no text and loses its
// argument count.
bool
ZCC_InstructionTable::makeSignature(ZCC_Instruction &ins, std::string &line)
{
    if (ins.getOperatorSymbol())
    {
        ins.setArgCount(0);
        ins.setKind(0);
        return false;
    }
    const char *opName = ins.getOpName();
    const std::string base = functionBaseName(opName);
    const int count = ins.getArgCount();
    std::string result, args;
    if (count == 0)
    {
        ins.setKind(0);
        ins.setIsFunction(false);
        if (ins.isVariadic())
            args = "...";
        else
            result = args = "void";
    }
    else
    {
        const char *at = strchr(opName, '@');
        const char *letters = at ? at + 1 : "";
        std::vector<std::string> entries(count);
        char prev = ' ';
        for (int i = 0; i < count; ++i)
        {
            // The letters after "@" give one type per parameter, with "?" for a missing one. An
            // entry is filled only where the letter changes: "VFFF" fills entries 0 and 1 and
            // leaves 2 and 3 empty, to be read as the same type as before.
            const char c = i < (int)strlen(letters) ? letters[i] : '?';
            if (c != prev)
                entries[i] = typeName(typeFromLetter(c));
            prev = c;
        }
        const int fw = ins.getFirstWritten();
        bool haveResult = false;
        // Unless exactly one argument is written and none is both read and written, or flag 6 is
        // set, there is no single result. The outputs then stay in the argument list.
        if ((ins.getWrittenCount() != 1 || ins.getReadWriteCount() != 0)
            && ins.getFlag6() == 0)
        {
            ins.setKind(0);
            ins.setIsFunction(isFunctionOp(opName));
        }
        else
        {
            ins.setKind(isAssignLikeOp(opName) ? 2 : 1);
            ins.setIsFunction(false);
            // The result may sit inside a run of equal letters, so the search goes back to the
            // entry where that run began.
            for (int i = fw; i >= 0; --i)
                if (!entries[i].empty())
                {
                    result = entries[i];
                    break;
                }
            haveResult = fw >= 0;
        }
        std::string current;
        bool first = true;
        for (int i = 0; i < count; ++i)
        {
            // Updated before the result is skipped, since the parameters that follow may belong to
            // its run.
            if (!entries[i].empty())
                current = entries[i];
            if (i == fw && haveResult)
                continue;
            // Equal types are parted by commas and a new type by a semicolon. For "VFFF" with the
            // result at 0, the V type goes in front and the three F types follow, separated by
            // commas.
            if (!first)
                args += entries[i].empty() ? ", " : "; ";
            first = false;
            args += current;
            // Marks an argument that the instruction writes.
            if (ins.getArgMode(i) & 2)
                args += " &";
        }
        if (ins.isVariadic())
            args += "; ...";
    }
    if (result.empty())
        result = "void";
    if (args.empty())
        args = "void";
    ins.setSignature((result + " " + base + "(" + args + ")").c_str());
    line = " " + result + " " + base + "( " + args + " )\n";
    return true;
}

// Fills the table for a context, or takes over the data already built for the same type, op code
// count and environment setting.
void
ZCC_InstructionTable::loadContext(const ZEL_Context &context)
{
    // the op codes of a context type come from the catalogue (installed
    // functions add to the count); flag 21 hides ops unless the environment
    // lets them through
    const std::array<int, 3> key = {context.getContextType(), context.getNumOpCodes(),
                                    UT_EnvControl::getInt(ENV_CORVANE_ZEL_URANDOM) ? 1 : 0};
    static std::map<std::array<int, 3>, std::shared_ptr<Data>> theLoaded;
    auto it = theLoaded.find(key);
    if (it != theLoaded.end())
    {
        myData = it->second;
        myShared = true;
        return;
    }
    // Starting from a fresh, unshared block means the additions below go straight into it without
    // a copy.
    clear();
    for (int i = 0; i < context.getNumOpCodes(); ++i)
    {
        ZCC_Instruction *ins = new ZCC_Instruction(context.getOpCode(i));
        addInstruction(ins);
        std::string line;
        if (makeSignature(*ins, line))
            addSignatureLine(functionBaseName(ins->getOpName()), line.c_str(),
                             ins->getOpName());
    }
    theLoaded[key] = myData;
    // The map now holds the same data, so this table too has to copy before its next change.
    myShared = true;
}

// ---------------------------------------------------------------- matching

namespace
{
// Gives 0 for an instruction without a single result, 2 for the names below and 1 otherwise. Kind
// 1 matches only with its result left out, while kind 2 also matches with it passed as an
// argument.
int
instructionKind(const ZCC_Instruction &ins)
{
    if (!((ins.getWrittenCount() == 1 && ins.getReadWriteCount() == 0) || ins.getFlag6()))
        return 0;
    const char *base = functionBaseName(ins.getOpName());
    for (const char *n : {"set", "mod", "band", "bor", "bxor"})
        if (base && !strcmp(base, n))
            return 2;
    return 1;
}

// An argument of type 3 whose name starts with "&" may also stand for type 2.
bool
promotable(const ZCC_ArgList &args, int j)
{
    return args.types[j] == 3 && args.names[j] && args.names[j][0] == '&';
}

// Tells whether argument j can go to a parameter of the given type. Type -2 fits any parameter,
// and an index outside the list fits none. A promotion is noted for the argument even if the
// instruction fails on another one later.
bool
fits(int ptype, const ZCC_ArgList &args, int j, std::vector<char> &promoted)
{
    if (j < 0 || j >= args.count)
        return false;
    if (ptype == args.types[j] || args.types[j] == -2)
        return true;
    if (ptype == 2 && promotable(args, j))
    {
        promoted[(size_t)j] = 1;
        return true;
    }
    return false;
}
}

// Collects the instructions of a name that accept the arguments without changing those. A negative
// wanted takes any result type. The return value is the number found, 0 for an unknown name.
int
ZCC_InstructionTable::matchCandidates(std::vector<ZCC_Instruction *> &out,
                                      const char *name, const ZCC_ArgList &args,
                                      int wanted) const
{
    out.clear();
    std::vector<char> promoted((size_t)args.count + 1, 0);
    std::string base(name ? name : "");
    const size_t at = base.find('@');
    if (at != std::string::npos)
        base.resize(at);
    const std::vector<ZCC_Instruction *> *list = instructions(base.c_str());
    if (!list)
        return 0;
    const bool arith = base == "add" || base == "sub" || base == "mul" || base == "div";
    // Arithmetic on a type 2 operand and a promotable type 3 one goes straight to the versions
    // whose first two parameters are both type 2. They are returned newest first, without the
    // narrowing steps below.
    if (arith && args.count >= 2
        && ((args.types[0] == 3 && args.types[1] == 2 && promotable(args, 0))
            || (args.types[0] == 2 && args.types[1] == 3 && promotable(args, 1))))
    {
        for (auto it = list->rbegin(); it != list->rend(); ++it)
            if ((*it)->getArgCount() >= 2 && (*it)->getArgType(0) == 2
                && (*it)->getArgType(1) == 2)
            {
                (*it)->matchMark = 0;
                out.push_back(*it);
            }
        return (int)out.size();
    }
    std::vector<ZCC_Instruction *> near;
    bool variadicMatch = false;
    // the result parameter left out of the call: marked, near matches too
    auto omittedTest = [&](ZCC_Instruction *ins, int &fails, bool &mismatch) {
        const int n = ins->getArgCount(), rp = ins->getFirstWritten();
        ins->matchMark = 1;
        fails = 0;
        mismatch = false;
        for (int k = 0; k < n; ++k)
        {
            if (k == rp)
            {
                if (!(wanted < 0 || ins->getArgType(k) == wanted))
                {
                    mismatch = true;
                    ++fails;
                }
                continue;
            }
            if (!fits(ins->getArgType(k), args, k < rp ? k : k - 1, promoted))
                ++fails;
        }
    };
    for (ZCC_Instruction *ins : *list)
    {
        ins->matchMark = 0;
        const int n = ins->getArgCount();
        const int kind = instructionKind(*ins);
        int fails = 0;
        bool mismatch = false;
        if (ins->isVariadic())
        {
            // The declared parameters must be covered, less one if the result can be omitted. With
            // 3 of them and a result, 2 arguments are enough.
            if (n > args.count + (kind ? 1 : 0))
                continue;
            if (kind)
            {
                omittedTest(ins, fails, mismatch);
                if (!fails)
                {
                    out.push_back(ins);
                    variadicMatch = true;
                }
                else if (fails == 1 && mismatch)
                    near.push_back(ins);
            }
            else
            {
                for (int k = 0; k < n; ++k)
                    if (!fits(ins->getArgType(k), args, k, promoted))
                        ++fails;
                if (!fails)
                {
                    out.push_back(ins);
                    variadicMatch = true;
                }
            }
            continue;
        }
        if (args.count > n)
            continue;
        if (args.count == n && kind != 1)
        {
            for (int k = 0; k < n; ++k)
                if (!fits(ins->getArgType(k), args, k, promoted))
                    ++fails;
            if (!fails)
                out.push_back(ins);
        }
        else if (args.count == n - 1
                 && (ins->getWrittenCount() || ins->getReadWriteCount())
                 && ins->getFirstWritten() >= 0
                 && !(ins->getArgMode(ins->getFirstWritten()) & 1))
        {
            // Reached only if the first written argument is not read as well, since an omitted one
            // would have no value to read.
            omittedTest(ins, fails, mismatch);
            if (!fails)
                out.push_back(ins);
            else if (fails == 1 && mismatch)
                near.push_back(ins);
        }
    }
    // Instructions that differ only in the result type are used when nothing fits exactly.
    if (out.empty())
        out = near;
    bool anyPromoted = false;
    for (char c : promoted)
        anyPromoted = anyPromoted || c;
    if (out.size() >= 2 && anyPromoted)
    {
        // Tells whether the instruction takes argument j only by promotion, allowing for the place
        // of an omitted result.
        auto needs = [&](ZCC_Instruction *ins, int j) {
            int k = j;
            if (ins->matchMark && k >= ins->getFirstWritten())
                ++k;
            return k < ins->getArgCount() && ins->getArgType(k) != args.types[j];
        };
        for (auto it = out.rbegin(); it != out.rend(); ++it)
        {
            bool clean = true;
            for (int j = 0; j < args.count; ++j)
                if (promoted[(size_t)j] && needs(*it, j))
                    clean = false;
            // One candidate that needs no promotion is enough to drop those that do. For a
            // promotable type 3 argument, a version taking type 3 wins over one taking type 2; if
            // both need promotion, both stay.
            if (clean)
            {
                std::vector<ZCC_Instruction *> keep;
                for (ZCC_Instruction *c : out)
                {
                    bool need = false;
                    for (int j = 0; j < args.count; ++j)
                        if (promoted[(size_t)j] && needs(c, j))
                            need = true;
                    if (!need)
                        keep.push_back(c);
                }
                out = keep;
                break;
            }
        }
    }
    // Once a variadic version has fitted, only the candidates with the most declared parameters
    // remain. Of two with 2 and 4 parameters, the one with 4 is kept.
    if (variadicMatch)
    {
        int most = 0;
        for (ZCC_Instruction *c : out)
            most = std::max(most, c->getArgCount());
        std::vector<ZCC_Instruction *> keep;
        for (ZCC_Instruction *c : out)
            if (c->getArgCount() == most)
                keep.push_back(c);
        out = keep;
    }
    return (int)out.size();
}

// Adds operand swapping to matchCandidates. After a success args may be in the other order, so the
// caller has to use them as they are left.
int
ZCC_InstructionTable::match(std::vector<ZCC_Instruction *> &out, const char *name,
                            ZCC_ArgList &args, int wanted, bool commutative) const
{
    const bool swappable = commutative && args.count == 2 && name
                           && (!strcmp(name, "add") || !strcmp(name, "mul"));
    auto swap = [&]() {
        std::swap(args.names[0], args.names[1]);
        std::swap(args.types[0], args.types[1]);
    };
    bool swapped = false;
    // An operand of type -2 in second place is moved to the front before the first try.
    if (swappable && (args.types[0] == 2 || args.types[0] == 3) && args.types[1] == -2)
    {
        swap();
        swapped = true;
    }
    int n = matchCandidates(out, name, args, wanted);
    if (!n && swappable)
    {
        // The second try uses the other order. If the operands were swapped beforehand, this
        // restores the written order, which is why the flag is flipped and not just set.
        swap();
        swapped = !swapped;
        n = matchCandidates(out, name, args, wanted);
    }
    // no match: the operands stay as written, for the message that names them
    if (!n && swapped)
        swap();
    return n;
}

// Checks the call as if its result had been left out, without regard to the result's type.
// Arguments past the declared parameters are not looked at, which lets lowerStatement use it for
// variadic instructions.
bool
ZCC_InstructionTable::matchesWithResultOmitted(const ZCC_Instruction &ins,
                                               const ZCC_ArgList &args)
{
    if (!instructionKind(ins))
        return false;
    std::vector<char> promoted((size_t)args.count + 1, 0);
    const int n = ins.getArgCount(), rp = ins.getFirstWritten();
    for (int k = 0; k < n; ++k)
        if (k != rp && !fits(ins.getArgType(k), args, k < rp ? k : k - 1, promoted))
            return false;
    return true;
}
