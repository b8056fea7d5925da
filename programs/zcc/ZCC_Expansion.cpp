// Lowering: a user function expanded inline, its recorded body replayed
// through the instruction choice.
#include "ZCC_LoweringTools.h"

#include "ZCC_Instruction.h"
#include "ZCC_SymbolTable.h"
#include "ZCC_Types.h"
#include "ZCC_UserFunction.h"

#include <algorithm>
#include <string>

using namespace ZCC_Lowering;

namespace
{
// These run on across expansions, so that two expansions of the same function get different end
// labels and return variables.
int theInlineCounter = 0;
int theReturnCounter = 0;

bool
isBlockName(const char *n)
{
    for (const char *b : {"if", "else", "end", "bwhile", "while", "gatherloop",
                          "bpointloop", "pointloop", "blight", "nlight"})
        if (named(n, b))
            return true;
    return false;
}
}

// Expands a call of f into target. The arguments and locals get their caller-side names in the
// rename table, the body is replayed through it, and args[0] is then overwritten with the name and
// type of the result. The return value is the highest status met: 3 goes with a warning, 4 with an
// error and 5 with giving up.
int
ZCC_Compiler::expandFunction(ZCC_UserFunction *f, ZCC_ArgList &args, int fileId,
                             int line, int column, ZCC_StatementList *&target)
{
    int status = 0;
    const bool shader = (f->flags & ZCC_UserFunction::FLAG_SHADER) != 0;
    pushInlineScope();
    ZCC_SymbolList *scope = currentInlineScope();
    if (shader && scope)
        mySymbols->stack().collectParameters(*scope);
    // Leaves the call with an error result. It pops the scope pushed above, so this exit stays
    // balanced like the normal one; bind counts already raised must be undone before it is called.
    auto fail = [&]() {
        report(1023, fileId, line, column, f->name.nonNullBuffer(), "");
        if (args.count > 0)
            setArg(args, 0, "ERROR", ZCC_TYPE_ERROR);
        popInlineScope();
        return 4;
    };
    if (args.count != f->args.count)
        return fail();
    Expansion x;
    x.function = f;
    std::vector<ZCC_Symbol *> bound;
    for (int i = args.count - 1; i >= 0; --i)
    {
        const int pt = f->args.types[i];
        if (args.types[i] != pt)
        {
            ZCC_Symbol *twin = nullptr;
            // The one conversion made here is from an int constant, whose name starts with '&', to
            // its float twin. Any other difference in type fails the call.
            if (args.types[i] == ZCC_TYPE_INT && pt == ZCC_TYPE_FLOAT && args.names[i]
                && args.names[i][0] == '&')
                twin = mySymbols->floatTwinOfIntConstant(args.names[i], true);
            if (!twin)
            {
                // Arguments are handled from the last to the first, so those already bound must be
                // released before leaving.
                for (ZCC_Symbol *b : bound)
                    ZCC_Symbol::adjustBindCount(b, -1);
                return fail();
            }
            setArg(args, i, twin->internalName.buffer(), ZCC_TYPE_FLOAT);
        }
        ZCC_Symbol *v = mySymbols->stack().findSymbol(args.names[i], true);
        if (v)
        {
            // The bind count holds the argument while the body is lowered. Without it, replay
            // could take a temporary argument for a free one and let arithmetic overwrite it,
            // although later statements may still read it.
            ZCC_Symbol::adjustBindCount(v, 1);
            bound.push_back(v);
        }
        x.rename.set(f->args.names[i], args.names[i]);
    }
    for (int i = (int)f->declarations.entries() - 1; i >= 0; --i)
    {
        const ZCC_Declaration *d = f->declarations(i);
        // Locals of a function are renamed so that they don't clash with the caller's names: local
        // x of function f becomes "_f_x_". A shader keeps its own names. A symbol already found
        // under the name is reused, and a storage outside 0 to 3 is taken as 1.
        const std::string inl = shader ? std::string(d->getName())
                                       : "_" + std::string(f->name.nonNullBuffer()) + "_"
                                             + d->getName() + "_";
        ZCC_Symbol *v = mySymbols->stack().findSymbol(inl.c_str(), true);
        if (!v)
            v = mySymbols->makeVariable(inl.c_str(), d->getType(),
                                        d->getStorage() >= 0 && d->getStorage() <= 3
                                            ? d->getStorage() : 1);
        // The loop goes on after a failure so that other bad declarations are reported too. The
        // failed one gets no entry in the rename table.
        if (!v)
        {
            report(1004, d->getFileId(), d->getLine(), d->getColumn(), d->getName(), "");
            status = std::max(status, 4);
            continue;
        }
        if (scope)
            collectLocalSymbol(*scope, v);
        x.rename.set(d->getName(), inl.c_str());
    }
    if (scope)
        setVisible(*scope);
    // Done before the flag is set below, so it happens on the first expansion of a function and
    // not on later ones.
    if (!(f->flags & ZCC_UserFunction::FLAG_EXPANDED) && !shader)
        bindReturnTypes(f);
    f->flags |= ZCC_UserFunction::FLAG_EXPANDED;
    // Inference only narrows the choices: what it reports is logged, and
    // where it gives up the lowering matches the statement itself.
    inferTypes(f, x.rename);
    bool hasReturn = false;
    for (unsigned i = 0; i < f->body.entries(); ++i)
        if (named(f->body(i)->getName(), "returninline"))
            hasReturn = true;
    std::string endLabel;
    if (shader)
        ++blockDepth;
    else if (hasReturn)
    {
        // With blockDepth 1, function f and counter 0 the label is four spaces and ":f_0", ending
        // in a newline. The same text is given to pushinline here and appended after the body, so
        // the two must stay identical.
        endLabel = std::string((size_t)blockDepth * 4, ' ') + ":"
                   + f->name.nonNullBuffer() + "_" + std::to_string(theInlineCounter++)
                   + "\n";
        ZCC_ArgList la;
        la.init();
        la.append(endLabel.c_str(), ZCC_TYPE_LABEL);
        status = std::max(status, emit("pushinline", la, target, -1, -1, -1, -1, nullptr));
        la.clear(true);
        ++blockDepth;
    }
    status = std::max(status, replay(x, target));
    // Undoes the increment made above under the same condition, before the end label and popinline
    // are appended.
    if (shader || hasReturn)
        blockDepth = std::max(0, blockDepth - 1);
    if (!shader && hasReturn)
    {
        appendBareStatement(target, endLabel.c_str());
        appendBareStatement(target, "popinline");
    }
    if (args.count == 0)
    {
        // make room for the call's value
        args.clear(true);
        args.init();
        args.append("", ZCC_TYPE_VOID);
    }
    // The order matters: a void function or a shader has no value, even if something was returned.
    // Otherwise the variable made by the first lowered return is the result, and its absence means
    // that no return delivered a value.
    if (f->returnType == ZCC_TYPE_VOID || shader)
        setArg(args, 0, "VOID", ZCC_TYPE_VOID);
    else if (x.returnVariable)
        setArg(args, 0, x.returnVariable->name.nonNullBuffer(), x.returnVariable->type);
    else
    {
        report(1026, f->fileId, f->line, f->column, f->name.nonNullBuffer(), "");
        status = std::max(status, 4);
        setArg(args, 0, "ERROR", ZCC_TYPE_ERROR);
    }
    // Balances the increments made for the arguments, now that the body no longer needs them held.
    for (ZCC_Symbol *b : bound)
        ZCC_Symbol::adjustBindCount(b, -1);
    popInlineScope();
    return status;
}

// Lowers the recorded statements in order. After a statement is lowered, its reference name is
// mapped to the variable holding the result, which is how later statements find their operands. A
// result mapped to "ERROR" makes its users drop out quietly, so one fault is not reported again at
// each use.
int
ZCC_Compiler::replay(Expansion &x, ZCC_StatementList *&target)
{
    ZCC_StatementList &body = x.function->body;
    int status = 0;
    const int n = (int)body.entries();
    // A shader is expanded once: its recorded statements go as soon as
    // they are lowered (what refers to them went through the rename table).
    const bool shader = (x.function->flags & ZCC_UserFunction::FLAG_SHADER) != 0;
    int kept = 0;
    for (int i = 0; i < n; ++i)
    {
        // Deletion waits for the next round because b refers to the statement being lowered. The
        // last statement is left in place, since the test for a final return below reads its name.
        for (; shader && kept < i && kept < n - 1; ++kept)
        {
            delete body(kept);
            body(kept) = nullptr;
        }
        if (!body(i))
            continue;
        ZCC_Statement &b = *body(i);
        const char *nm = b.getName();
        if (!nm)
            continue;
        if (b.isDead())
        {
            x.rename.set(b.getRefName(), "ERROR");
            continue;
        }
        int st = 0;
        bool blockRule = false;
        if (named(nm, "#END_COND"))
            continue;
        if (named(nm, "End_Of_Stmt"))
        {
            x.eosStatus = 0;
            if (b.getArgs().count > 0)
            {
                const char *v = x.map(b.getArgs().names[0]);
                ZCC_Symbol *sym = mySymbols->stack().findSymbol(v, true);
                // A temporary left over at the end of a statement is a result nobody used, which
                // earns a warning unless it was marked discardable. A name without a symbol is an
                // error, apart from VOID and ERROR.
                if (sym && sym->temporary && !myDiscardable.count(sym))
                {
                    reportAt(2001, &b, "", "");
                    x.eosStatus = 3;
                }
                else if (sym)
                    myDiscardable.erase(sym);
                else if (v && !named(v, "VOID") && !named(v, "ERROR"))
                {
                    reportAt(1008, &b, v, "");
                    x.eosStatus = 4;
                }
            }
            // The marks hold for one source statement. The eosStatus set here stays in force until
            // the next End_Of_Stmt and is merged into the statuses computed in between.
            myDiscardable.clear();
            status = std::max(status, x.eosStatus);
            appendBareStatement(target, "#EOS");
            continue;
        }
        // A return also counts as last when just the closing End_Of_Stmt follows it, as the code
        // then runs on to the end label without a jump.
        if (named(nm, "returninline"))
            st = lowerReturn(x, b, i == n - 1 || (i == n - 2 && named(body(n - 1)->getName(), "End_Of_Stmt")), target);
        else if (isBlockName(nm))
        {
            st = lowerBlock(x, b, target);
            // A failed block opener makes its whole body meaningless, so everything up to the
            // matching rule's "end" is skipped. blockRule then keeps the general skip at the
            // bottom of the loop from skipping a second time.
            if (st >= 4 && !named(nm, "end"))
            {
                skipStatements(body, i, "end", false);
                blockRule = true;
            }
        }
        else
        {
            // arithmetic, assignments and every other call
            const bool arith = named(nm, "add") || named(nm, "sub") || named(nm, "mul")
                               || named(nm, "div");
            const bool condSet = named(nm, "set?");
            std::string op(nm);
            // The part from '=' on is not used to choose the instruction: "add=" is matched as
            // "add". In the same way "set?" is lowered as a plain "set", with its extra work done
            // around the emit below.
            if (op.find('=') != std::string::npos)
                op.resize(op.find('='));
            if (condSet)
                op = "set";
            ZCC_ArgList a;
            if (!b.getArgs().copyTo(a))
            {
                reportAt(1, &b, nm, "");
                return std::max(status, 5);
            }
            if (b.getArgs().count == 0)
                a.count = 0;
            bool error = false;
            for (int k = a.count - 1; k >= 0; --k)
            {
                const bool wasMapped = x.mapped(a.names[k]);
                const char *m = x.map(a.names[k]);
                if (named(m, "VOID") || (named(m, "ERROR") && a.types[k] == -4))
                {
                    reportAt(1041, &b, "", "");
                    error = true;
                    continue;
                }
                if (named(m, "ERROR"))
                {
                    error = true;
                    continue;
                }
                int t = variableType(m, wasMapped);
                // A name that did not come from the rename table gets a second, wider lookup, but
                // its result is accepted just for names starting with '&' or '%'. Other names stay
                // negative and are reported as unknown.
                if (t < 0 && !wasMapped)
                    t = variableType(m, true) >= 0 && m && (m[0] == '&' || m[0] == '%')
                            ? variableType(m, true) : t;
                if (t < 0)
                {
                    reportAt(1008, &b, m, "");
                    st = 4;
                    error = true;
                    continue;
                }
                setArg(a, k, m, t);
            }
            // For an operand that was already "ERROR", st is still 0, so the loop simply goes on
            // with the next statement. An unknown name sets st to 4 and also skips statements that
            // follow.
            if (error)
            {
                x.rename.set(b.getRefName(), "ERROR");
                a.clear(true);
                status = std::max(status, std::max(st, x.eosStatus));
                if (st >= 4)
                    skipStatements(body, i, nullptr, false);
                continue;
            }
            int expected = b.getExpectedType();
            // An expected type of -2 means the type of the first operand, provided it lies in 0 to
            // 8.
            if (expected == -2 && a.count > 0 && a.types[0] >= 0 && a.types[0] <= 8)
                expected = a.types[0];
            if (arith && a.count == 2)
            {
                std::vector<ZCC_Instruction *> c;
                ZCC_ArgList probe;
                a.copyTo(probe);
                // inference has ordered the operands of its choice already
                keepFitting(myInstructions, b.candidates(), op.c_str(), a, c);
                const bool inferred = !c.empty();
                if (!inferred)
                    myInstructions.match(c, op.c_str(), probe, expected, true);
                if (c.empty())
                {
                    reportAt(1054, &b, operatorText(nm), operandTypesText(nm, a).c_str());
                    st = 4;
                }
                else
                {
                    // the operands as the matcher ordered them
                    for (int k = 0; k < 2; ++k)
                        setArg(a, k, probe.names[k], probe.types[k]);
                    ZCC_Symbol *first = mySymbols->stack().findSymbol(a.names[0], true);
                    // The result is read back from the first operand's place, so that operand must
                    // be free to overwrite. If it is not a temporary, or is bound or locked, it is
                    // copied with "set" first: for x + y with x a variable, x goes into a new
                    // temporary and the add works on that.
                    if (!(first && first->temporary && first->bindCount == 0
                          && first->lockCount == 0))
                    {
                        ZCC_ArgList one;
                        one.init();
                        one.append(a.names[0], a.types[0]);
                        st = emit("set", one, target, a.types[0], b.getFileId(),
                                  b.getLine(), b.getColumn(), nullptr);
                        if (st < 4 && !named(one.names[0], "ERROR"))
                            setArg(a, 0, one.names[0], one.types[0]);
                        else
                            st = std::max(st, 4);
                        one.clear(true);
                    }
                    // The candidates are passed on just when the operands were matched against
                    // them; otherwise emit gets null and is not tied to a list that did not fit.
                    if (st < 4)
                        st = std::max(st, emit(op.c_str(), a, target, expected,
                                               b.getFileId(), b.getLine(),
                                               b.getColumn(),
                                               inferred ? &b.candidates() : nullptr));
                }
                probe.clear(true);
            }
            else
            {
                // The flag is cleared before the set and raised again after it, when the temporary
                // also records where the set landed. If target then holds 12 statements, index 11
                // is stored.
                if (condSet && a.count == 1)
                    if (ZCC_Symbol *t = mySymbols->stack().findSymbol(a.names[0], true))
                        if (t->temporary)
                            t->uFlag = false;
                st = emit(op.c_str(), a, target, expected, b.getFileId(), b.getLine(),
                          b.getColumn(), &b.candidates());
                if (condSet && target && target->entries())
                    if (ZCC_Symbol *t = mySymbols->stack().findSymbol(a.names[0], true))
                        if (t->temporary)
                        {
                            t->indexList.append((int)target->entries() - 1);
                            t->uFlag = true;
                        }
            }
            const int run = std::max(st, x.eosStatus);
            // A call without arguments has no place for a result and maps to "VOID". A status of 4
            // or more maps to "ERROR", even when it comes from the preceding End_Of_Stmt and not
            // from this statement.
            x.rename.set(b.getRefName(), (run >= 4 || a.count == 0)
                                             ? (a.count ? "ERROR" : "VOID")
                                             : a.names[0]);
            if (a.count && run >= 4)
                x.rename.set(b.getRefName(), "ERROR");
            a.clear(true);
            status = std::max(status, run);
            // Tests st and not run, so an error carried over from End_Of_Stmt does not cause
            // statements to be skipped here.
            if (st >= 4)
                skipStatements(body, i, nullptr, false);
            continue;
        }
        status = std::max(status, st);
        if (st >= 4 && !blockRule)
            skipStatements(body, i, nullptr, false);
    }
    return status;
}

// Lowers a return to a "set" of the expansion's return variable, followed by a jump unless last is
// true. Errors leave early, so no jump is appended for them.
int
ZCC_Compiler::lowerReturn(Expansion &x, ZCC_Statement &b, bool last,
                          ZCC_StatementList *&target)
{
    ZCC_UserFunction *f = x.function;
    const ZCC_ArgList &a = b.getArgs();
    int st = 0;
    if (a.count >= 2)
    {
        reportAt(1022, &b, "returninline", " void returninline()");
        return 4;
    }
    if (f->flags & ZCC_UserFunction::FLAG_SHADER)
    {
        reportAt(1014, &b, f->name.nonNullBuffer(), "");
        return 4;
    }
    if (a.count == 1)
    {
        if (f->returnType == ZCC_TYPE_VOID)
        {
            // This is a warning: the value is dropped, but the return itself still takes effect
            // below.
            reportAt(2002, &b, f->name.nonNullBuffer(), "");
            st = 3;
        }
        else
        {
            // The first return with a value creates the variable and later returns of the same
            // expansion share it. For function f and counter 0 it is named "_ret_f0_".
            if (!x.returnVariable)
            {
                const std::string rn = "_ret_" + std::string(f->name.nonNullBuffer())
                                       + std::to_string(theReturnCounter++) + "_";
                x.returnVariable = mySymbols->makeVariable(rn.c_str(), f->returnType, 1);
                if (!x.returnVariable)
                {
                    reportAt(11, &b, f->name.nonNullBuffer(), typeName(f->returnType));
                    return 5;
                }
                x.returnVariable->rFlag = true;
                x.returnVariable->visible = true;
            }
            const char *v = x.map(a.names[0]);
            // The fault was reported where the value was computed, so nothing is added here and
            // the status stays 0.
            if (named(v, "ERROR"))
                return 0;
            ZCC_Symbol *sym = findVariable(v, true);
            if (!sym)
            {
                reportAt(1008, &b, v, "");
                return 4;
            }
            ZCC_ArgList s;
            s.init();
            s.append(x.returnVariable->name.nonNullBuffer(), f->returnType);
            s.append(v, sym->type);
            // With differing types, a "set" that accepts the pair must exist. Checking here lets
            // the message name the value and the function.
            if (sym->type != f->returnType)
            {
                std::vector<ZCC_Instruction *> c;
                if (!myInstructions.match(c, "set", s, -1, false))
                {
                    reportAt(1025, &b, v, f->name.nonNullBuffer());
                    s.clear(true);
                    return 4;
                }
            }
            st = std::max(st, emit("set", s, target, b.getExpectedType(), b.getFileId(),
                                   b.getLine(), b.getColumn(), &b.candidates()));
            s.clear(true);
        }
    }
    else if (f->returnType != ZCC_TYPE_VOID)
    {
        reportAt(1024, &b, f->name.nonNullBuffer(), "");
        return 4;
    }
    if (!last)
    {
        ZCC_ArgList none;
        none.init();
        // A return in the middle of the body has to leave it explicitly. The depth is set by hand
        // so that the statement sits at the level of the enclosing block.
        appendBareStatement(target, "returninline");
        target->last()->setDepth(blockDepth);
        none.clear(true);
    }
    return st;
}

// Expands the shader as a call without arguments, written into target. An unknown name leaves
// target unchanged. Copies are propagated last, because that step needs the lowered statements to
// be in place.
void
ZCC_Compiler::expandShader(const char *name, ZCC_StatementList *target)
{
    ZCC_UserFunction *f = myUserFunctions.findFunction(name);
    if (!f)
        return;
    myShaderName = name;
    ZCC_ArgList none;
    none.init();
    ZCC_StatementList *list = target;
    ZCC_Statement call(name, -1, none, -1, -1, -1, true);
    lowerStatement(call, list);
    none.clear(true);
    propagateCopies(target);
}
