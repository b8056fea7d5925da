// Lowering of the block operations: if/else/end, the loops, gather,
// forpoints and illuminance.
#include "ZCC_LoweringTools.h"

#include "ZCC_SymbolTable.h"
#include "ZCC_Types.h"

#include <algorithm>
#include <string>

using namespace ZCC_Lowering;

namespace
{
// A temporary goes by its internal name when it has one; other symbols go by their declared name.
std::string
condText(ZCC_Symbol *c)
{
    return std::string(c->internalName.isstring() && c->temporary
                           ? c->internalName.buffer() : c->name.nonNullBuffer());
}
}

// Gives 0 with cond set, 1 for an operand already marked ERROR, or 4 after reporting an unknown or
// non-int variable. cond is null for each nonzero status, and that is what lowerIf and lowerWhile
// test.
int
ZCC_Compiler::conditionOf(Expansion &x, ZCC_Statement &b, ZCC_Symbol *&cond)
{
    cond = nullptr;
    const ZCC_ArgList &a = b.getArgs();
    // A statement without arguments is treated like one with an erroneous operand, so it adds no
    // message here.
    const char *m = a.count ? x.map(a.names[0]) : "ERROR";
    if (named(m, "ERROR"))
        return 1;
    cond = findVariable(m, true);
    if (!cond)
    {
        reportAt(1008, &b, m, "");
        return 4;
    }
    if (cond->type != ZCC_TYPE_INT)
    {
        reportAt(1035, &b, m, "");
        cond = nullptr;
        return 4;
    }
    return 0;
}

// Turns the name and type pairs into a temporary argument list for emit and frees it afterwards.
// Without positioned, the instruction carries -1 for file, line and column. The status is passed
// on for openedBlock to judge.
int
ZCC_Compiler::emitBlockOp(ZCC_Statement &b, const char *op, const BlockArgs &list,
                          bool positioned, ZCC_StatementList *&target)
{
    ZCC_ArgList a;
    a.init();
    for (const auto &p : list)
        a.append(p.first.c_str(), p.second);
    const int st = emit(op, a, target, -1, positioned ? b.getFileId() : -1,
                        positioned ? b.getLine() : -1, positioned ? b.getColumn() : -1,
                        nullptr);
    a.clear(true);
    return st;
}

// The text depends on the current state of the iteration stack, so callers ask after their push
// and before their pop.
std::string
ZCC_Compiler::blockLabel(int which)
{
    UT_String l;
    myIterationStack.getLabel(which, l);
    return std::string(l.nonNullBuffer());
}

// A loop's opening: its block, the marker and label 1.
int
ZCC_Compiler::openLoop(ZCC_Statement &b, int kind, int message, const char *marker,
                       ZCC_StatementList *&target)
{
    // Pushed first because label 1 below is read from the new block. lowerEnd later jumps back to
    // that label.
    if (!myIterationStack.push(kind, nullptr, nullptr))
    {
        reportAt(message, &b, "", "");
        return 5;
    }
    ++myOpenBlocks;
    appendBareStatement(target, marker);
    appendBareStatement(target, blockLabel(1).c_str());
    return 0;
}

// A block instruction emitted: a failed one pops its block again, a good
// one indents what follows.
int
ZCC_Compiler::openedBlock(int st)
{
    // Statuses below 4, such as 1 or 3, still count as an opened block.
    if (st >= 4)
    {
        UT_String dummy;
        myIterationStack.pop(dummy);
    }
    else
        ++blockDepth;
    return st;
}

// Resolves the operands to name and type pairs. Erroneous and unknown ones are left out, so args
// can be shorter than the statement's list and its positions can shift; an unknown name also
// raises the status to 4, while an ERROR operand leaves it alone.
int
ZCC_Compiler::collectBlockArgs(Expansion &x, ZCC_Statement &b, BlockArgs &args)
{
    int st = 0;
    bool reported = false;
    const ZCC_ArgList &a = b.getArgs();
    for (int k = 0; k < a.count; ++k)
    {
        const char *m = x.map(a.names[k]);
        if (named(m, "ERROR"))
        {
            // Message 1041 is given at most once a statement, however many such operands it has.
            if (a.types[k] == -4 && !reported)
            {
                reportAt(1041, &b, "", "");
                reported = true;
            }
            continue;
        }
        ZCC_Symbol *v = findVariable(m, true);
        if (!v)
        {
            reportAt(1008, &b, m, "");
            st = std::max(st, 4);
            continue;
        }
        args.push_back({m, v->type});
    }
    return st;
}

int
ZCC_Compiler::lowerIf(Expansion &x, ZCC_Statement &b, ZCC_StatementList *&target)
{
    ZCC_Symbol *c;
    int st = conditionOf(x, b, c);
    // an erroneous condition was reported where it was made: the block is
    // skipped up to its end without a further message
    if (!c)
        return std::max(st, 4);
    const std::string cn = condText(c);
    // The condition's names are stored with the block so that else and end can name the same
    // condition again.
    if (!myIterationStack.push(ITER_IF, c->name.nonNullBuffer(),
                               c->internalName.nonNullBuffer()))
    {
        reportAt(14, &b, "", "");
        return 5;
    }
    ++myOpenBlocks;
    // Label 1 is named here before it is placed: lowerElse places it, or lowerEnd when there is no
    // else. Labels are passed with type code 8.
    return openedBlock(
        std::max(st, emitBlockOp(b, "if", {{blockLabel(1), 8}, {cn, 3}}, true, target)));
}

int
ZCC_Compiler::lowerElse(ZCC_Statement &b, ZCC_StatementList *&target)
{
    UT_String cond;
    if (!myIterationStack.enterElse(cond))
    {
        reportAt(15, &b, "", "");
        return 5;
    }
    // Leaves the indentation of the if branch; it is added again below only when the else was
    // emitted.
    blockDepth = std::max(0, blockDepth - 1);
    // The if instruction named label 1, so it goes ahead of the else instruction, which in turn
    // names label 2 for lowerEnd to place.
    appendBareStatement(target, blockLabel(1).c_str());
    // The stack hands back only a name, so the symbol is looked up again for its output name; if
    // it is not found, the stored name is used as it is.
    ZCC_Symbol *c = findVariable(cond.nonNullBuffer(), true);
    const std::string cn = c ? condText(c) : std::string(cond.nonNullBuffer());
    const int st = emitBlockOp(b, "else", {{blockLabel(2), 8}, {cn, 3}}, true, target);
    if (st < 4)
        ++blockDepth;
    return st;
}

// Closes the innermost block. An if gets label 1 and "endif", an else gets label 2 and "endel",
// and a loop gets a jump to label 1 followed by label 2.
int
ZCC_Compiler::lowerEnd(ZCC_Statement &b, ZCC_StatementList *&target)
{
    // The labels and the kind must be read before the pop, which removes the block they belong to.
    const std::string l1 = blockLabel(1), l2 = blockLabel(2);
    UT_String cond;
    const int depthBefore = myIterationStack.entries();
    const int topKind = myIterationStack.topKind();
    // The depth is tested first, so an empty stack is not popped.
    if (!depthBefore || !myIterationStack.pop(cond) || topKind == 0)
    {
        reportAt(17, &b, "", "");
        return 5;
    }
    blockDepth = std::max(0, blockDepth - 1);
    myOpenBlocks = std::max(0, myOpenBlocks - 1);
    ZCC_Symbol *c = findVariable(cond.nonNullBuffer(), true);
    const std::string cn = c ? condText(c) : std::string(cond.nonNullBuffer());
    switch (topKind)
    {
    case ITER_IF:
        appendBareStatement(target, l1.c_str());
        return emitBlockOp(b, "endif", {{cn, 3}}, false, target);
    case ITER_ELSE:
        appendBareStatement(target, l2.c_str());
        return emitBlockOp(b, "endel", {{cn, 3}}, false, target);
    case ITER_ILLUMINANCE:
        // Lets the next illuminance loop open; lowerIlluminance refuses one while this is set.
        myInsideIlluminance = 0;
        // fall through
    default:
    {
        // The jump returns to label 1 at the loop's opening. Label 2 comes after it, because it is
        // the label named by the "while", "ngather", "pointloop" or "nlight" instruction and must
        // lie outside the loop.
        const int st = emitBlockOp(b, "jump", {{l1, 8}}, false, target);
        appendBareStatement(target, l2.c_str());
        return st;
    }
    }
}

// Kept apart from lowerWhile so that statements lowered between the two, such as those computing
// the condition, fall after label 1 and are repeated by the jump at the end.
int
ZCC_Compiler::lowerWhileStart(ZCC_Statement &b, ZCC_StatementList *&target)
{
    return openLoop(b, ITER_WHILE, 13, "bwhile", target);
}

int
ZCC_Compiler::lowerWhile(Expansion &x, ZCC_Statement &b, ZCC_StatementList *&target)
{
    ZCC_Symbol *c;
    int st = conditionOf(x, b, c);
    // an erroneous condition was reported where it was made: the block is
    // skipped up to its end without a further message
    if (!c)
        return std::max(st, 4);
    // The block is already on the stack from lowerWhileStart, so the condition is added to it
    // instead of being pushed with a new one.
    if (!myIterationStack.setCondition(c->name.nonNullBuffer(),
                                       c->internalName.nonNullBuffer()))
    {
        reportAt(13, &b, "", "");
        return 5;
    }
    return openedBlock(std::max(
        st, emitBlockOp(b, "while", {{blockLabel(2), 8}, {condText(c), 3}}, true, target)));
}

// Opens two blocks, the gather loop and an if inside it on a hidden int variable. Each end closes
// one block, so a gather needs two of them, and an else after the first part belongs to the inner
// if.
int
ZCC_Compiler::lowerGather(Expansion &x, ZCC_Statement &b, ZCC_StatementList *&target)
{
    if (!gatherAllowed())
    {
        reportAt(1053, &b, getContextName(), "");
        return 4;
    }
    if (openLoop(b, ITER_GATHER, 35, "bgather", target))
        return 5;
    // This variable links the two instructions: "ngather" takes it as its second argument and the
    // "if" below tests it.
    ZCC_Symbol *h = mySymbols->makeVariable(nullptr, ZCC_TYPE_INT,
                                            temporaryClass(ZCC_TYPE_INT));
    if (!h)
    {
        reportAt(19, &b, b.getName(), "");
        return 5;
    }
    h->access = 3;
    h->inUse = true;
    BlockArgs args;
    int st = collectBlockArgs(x, b, args);
    // The order is label 2, the hidden variable, then the statement's own operands.
    ZCC_ArgList a;
    a.init();
    a.append(blockLabel(2).c_str(), 8);
    a.append(h->internalName.buffer(), ZCC_TYPE_INT);
    for (const auto &p : args)
        a.append(p.first.c_str(), p.second);
    st = std::max(st, emit("ngather", a, target, -1, b.getFileId(), b.getLine(),
                           b.getColumn(), nullptr));
    a.clear(true);
    // Only the loop block is open at this point, so one pop undoes it; openedBlock does the same
    // for the inner if below.
    if (st >= 4)
    {
        UT_String dummy;
        myIterationStack.pop(dummy);
        return st;
    }
    ++blockDepth;
    if (!myIterationStack.push(ITER_IF, h->name.nonNullBuffer(),
                               h->internalName.nonNullBuffer()))
    {
        reportAt(14, &b, "", "");
        return 5;
    }
    ++myOpenBlocks;
    return openedBlock(std::max(
        st, emitBlockOp(b, "if", {{blockLabel(1), 8}, {h->internalName.buffer(), 3}}, true,
                        target)));
}

int
ZCC_Compiler::lowerForpointsStart(ZCC_Statement &b, ZCC_StatementList *&target)
{
    return openLoop(b, ITER_FORPOINTS, 32, "bpointloop", target);
}

int
ZCC_Compiler::lowerForpoints(Expansion &x, ZCC_Statement &b, ZCC_StatementList *&target)
{
    const ZCC_ArgList &a = b.getArgs();
    // A position, and optionally a radius.
    if (a.count < 1 || a.count > 2)
    {
        reportAt(1022, &b, "pointloop", "");
        return 4;
    }
    if (strcmp(getContextName(), "Image3d"))
    {
        reportAt(1046, &b, getContextName(), "");
        return 4;
    }
    const char *pos = x.map(a.names[0]);
    const char *rad = a.count > 1 ? x.map(a.names[1]) : nullptr;
    if (named(pos, "ERROR") || named(rad, "ERROR"))
        return 1;
    ZCC_Symbol *pv = findVariable(pos, true);
    ZCC_Symbol *rv = rad ? findVariable(rad, true) : nullptr;
    if (!pv || (rad && !rv))
    {
        reportAt(1008, &b, !pv ? pos : rad, "");
        return 4;
    }
    if (pv->type != ZCC_TYPE_VECTOR)
    {
        reportAt(1048, &b, pos, "");
        return 4;
    }
    if (rv && rv->type != ZCC_TYPE_FLOAT)
    {
        reportAt(1047, &b, rad, "");
        return 4;
    }
    std::string r = rad ? rad : "";
    // An omitted radius becomes the float constant 0, so the instruction is given three arguments
    // either way.
    if (!rad)
    {
        ZCC_ValueHolder zero;
        zero.setDouble(0);
        r = constantName(nullptr, ZCC_TYPE_FLOAT, &zero);
    }
    return openedBlock(
        emitBlockOp(b, "pointloop", {{blockLabel(2), 8}, {pos, 1}, {r, 2}}, true, target));
}

int
ZCC_Compiler::lowerIlluminance(ZCC_Statement &b, ZCC_StatementList *&target)
{
    if (!illuminanceAllowed())
    {
        reportAt(1036, &b, getContextName(), "");
        return 4;
    }
    // Illuminance loops cannot nest; the flag stays set until lowerEnd closes this one.
    if (myInsideIlluminance)
    {
        reportAt(29, &b, "", "");
        return 5;
    }
    if (!myIterationStack.push(ITER_ILLUMINANCE, nullptr, nullptr))
    {
        reportAt(16, &b, "", "");
        return 5;
    }
    ++myOpenBlocks;
    myInsideIlluminance = 1;
    appendBareStatement(target, "blight");
    // Must be taken before the label is appended, while the marker is still the last statement.
    // lowerLight fills in its arguments later.
    myPendingLight = target->last();
    appendBareStatement(target, blockLabel(1).c_str());
    return 0;
}

int
ZCC_Compiler::lowerLight(Expansion &x, ZCC_Statement &b, ZCC_StatementList *&target)
{
    if (b.getArgs().count > 255)
    {
        reportAt(3, &b, "", "");
        return 5;
    }
    BlockArgs args;
    int st = collectBlockArgs(x, b, args);
    size_t lead = 0;
    // Counts the operands before the first string: a position, then optionally an axis, an angle
    // and a mask. Types vector, vector, float, string, string give a lead of 3, so the mask takes
    // its default and the last two operands go to the "blight" marker.
    while (lead < args.size() && args[lead].second != ZCC_TYPE_STRING)
        ++lead;
    if (lead < 1 || lead > 4)
    {
        reportAt(1022, &b, "nlight", "");
        return std::max(st, 4);
    }
    // The operands from the first string on belong to the marker that lowerIlluminance already
    // placed. The pointer is cleared so that another "nlight" cannot overwrite them.
    if (myPendingLight)
    {
        ZCC_ArgList trailing;
        trailing.init();
        for (size_t k = lead; k < args.size(); ++k)
            trailing.append(args[k].first.c_str(), args[k].second);
        myPendingLight->setArgs(trailing);
        myPendingLight->setOwnership(ZCC_Statement::ARGS_OWNED);
        trailing.clear(true);
        myPendingLight = nullptr;
    }
    // Defaults for omitted operands: the axis is N, the angle pi/2 and the mask 6. A constant is
    // made only for an operand that is missing.
    ZCC_ValueHolder angle, mask;
    angle.setDouble(1.5707963267948966);
    mask.setDouble(6);
    const std::string axis = lead > 1 ? args[1].first : std::string("N");
    const std::string cone =
        lead > 2 ? args[2].first : std::string(constantName(nullptr, ZCC_TYPE_FLOAT, &angle));
    const std::string bits =
        lead > 3 ? args[3].first : std::string(constantName(nullptr, ZCC_TYPE_INT, &mask));
    st = std::max(st, emitBlockOp(b, "nlight",
                                  {{blockLabel(2), 8}, {args[0].first, args[0].second},
                                   {axis, ZCC_TYPE_VECTOR},
                                   {cone, lead > 2 ? args[2].second : 2},
                                   {bits, lead > 3 ? args[3].second : 3}},
                                  true, target));
    return openedBlock(st);
}

// Dispatches on the statement's name. Loops arrive as two statements, the opening marker first and
// then the instruction that tests or iterates, except gather, which does both in one. A name
// matching none of them emits nothing and gives 0.
int
ZCC_Compiler::lowerBlock(Expansion &x, ZCC_Statement &b, ZCC_StatementList *&target)
{
    const char *nm = b.getName();
    if (named(nm, "if"))
        return lowerIf(x, b, target);
    if (named(nm, "else"))
        return lowerElse(b, target);
    if (named(nm, "end"))
        return lowerEnd(b, target);
    if (named(nm, "bwhile"))
        return lowerWhileStart(b, target);
    if (named(nm, "while"))
        return lowerWhile(x, b, target);
    if (named(nm, "gatherloop"))
        return lowerGather(x, b, target);
    if (named(nm, "bpointloop"))
        return lowerForpointsStart(b, target);
    if (named(nm, "pointloop"))
        return lowerForpoints(x, b, target);
    if (named(nm, "blight"))
        return lowerIlluminance(b, target);
    if (named(nm, "nlight"))
        return lowerLight(x, b, target);
    return 0;
}
