// Code generation end to end: zcc compiles shaders written for these tests
// and the compiled code is compared with what the language's rules give.
#include "ProgramRun.h"
#include "ZccDir.h"
#include "ZccTestSupport.h"

#include "ZCC_Instruction.h"
#include "ZCC_UserFunction.h"

#include <FS_IndexFile.h>
#include <OP_OTLDefinition.h>
#include <OP_OTLLibrary.h>
#include <ZEL_IStream.h>
#include <UT_WorkBuffer.h>

#include <gtest/gtest.h>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using progtest::Result;

namespace
{
const std::string theData = CORVANE_TEST_DATA_DIR;

struct Dir : ZccDir
{
    // The code lines of a shader body compiled in the surface context.
    std::string body(const std::string &decls, const std::string &code,
                     Result *out = nullptr) const
    {
        write("t.zsl", decls + "surface t()\n{\n" + code + "\n}\n");
        unlink(path("t.zel").c_str());
        Result r = zcc("t.zsl");
        if (out)
            *out = r;
        return exists("t.zel") ? progtest::readFile(path("t.zel")) : std::string();
    }
};

bool
has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

bool
named(const char *name, const char *want)
{
    return name && !strcmp(name, want);
}
}

// The golden file was checked by hand line by line: x = a + b copies a into
// the destination and adds in place; the if/else is "if L1 c, A, L1, else L2
// c, B, L2, endel c" with the first block's :LABEL1; the while is "bwhile, L1,
// condition, while L2 c, body, jump L1, L2"; illuminance(P) takes N, pi/2 and
// 6; the call of half is wrapped in pushinline/:half_0/popinline with its
// return variable _ret_half0_; int literals meeting floats become float
// constants; the header has four lines with the fixed clock's date.
TEST(ZccCodeGen, GoldenShaderWithUserFunctionBlocksAndLoops)
{
    Dir d;
    Result r = d.zcc("'" + theData + "/golden/lit.zsl'");
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(d.exists("lit.zel")) << r.err;
    EXPECT_EQ(progtest::readFile(d.path("lit.zel")),
              progtest::readFile(theData + "/golden/lit.zel.golden"));
}

TEST(ZccCodeGen, LiteralArithmeticFolds)
{
    Dir d;
    const struct
    {
        const char *expr;
        const char *decl;
        const char *set;
    } table[] = {
        {"2 * 3 + 1", "\tint\tconst\t7\n", "set@FI\ta\t&constci"},
        {"7 / 2", "\tfloat\tconst\t3.5\n", "set@FF\ta\t&constcf"},
        {"7 % 2", "\tint\tconst\t1\n", "set@FI\ta\t&constci"},
        {"7.5 % 2", "\tfloat\tconst\t1.5\n", "set@FF\ta\t&constcf"},
        {"-(3)", "\tint\tconst\t-3\n", "set@FI\ta\t&constci"},
    };
    for (const auto &row : table)
    {
        const std::string zel = d.body("", std::string("float a; a = ") + row.expr + ";");
        EXPECT_TRUE(has(zel, row.decl)) << row.expr << "\n" << zel;
        EXPECT_TRUE(has(zel, row.set)) << row.expr << "\n" << zel;
        // nothing is computed at run time
        EXPECT_FALSE(has(zel, "mul@") || has(zel, "div@") || has(zel, "mod@")) << zel;
    }
}

TEST(ZccCodeGen, LoweringOfExpressionsAndAssignments)
{
    Dir d;
    const struct
    {
        const char *code;
        std::vector<const char *> lines;
    } table[] = {
        // the copy collapses into the destination
        {"float x, a = 1, b = 2; x = a + b;", {"    set@FF\tx\ta\n    add@FF\tx\tb\n"}},
        // an int constant meeting a float becomes the float constant
        {"float x = 1; x = x * 2;", {"    mul@FF\tx\t&constcf"}},
        // y = x++ sets y before the increment
        {"int x = 1, y; y = x++;", {"    set@II\ty\tx\n    add@II\tx\t&constci"}},
        // component write-back: getcomp, add, setcomp
        {"vector v = 0; v.y += 3;", {"getcomp@FVI", "add@FF", "setcomp@VFI\tv\t"}},
        // component store without a getcomp
        {"vector v = 0; v.y = 3;", {"setcomp@VFI\tv\t&constcf"}},
        // a ? 1 : 2.5 makes the 1 a float
        {"int i = 1; float f; f = i ? 1 : 2.5;", {"if@LI", "set@FF\t", "else@LI", "endel@I"}},
    };
    for (const auto &row : table)
    {
        Result r;
        const std::string zel = d.body("", row.code, &r);
        EXPECT_EQ(r.status, 0) << row.code << r.err;
        for (const char *l : row.lines)
            EXPECT_TRUE(has(zel, l)) << row.code << " lacks " << l << "\n" << zel;
        EXPECT_FALSE(has(zel, "getcomp") && has(std::string(row.code), "v.y = 3")) << zel;
    }
}

TEST(ZccCodeGen, InlineExpansionAndReturns)
{
    Dir d;
    // two expansions get their own end labels and one return variable each
    std::string zel = d.body("float sq(float x) { if (x < 0) return 0; return x * x; }\n",
                             "float a = 2, b; b = sq(a) + sq(1);");
    EXPECT_TRUE(has(zel, ":sq_0\n")) << zel;
    EXPECT_TRUE(has(zel, ":sq_1\n")) << zel;
    EXPECT_TRUE(has(zel, "_ret_sq0_")) << zel;
    EXPECT_TRUE(has(zel, "_ret_sq1_")) << zel;
    // the early return jumps to the end label, the last one does not
    EXPECT_EQ(countOf(zel, "returninline\n"), 2) << zel;
    // f(1) with a float parameter takes the float constant 1
    EXPECT_TRUE(has(zel, "set@FF\t_ret_sq1_\t&constcf")) << zel;
}

TEST(ZccCodeGen, ErrorsWithholdTheOutputs)
{
    Dir d;
    const struct
    {
        const char *decls;
        const char *code;
        const char *message;
    } table[] = {
        {"", "int i; i = 7 % 0;", "ERROR (1016)"},
        {"", "int i; i = -2147483647 - 1; i = (-2147483647 - 1) % -1;", "ERROR (1016)"},
        {"", "int i = 1; float f; f = i ? 1 : \"s\";", "ERROR (1042)"},
        {"float f(float x) { return f(x); }\n", "float a = f(1);", "ERROR (1006)"},
        {"", "float a = add(1, 2);", "ERROR (1005)"},
        {"", "vector v = 0; float a = v.w;", "ERROR (1012)"},
        {"", "vector v = 0; float a = v.q;", "ERROR (1013)"},
        {"", "float f = 0; float a = f.x;", "ERROR (1011)"},
        {"", "string s2; s2++;", "ERROR (1020) ++"},
        {"", "float a, b; (a + b)++;", "ERROR (1030)"},
        {"", "float a; if (a) a = 1;", "ERROR (1035)"},
        {"", "float a; a = nosuch(1);", "ERROR (1010)"},
        // a type clash names the operator written, not the operation set
        {"", "vector v; v = \"text\";", "ERROR (1054) The operator = cannot take vector = string"},
        {"", "float f; f += \"a\";", "ERROR (1054) The operator + cannot take float + string"},
        {"", "float f = 1 < \"a\";", "ERROR (1054) The operator < cannot take int < string"},
        {"", "float a = 1; t2 = a;", "ERROR (1008)"},
        {"float g(float x);\nfloat h(float x) { return g(x); }\n"
         "float g(float x) { return h(x); }\n", "float a = g(1);", "ERROR (1007)"},
        {"void v() { }\nfloat w(float x) { return x; }\n", "float a = w(v());", "ERROR (1041)"},
        {"", "int i = 1; if (i) i = 2;", "ERROR (1028)"},
        {"", "float a = 1; if (a > 0) return;", "ERROR (1014)"},
        {"float q() { return; }\n", "float a = q();", "ERROR (1024)"},
        {"float q() { string s = \"x\"; return s; }\n", "float a = q();", "ERROR (1025)"},
        {"", "float a; a = length(1, 2, 3);", "ERROR (1022)"},
    };
    for (const auto &row : table)
    {
        Result r;
        d.body(row.decls, row.code, &r);
        EXPECT_EQ(r.status, 1) << row.code << r.err;
        EXPECT_TRUE(has(r.err, row.message)) << row.code << "\n" << r.err;
        EXPECT_TRUE(has(r.err, "REMARK (3007)")) << row.code << r.err;
        EXPECT_FALSE(d.exists("t.zel")) << row.code;
    }
}

TEST(ZccCodeGen, WarningsOfTheLowering)
{
    Dir d;
    const struct
    {
        const char *code;
        const char *message;
        int count;
    } table[] = {
        // a local read before it is set, once per use; none after the set
        {"float a, b; b = a; b = a; a = 1; b = a;", "WARNING (2003) a is read before it is set", 2},
        // a value nothing uses
        {"float a = 1; sqrt(a);", "WARNING (2001)", 1},
        // a parameter cannot be written
        {"float a = 1; Kd = a;", "ERROR (1027) The shader parameter Kd", 1},
        // a value returned from a void function is dropped
        {"z();", "WARNING (2002) The function z returns void", 1},
    };
    for (const auto &row : table)
    {
        d.write("w.zsl", std::string("void z() { return 1; }\nsurface w(float Kd = 1)\n{\n")
                             + row.code + "\n}\n");
        Result r = d.zcc("w.zsl");
        EXPECT_EQ(countOf(r.err, row.message), row.count) << row.code << "\n" << r.err;
    }
}

TEST(ZccCodeGen, CryptPragmasAndTheReaderRestoresTheText)
{
    Dir d;
    Result plain = d.zcc("'" + theData + "/golden/lit.zsl'");
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::string text = progtest::readFile(d.path("lit.zel"));
    Result r = d.zcc("-c -o crypted '" + theData + "/golden/lit.zsl'");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string crypted = progtest::readFile(d.path("crypted.zel"));
    EXPECT_EQ(crypted.rfind("#\n#  \"crypted.zel\" created and encrypted on ", 0), 0u)
        << crypted;
    EXPECT_TRUE(has(crypted, "#pragma crypt\n"));
    EXPECT_FALSE(has(crypted, "set@FF\tb\ta")) << "the body is scrambled";
    // read back: the same statement lines as the plain file
    auto lines = [](const std::string &t) {
        std::vector<std::string> out;
        size_t p = t.find("_name");
        p = t.find('\n', p);
        while (p != std::string::npos && p + 1 < t.size())
        {
            const size_t e = t.find('\n', p + 1);
            std::string l = t.substr(p + 1, e == std::string::npos ? e : e - p - 1);
            if (!l.empty() && l.find_first_not_of(' ') != std::string::npos)
                out.push_back(l);
            p = e;
        }
        return out;
    };
    ZEL_IStream in(0);
    ASSERT_TRUE(in.open(d.path("crypted.zel").c_str()));
    std::string back;
    UT_WorkBuffer line;
    while (in.getLine(line))
    {
        back += line.buffer();
        if (back.empty() || back.back() != '\n')
            back += '\n';
    }
    EXPECT_EQ(lines(back), lines(text)) << back;
}

// uis.ds.golden, checked by hand: the context line and an empty line before
// the header; the opname pragma names the operator, the shader keeps its
// name; "VSolvik" is the render mask of a shading context without a mask
// pragma; Kd takes its label and a range with a hard upper end (1 3); base
// is a color of three defaults; the int parameter is "integer" with its two
// choices; the hidden parameter is left out; the string keeps its text; the
// label pragma without a text is refused with 2009 and the script is
// written all the same.
TEST(ZccDialogScript, PragmasDriveTheUiScript)
{
    Dir d;
    Result r = d.zcc("-u '" + theData + "/golden/uis.zsl'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "WARNING (2009)")) << r.err;
    ASSERT_TRUE(d.exists("uis.ds")) << r.err;
    EXPECT_TRUE(d.exists("uis.zel"));
    EXPECT_EQ(progtest::readFile(d.path("uis.ds")),
              progtest::readFile(theData + "/golden/uis.ds.golden"));
    // -U writes the dialog script only
    Result u = d.zcc("-U -o only '" + theData + "/golden/uis.zsl'");
    EXPECT_EQ(u.status, 0) << u.err;
    EXPECT_TRUE(d.exists("only.ds"));
    EXPECT_FALSE(d.exists("only.zel"));
}

TEST(ZccDialogScript, ScriptsFromCompiledFiles)
{
    Dir d;
    ASSERT_EQ(d.zcc("'" + theData + "/golden/uis.zsl'").status, 0);
    d.write("shade.vfx.zel", progtest::readFile(d.path("uis.zel")));
    Result r = d.zcc("-v uis shade.vfx");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string ds = progtest::readFile(d.path("uis.ds"));
    // the only scripts with the include guard; no pragma hints survive
    EXPECT_EQ(ds.rfind("# Context: surface\n\n#ifndef __uis_ds_\n#define __uis_ds_\n\n", 0),
              0u) << ds;
    EXPECT_TRUE(has(ds, "#endif\t// __uis_ds_\n")) << ds;
    EXPECT_TRUE(has(ds, "\tname\t\"secret\"\n")) << ds;
    EXPECT_TRUE(has(ds, "\tlabel\t\"Kd\"\n")) << ds;
    EXPECT_TRUE(d.exists("shade.vfx.ds"));
    // a scrambled compiled file converts the same
    ASSERT_EQ(d.zcc("-c -o crypt '" + theData + "/golden/uis.zsl'").status, 0);
    ASSERT_EQ(d.zcc("-v crypt").status, 0);
    EXPECT_TRUE(has(progtest::readFile(d.path("crypt.ds")), "\tname\t\"secret\"\n"));
    // a missing file is reported, the others are converted, the run fails
    Result m = d.zcc("-v nosuch uis.zel");
    EXPECT_EQ(m.status, 1);
    EXPECT_TRUE(has(m.err, "Unable to open .zel file 'nosuch.zel'\r\n")) << m.err;
    // no operand: nothing to do
    EXPECT_EQ(d.zcc("-v").status, 0);
}

// zl.ds.golden, checked by hand: Cf is written, so it is the one output
// (Cl, written nowhere and a light variable, is not); the shader becomes
// "$zl" taking Kd, mask, tex, the vector myCf and the int texIsConnected,
// with "myCf = Cf;" first in its body; isbound("tex") became texIsConnected;
// the user function became "$__gain" with the output and the test ahead of
// its own parameter ("; " at its definition, ", " at the call); the export
// mask is copied to mask_out before the single call and listed again as an
// output; the source's backslash is escaped with its quote.
TEST(ZccZlop, OperatorDialogScript)
{
    Dir d;
    Result r = d.zcc("-p '" + theData + "/golden/zl.zsl'");
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(d.exists("zl.ds")) << r.err;
    EXPECT_EQ(progtest::readFile(d.path("zl.ds")),
              progtest::readFile(theData + "/golden/zl.ds.golden"));
}

TEST(ZccLibrary, OperatorTypeLibraryWithItsThreeSections)
{
    Dir d;
    d.write("rust.zsl", "surface rust(float Kd = 0.5)\n{\n    Cf = Kd;\n}\n");
    Result r = d.zcc("-l x.otl rust.zsl");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(d.exists("rust.zel")) << "the code goes into the library only";
    OP_OTLLibrary lib(d.path("x.otl").c_str(), nullptr);
    ASSERT_EQ(lib.getLoadError(), "");
    ASSERT_EQ(lib.getNumDefinitions(), 1);
    const OP_OTLDefinition &def = lib.getDefinition(0);
    EXPECT_STREQ(def.getOpTableName(), "Shop");
    EXPECT_STREQ(def.getName(), "rust");
    EXPECT_EQ(def.getMinInputs(), 0);
    EXPECT_EQ(def.getMaxInputs(), 0);
    EXPECT_STREQ(def.getExtraInfo(), "surface");
    EXPECT_STREQ(def.getPath(), "oplib:/Shop/rust?Shop/rust");
    const std::string *section = lib.findSection("Shop/rust");
    ASSERT_TRUE(section);
    FS_IndexFile index;
    std::string error;
    ASSERT_TRUE(index.readFile(section->data(), section->size(), error)) << error;
    ASSERT_EQ(index.getNumSections(), 3);
    EXPECT_STREQ(index.getSectionName(0), "DialogScript");
    EXPECT_STREQ(index.getSectionName(1), "ZelCode");
    EXPECT_STREQ(index.getSectionName(2), "ZsrcCode");
    EXPECT_TRUE(has(*index.findSection("DialogScript"), "\tname\t\"Kd\"\n"));
    EXPECT_TRUE(has(*index.findSection("ZelCode"), "set@VF\tCf\tKd\n"));
    EXPECT_EQ(*index.findSection("ZsrcCode"), progtest::readFile(d.path("rust.zsl")));

    // -U: no code sections; a sop takes at least one input
    d.write("s.zsl", "sop grow(float k = 1)\n{\n}\n");
    ASSERT_EQ(d.zcc("-U -t 0 -T 3 -l s.otl s.zsl").status, 0);
    OP_OTLLibrary sop(d.path("s.otl").c_str(), nullptr);
    ASSERT_EQ(sop.getNumDefinitions(), 1);
    EXPECT_STREQ(sop.getDefinition(0).getOpTableName(), "Sop");
    EXPECT_EQ(sop.getDefinition(0).getMinInputs(), 1);
    EXPECT_EQ(sop.getDefinition(0).getMaxInputs(), 3);
    FS_IndexFile sopIndex;
    const std::string *ss = sop.findSection("Sop/grow");
    ASSERT_TRUE(ss);
    ASSERT_TRUE(sopIndex.readFile(ss->data(), ss->size(), error));
    EXPECT_EQ(sopIndex.getNumSections(), 1);

    // a library that cannot be written fails the run (message 33)
    Result bad = d.zcc("-l /proc/no/such/x.otl rust.zsl");
    EXPECT_EQ(bad.status, 1) << bad.err;
    EXPECT_TRUE(has(bad.err, "(33)")) << bad.err;
}

// export applies to every declarator of its declaration, those after an
// initialised one included
TEST(ZccCodeGen, ExportHoldsForEveryDeclarator)
{
    CapturedSession s;
    s.parse("surface e()\n{\n    export float a = 1, b, c = 2;\n    float d;\n}\n");
    ZCC_UserFunction *f = s.session->compiler().userFunctions().findFunction("e");
    ASSERT_TRUE(f);
    ASSERT_EQ(f->declarations.entries(), 4u) << s.text();
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(f->declarations(i)->getStorage(), 3) << f->declarations(i)->getName();
    EXPECT_EQ(f->declarations(3)->getStorage(), 1);
}

TEST(ZccCodeGen, OverloadChoiceAndTheAmbiguityWarning)
{
    Dir d;
    Result r;
    // the destination's type picks the version
    std::string zel = d.body("", "int i = 1; float f; vector v; f = random(i); v = random(i);", &r);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(zel, "random@FI\tf\ti\n")) << zel;
    EXPECT_TRUE(has(zel, "random@VI\tv\ti\n")) << zel;
    EXPECT_FALSE(has(r.err, "2005")) << r.err;
    // without one: the first version with the long text, then the short one
    d.body("", "int i = 1; random(i); random(i);", &r);
    const std::string first = "WARNING (2005) Implicit casting failed for random().\n"
                              "\tThis is because there are multiple versions of the function\n"
                              "\tand the compiler cannot determine which version to use\n"
                              "\tbased solely on the arguments given.\n"
                              "\tThe compiler has chosen \"float random(int)\" instead of:\n"
                              "\t    vector random(int)";
    EXPECT_TRUE(has(r.err, first)) << r.err;
    EXPECT_EQ(countOf(r.err, "This is because"), 1) << r.err;
    EXPECT_EQ(countOf(r.err, "Implicit casting failed for random()"), 2) << r.err;
    // add with a float first and an open operand second swaps them
    zel = d.body("", "float a = 2; vector v = 1, w; w = a * (v + v);", &r);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(zel, "mul@VF\t")) << zel;
}

// A call whose versions differ only in their result takes the version that
// its use asks for: the parameter types of the operation or call it feeds,
// the destination's type through an operation, a return type. The lines
// follow from the ranking by distance to the wanted type and from copy
// propagation into the destination.
TEST(ZccCodeGen, InferenceChoosesTheVersionItsUseAsks)
{
    Dir d;
    const struct
    {
        const char *decls;
        const char *code;
        std::vector<const char *> lines;
    } table[] = {
        {"", "Cf = noise(P) + Cf;", {"noise@VV\t", "add@VV\t"}},
        {"", "Cf = noise(P) * 0.5;", {"    noise@VV\tCf\tP\n    mul@VF\tCf\t&constcf"}},
        {"", "Cf = 0.5 * noise(P);", {"    noise@VV\tCf\tP\n    mul@VF\tCf\t&constcf"}},
        {"", "float f; f = noise(P) * 0.5;", {"    noise@FV\tf\tP\n    mul@FF\tf\t&constcf"}},
        {"", "float f; f = length(noise(P));", {"noise@VV\t", "length@FV\tf\t"}},
        {"", "float f; f = noise(P).x;", {"noise@VV\t", "getcomp@FVI\tf\t"}},
        {"", "Cf = mix(Cf, noise(P), 0.5);", {"noise@VV\t", "mix@VVVF\t"}},
        {"", "float f; f = max(noise(P), 0.5);", {"noise@FV\tf\tP\n", "max@FFF\t"}},
        {"", "int i = 1; vector v; v = random(i) * 2.0;",
         {"    random@VI\tv\ti\n    mul@VF\tv\t&constcf"}},
        // no version gives the int that the call's record asks for: the
        // near matches still take their operand after the left-out result
        {"", "int i = 1; i = noise(N / N);", {"noise@FV\t", "set@IF\ti\t"}},
        {"vector h(vector x) { return x; }\n", "Cf = h(noise(P));", {"noise@VV\t"}},
        {"float g(float x) { return x; }\n", "float f; f = g(noise(P));", {"noise@FV\t"}},
        {"vector k() { return noise(P); }\n", "Cf = k();", {"noise@VV\t_ret_k0_\tP\n"}},
    };
    for (const auto &row : table)
    {
        Result r;
        const std::string zel = d.body(row.decls, row.code, &r);
        EXPECT_EQ(r.status, 0) << row.code << r.err;
        EXPECT_FALSE(has(r.err, "2005")) << row.code << r.err;
        for (const char *l : row.lines)
            EXPECT_TRUE(has(zel, l)) << row.code << " lacks " << l << "\n" << zel;
    }
}

TEST(ZccCodeGen, ConditionalBranchesAreUnified)
{
    Dir d;
    Result r;
    // an int constant meeting a branch that inference makes float becomes
    // the float constant of the same value
    std::string zel = d.body("", "int i = 1; float f; f = i ? 1 : noise(P);", &r);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(zel, "\tfloat\tconst\t1\n")) << zel;
    EXPECT_FALSE(has(zel, "set@FI")) << zel;
    EXPECT_TRUE(has(zel, "noise@FV\t")) << zel;
    // branch values of different types that both store a vector are accepted
    zel = d.body("", "int i = 1; Cf = i ? length(P) : P;", &r);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(zel, "set@VF\t")) << zel;
    EXPECT_TRUE(has(zel, "set@VV\t")) << zel;
    // a float branch and a vector branch: one message, no output
    d.body("", "int i = 1; vector v = 0; v = (i ? length(P) : P) + v;", &r);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(countOf(r.err, "ERROR ("), 1) << r.err;
    EXPECT_TRUE(has(r.err, "ERROR (1042)")) << r.err;
    EXPECT_TRUE(has(r.err, "REMARK (3007)")) << r.err;
    EXPECT_FALSE(d.exists("t.zel"));
}

// x - 2 with x of open type matches the int version first (the constant
// needs no promotion), which no noise gives: inference gives up on that
// chain and the lowering chooses by the types the operands turned out, so
// valid code still compiles.
TEST(ZccCodeGen, WhatInferenceCannotTypeIsLoweredByItsTypes)
{
    Dir d;
    Result r;
    const std::string zel =
        d.body("", "float f; vector v = 0; f = noise(v / (noise(P) - 2));", &r);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(has(r.err, "ERROR")) << r.err;
    EXPECT_TRUE(has(zel, "sub@FF\t")) << zel;
    EXPECT_TRUE(has(zel, "div@VF\t")) << zel;
    // inference takes the last + 1 as int; the float operands it turned out
    // to have choose the float add
    const std::string sum = d.body("", "float f; f = noise(P) + noise(P) * 2.0 + 1;", &r);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(sum, "add@FF\tf\t&constcf")) << sum;
    EXPECT_FALSE(has(sum, "add@II")) << sum;
}

// The highest status of an inference: 0 for a body it resolves, 3 after an
// ambiguous choice (2005), 4 for a void value used as an operand (1041, at
// the operand, which is dropped). An operand that no version takes is left
// to the lowering, which names what is wrong with it (1010, 1022).
TEST(ZccCodeGen, InferenceStatuses)
{
    const struct
    {
        const char *body;
        int status;
        const char *message;
    } table[] = {
        {"Cf = noise(P) + Cf;", 0, nullptr},
        {"noise(P);", 3, "WARNING (2005) Implicit casting failed for noise()."},
        {"float a = w(z());", 4, "ERROR (1041)"},
        {"float a; a = nosuch(1);", 0, nullptr},
        {"vector v = 0; v = cross(v, 1.5);", 0, nullptr},
    };
    for (const auto &row : table)
    {
        CapturedSession s;
        s.parse(std::string("void z() { }\nfloat w(float x) { return x; }\nvoid t()\n{\n")
                + row.body + "\n}\nsurface s() { }\n");
        ZCC_Compiler &c = s.session->compiler();
        ZCC_UserFunction *f = c.userFunctions().findFunction("t");
        ASSERT_TRUE(f) << s.text();
        const std::string before = s.text();
        EXPECT_EQ(c.inferTypes(f, ZCC_RenameTable()), row.status) << row.body;
        const std::string said = s.text().substr(before.size());
        if (row.message)
            EXPECT_TRUE(has(said, row.message)) << row.body << "\n" << said;
        else
            EXPECT_EQ(said, "") << row.body;
        bool dropped = false;
        for (unsigned i = 0; i < f->body.entries(); ++i)
        {
            ZCC_Statement *st = f->body(i);
            if (named(st->getName(), "noise"))
            {
                ASSERT_EQ(st->isResolved(), 1) << row.body;
                EXPECT_STREQ(st->candidates()(0)->getOpName(),
                             row.status ? "noise@FV" : "noise@VV") << row.body;
            }
            dropped = dropped || st->isDead();
        }
        EXPECT_EQ(dropped, row.status == 4) << row.body;
    }
}

// Every context compiles the same body to the same code; forpoints in the
// image3d context is "bpointloop, L1, pointloop L2 P radius, body, jump L1,
// L2" with the first block's labels.
TEST(ZccCodeGen, EveryContextAndTheForpointsLoop)
{
    Dir d;
    for (const char *ctx : {"surface", "displace", "light", "shadow", "fog", "photon",
                            "image3d", "cvex", "chop", "pop", "sop", "cop2", "czav"})
    {
        d.write("c.zsl", std::string(ctx) + " c(float k = 1)\n{\n    float a;\n    a = k * 2;\n}\n");
        Result r = d.zcc("c.zsl");
        EXPECT_EQ(r.status, 0) << ctx << r.err;
        const std::string zel = progtest::readFile(d.path("c.zel"));
        EXPECT_TRUE(has(zel, "\n    set@FF\ta\tk\n    mul@FF\ta\t&constcf")) << ctx << zel;
        EXPECT_TRUE(has(zel, "\n_code_end\n")) << ctx;
    }
    Result r = d.zcc("-o fp '" + theData + "/forpoints.zsl'");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string zel = progtest::readFile(d.path("fp.zel"));
    EXPECT_TRUE(has(zel, "    bpointloop\n:LABEL1\n    pointloop@LVF\t:LABEL0\tP\trad\n"
                         "        add@FF\tdsum\t&constcf0\n    jump@L\t:LABEL1\n:LABEL0\n"))
        << zel;
    // forpoints outside image3d, illuminance outside the lit contexts
    d.write("b.zsl", "surface b()\n{\n    forpoints (P) ;\n}\n");
    EXPECT_TRUE(has(d.zcc("b.zsl").err, "ERROR (1046)"));
    d.write("b.zsl", "light b()\n{\n    illuminance (P) ;\n}\n");
    EXPECT_TRUE(has(d.zcc("b.zsl").err, "ERROR (1036)"));
}

TEST(ZccDialogScript, PragmaWordCountsAndOperatorPragmas)
{
    Dir d;
    d.write("p.zsl",
            "#pragma crypt\n"
            "#pragma endcrypt\n"
            "#pragma crypt extra\n"
            "#pragma opname fromPragma\n"
            "#pragma oplabel \"Pragma Label\"\n"
            "#pragma bindselector points \"Pick\" prompt 0 1 0xffffffff 0 grp 0 kd\n"
            "#pragma nosuch thing\n"
            "#pragma rendermask PRMan\n"
            "surface p(float kd = 1) { }\n");
    Result r = d.zcc("-u -n fromOption p.zsl");
    EXPECT_EQ(r.status, 0) << r.err;
    // "crypt extra" and the unknown keyword are refused; endcrypt, like
    // crypt, belongs to the source reader and draws no warning
    EXPECT_EQ(countOf(r.err, "WARNING (2009)"), 2) << r.err;
    EXPECT_TRUE(has(r.err, "#pragma crypt extra")) << r.err;
    EXPECT_TRUE(has(r.err, "#pragma nosuch thing")) << r.err;
    const std::string ds = progtest::readFile(d.path("p.ds"));
    // the command line wins over the pragma; the label pragma is taken
    EXPECT_TRUE(has(ds, "\n    name\t\"fromOption\"\n")) << ds;
    EXPECT_TRUE(has(ds, "\n    label\t\"Pragma Label\"\n")) << ds;
    EXPECT_TRUE(has(ds, "    rendermask\tPRMan\n")) << ds;
}
