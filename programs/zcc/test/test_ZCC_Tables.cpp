/*
 * Exercises zcc's tables and compiler state by direct calls: symbols and scopes, signatures and
 * overload matching, user functions, statements, loop labels, reserved names and inline scopes.
 * The symbol table is reached through getInstance() and statements through static lookups, so the
 * tests that need them first make a CapturedSession and keep it alive throughout. Internal names
 * and serials carry running numbers, which means the order of the calls inside a test decides the
 * expected values. Argument lists are cleared by hand at the end.
 */
#include "ZCC_Compiler.h"
#include "ZCC_Explorer.h"
#include "ZCC_Front.h"
#include "ZCC_Instruction.h"
#include "ZCC_InstructionTable.h"
#include "ZCC_IterationStack.h"
#include "ZCC_Reserved.h"
#include "ZCC_Statement.h"
#include "ZCC_SymbolTable.h"
#include "ZCC_Types.h"
#include "ZCC_UserFunction.h"
#include "ZccTestSupport.h"

#include <UT_StringArray.h>
#include <ZEL_Assemble.h>
#include <ZEL_Context.h>
#include <ZEL_OpCode.h>

#include <cmath>
#include <gtest/gtest.h>
#include <sstream>

TEST(ZccSymbols, ConstantsAreSharedWithinOneType)
{
    CapturedSession s;
    ZCC_SymbolTable *t = ZCC_SymbolTable::getInstance();
    // Makes a nameless constant from a number, so equal calls differ in nothing but the holder
    // they pass.
    auto constant = [&](int type, double v) {
        ZCC_ValueHolder h;
        h.setDouble(v);
        return t->makeConstant(nullptr, type, &h);
    };
    ZCC_Symbol *a = constant(ZCC_TYPE_FLOAT, 1.5);
    ZCC_Symbol *b = constant(ZCC_TYPE_FLOAT, 1.5);
    ZCC_Symbol *c = constant(ZCC_TYPE_FLOAT, 2);
    EXPECT_EQ(a, b);
    // The internal name ends in a type letter and a number counted per type: 1.5 is f0, 2 is f1,
    // and the first int is i0 again. The repeated 1.5 used up no number.
    EXPECT_STREQ(a->internalName.buffer(), "&constcf0");
    EXPECT_STREQ(c->internalName.buffer(), "&constcf1");
    ZCC_Symbol *i3 = constant(ZCC_TYPE_INT, 3);
    ZCC_Symbol *f3 = constant(ZCC_TYPE_FLOAT, 3);
    EXPECT_STREQ(i3->internalName.buffer(), "&constci0");
    EXPECT_NE(i3, f3);
    // NaN is not equal to itself, so a search by value finds no earlier one and each call makes a
    // new symbol.
    EXPECT_NE(constant(ZCC_TYPE_FLOAT, NAN), constant(ZCC_TYPE_FLOAT, NAN));
    ZCC_ValueHolder s1, s2;
    s1.setString("a");
    s2.setString("a");
    EXPECT_EQ(t->makeConstant(nullptr, ZCC_TYPE_STRING, &s1),
              t->makeConstant(nullptr, ZCC_TYPE_STRING, &s2));
    // Type 9 is refused with a null result, so callers have to check before using the symbol.
    EXPECT_EQ(t->makeConstant(nullptr, 9, &s1), nullptr);
    // The twin of the int constant 3 is the float constant of the same value. It exists already,
    // so that very symbol comes back.
    EXPECT_EQ(t->floatTwinOfIntConstant("&constci0", true), f3);
}

TEST(ZccSymbols, ScopesVisibilityAndTemporaries)
{
    CapturedSession s;
    ZCC_SymbolTable *t = ZCC_SymbolTable::getInstance();
    ZCC_Symbol *x = t->makeVariable("x", ZCC_TYPE_FLOAT, 2);
    ASSERT_TRUE(x);
    EXPECT_STREQ(x->internalName.buffer(), "%varvf0");
    // a named local is not visible to a lookup that does not ask for all
    EXPECT_EQ(t->stack().findSymbol("x", false), nullptr);
    EXPECT_EQ(t->stack().findSymbol("x", true), x);
    // so a second make of the name gives a new symbol that shadows it
    ZCC_Symbol *x2 = t->makeVariable("x", ZCC_TYPE_FLOAT, 2);
    EXPECT_NE(x2, x);
    EXPECT_EQ(t->stack().findSymbol("x", true), x2);
    x2->visible = true;
    // Once the newer x is visible, making the name again no longer shadows it: another type is
    // refused with null, and the same type returns the existing symbol.
    EXPECT_EQ(t->makeVariable("x", ZCC_TYPE_VECTOR, 2), nullptr);
    EXPECT_EQ(t->makeVariable("x", ZCC_TYPE_FLOAT, 2), x2);

    ZCC_Symbol *tmp = t->makeVariable(nullptr, ZCC_TYPE_VECTOR, 2);
    ZCC_Symbol *named = t->makeVariable("n", ZCC_TYPE_VECTOR, 2);
    EXPECT_TRUE(tmp->temporary);
    EXPECT_STREQ(tmp->internalName.buffer(), "%varvv0");
    EXPECT_STREQ(named->internalName.buffer(), "%varvv1");
    tmp->lockCount = 1;
    // A lock count above zero keeps a temporary from being handed out, and with no other free one
    // the result is null.
    EXPECT_EQ(t->allocateVariable(ZCC_TYPE_VECTOR, 2, false), nullptr);
    tmp->lockCount = 0;
    EXPECT_EQ(t->allocateVariable(ZCC_TYPE_VECTOR, 2, false), tmp);
    // The call above has taken the only free temporary, so a second request fails until something
    // releases it. With true as the last argument, as in the next line, the named variable n may
    // be given out too.
    EXPECT_EQ(t->allocateVariable(ZCC_TYPE_VECTOR, 2, false), nullptr);
    EXPECT_EQ(t->allocateVariable(ZCC_TYPE_VECTOR, 2, true), named);

    ZCC_SymbolList locked;
    // The list records which temporaries were locked, and the same list must be handed back to
    // unlock them. The count goes from 0 to 1 and returns to 0.
    t->stack().lockTemporaries(locked);
    EXPECT_GE(locked.find(tmp), 0);
    EXPECT_EQ(tmp->lockCount, 1);
    t->stack().unlockTemporaries(locked);
    EXPECT_EQ(tmp->lockCount, 0);

    // One bind turns the access to 1, and taking the last one away gives 2, so the calls have to
    // come in matching pairs.
    ZCC_Symbol::adjustBindCount(tmp, 1);
    EXPECT_EQ(tmp->access, 1);
    ZCC_Symbol::adjustBindCount(tmp, -1);
    EXPECT_EQ(tmp->access, 2);
}

TEST(ZccSymbols, DeclarationListing)
{
    CapturedSession s;
    ZCC_SymbolTable *t = ZCC_SymbolTable::getInstance();
    ZCC_ValueHolder m4, m3, empty, f;
    double id4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double id3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    m4.setDoubles(id4, 16);
    m3.setDoubles(id3, 9);
    f.setDouble(0.25);
    // The exported parameter is added first on purpose: the text below lists it after the plain
    // ones, while the assembler receives it first, in the order of adding.
    t->addParameter("e", ZCC_TYPE_FLOAT, &f, 3);
    t->addParameter("m", ZCC_TYPE_MATRIX, &m4, 1);
    t->addParameter("n", ZCC_TYPE_MATRIX3, &m3, 1);
    t->addParameter("z", ZCC_TYPE_FLOAT, &empty, 1);
    ZCC_ValueHolder c;
    c.setString("tex");
    ZCC_Symbol *k = t->makeConstant(nullptr, ZCC_TYPE_STRING, &c);
    ZCC_Symbol *x = t->makeVariable("x", ZCC_TYPE_FLOAT, 2);
    t->makeVariable("never", ZCC_TYPE_FLOAT, 2);
    // Locals and constants get into the listing only when marked as referenced. The variable never
    // is left unmarked, so it is missing from the text and turns up among the unused names
    // instead.
    t->stack().markReferenced(x);
    t->stack().markReferenced(k);
    char *text = t->declarationText();
    // The order is plain parameters, exported ones, constants, then locals. The matrix default is
    // printed with six decimals, the matrix3 default in short form, and a parameter with an empty
    // value as (null).
    EXPECT_STREQ(text,
        "    _decl\tm\tmatrix\tparm\t1.000000 0.000000 0.000000 0.000000 0.000000 "
        "1.000000 0.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 "
        "0.000000 0.000000 1.000000\n"
        "    _decl\tn\tmatrix3\tparm\t1 0 0 0 1 0 0 0 1\n"
        "    _decl\tz\tfloat\tparm\t(null)\n"
        "    _decl\te\tfloat\texport\t0.25\n"
        "    _decl\t&constcs0\tstring\tconst\t\"tex\"\n"
        "    _decl\tx\tfloat\tlocal\n\n\n");
    // The text comes from malloc and belongs to the caller.
    free(text);

    // the assembler gets the parameters in one pass, words unquoted
    ZEL_Assemble as(nullptr);
    EXPECT_EQ(t->loadDeclarations(&as), 1);
    const auto &d = as.declarations();
    // Six are four parameters, the local x and the string constant. This is an assertion because
    // the lines below index into the list.
    ASSERT_EQ(d.size(), 6u);
    EXPECT_EQ(d[0].name + " " + d[0].kind + " " + d[0].value, "e export 0.25");
    EXPECT_EQ(d[3].name + " " + d[3].value, "z (null)");
    // constants and locals go over as they are met, by type (float first)
    EXPECT_EQ(d[4].name + " " + d[4].kind, "x local");
    EXPECT_EQ(d[5].value, "tex");
    EXPECT_EQ(t->loadDeclarations(&as), 0);  // refused at the first line
    EXPECT_EQ(as.declarations().size(), 6u);

    const char **names = nullptr;
    // a parameter without a value counts as a variable never used
    ASSERT_EQ(t->stack().unusedVariableNames(&names), 2);
    EXPECT_STREQ(names[0], "z");
    EXPECT_STREQ(names[1], "never");
    // Only the array of pointers is released here; the names in it are not the caller's to free.
    free(names);
}

namespace
{
// One expected result: the op's name with its type letters, a mode letter per argument, the
// signature, and the printed line, where null means it is not compared. The last field says
// whether the line shows up in the listing without hidden entries.
struct Sig
{
    const char *op;
    const char *modes;
    const char *signature;  // null: none
    const char *line;
    bool listed;
};
}

TEST(ZccSignatures, TextsLinesAndListing)
{
    // A w on the first argument turns it into the return type, so set@VFFF gives a vector and
    // takes three floats. With b the arguments become references and nothing is returned, and with
    // r alone the first one stays an ordinary argument. A semicolon replaces the comma where the
    // argument type changes, as in foo and dot.
    const Sig table[] = {
        {"set@VFFF", "wrrr", "vector set(float, float, float)",
         " vector set( float, float, float )\n", true},
        {"set@FF", "wr", "float set(float)", " float set( float )\n", false},
        {"foo@FVVF", "wrrr", "float foo(vector, vector; float)", nullptr, true},
        {"add@VVV", "wrr", "vector add(vector, vector)", nullptr, false},
        {"length@FV", "wr", "float length(vector)", " float length( vector )\n", true},
        {"swap@FF", "bb", "void swap(float &, float &)", nullptr, true},
        {"dot@FVV", "rrr", "void dot(float; vector, vector)", nullptr, true},
        {"odd@FX", "wr", "float odd(undef)", nullptr, true},
        {"ident@3", "w", "matrix3 ident(void)", nullptr, true},
        {"tick", "", "void tick(void)", " void tick( void )\n", true},
        {"if", "r", nullptr, nullptr, false},
    };
    for (const Sig &row : table)
    {
        ZEL_OpCode op(row.op, row.modes, false, 0, 1);
        ZCC_InstructionTable t;
        ZCC_Instruction *ins = new ZCC_Instruction(&op);
        t.addInstruction(ins);
        std::string line;
        const bool made = ZCC_InstructionTable::makeSignature(*ins, line);
        EXPECT_EQ(made, row.signature != nullptr) << row.op;
        // An op without a signature, like if, has nothing to file, so the checks below would not
        // apply to it.
        if (!made)
            continue;
        t.addSignatureLine(functionBaseName(row.op), line.c_str(), row.op);
        EXPECT_STREQ(ins->getSignature(), row.signature) << row.op;
        if (row.line)
        {
            EXPECT_EQ(line, row.line) << row.op;
        }
        // With false the lookup gives just the lines meant for display, and null if there are
        // none. With true it also finds the filed but unlisted ones, such as add@VVV.
        EXPECT_EQ(t.signatureLines(row.op, false) != nullptr, row.listed) << row.op;
        ASSERT_NE(t.signatureLines(row.op, true), nullptr) << row.op;
    }
    ZEL_OpCode pf("printf@S", "r", true, 0, 1), any("trace", "", true, 0, 1);
    ZCC_Instruction a(&pf), b(&any);
    std::string line;
    ZCC_InstructionTable::makeSignature(a, line);
    ZCC_InstructionTable::makeSignature(b, line);
    // An op that takes further arguments ends its signature in dots, set off by a semicolon when
    // typed arguments come before them.
    EXPECT_STREQ(a.getSignature(), "void printf(string; ...)");
    EXPECT_STREQ(b.getSignature(), "void trace(...)");
    EXPECT_STREQ(functionBaseName("length"), "length");
}

TEST(ZccSignatures, OverloadSetsOfTheContext)
{
    CapturedSession s;
    // The context has to be set before the table is searched, because the sets of instructions
    // belong to it.
    s.session->compiler().setContext("surface", 1);
    ZCC_InstructionTable &t = s.session->compiler().instructions();
    const auto *adds = t.instructions("add");
    ASSERT_TRUE(adds);
    EXPECT_GE(adds->size(), 5u);
    // arithmetic works in place on its first operand
    ZCC_Instruction *vf = t.findInstruction("add@VF");
    ASSERT_TRUE(vf);
    EXPECT_EQ(vf->getArgType(0), ZCC_TYPE_VECTOR);
    EXPECT_EQ(vf->getArgType(1), ZCC_TYPE_FLOAT);
    // Mode 3 is read and write: add@VF has two arguments, and the vector is both the left operand
    // and the result. That is why its first written argument is number 0.
    EXPECT_EQ(vf->getArgMode(0), 3);
    EXPECT_EQ(vf->getFirstWritten(), 0);
    EXPECT_EQ(t.findInstruction("add@SSF"), nullptr);
    // every set signature is filed, only two are listed
    const auto *listed = t.signatureLines("set", false);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), 2u);
    EXPECT_GT(t.signatureLines("set", true)->size(), 2u);
    // an op hidden by flag 21 gets no signature
    EXPECT_EQ(t.signatureLines("rand", true), nullptr);
    EXPECT_TRUE(isAssignLikeOp("bxor@III"));
    EXPECT_FALSE(isFunctionOp("mul@FFF"));
    EXPECT_TRUE(isFunctionOp("length@FV"));
    EXPECT_STREQ(operatorSymbol("or"), "||");
    EXPECT_STREQ(operatorSymbol("jump"), "");
    // There are three outcomes to tell apart: a symbol, an empty text for an op such as jump that
    // has none to show, and null for a function. Code that prints the symbol must test for null
    // first.
    EXPECT_EQ(operatorSymbol("length"), nullptr);
}

// Versions that fit all but a result of another type than the wanted one
// are near matches; they still take the call's arguments after the left-out
// result, and are marked so.
TEST(ZccSignatures, NearMatchesLeaveTheirResultOut)
{
    CapturedSession s;
    s.session->compiler().setContext("surface", 1);
    ZCC_InstructionTable &t = s.session->compiler().instructions();
    ZCC_ArgList a;
    a.init();
    a.append("P", ZCC_TYPE_VECTOR);
    std::vector<ZCC_Instruction *> c;
    // No version of noise gives an int, so the two versions that take one vector and return
    // something else remain as candidates.
    ASSERT_EQ(t.matchCandidates(c, "noise", a, ZCC_TYPE_INT), 2);
    for (const ZCC_Instruction *i : c)
        EXPECT_EQ(i->matchMark, 1) << i->getOpName();
    // a full match with the wanted result is the only candidate
    ASSERT_EQ(t.matchCandidates(c, "noise", a, ZCC_TYPE_FLOAT), 1);
    EXPECT_STREQ(c[0]->getOpName(), "noise@FV");
    // The mark is 1 for the full match as well. It tells that the result was left out when
    // matching the arguments, not whether the result had the wanted type.
    EXPECT_EQ(c[0]->matchMark, 1);
    a.clear(true);
}

TEST(ZccUserFunctions, DuplicatesMangledNamesAndEarlyReturns)
{
    CapturedSession s;
    ZCC_UserFunctionTable &t = s.session->compiler().userFunctions();
    // Builds a list in which all arguments are floats. The lists are returned by value, and each
    // is cleared at the end of the test.
    auto args = [](std::initializer_list<const char *> names) {
        ZCC_ArgList a;
        a.init();
        for (const char *n : names)
            a.append(n, ZCC_TYPE_FLOAT);
        return a;
    };
    ZCC_ArgList aba = args({"a", "b", "a"}), aaa = args({"a", "a", "a"}), none = args({});
    EXPECT_EQ(t.addFunction(2, "f", aba, -1, -1, -1, true), 0);
    EXPECT_EQ(countOf(s.text(), "(1044)"), 1);
    EXPECT_EQ(t.addFunction(2, "g", aaa, -1, -1, -1, true), 0);
    // The text keeps growing: one message for a, b, a and two more for a, a, a make three. So
    // there is one message for each repeat, not one for each equal pair, and the functions are
    // still added with result 0.
    EXPECT_EQ(countOf(s.text(), "(1044)"), 3);
    // The result is the number of the error. A name already in use gives 1003 or 4 depending on
    // the last argument, and a missing name gives 1.
    EXPECT_EQ(t.addFunction(1, "f", none, -1, -1, -1, true), 1003);
    EXPECT_EQ(t.addFunction(1, "f", none, -1, -1, -1, false), 4);
    EXPECT_EQ(t.addFunction(2, nullptr, none, -1, -1, -1, true), 1);
    EXPECT_EQ(t.addFunction(2, "h", none, -1, -1, -1, true), 0);
    EXPECT_EQ(t.findFunction("f")->serial, 0);
    // The serial shows that refused functions use up no number: f is 0, g is 1 and h is 2 in spite
    // of the three failed calls between them.
    EXPECT_EQ(t.findFunction("h")->serial, 2);
    char buf[64];
    ZCC_UserFunction::mangledName(*t.findFunction("h"), buf, sizeof(buf));
    EXPECT_STREQ(buf, "h@F");
    // Four bytes hold f@F and the closing zero exactly, so nothing may be written past the size
    // passed in.
    ZCC_UserFunction::mangledName(*t.findFunction("f"), buf, 4);
    EXPECT_STREQ(buf, "f@F");

    ZCC_ArgList one = args({"v"});
    one.types[0] = ZCC_TYPE_VECTOR;
    EXPECT_EQ(t.addFunction(2, "length", one, -1, -1, -1, true), 0);
    ZCC_ArgList e = args({});
    t.findFunction("h")->body.append(new ZCC_Statement("returninline", -1, e, -1,
                                                       -1, -1, true));
    // The context must come first: finishFunctions() can find that the user's length(vector)
    // clashes with a built-in one only when the instructions are there. It also works out the
    // flags tested below, where the returninline statement added to h keeps the flag from being
    // set.
    s.session->compiler().setContext("surface", 1);
    s.session->compiler().finishFunctions();
    EXPECT_EQ(countOf(s.text(), "WARNING (2006)"), 1);
    EXPECT_FALSE(t.findFunction("h")->flags & ZCC_UserFunction::FLAG_NO_EARLY_RETURN);
    EXPECT_TRUE(t.findFunction("f")->flags & ZCC_UserFunction::FLAG_NO_EARLY_RETURN);
    for (ZCC_ArgList *a : {&aba, &aaa, &none, &one, &e})
        a->clear(true);
}

TEST(ZccStatements, ReferenceNamesAndOutputLines)
{
    CapturedSession s;
    ZCC_ArgList a;
    a.init();
    a.append("a", 1);
    a.append("b", 1);
    ZCC_Statement st("add@VV", -1, a, -1, -1, -1, true);
    EXPECT_EQ(ZCC_Statement::lookupByRefName(st.getRefName()), &st);
    // The serial is read out of the name itself, and names of another form or null give -1 rather
    // than a valid number.
    EXPECT_EQ(ZCC_Statement::serialFromRefName("^__12_"), 12);
    EXPECT_EQ(ZCC_Statement::serialFromRefName("x"), -1);
    EXPECT_EQ(ZCC_Statement::serialFromRefName(nullptr), -1);
    st.setDepth(2);
    // At depth 2, true gives eight spaces and false gives four. Labels start at the margin even at
    // depth 3, and the #EOS statement prints nothing at all.
    EXPECT_EQ(st.formatLine(true), "        add@VV\ta\tb\n");
    EXPECT_EQ(st.formatLine(false), "    add@VV\ta\tb\n");
    ZCC_ArgList none;
    none.init();
    ZCC_Statement label(":LABEL4", -1, none, -1, -1, -1, true), eos("#EOS", -1, none,
                                                                     -1, -1, -1, true);
    label.setDepth(3);
    EXPECT_EQ(label.formatLine(true), ":LABEL4\n");
    EXPECT_EQ(eos.formatLine(true), "");
    EXPECT_TRUE(eos.isResolved());
    std::ostringstream os;
    st.printStatementLine(os, true);
    EXPECT_EQ(os.str(), "        add@VV\ta\tb\n");
    const int serial = st.getSerial();
    {
        ZCC_Statement gone("x", -1, none, -1, -1, -1, true);
        // The statements st, label and eos took three serials in a row, so this one is st's serial
        // plus 3. Once the block ends it is destroyed, and the lookup by its serial must give null
        // instead of a stale pointer.
        EXPECT_EQ(gone.getSerial(), serial + 3);
    }
    EXPECT_EQ(ZCC_Statement::lookupBySerial(serial + 3), nullptr);
    st.setExpectedType(2);
    // The first expected type stays; a later one does not replace it.
    st.setExpectedType(1);
    EXPECT_EQ(st.getExpectedType(), 2);
    a.clear(true);
    none.clear(true);
}

TEST(ZccStatements, RecordedTypesFlowIntoOpenAssignments)
{
    CapturedSession s;
    ZCC_Compiler &c = s.session->compiler();
    ZCC_StatementList *list = nullptr;
    ZCC_ArgList none;
    none.init();
    char *inner = c.recordStatement("s", "set?", none, -1, -1, -1, -1, &list);
    ZCC_ArgList one;
    one.init();
    // The type -2 goes with the reference name of an earlier statement. This makes a chain: the
    // set statement refers to outer, and outer refers to inner.
    one.append(inner, -2);
    char *outer = c.recordStatement("s", "set?", one, -1, -1, -1, -1, &list);
    ZCC_ArgList set;
    set.init();
    set.append("x", ZCC_TYPE_VECTOR);
    set.append(outer, -2);
    // The vector type of x becomes known only with this statement and has to travel through outer
    // down to inner. The returned name is allocated for the caller, so it is freed at once because
    // nobody refers to it.
    free(c.recordStatement("s", "set", set, -1, -1, -1, -1, &list));
    EXPECT_EQ(ZCC_Statement::lookupByRefName(inner)->getExpectedType(), ZCC_TYPE_VECTOR);
    EXPECT_EQ(ZCC_Statement::lookupByRefName(outer)->getExpectedType(), ZCC_TYPE_VECTOR);
    free(inner);
    free(outer);
    // Deleting the statements and deleting the list are separate steps. Both come after the
    // lookups above, which find only statements that still exist.
    deleteStatements(list);
    delete list;
    for (ZCC_ArgList *a : {&none, &one, &set})
        a->clear(true);
}

TEST(ZccIterationStack, LabelsAndBlocks)
{
    ZCC_IterationStack st;
    // Kinds 2 and 0 are refused. They use up no labels either, as the first accepted push still
    // starts with :LABEL0.
    EXPECT_FALSE(st.push(2, nullptr, nullptr));
    EXPECT_FALSE(st.push(0, nullptr, nullptr));
    ASSERT_TRUE(st.push(3, nullptr, nullptr));
    UT_String l1, l2, name;
    st.getLabel(1, l1);
    st.getLabel(2, l2);
    EXPECT_STREQ(l1.buffer(), ":LABEL1");
    EXPECT_STREQ(l2.buffer(), ":LABEL0");
    EXPECT_EQ(st.pop(name), 0);  // a while block without its condition stays
    EXPECT_EQ(st.entries(), 1);
    EXPECT_TRUE(st.setCondition("c", "%varvi0"));
    // A block takes its condition once, and a second one is refused. The pop then succeeds and
    // hands back the name c.
    EXPECT_FALSE(st.setCondition("d", "%varvi1"));
    EXPECT_EQ(st.pop(name), 1);
    EXPECT_STREQ(name.buffer(), "c");
    ASSERT_TRUE(st.push(1, "k", "%varvi2"));
    EXPECT_TRUE(st.isConditionVariable("k", "%varvi2"));
    EXPECT_TRUE(st.enterElse(name));
    // The else part can be entered once per block, and the condition variable stays known while in
    // it.
    EXPECT_FALSE(st.enterElse(name));
    EXPECT_TRUE(st.isConditionVariable("k", "%varvi2"));
    ASSERT_TRUE(st.push(6, nullptr, nullptr));
    EXPECT_EQ(st.pop(name), 1);
    EXPECT_EQ(st.pop(name), 1);
    EXPECT_EQ(st.pop(name), 0);
    // Label numbers are not given back by a pop, so the count still covers all three accepted
    // pushes, and no two blocks share a label.
    EXPECT_EQ(st.labelCount(), 6);
}

TEST(ZccReserved, WordsAndFamilies)
{
    EXPECT_TRUE(isReservedWord("vector2"));
    EXPECT_FALSE(isReservedWord("vector"));
    const UT_StringArray &sop = reservedParameters(2048);
    ASSERT_GT(sop.entries(), 0);
    // This pointer refers to text inside the list and is used again after the next
    // reservedParameters() call, so that call must leave this list intact.
    const char *name = sop(0).buffer();
    // The result is 2 for a parameter name of the chosen list, 1 for a reserved word and 0 for
    // neither. Which list counts was settled by the last reservedParameters() call, so the order
    // of these lines matters.
    EXPECT_EQ(checkReservedName(name), 2);
    EXPECT_FALSE(isReservedWord(name));
    EXPECT_EQ(checkReservedName("vector2"), 1);
    EXPECT_STREQ(operatorFamily(7), "Shop");
    EXPECT_STREQ(operatorFamily(4096), "Cop2");
    // another context type looks at the "Shop" list instead
    const UT_StringArray &shop = reservedParameters(12345);
    EXPECT_EQ(checkReservedName(name), shop.find(name) >= 0 ? 2 : 0);
}

TEST(ZccExplorer, PlugInSignatures)
{
    // A single & marks the result, which is printed in front. With two of them, as in swap, there
    // is no clear result and both become references, unless single is set and the first is taken
    // as the result anyway. A * gives a reference that is never turned into the result, and the x
    // in the last row stands for no argument.
    const struct
    {
        const char *text;
        bool single;
        const char *printed;
    } table[] = {
        {"mix@&FFF", false, "float mix(float, float)"},
        {"swap@&F&F", false, "void swap(float &, float &)"},
        {"swap@&F&F", true, "float swap(float &)"},
        {"lone@*V", false, "void lone(vector &)"},
        {"none", false, ""},
        {"many@&VSx4B", false, "vector many(string, matrix, bsdf)"},
    };
    for (const auto &row : table)
    {
        std::ostringstream os;
        printPlugInSignature(os, row.text, row.single);
        EXPECT_EQ(os.str(), row.printed) << row.text;
    }
    std::ostringstream big;
    printPlugInSignature(big, ("big@" + std::string(5000, 'F')).c_str(), false);
    // Each argument adds the seven characters of "float, ", and the last one lacks the comma and
    // space. That makes 10 + 35000 - 2 = 35008, so a long signature must not be cut at some fixed
    // buffer size.
    EXPECT_EQ(big.str().size(), std::string("void big()").size() + 5000 * 7 - 2);
}

TEST(ZccCompilerState, InlineScopesHideAndShowTheirSymbols)
{
    CapturedSession s;
    ZCC_SymbolTable *t = ZCC_SymbolTable::getInstance();
    ZCC_Symbol *outer = t->makeVariable("o", ZCC_TYPE_FLOAT, 2);
    ZCC_Symbol *inner = t->makeVariable("i", ZCC_TYPE_FLOAT, 2);
    pushInlineScope();
    currentInlineScope()->append(outer);
    outer->visible = true;
    pushInlineScope();
    // Opening an inner scope hides the symbols of the one around it. Closing the inner scope hides
    // its own symbols and shows the outer ones again, so each push needs its pop.
    EXPECT_FALSE(outer->visible);
    currentInlineScope()->append(inner);
    inner->visible = true;
    popInlineScope();
    EXPECT_FALSE(inner->visible);
    EXPECT_TRUE(outer->visible);
    popInlineScope();
    EXPECT_FALSE(outer->visible);
    EXPECT_EQ(currentInlineScope(), nullptr);
    EXPECT_EQ(temporaryClass(ZCC_TYPE_BSDF), 1);
    EXPECT_EQ(temporaryClass(ZCC_TYPE_INT), 2);
    EXPECT_EQ(temporaryClass(ZCC_TYPE_LABEL), 0);
    // Bit n of the mask stands for type n, so 4 gives type 2. No bit gives the first fallback, and
    // several bits, such as 6 for types 1 and 2, give the second. Bit 8 (256) is alone but names
    // no type here, so it gives the second fallback too.
    EXPECT_EQ(typeFromMask(4, -1, -2), 2);
    EXPECT_EQ(typeFromMask(0, -1, -2), -1);
    EXPECT_EQ(typeFromMask(6, -1, -2), -2);
    EXPECT_EQ(typeFromMask(256, -1, -2), -2);
}

TEST(ZccCompilerState, FrontFunctionsForwardWithTheirDifferences)
{
    CapturedSession s;
    ZCC_Compiler &c = s.session->compiler();
    EXPECT_EQ(zccIsTemporaryName(nullptr), -1);
    // A missing default value makes the call return 0 and leaves no parameter behind, whereas the
    // call with a value below returns 1.
    EXPECT_EQ(zccDeclareParameter("p", ZCC_TYPE_FLOAT, nullptr, 1, -1, -1, -1), 0);
    EXPECT_EQ(ZCC_SymbolTable::getInstance()->findParameter("p"), nullptr);
    ZCC_ValueHolder v;
    v.setDouble(2);
    EXPECT_EQ(zccDeclareParameter("p", ZCC_TYPE_FLOAT, &v, 1, -1, -1, -1), 1);
    EXPECT_FALSE(v.isEmpty());  // the caller's value is copied, not taken
    // The number is still 0, so the default of p, which has the same value, did not take up a
    // constant.
    EXPECT_STREQ(zccConstantName(nullptr, ZCC_TYPE_FLOAT, v), "&constcf0");
    c.setOutputName("dir/base.zel", 0);
    // The folder and the extension are stripped from the output name. A shaderFileName that has
    // been set takes precedence over it, as the next check shows.
    EXPECT_STREQ(zccShaderName(), "base");
    c.shaderFileName = "render";
    EXPECT_STREQ(zccShaderName(), "render");
    ZCC_StatementList *a = nullptr, *b = new ZCC_StatementList;
    c.appendBareStatement(b, "x");
    ZCC_StatementList *joined = zccJoinLists(&a, &b);
    // Joining takes over the second list and clears the caller's pointer. From here on joined is
    // the one handle to the statements, and freeing through it alone avoids a double delete.
    EXPECT_EQ(b, nullptr);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->entries(), 1u);
    deleteStatements(joined);
    delete joined;
    // a declaration named like a reserved word warns and still goes ahead
    EXPECT_EQ(zccDeclareParameter("point", ZCC_TYPE_FLOAT, &v, 1, -1, -1, -1), 1);
    EXPECT_NE(s.text().find("WARNING (2010) point is a reserved word"), std::string::npos);
}
