// Type inference of a recorded body before it is expanded.
#include "ZCC_LoweringTools.h"

#include "ZCC_Instruction.h"
#include "ZCC_SymbolTable.h"
#include "ZCC_Types.h"
#include "ZCC_UserFunction.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

using namespace ZCC_Lowering;

namespace
{
// A set of types is held as a bit mask, bit n standing for type code n. All bits set means no
// preference, and singleType gives -1 for it.
const unsigned theAllTypes = ~0u;
// Operands deeper than this are left to the lowering.
const int theMaxInferDepth = 256;

unsigned
typeBit(int type)
{
    return type >= 0 && type <= 8 ? 1u << type : 0u;
}

// The one type code of a mask; -1 when it holds none or several.
int
singleType(unsigned mask)
{
    // The whole mask is compared: 8 gives 3, while 12 holds types 2 and 3 and gives -1.
    for (int n = 0; n <= 8; ++n)
        if (mask == (1u << n))
            return n;
    return -1;
}

bool
isTypeCode(int type)
{
    return type >= 0 && type <= 8;
}

int
resultType(const ZCC_Instruction *c)
{
    const int rp = c->getFirstWritten();
    return rp >= 0 && rp < c->getArgCount() ? c->getArgType(rp) : -1;
}

bool
hasResult(const ZCC_Instruction *c)
{
    return c->getWrittenCount() || c->getReadWriteCount();
}

// The parameter index of argument j; -1 past the fixed parameters.
int
parameterOf(const ZCC_Instruction *c, bool omitted, int j)
{
    // Where the result was left out, arguments from its place on shift by one. With the result at
    // parameter 1, argument 0 stays 0 and argument 1 becomes parameter 2.
    const int k = omitted && j >= c->getFirstWritten() ? j + 1 : j;
    return k < c->getArgCount() ? k : -1;
}

// Candidates with the flag of a match that left the result out.
struct Candidate
{
    ZCC_Instruction *ins;
    bool omitted;
};

int
parameterType(const Candidate &c, int j)
{
    const int k = parameterOf(c.ins, c.omitted, j);
    return k < 0 ? -1 : c.ins->getArgType(k);
}

// The types the candidates take at argument j (any type past the fixed
// parameters of a variadic one).
unsigned
parameterMask(const std::vector<Candidate> &cands, int j)
{
    unsigned m = 0;
    for (const Candidate &c : cands)
    {
        const int k = parameterOf(c.ins, c.omitted, j);
        m |= k < 0 ? theAllTypes : typeBit(c.ins->getArgType(k));
    }
    return m;
}

void
keepTakingAt(std::vector<Candidate> &cands, int j, unsigned mask)
{
    std::vector<Candidate> keep;
    for (const Candidate &c : cands)
        if (parameterOf(c.ins, c.omitted, j) < 0 || (typeBit(parameterType(c, j)) & mask))
            keep.push_back(c);
    cands.swap(keep);
}

bool
isEndOfStatement(const ZCC_Statement *s)
{
    return s->getName() && !strcmp(s->getName(), "End_Of_Stmt");
}

// The statement a reference names when it still needs inference.
ZCC_Statement *
openOperand(const char *name)
{
    ZCC_Statement *r = ZCC_Statement::lookupByRefName(name);
    if (!r || r->isDead() || r->isResolved() || isEndOfStatement(r))
        return nullptr;
    return r;
}

unsigned
maskAt(const std::vector<unsigned> &masks, const ZCC_Statement *r)
{
    const int serial = r->getSerial();
    return serial >= 0 && serial < (int)masks.size() ? masks[(size_t)serial] : 0u;
}

// The operands' types where they are known already: -1 to go on, else the
// status the inference of s ends with.
int
knownOperandTypes(ZCC_Compiler &zc, const ZCC_RenameTable &rename, ZCC_Statement &s,
                  const std::vector<unsigned> &masks, bool strict)
{
    ZCC_ArgList &a = s.mutableArgs();
    for (int i = a.count - 1; i >= 0; --i)
    {
        if (a.types[i] != ZCC_TYPE_VOID || !a.names[i])
            continue;
        if (ZCC_Statement::serialFromRefName(a.names[i]) >= 0)
        {
            ZCC_Statement *r = ZCC_Statement::lookupByRefName(a.names[i]);
            const unsigned rm = r ? maskAt(masks, r) : 0u;
            const int one = singleType(rm);
            // The loose pass goes by masks alone: one possible type is taken, several or none
            // leave the argument void. The strict pass falls through to the operand's expected
            // type when the mask does not settle it.
            if (!strict || one >= 0)
            {
                a.types[i] = one >= 0 ? one : ZCC_TYPE_VOID;
                continue;
            }
            if (!r)
                continue;
            const int e = r->getExpectedType();
            if (isTypeCode(e))
            {
                a.types[i] = e;
                break;
            }
            if (e == ZCC_TYPE_VOID || e == -4)
            {
                // a void value
                zc.reportAt(1041, r, "", "");
                // The dead mark makes inferTypes pass over this operand from now on; 4 is above 3
                // and so stops the inferences that led here.
                r->setDead(1);
                return 4;
            }
            if (rm == 0)
            {
                // an operand that inference could not type: the lowering
                // chooses by the types the operands turn out to have and
                // names what is wrong with them
                s.candidates().resize(0);
                return 0;
            }
            continue;
        }
        // A name that is no reference is a variable. The rename table is asked first, because the
        // body may use a name that stands for another variable here.
        const char *to = rename.find(a.names[i]);
        const int t = zc.variableType(to ? to : a.names[i],
                                      true);
        if (isTypeCode(t))
            a.types[i] = t;
    }
    return -1;
}

// The candidates nearest to the expected type (strictly: whose operands
// are nearest to their result), down to one; 3 when several were equal.
int
rankCandidates(ZCC_Compiler &zc, ZCC_Statement &s, const std::string &op, int expected,
               bool strict, std::vector<Candidate> &cands, unsigned &mask)
{
    const ZCC_ArgList &a = s.getArgs();
    const int n = a.count;
    int status = 0;
    const bool arith = isArithmeticName(s.getName()) && n >= 2 && a.types[1] == ZCC_TYPE_VOID;
    const int target = typeDistanceRank(expected);
    // Example for the loose arithmetic case with target rank 2: result rank 2 and second operand
    // rank 1 cost 0 + 1 = 1, while rank 3 for both costs 1 + 1 = 2, so the first is kept. The
    // strict case ignores the target and compares the second operand with the candidate's own
    // result.
    auto distance = [&](const Candidate &c) {
        const int r = typeDistanceRank(resultType(c.ins));
        const int second = typeDistanceRank(c.ins->getArgCount() > 1 ? c.ins->getArgType(1)
                                                                     : -1);
        if (strict)
            return arith ? std::abs(second - r) : 0;
        return std::abs(r - target) + (arith ? std::abs(second - target) : 0);
    };
    int best = INT_MAX;
    for (const Candidate &c : cands)
        best = std::min(best, distance(c));
    std::vector<Candidate> keep;
    for (const Candidate &c : cands)
        if (distance(c) == best)
            keep.push_back(c);
    cands.swap(keep);
    size_t chosen = 0;
    if (cands.size() > 1)
    {
        // The distances are equal by now, so the sum of the parameter ranks without the result
        // decides. On a further tie the earliest candidate stays, as only a lower score replaces
        // it.
        long lowest = LONG_MAX;
        for (size_t k = 0; k < cands.size(); ++k)
        {
            const ZCC_Instruction *c = cands[k].ins;
            long score = distance(cands[k]);
            for (int p = 0; p < c->getArgCount(); ++p)
                if (p != c->getFirstWritten())
                    score += typeDistanceRank(c->getArgType(p));
            if (score < lowest)
            {
                lowest = score;
                chosen = k;
            }
        }
        std::vector<ZCC_Instruction *> all;
        for (const Candidate &c : cands)
            all.push_back(c.ins);
        zc.reportAt(2005, &s, zc.ambiguityText(op.c_str(), cands[chosen].ins, all).c_str(),
                    "");
        status = 3;
    }
    // Copied out first, because assign must not be given a reference into the vector it refills.
    // The list must hold at least one candidate here; inferStatement checks that before ranking.
    const Candidate one = cands[chosen];
    cands.assign(1, one);
    mask = typeBit(resultType(one.ins));
    return status;
}
}

// Stamps the declared return type on the arguments of each returninline statement. inferStatement
// then infers the returned value for that one type rather than for all types. Return types outside
// 0 to 8 change nothing.
void
ZCC_Compiler::bindReturnTypes(ZCC_UserFunction *f)
{
    if (!isTypeCode(f->returnType))
        return;
    for (unsigned i = 0; i < f->body.entries(); ++i)
    {
        ZCC_Statement *s = f->body(i);
        if (named(s->getName(), "returninline"))
            for (int j = 0; j < s->getArgs().count; ++j)
                s->mutableArgs().types[j] = f->returnType;
    }
}

// Checks the arguments against the first candidate and turns int constants into float ones where a
// float is taken. The result is true when all checked arguments fit; a differing known type ends
// the check at once, while an argument of open type only spoils the result, so that constants
// before it are still converted.
bool
ZCC_Compiler::castConstantArgs(ZCC_Statement &s, bool omitted)
{
    if (s.candidates().entries() == 0)
        return false;
    const ZCC_Instruction *ins = s.candidates()(0);
    ZCC_ArgList &a = s.mutableArgs();
    bool ok = true;
    for (int j = a.count - 1; j >= 0; --j)
    {
        const int k = parameterOf(ins, omitted, j);
        if (k < 0)
            continue;
        const int p = ins->getArgType(k);
        if (a.types[j] == p)
            continue;
        if (a.types[j] == ZCC_TYPE_INT && p == ZCC_TYPE_FLOAT && a.names[j]
            && a.names[j][0] == '&')
            if (ZCC_Symbol *twin = mySymbols->floatTwinOfIntConstant(a.names[j], true))
            {
                setArg(a, j, twin->internalName.buffer(), ZCC_TYPE_FLOAT);
                continue;
            }
        if (isTypeCode(a.types[j]))
            return false;
        ok = false;
    }
    return ok;
}

// mask goes in as the result types wanted and may come back narrowed to those possible; masks
// keeps what was found per statement for later users. The path is: type the operands, match
// instructions, narrow them by result and by operand, recurse into open operands, and mark the
// statement resolved if one instruction is left. Status 0 is success or a statement left open, 3
// an ambiguity settled by ranking, 4 a failure that ends the enclosing inferences. strict adds
// ranking even without an expected type.
int
ZCC_Compiler::inferStatement(const ZCC_RenameTable &rename, ZCC_Statement &s,
                             unsigned &mask, std::vector<unsigned> &masks,
                             int expected, bool strict)
{
    if (myInferDepth >= theMaxInferDepth)
        return 0;
    // A guard object, because the function has many exits and each must give its depth back.
    struct Depth
    {
        int &d;
        explicit Depth(int &depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } depth(myInferDepth);
    unsigned spare = 0;
    // The serial is noted so that inferTypes can clear just these entries of the shared table. A
    // serial outside the table gets the spare, whose content is lost.
    auto maskOf = [&](const ZCC_Statement *r) -> unsigned & {
        const int serial = r->getSerial();
        if (serial >= 0 && serial < (int)masks.size())
        {
            if (&masks == &myInferMasks)
                myInferTouched.push_back(serial);
            return masks[(size_t)serial];
        }
        spare = 0;
        return spare;
    };
    ZCC_ArgList &a = s.mutableArgs();
    const int n = a.count;
    // The types before step 1 fills any in. Step 8 compares with them to skip operands that were
    // typed before this call.
    std::vector<int> saved(a.types, a.types + n);
    int status = 0;

    // 1. the types the operands are known to have
    const int known = knownOperandTypes(*this, rename, s, masks, strict);
    if (known >= 0)
        return known;

    // 2. the instructions that take them
    int wanted = singleType(mask);
    std::string op(s.getName() ? s.getName() : "");
    // The suffix is not part of the instruction name: "add=" is matched as "add" and "set?" as
    // "set". match is told whether there was one.
    const size_t cut = op.find_first_of("=?");
    if (cut != std::string::npos)
        op.resize(cut);
    const char *first = n == 2 ? a.names[0] : nullptr;
    std::vector<ZCC_Instruction *> found;
    myInstructions.match(found, op.c_str(), a,
                         s.getExpectedType() != -1 ? s.getExpectedType() : wanted,
                         cut == std::string::npos);
    // A changed first name pointer shows that match exchanged the two operands; saved has to
    // follow, or step 8 would compare types of different operands.
    if (first && a.names[0] != first)
        std::swap(saved[0], saved[1]);  // the operands were swapped
    preferFullMatches(found, n);
    std::vector<Candidate> cands;
    for (ZCC_Instruction *c : found)
        cands.push_back({c, c->matchMark != 0});
    auto store = [&]() {
        s.candidates().resize(0);
        for (const Candidate &c : cands)
            s.candidates().append(c.ins);
    };

    // 3. a call of a user function or a return
    if (cands.empty())
    {
        std::string base(op);
        if (base.find('@') != std::string::npos)
            base.resize(base.find('@'));
        if (ZCC_UserFunction *f = myUserFunctions.findFunction(base.c_str()))
        {
            s.replaceExpectedType(f->returnType);
            if (isTypeCode(f->returnType))
                maskOf(&s) = typeBit(f->returnType);
            if (n == f->args.count)
                for (int i = n - 1; i >= 0; --i)
                    if (ZCC_Statement *r = openOperand(a.names[i]))
                    {
                        unsigned m = typeBit(f->args.types[i]);
                        const int st = inferStatement(rename, *r, m, masks,
                                                      f->args.types[i], strict);
                        if (st > 3)
                            return st;
                        status = std::max(status, st);
                    }
        }
        else if (op == "returninline")
            for (int i = n - 1; i >= 0; --i)
                if (ZCC_Statement *r = openOperand(a.names[i]))
                {
                    unsigned m = isTypeCode(a.types[i]) ? typeBit(a.types[i]) : theAllTypes;
                    const int st = inferStatement(rename, *r, m, masks, -1, strict);
                    if (st > 3)
                        return st;
                    status = std::max(status, st);
                }
        s.candidates().resize(0);
        return status;
    }

    // 4. the result types they can give
    unsigned results = 0;
    for (const Candidate &c : cands)
        if (hasResult(c.ins) && !c.ins->isFunction())
            results |= typeBit(resultType(c.ins));
    // Example: 12 wanted (types 2 and 3) and 24 possible (3 and 4) leave 8, so wanted becomes 3.
    // Nothing in common gives -3.
    mask &= results;
    wanted = mask == 0 ? -3 : singleType(mask);

    // 5. none wanted: only functions
    if (wanted == -3)
    {
        std::vector<Candidate> keep;
        for (const Candidate &c : cands)
            if (c.ins->isFunction())
                keep.push_back(c);
        cands.swap(keep);
        if (cands.empty())
        {
            s.candidates().resize(0);
            mask = results;
            return 4;
        }
        // Functions are kept whatever they return, so step 7 must not filter by result.
        wanted = ZCC_TYPE_VOID;
    }

    if (!strict && wanted != -1)
    {
        // 6. one result type wanted
        if (isTypeCode(wanted))
        {
            std::vector<Candidate> keep;
            for (const Candidate &c : cands)
                if (resultType(c.ins) == wanted)
                    keep.push_back(c);
            cands.swap(keep);
            // The result type is written to an argument only if all candidates put the result at
            // the same place and none left it out; otherwise the index could mean an input.
            bool samePosition = !cands.empty();
            for (const Candidate &c : cands)
                if (c.omitted || c.ins->getFirstWritten() != cands[0].ins->getFirstWritten())
                    samePosition = false;
            const int rp = samePosition ? cands[0].ins->getFirstWritten() : -1;
            if (rp >= 0 && rp < n && !isTypeCode(a.types[rp]))
                a.types[rp] = wanted;
        }
    }
    else
    {
        // 7. narrowed by the result and the operands, then ranked
        if (wanted != ZCC_TYPE_VOID)
        {
            std::vector<Candidate> keep;
            for (const Candidate &c : cands)
                if (typeBit(resultType(c.ins)) & mask)
                    keep.push_back(c);
            cands.swap(keep);
        }
        // Operands inferred earlier limit the candidates; a mask of 0 says that nothing is known
        // and must not empty the list.
        for (int j = 0; j < n; ++j)
            if (ZCC_Statement::serialFromRefName(a.names[j]) >= 0)
                if (ZCC_Statement *r = ZCC_Statement::lookupByRefName(a.names[j]))
                    if (maskOf(r))
                        keepTakingAt(cands, j, maskOf(r));
        // Without strict or an expected type several candidates may be left, and the statement can
        // then stay unresolved until the strict pass takes it up.
        if ((strict || isTypeCode(expected)) && !cands.empty())
            status = std::max(status, rankCandidates(*this, s, op, expected, strict, cands,
                                                     mask));
    }

    // 8. the operands narrowed to what the candidates take
    for (const Candidate &c : cands)
        maskOf(&s) |= typeBit(resultType(c.ins));
    // For an assignment the type of the destination is passed down as expected type, so that
    // ranking prefers an operand value close to it.
    const bool assignLike = n == 2
                            && (named(s.getName(), "set") || named(s.getName(), "add=")
                                || named(s.getName(), "mul=") || named(s.getName(), "div=")
                                || named(s.getName(), "sub="));
    for (int i = n - 1; i >= 0; --i)
    {
        if (i == 0 && !strict && n == 2 && named(s.getName(), "set?"))
            break;
        if (a.types[i] != ZCC_TYPE_VOID && a.types[i] == saved[(size_t)i])
            continue;
        // takes is passed by reference and may come back narrowed to the types the operand can
        // give. The candidates are then filtered with it before the next operand, whose own choice
        // is narrowed in turn.
        unsigned takes = parameterMask(cands, i);
        if (ZCC_Statement *r = openOperand(a.names[i]))
        {
            const int st = inferStatement(rename, *r, takes, masks,
                                          assignLike ? a.types[0] : -1, strict);
            if (st > 3)
            {
                s.candidates().resize(0);
                return st;
            }
            status = std::max(status, st);
        }
        if (cands.size() > 1)
            keepTakingAt(cands, i, takes);
    }

    // 9. resolved with one instruction left
    store();
    if (cands.size() == 1)
    {
        s.setResolved(1);
        // Has to come before the loop: it finds the constants to convert by their int type, and
        // the loop overwrites the types.
        castConstantArgs(s, cands[0].omitted);
        for (int j = 0; j < n; ++j)
        {
            const int k = parameterOf(cands[0].ins, cands[0].omitted, j);
            if (k >= 0)
                a.types[j] = cands[0].ins->getArgType(k);
        }
    }
    return status;
}

// Brings the two values of a conditional to one type. The first value is argument 0 of one
// statement, the second is argument 1 of the other. An int constant facing a float is replaced by
// its float twin; equal types become the expected type of both if neither had one; a type still
// void is left for a later call. Different types are accepted if both statements are resolved to
// the same result type, else reported, and the conditional is marked dead.
void
ZCC_Compiler::unifyConditionalBranch(ZCC_StatementList &list, int index, int count)
{
    if (index < 0 || index >= count || index >= (int)list.entries())
        return;
    ZCC_Statement *c = list(index);
    const ZCC_ArgList &ca = c->getArgs();
    if (ca.count < 2)
        return;
    ZCC_Statement *sa = ZCC_Statement::lookupByRefName(ca.names[0]);
    ZCC_Statement *sb = ZCC_Statement::lookupByRefName(ca.names[1]);
    if (!sa || !sb || sa->getArgs().count < 1 || sb->getArgs().count < 2)
        return;
    ZCC_ArgList &aa = sa->mutableArgs();
    ZCC_ArgList &ba = sb->mutableArgs();
    auto intConstant = [](const ZCC_ArgList &l, int j) {
        return l.types[j] == ZCC_TYPE_INT && l.names[j] && l.names[j][0] == '&';
    };
    auto bothFloat = [&]() {
        if (sa->getExpectedType() == -1 && sb->getExpectedType() == -1)
        {
            sa->setExpectedType(ZCC_TYPE_FLOAT);
            sb->setExpectedType(ZCC_TYPE_FLOAT);
        }
    };
    ZCC_Symbol *twin = nullptr;
    if (ba.types[1] == ZCC_TYPE_FLOAT && intConstant(aa, 0)
        && (twin = mySymbols->floatTwinOfIntConstant(aa.names[0], true)) != nullptr)
    {
        setArg(aa, 0, twin->internalName.buffer(), ZCC_TYPE_FLOAT);
        ba.types[0] = ZCC_TYPE_FLOAT;
        // Cleared so that the statement is inferred again with its new float argument; its old
        // candidates were matched for an int.
        sa->setResolved(0);
        sa->candidates().resize(0);
        bothFloat();
        return;
    }
    if (aa.types[0] == ZCC_TYPE_FLOAT && intConstant(ba, 1)
        && (twin = mySymbols->floatTwinOfIntConstant(ba.names[1], true)) != nullptr)
    {
        setArg(ba, 1, twin->internalName.buffer(), ZCC_TYPE_FLOAT);
        sb->setResolved(0);
        sb->candidates().resize(0);
        bothFloat();
        return;
    }
    const int ta = aa.types[0], tb = ba.types[1];
    if (ta == tb)
    {
        if (isTypeCode(ta) && sa->getExpectedType() == -1 && sb->getExpectedType() == -1)
        {
            sa->setExpectedType(ta);
            sb->setExpectedType(ta);
        }
        return;
    }
    if (ta == ZCC_TYPE_VOID || tb == ZCC_TYPE_VOID)
        return;
    if (sa->isResolved() && sb->isResolved() && sa->candidates().entries() == 1
        && sb->candidates().entries() == 1
        && resultType(sa->candidates()(0)) == resultType(sb->candidates()(0)))
        return;
    reportAt(1042, c, "", "");
    c->setDead(1);
    skipStatements(list, index, nullptr, true);
}

// Makes a loose pass forward over the body, and at each end marker a strict pass back over the
// source statement just ended. Returned is the highest status met; a failure in one statement does
// not keep the others from being inferred.
int
ZCC_Compiler::inferTypes(ZCC_UserFunction *f, const ZCC_RenameTable &rename)
{
    // one mask per statement serial there is, all zero: the shared table
    // (only what a call touched is cleared again), or a new one when calls nest
    std::vector<unsigned> nested;
    std::vector<unsigned> &masks = myInferCalls ? nested : myInferMasks;
    masks.resize((size_t)ZCC_Statement::registryCount() + 1, 0u);
    ++myInferCalls;
    ZCC_StatementList &body = f->body;
    const int n = (int)body.entries();
    int status = 0;
    auto infer = [&](ZCC_Statement &s, bool strict) {
        unsigned m = theAllTypes;
        status = std::max(status, inferStatement(rename, s, m, masks, -1, strict));
    };
    for (int i = 0; i < n; ++i)
    {
        ZCC_Statement &s = *body(i);
        if (!s.getName())
            continue;
        if (isEndOfStatement(&s))
        {
            // the source statement again, from its value down, strictly
            s.setResolved(1);
            // Back to front, so that the statement yielding the value comes first and reaches its
            // operands by recursion. With markers at 3 and 7 this visits 6, 5, 4.
            for (int k = i - 1; k >= 0 && !isEndOfStatement(body(k)); --k)
            {
                ZCC_Statement &t = *body(k);
                if (t.isDead())
                    continue;
                if (named(t.getName(), "#END_COND"))
                    unifyConditionalBranch(body, k, n);
                // Tested again, as unifyConditionalBranch may just have marked it dead.
                if (!t.isDead() && !t.isResolved())
                    infer(t, true);
            }
        }
        else if (named(s.getName(), "#END_COND"))
        {
            if (s.isDead())
                continue;
            unifyConditionalBranch(body, i, n);
            if (!s.isDead())
                infer(s, false);
        }
        else if (!s.isDead() && !s.isResolved())
            infer(s, false);
    }
    --myInferCalls;
    // A nested call must leave myInferTouched alone, since it holds the entries of the outer call,
    // whose masks are still in use.
    if (&masks == &myInferMasks)
    {
        for (int serial : myInferTouched)
            masks[(size_t)serial] = 0u;
        myInferTouched.clear();
    }
    return status;
}
