// Instruction choice: a statement matched to the context's instructions,
// its arguments checked and the chosen instruction emitted.
#include "ZCC_LoweringTools.h"

#include "ZCC_ErrorLog.h"
#include "ZCC_Instruction.h"
#include "ZCC_Messages.h"
#include "ZCC_SymbolTable.h"
#include "ZCC_Types.h"
#include "ZCC_UserFunction.h"

#include <algorithm>
#include <cstdio>

using namespace ZCC_Lowering;

namespace
{
// Stays set until the first ambiguity message has been built. It lives as long as the process, so
// the long explanation is given once and later messages carry only the signatures.
bool theFirstAmbiguity = true;
}

// Looks an operation name up row by row and returns its written symbol. Callers pass the name
// without its "@" part, as lowerStatement does, and take a null return to mean that the name is no
// operator.
const char *
ZCC_Lowering::operatorText(const char *op)
{
    static const char *const table[][2] = {
        {"set", "="},   {"add", "+"},   {"sub", "-"},    {"mul", "*"},  {"div", "/"},
        {"mod", "%"},   {"eq", "=="},   {"ne", "!="},    {"lt", "<"},   {"gt", ">"},
        {"le", "<="},   {"ge", ">="},   {"and", "&&"},   {"or", "||"},  {"not", "!"},
        {"neg", "-"},   {"band", "&"},  {"bor", "|"},    {"bxor", "^"}, {"bnot", "~"},
        {"add=", "+="}, {"sub=", "-="}, {"mul=", "*="},  {"div=", "/="}};
    for (const auto &row : table)
        if (named(op, row[0]))
            return row[1];
    return nullptr;
}

// Two operands of "add" give their type names with " + " between them; a single operand of "neg"
// gives "-(" followed by its type and ")". The name must be one operatorText knows, since its
// result goes into a string without a null test.
std::string
ZCC_Lowering::operandTypesText(const char *op, const ZCC_ArgList &args)
{
    const char *text = operatorText(op);
    if (args.count == 2)
        return std::string(typeName(args.types[0])) + " " + text + " "
               + typeName(args.types[1]);
    std::string t = std::string(text) + "(";
    for (int i = 0; i < args.count; ++i)
        t += std::string(i ? ", " : "") + typeName(args.types[i]);
    return t + ")";
}

// Drops candidates that rely on a left-out result when another candidate has a parameter for each
// given argument. It reads matchMark, which matching leaves on the instruction, so it has to run
// before the same name is matched again.
void
ZCC_Lowering::preferFullMatches(std::vector<ZCC_Instruction *> &cands, int argCount)
{
    if (cands.size() < 2)
        return;
    std::vector<ZCC_Instruction *> full;
    for (ZCC_Instruction *c : cands)
        if (!c->matchMark && c->getArgCount() == argCount)
            full.push_back(c);
    // With no full match the list is left alone, so a call that omits its result keeps its
    // candidates.
    if (!full.empty())
        cands.swap(full);
}

// Narrows a list of instructions picked earlier to those that still take the present arguments, in
// the order they were given. An empty result, also when nothing was given, sends lowerStatement to
// a search of the whole table.
void
ZCC_Lowering::keepFitting(const ZCC_InstructionTable &table,
                          UT_PtrArray<ZCC_Instruction *> &given, const char *name,
                          const ZCC_ArgList &args, std::vector<ZCC_Instruction *> &out)
{
    out.clear();
    if (!given.entries())
        return;
    std::vector<ZCC_Instruction *> fit;
    // The -1 accepts any result type, so only the arguments decide here.
    table.matchCandidates(fit, name, args, -1);
    for (unsigned i = 0; i < given.entries(); ++i)
        if (std::find(fit.begin(), fit.end(), given(i)) != fit.end())
            out.push_back(given(i));
}

ZCC_Symbol *
ZCC_Compiler::findVariable(const char *name, bool all)
{
    return mySymbols->useSymbol(name, all);
}

// Builds the text of the warning for a call that several instructions fit. The chosen one must not
// be null; it is named first and then skipped among the alternatives.
std::string
ZCC_Compiler::ambiguityText(const char *name, const ZCC_Instruction *chosen,
                            const std::vector<ZCC_Instruction *> &candidates)
{
    std::string t = std::string("Implicit casting failed for ") + (name ? name : "")
                    + "().\n";
    if (theFirstAmbiguity)
    {
        theFirstAmbiguity = false;
        t += "\tThis is because there are multiple versions of the function\n"
             "\tand the compiler cannot determine which version to use\n"
             "\tbased solely on the arguments given.\n";
    }
    t += std::string("\tThe compiler has chosen \"") + chosen->getSignature()
         + "\" instead of:";
    for (const ZCC_Instruction *c : candidates)
        if (c != chosen)
            t += std::string("\n\t    ") + c->getSignature();
    return t;
}

// Lowers a call that has no statement of its own by wrapping it in a temporary one. On return args
// holds what lowering left there: normally the result in argument 0, or "ERROR" after a refusal.
int
ZCC_Compiler::emit(const char *name, ZCC_ArgList &args, ZCC_StatementList *&target,
                   int expected, int fileId, int line, int column,
                   const UT_PtrArray<ZCC_Instruction *> *candidates)
{
    ZCC_Statement s(name, expected, args, fileId, line, column, false);
    s.setOwnership(ZCC_Statement::ARGS_BORROWED);
    if (candidates)
        for (unsigned i = 0; i < candidates->entries(); ++i)
            s.candidates().append((*candidates)(i));
    const int status = lowerStatement(s, target);
    // the borrowed list may have been given new arrays
    args = s.getArgs();
    // The arrays now belong to the caller's list again. Emptying the statement's copy keeps two
    // lists from referring to the same arrays when the statement goes out of scope.
    s.mutableArgs().count = 0;
    s.mutableArgs().names = nullptr;
    s.mutableArgs().types = nullptr;
    return status;
}

// Checks argument j against one parameter's mode, where bit 1 means it is read and bit 2 that it
// is written. Returns 0 when it passes, 3 after a warning that still lets the call go on, 4 after
// a reported refusal, and 1 for an argument that had already failed.
int
ZCC_Compiler::checkArgument(const ZCC_Instruction &ins, int mode, ZCC_Statement &s,
                            int j, std::vector<ZCC_Symbol *> &setLater,
                            std::vector<ZCC_Symbol *> &release)
{
    ZCC_ArgList &a = s.mutableArgs();
    const char *name = a.names[j];
    auto refuse = [&](int status) {
        // Argument 0 is where callers look for a result, so the failure is passed on to whatever
        // statement uses it next.
        setArg(a, 0, "ERROR", ZCC_TYPE_ERROR);
        return status;
    };
    if (a.types[j] == ZCC_TYPE_LABEL)
        return 0;
    // This name marks a failure reported earlier, so it is refused without a second message.
    if (named(name, "ERROR"))
        return refuse(1);
    ZCC_Symbol *v = findVariable(name, true);
    if (!v)
    {
        reportAt(1008, &s, name, "");
        return refuse(4);
    }
    if (v->fixedName && !myInsideIlluminance)
    {
        reportAt(30, &s, name, "");
        return refuse(4);
    }
    v->inUse = true;
    if (v->access == 0)
    {
        reportAt(1009, &s, name, "");
        return refuse(4);
    }
    int status = 0;
    // Access 2 means writable but not yet given a value. Reading such a variable only warns, and
    // the argument is numbered from 1 in the message.
    if ((mode & 1) && v->access == 2 && !ins.getFlag6())
    {
        char second[512];
        snprintf(second, sizeof second, "%d for \"%s\"", j + 1, s.getName());
        reportAt(2003, &s, name, second);
        status = 3;
    }
    // The remaining tests concern writing, so an argument that is only read is finished here.
    if (!(mode & 2))
        return status;
    if (v->parameter && !v->isExport)
    {
        reportAt(1027, &s, name, "");
        return refuse(4);
    }
    if (myIterationStack.isConditionVariable(v->name.nonNullBuffer(),
                                             v->internalName.nonNullBuffer()))
    {
        reportAt(1028, &s, name, "");
        return refuse(4);
    }
    // A temporary may take the output of an instruction only if that is the single argument it
    // writes.
    if (v->temporary && ins.getWrittenCount() + ins.getReadWriteCount() > 1)
    {
        reportAt(1030, &s, name, "");
        return refuse(4);
    }
    if (!(v->access & 2))
    {
        int code = v->constant ? 1029 : 1031;
        // A bound variable gets its own set of messages, and there temporary is tested before
        // constant. An unbound one is told apart only by being constant or not.
        if (v->bindCount > 0)
            code = v->temporary ? 1033 : v->constant ? 1032 : 1034;
        // A constant is shown by its value, any other variable by the name used in the call.
        const std::string text = v->constant ? formatValuePlain(v->value, v->type)
                                             : std::string(name);
        reportAt(code, &s, text.c_str(), "");
        return refuse(4);
    }
    // The access is raised only after the statement has been emitted. Until then a second use of
    // the same variable as an input still gets the warning above, and a refused call leaves its
    // access unchanged.
    if (v->access == 2)
        setLater.push_back(v);
    // A temporary that is written holds a value needed later, so it is taken off the list of those
    // freed after the statement.
    for (auto it = release.begin(); it != release.end(); ++it)
        if (*it == v)
        {
            release.erase(it);
            break;
        }
    return status;
}

// Turns one call into a final statement on target, or expands a user function in its place. The
// returned status is the worst met: 3 for warnings, 4 or 5 when no instruction was emitted. On
// success argument 0 names the result, which is how an enclosing expression picks it up.
int
ZCC_Compiler::lowerStatement(ZCC_Statement &s, ZCC_StatementList *&target)
{
    int status = 0;
    ZCC_ArgList &a = s.mutableArgs();
    std::vector<ZCC_Instruction *> cands;
    keepFitting(myInstructions, s.candidates(), s.getName(), a, cands);
    // The expected result type counts only in this wider search, and the operands are not swapped.
    if (cands.empty())
        myInstructions.match(cands, s.getName(), a, s.getExpectedType(), false);
    preferFullMatches(cands, a.count);
    // Several equal fits are no error: the first is used and the rest are listed in a warning.
    if (cands.size() > 1)
    {
        reportAt(2005, &s, ambiguityText(s.getName(), cands[0], cands).c_str(), "");
        status = 3;
    }
    // Without a fitting instruction the base name is tried as a user function first, and only then
    // do the messages for operators, wrong arguments and unknown names apply.
    if (cands.empty())
    {
        std::string base(s.getName() ? s.getName() : "");
        if (base.find('@') != std::string::npos)
            base.resize(base.find('@'));
        ZCC_UserFunction *f = myUserFunctions.findFunction(base.c_str());
        if (!f && operatorText(base.c_str()))
        {
            // a type clash names the operator as written, not its operation
            reportAt(1054, &s, operatorText(base.c_str()),
                     operandTypesText(base.c_str(), a).c_str());
            setArg(a, 0, "ERROR", ZCC_TYPE_ERROR);
            return 4;
        }
        if (!f)
        {
            const std::vector<std::string> *lines =
                myInstructions.signatureLines(base.c_str(), false);
            if (lines && !lines->empty())
            {
                std::string t = "\n";
                // Signatures are listed from the last one added back to the first.
                for (auto it = lines->rbegin(); it != lines->rend(); ++it)
                    t += *it;
                reportAt(1022, &s, base.c_str(), t.c_str());
            }
            else
                reportAt(1010, &s, base.c_str(), "");
            setArg(a, 0, "ERROR", ZCC_TYPE_ERROR);
            return 4;
        }
        // A function's bit is set while its body is being expanded. If f calls g and g calls f,
        // the second f finds its bit set and is refused, which would otherwise expand without end.
        if (f->serial >= 0 && (unsigned)f->serial < myExpansionGuard.size()
            && myExpansionGuard.getBit(f->serial))
        {
            reportAt(1007, &s, f->name.nonNullBuffer(), "");
            setArg(a, 0, "ERROR", ZCC_TYPE_ERROR);
            return 4;
        }
        // The guard grows on demand and has to cover the serial before the bit is set.
        if (f->serial >= 0 && (unsigned)f->serial >= myExpansionGuard.size())
            myExpansionGuard.resize(f->serial + 1);
        if (f->serial >= 0)
            myExpansionGuard.setBit(f->serial, true);
        // messages from the expansion are preceded by a remark naming the call
        myLog->pushContext(s.getFileId(), s.getLine(), s.getColumn());
        ZCC_SymbolList locked;
        // Locked temporaries are neither reused for a result nor freed after a statement, so the
        // body cannot overwrite values the caller still needs. The lock, the log context and the
        // guard bit are undone once the expansion returns, whatever its status.
        mySymbols->stack().lockTemporaries(locked);
        status = std::max(status, expandFunction(f, a, s.getFileId(), s.getLine(),
                                                 s.getColumn(), target));
        mySymbols->stack().unlockTemporaries(locked);
        myLog->popContext();
        // arguments that name unlocked temporaries are free again
        for (int i = 0; i < a.count; ++i)
            if (ZCC_Symbol *t = mySymbols->stack().findSymbol(a.names[i], true))
                if (t->temporary && t->lockCount == 0)
                    t->inUse = false;
        if (f->serial >= 0)
            myExpansionGuard.setBit(f->serial, false);
        return status;
    }
    ZCC_Instruction *ins = cands[0];
    std::vector<ZCC_Symbol *> release, setLater;
    // Temporaries among the arguments are collected to be freed once the statement is out; those
    // of "if" and "else" stay in use.
    if (!named(s.getName(), "if") && !named(s.getName(), "else"))
        for (int i = 0; i < a.count; ++i)
        {
            ZCC_Symbol *v = mySymbols->stack().findSymbol(a.names[i], true);
            if (v && v->temporary)
                release.push_back(v);
        }
    const int n = ins->getArgCount();
    const int rp = ins->getFirstWritten();
    int o;
    int total;
    // Here o is 1 when the call leaves out the result. Extra arguments hide this from a plain
    // count, so a variadic instruction is tested by types. Otherwise the counts tell: 3 parameters
    // and 2 arguments give 1, while 3 and 3 give 0.
    if (ins->isVariadic())
    {
        o = ZCC_InstructionTable::matchesWithResultOmitted(*ins, a) ? 1 : 0;
        total = a.count + o;
    }
    else
    {
        o = n - a.count;
        if (o < 0 || o > 1)
            o = 0;
        total = n;
    }
    if (ins->getFlag19() && myOpenBlocks > 0)
    {
        reportAt(2011, &s, functionBaseName(ins->getOpName()), "");
        status = std::max(status, 3);
    }
    ZCC_ArgList out;
    out.init();
    ZCC_Symbol *result = nullptr;
    for (int p = 0; p < n; ++p)
    {
        const int ptype = ins->getArgType(p);
        if (o && p >= rp && p < rp + o)
        {
            ZCC_Symbol *v = nullptr;
            // The omitted result first reuses a temporary of the same type among the arguments,
            // provided it is unbound, unlocked and not a loop condition variable. Failing that,
            // one is allocated, and last a new variable is made.
            for (int j = 0; j < a.count && !v; ++j)
            {
                ZCC_Symbol *t = mySymbols->stack().findSymbol(a.names[j], true);
                if (t && t->temporary && t->bindCount == 0 && t->type == ptype
                    && t->indexList.entries() == 0 && t->uFlag && t->lockCount == 0
                    && !myIterationStack.isConditionVariable(
                        t->name.nonNullBuffer(), t->internalName.nonNullBuffer()))
                    v = t;
            }
            if (!v)
            {
                v = mySymbols->allocateVariable(ptype, temporaryClass(ptype), false);
                if (v && !(v->uFlag && v->indexList.entries() == 0))
                    v = nullptr;
            }
            if (!v)
                v = mySymbols->makeVariable(nullptr, ptype, temporaryClass(ptype));
            if (!v)
            {
                reportAt(19, &s, s.getName(), "");
                setArg(a, 0, "ERROR", ZCC_TYPE_ERROR);
                out.clear(true);
                return 5;
            }
            // The result has to outlive this statement, even when it is also one of the arguments
            // due to be freed.
            release.erase(std::remove(release.begin(), release.end(), v), release.end());
            v->inUse = true;
            v->access = 3;
            out.append(v->internalName.nonNullBuffer(), ptype);
            if (!result)
                result = v;
            continue;
        }
        // Parameters behind the omitted result take the argument one place earlier. With the
        // result at 0, parameters 1 and 2 take arguments 0 and 1.
        const int j = (o && p > rp) ? p - o : p;
        if (j >= a.count)
        {
            out.clear(true);
            setArg(a, 0, "ERROR", ZCC_TYPE_ERROR);
            return std::max(status, 4);
        }
        // Matching lets an int constant, known by the "&" that starts its name, stand for a float.
        // The exchange for its float twin happens here, before the check, so that the twin is what
        // gets checked and emitted.
        if (a.types[j] == ZCC_TYPE_INT && ptype == ZCC_TYPE_FLOAT && a.names[j]
            && a.names[j][0] == '&')
            if (ZCC_Symbol *twin = mySymbols->floatTwinOfIntConstant(a.names[j], true))
                setArg(a, j, twin->internalName.buffer(), ZCC_TYPE_FLOAT);
        const int st = checkArgument(*ins, ins->getArgMode(p), s, j, setLater, release);
        status = std::max(status, st);
        if (st >= 4 || (st == 1 && named(a.names[0], "ERROR")))
        {
            out.clear(true);
            return status;
        }
        // The parameter's type is recorded, not the argument's own.
        out.append(a.names[j], ptype);
    }
    // Arguments past the declared parameters are checked as inputs and keep their own types. With
    // 3 parameters and the result omitted, arguments 0 and 1 are already used and this starts at
    // 2.
    for (int j = n - o; ins->isVariadic() && j < a.count; ++j)
    {
        const int st = checkArgument(*ins, 1, s, j, setLater, release);
        status = std::max(status, st);
        if (st >= 4 || named(a.names[0], "ERROR"))
        {
            out.clear(true);
            return status;
        }
        out.append(a.names[j], a.types[j]);
    }
    (void)total;
    ZCC_Statement *final = new ZCC_Statement(ins->getOpName(), -1, out, s.getFileId(),
                                             s.getLine(), s.getColumn(), true);
    out.clear(true);
    final->setOwnership(ZCC_Statement::ARGS_OWNED);
    final->setDepth(blockDepth);
    // The list is made only when there is a statement to put in it, so a refused call can leave a
    // null target null.
    if (!target)
        target = new ZCC_StatementList;
    target->append(final);
    // From here on the variables written count as having a value.
    for (ZCC_Symbol *v : setLater)
        v->access = 3;
    for (ZCC_Symbol *v : release)
        if (v->lockCount == 0 && v != result)
            v->inUse = false;
    if (result)
    {
        // The caller gets the result's name and type in place of its first operand.
        setArg(a, 0, result->internalName.nonNullBuffer(), result->type);
        if (ins->getFlag6())
            myDiscardable.insert(result);
    }
    else if (rp < 0)
    {
        for (int i = 0; i < a.count; ++i)
            if (ZCC_Symbol *v = mySymbols->stack().findSymbol(a.names[i], true))
            {
                myDiscardable.insert(v);
                break;
            }
    }
    else if (rp < a.count && rp > 0)
        setArg(a, 0, a.names[rp], a.types[rp]);
    return status;
}

// Marks statements dead without removing them, so indices into the list stay valid. The
// End_Of_Stmt markers that bound the range on either side stay alive.
void
ZCC_Compiler::skipStatements(ZCC_StatementList &list, int i, const char *closing,
                             bool backwards)
{
    const int n = (int)list.entries();
    if (backwards)
        for (int k = i - 1; k >= 0 && !named(list(k)->getName(), "End_Of_Stmt"); --k)
            list(k)->setDead(1);
    int k = i;
    if (closing)
    {
        int depth = 0;
        for (; k < n; ++k)
        {
            const char *nm = list(k)->getName();
            list(k)->setDead(1);
            // The statement at i opens the block itself and is not counted, only openers after it.
            if (k > i && (named(nm, "if") || named(nm, "bwhile") || named(nm, "gatherloop")
                          || named(nm, "bpointloop") || named(nm, "blight")))
                ++depth;
            // The depth falls only at a closing statement. With one nested block the first closing
            // takes it from 1 to 0 and the second, met at 0, ends the search.
            if (named(nm, closing) && depth-- == 0)
            {
                ++k;
                break;
            }
        }
    }
    // The rest of the source statement goes too, up to its end marker.
    for (; k < n && !named(list(k)->getName(), "End_Of_Stmt"); ++k)
        list(k)->setDead(1);
}
