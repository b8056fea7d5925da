// declds run as a user runs it, on declaration files written here.
#include "MI_Library.h"

#include <OP_OTLLibrary.h>
#include <ProgramRun.h>

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

using namespace progtest;

namespace
{
// Shared input of the tests below. "plastic" has ten parameters and applies to two uses, so one
// declaration yields two outputs in typed folders; "noapply" has no apply clause and "tx" applies
// to texture, the two cases a library refuses. The page test depends on the number and order of
// the parameters.
const char *thePlastic =
    "# a shader library\n"
    "declare shader color \"plastic\" (\n"
    "    color \"rgb3\" default 1 0 0,\n"
    "    color \"rgb4\" default 1 0 0 1,\n"
    "    color \"nodef\",\n"
    "    color \"two\" default 0.5 0.25,\n"
    "    transform \"xf\",\n"
    "    vector \"dir\" default 0 1 0,\n"
    "    color texture \"tex\",\n"
    "    array light \"lights\",\n"
    "    integer \"n\" default 3,\n"
    "    boolean \"on\" default on\n"
    ")\n"
    "    apply material, shadow\n"
    "    version 1\n"
    "end declare\n"
    "declare shader \"noapply\" (scalar \"s\") end declare\n"
    "declare shader \"tx\" (scalar \"s\") apply texture end declare\n";

// Google Test builds a new fixture object for each test, so every test starts in an empty
// directory of its own. The helpers take names relative to it, the same names the program sees on
// its command line.
class Declds : public ::testing::Test
{
protected:
    Result declds(const std::vector<std::string> &args, const EnvList &env = EnvList())
    {
        // The shell changes into the scratch directory first, so relative inputs and outputs land
        // there. With exec the program replaces the shell, and the status read back is its own.
        // Arguments are wrapped in single quotes, so an argument must not contain one.
        std::string cmd = "cd '" + myDir.path() + "' && exec '" DECLDS_PROGRAM "'";
        for (const std::string &a : args)
            cmd += " '" + a + "'";
        return run({"/bin/sh", "-c", cmd}, "", env);
    }
    // True for a folder as well as a file; several tests ask for "surface" to learn whether any
    // typed output was made.
    bool exists(const std::string &rel) const
    {
        struct stat st;
        return ::stat(myDir.file(rel).c_str(), &st) == 0;
    }
    std::string read(const std::string &rel) const { return readFile(myDir.file(rel)); }
    void write(const std::string &rel, const std::string &text) const
    {
        writeFile(myDir.file(rel), text);
    }

    ScratchDir myDir;
};

bool
contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}
}

TEST_F(Declds, UsageAndMissingOptionValues)
{
    write("a.mi", thePlastic);
    Result r = declds({});
    EXPECT_EQ(r.status, 1);
    // Searching backwards from position 0 can match only at position 0, so this is a test for a
    // prefix.
    EXPECT_EQ(r.err.rfind("Usage: ", 0), 0u) << r.err;
    r = declds({"a.mi", "-", "b.mi"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "[options] file1.mi [file2.mi ...]"));
    // a.mi stands before the lone "-", yet nothing was converted: this usage error is found before
    // the first file is handled, unlike the missing option value further down.
    EXPECT_FALSE(exists("surface"));
    // a request for help is not read as a file
    for (const char *help : {"-h", "--help"})
    {
        r = declds({help, "a.mi"});
        EXPECT_EQ(r.status, 1) << help;
        EXPECT_EQ(r.err.rfind("Usage: ", 0), 0u) << help << ": " << r.err;
        EXPECT_FALSE(contains(r.err, "Can't open the file")) << help;
        EXPECT_FALSE(exists("surface")) << help;
    }

    // a.mi is converted below ".", then the option without its value stops
    r = declds({"a.mi", "-d"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Expected path for -d\n");
    EXPECT_TRUE(exists("surface/plastic.ds"));
    struct
    {
        const char *option, *message;
    } cases[] = {{"-D", "Expected path for -D\n"},
                 {"-c", "Expected path for -c\n"},
                 {"-l", "Expected OTL file for -l option\n"}};
    // With no file on the command line, the message must be the whole of standard error.
    for (const auto &c : cases)
    {
        r = declds({c.option});
        EXPECT_EQ(r.status, 1) << c.option;
        EXPECT_EQ(r.err, c.message) << c.option;
    }
}

TEST_F(Declds, ExtensionsAndDestinations)
{
    // The same declarations go under a wrong extension and under a name with no extension at all,
    // as the two are treated differently.
    write("x.txt", thePlastic);
    write("shaders", thePlastic);
    Result r = declds({"-d", "out", "x.txt"});
    EXPECT_EQ(r.err, "Invalid file extension for x.txt. Extension must be .mi.\n");
    EXPECT_FALSE(exists("out/surface/plastic.ds"));
    // A second -e cancels the first, so x.txt is refused again and nothing is written.
    r = declds({"-e", "-e", "-d", "out", "x.txt"});
    EXPECT_FALSE(exists("out/surface/plastic.ds"));
    r = declds({"-e", "-d", "out", "x.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    // -d sorts by use: plastic applies to material and shadow and so appears under surface and
    // surfaceshadow, while a shader without an apply clause goes under unknown.
    EXPECT_TRUE(exists("out/surface/plastic.ds"));
    EXPECT_TRUE(exists("out/surfaceshadow/plastic.ds"));
    EXPECT_TRUE(exists("out/unknown/noapply.ds"));
    EXPECT_TRUE(exists("out/texture/tx.ds"));

    // No -e is needed here, since a name without an extension passes the check. -D writes straight
    // into the given folder, without a folder per use.
    r = declds({"-D", "flat", "shaders"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(exists("flat/plastic.ds"));
    EXPECT_TRUE(exists("flat/noapply.ds"));
}

TEST_F(Declds, DialogScriptParametersHeaderAndHelp)
{
    write("a.mi", thePlastic);
    Result r = declds({"-D", "o", "a.mi"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string ds = read("o/plastic.ds");
    // The compared prefix stops at "Generated: " because what follows changes from run to run.
    EXPECT_EQ(ds.rfind("#\n# Corvane Dialog Script generated automatically\n"
                       "# by declds from source file a.mi.\n# Generated: ", 0),
              0u)
        << ds;
    EXPECT_TRUE(contains(ds, "\n\n{\n")) << "the header ends with an empty line";
    EXPECT_TRUE(contains(ds, "    rendermask\tMI\n"));
    // The doubled backslash means the script holds a backslash and an n, not a real line break,
    // inside its quoted help text.
    EXPECT_TRUE(contains(ds, "Automatically generated operator.\\nNo help file "
                             "mi_shaders/plastic.hlp found"));
    // Each entry is a run of adjacent lines, so the order of name, label, type, size and default
    // is checked too. Four default values make a colour color4 of size 4; two values or none leave
    // it color of size 3. Textures and arrays get a prefixed name but keep the declared name as
    // label. The entry for "xf" ends after its size, so its default is left open.
    struct
    {
        const char *parm;
    } want[] = {
        {"\tname\t\"rgb3\"\n\tlabel\t\"rgb3\"\n\ttype\tcolor\n\tsize\t3\n\tdefault\t{ 1 0 0 }"},
        {"\tname\t\"rgb4\"\n\tlabel\t\"rgb4\"\n\ttype\tcolor4\n\tsize\t4\n\tdefault\t{ 1 0 0 1 }"},
        {"\tname\t\"nodef\"\n\tlabel\t\"nodef\"\n\ttype\tcolor\n\tsize\t3\n\tdefault\t{ }"},
        {"\tname\t\"two\"\n\tlabel\t\"two\"\n\ttype\tcolor\n\tsize\t3\n\tdefault\t{ 0.5 0.25 }"},
        {"\tname\t\"xf\"\n\tlabel\t\"xf\"\n\ttype\tfloat\n\tsize\t16\n"},
        {"\tname\t\"dir\"\n\tlabel\t\"dir\"\n\ttype\tfloat\n\tsize\t3\n\tdefault\t{ 0 1 0 }"},
        {"\tname\t\"ctex__tex\"\n\tlabel\t\"tex\"\n\ttype\timage\n\tsize\t1\n\tdefault\t{ }"},
        {"\tname\t\"qarr__lights\"\n\tlabel\t\"lights\"\n\ttype\tstring\n\tsize\t1\n"
         "\tdefault\t{ \"`objlightmask(\\\"$OBJ\\\", \\\"fa\\\")`\" }"},
        {"\tname\t\"n\"\n\tlabel\t\"n\"\n\ttype\tinteger\n\tsize\t1\n\tdefault\t{ 3 }"},
        {"\tname\t\"on\"\n\tlabel\t\"on\"\n\ttype\ttoggle\n\tsize\t1\n\tdefault\t{ 1 }"},
    };
    for (const auto &w : want)
        EXPECT_TRUE(contains(ds, w.parm)) << w.parm << "\n---\n" << ds;

    // -c 4 makes colours without a usable default four-component
    r = declds({"-c", "4", "-D", "c4", "a.mi"});
    EXPECT_TRUE(contains(read("c4/plastic.ds"),
                         "\tname\t\"nodef\"\n\tlabel\t\"nodef\"\n\ttype\tcolor4\n\tsize\t4\n"));
    // Values other than 4, whether another number or no number, leave the colour at three
    // components.
    for (const char *n : {"3", "7", "x"})
    {
        r = declds({"-c", n, "-D", "c3", "a.mi"});
        EXPECT_TRUE(contains(read("c3/plastic.ds"), "\"nodef\"\n\ttype\tcolor\n\tsize\t3\n")) << n;
    }

    // a help file found along the general path
    ASSERT_EQ(::mkdir(myDir.file("tree").c_str(), 0700), 0);
    // mkdir makes one level at a time, so "tree" has to exist before the folder inside it.
    ASSERT_EQ(::mkdir(myDir.file("tree/mi_shaders").c_str(), 0700), 0);
    write("tree/mi_shaders/plastic.help", "Shiny.\n");
    // The help file is looked up as mi_shaders/plastic.help below the directory named in
    // CORVANE_PATH. Its line break arrives in the script as a backslash and an n.
    r = declds({"-D", "h", "a.mi"}, {{"CORVANE_PATH", myDir.file("tree")}});
    EXPECT_TRUE(contains(read("h/plastic.ds"), "\"Shiny.\\n\"")) << read("h/plastic.ds");
}

TEST_F(Declds, PagesSplitTheParameters)
{
    write("a.mi", thePlastic);
    // Ten parameters at four to a page make pages of 4, 4 and 2, so "Group 3" holds just the last
    // two, "n" and "on".
    Result r = declds({"-g", "4", "-D", "p", "a.mi"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string ds = read("p/plastic.ds");
    EXPECT_TRUE(contains(ds, "\"Group 1\"\n\tparms\t{ \"rgb3\" \"rgb4\" \"nodef\" \"two\" }"));
    EXPECT_TRUE(contains(ds, "\"Group 3\"\n\tparms\t{ \"n\" \"on\" }"));
    // A page size of zero or less turns grouping off instead of making empty pages.
    for (const char *g : {"0", "-5"})
    {
        r = declds({"-g", g, "-D", "q", "a.mi"});
        EXPECT_FALSE(contains(read("q/plastic.ds"), "group {")) << g;
    }
}

TEST_F(Declds, LibraryEntriesAccumulate)
{
    write("a.mi", thePlastic);
    // Neither new nor new/dir exists yet, so the run has to make both before it can write the
    // library.
    Result r = declds({"-v", "-l", "new/dir/lib.otl", "a.mi"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A shader whose use the library does not support is reported and left out, but the run still
    // ends with status 0.
    EXPECT_EQ(r.err, "Shader noapply: Unsupported shader type unknown.\n"
                     "Shader tx: Unsupported shader type texture.\n");
    // With -l the scripts go into the library alone; no typed folder appears beside it.
    EXPECT_FALSE(exists("surface"));
    {
        // The block ends this reader before the second run rewrites the file; a new object then
        // loads the library afresh.
        OP_OTLLibrary lib(myDir.file("new/dir/lib.otl").c_str(), "");
        ASSERT_EQ(lib.getLoadError(), "");
        // One declaration gives two definitions, one for each use. Both have the same name and
        // path and differ only in shader type, so they share the section looked up below.
        ASSERT_EQ(lib.getNumDefinitions(), 2);
        for (int i = 0; i < 2; ++i)
        {
            const OP_OTLDefinition &d = lib.getDefinition(i);
            EXPECT_STREQ(d.getOpTableName(), "Shop");
            EXPECT_STREQ(d.getName(), "plastic");
            EXPECT_STREQ(d.getLabel(), "plastic");
            EXPECT_STREQ(d.getPath(), "oplib:/Shop/plastic?Shop/plastic");
            EXPECT_STREQ(d.getShaderType(), i == 0 ? "surface" : "surfaceshadow");
        }
        const std::string *section = lib.findSection("Shop/plastic");
        ASSERT_NE(section, nullptr);
        // The section is itself an index file, so it is unpacked a second time to reach the dialog
        // script inside.
        FS_IndexFile contents;
        std::string error;
        ASSERT_TRUE(contents.readFile(section->data(), section->size(), error)) << error;
        const std::string *ds = contents.findSection("DialogScript");
        ASSERT_NE(ds, nullptr);
        EXPECT_TRUE(contains(*ds, "    rendermask\tMI\n"));
    }
    write("b.mi", "declare shader \"lens2\" (scalar \"f\") apply lens end declare\n");
    // The second run must add to the library, not replace it: two definitions for plastic plus one
    // for lens2 make three, and both sections can still be found.
    r = declds({"-l", "new/dir/lib.otl", "b.mi"});
    ASSERT_EQ(r.status, 0) << r.err;
    OP_OTLLibrary lib(myDir.file("new/dir/lib.otl").c_str(), "");
    EXPECT_EQ(lib.getNumDefinitions(), 3);
    EXPECT_NE(lib.findSection("Shop/lens2"), nullptr);
    EXPECT_NE(lib.findSection("Shop/plastic"), nullptr);
}

TEST_F(Declds, FailuresAreReportedAndTheRunGoesOn)
{
    write("a.mi", thePlastic);
    write("bad.mi", "link \"x\"\nDECLARE \"x\" (scalar \"a\")\n");
    // Three names that cannot serve as a plain file name come first, so the file made for "ok"
    // shows that a refused shader does not stop the rest of its file.
    write("unsafe.mi", "declare shader \"..\" (scalar \"a\") end declare\n"
                       "declare shader \"a/b\" (scalar \"a\") end declare\n"
                       "declare shader \"\" (scalar \"a\") end declare\n"
                       "declare shader \"ok\" (scalar \"a\") end declare\n");
    // The good file comes last: its output proves the run went on after three files with errors,
    // while the status still reports the failures.
    Result r = declds({"-D", "o", "missing.mi", "bad.mi", "unsafe.mi", "a.mi"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "declds error missing.mi: Can't open the file. (No such file "
                                "or directory)\n"))
        << r.err;
    EXPECT_TRUE(contains(r.err, "parse error\ndeclds error bad.mi: Error parsing the file. "
                                "(line 3)\n"))
        << r.err;
    for (const char *name : {"..", "a/b", ""})
        EXPECT_TRUE(contains(r.err, std::string("declds error unsafe.mi: unsafe shader name ")
                                        + name + "\n"))
            << name;
    EXPECT_TRUE(exists("o/ok.ds"));
    EXPECT_TRUE(exists("o/plastic.ds"));
    // The name ".." with ".ds" added would give "...ds".
    EXPECT_FALSE(exists("o/...ds"));
    EXPECT_FALSE(exists("a/b.ds"));

    // an unwritable destination
    write("file", "");
    r = declds({"-D", "file/sub", "a.mi"});
    EXPECT_EQ(r.status, 1);
    // With -D only the path in the message is compared; the reason after it is left open.
    EXPECT_TRUE(contains(r.err, "declds error a.mi: file/sub/: ")) << r.err;
    // a folder that cannot be made gives the reason, never "Success"
    r = declds({"-d", "file/sub", "a.mi"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "declds error a.mi: file/sub/surface: Not a directory\n"))
        << r.err;
    EXPECT_FALSE(contains(r.err, "Success")) << r.err;
}

TEST_F(Declds, ALibraryThatCannotBeReadIsLeftAlone)
{
    // The library is opened before anything could be added to it, and a failed load must leave the
    // user's file byte for byte as it was.
    write("a.mi", thePlastic);
    write("lib.otl", "not a library\n");
    Result r = declds({"-l", "lib.otl", "a.mi"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "declds error lib.otl: ")) << r.err;
    EXPECT_EQ(read("lib.otl"), "not a library\n");
}

TEST_F(Declds, ManyShadersAndTheStackBound)
{
    std::string many;
    // Each shader has a name of its own and a single use, so the library must end with exactly one
    // definition for each declaration.
    for (int i = 0; i < 10000; ++i)
        many += "declare shader \"s" + std::to_string(i)
                + "\" (scalar \"a\" default 1) apply lens end declare\n";
    write("many.mi", many);
    Result r = declds({"-l", "many.otl", "many.mi"});
    ASSERT_EQ(r.status, 0) << r.err;
    OP_OTLLibrary lib(myDir.file("many.otl").c_str(), "");
    EXPECT_EQ(lib.getNumDefinitions(), 10000);

    // 187 default values are the most the parser's stack can hold for this declaration. One more
    // makes the parse fail, and then no script may be written.
    for (int n : {187, 188})
    {
        std::string text = "declare shader \"d\" (scalar \"a\" default";
        for (int i = 0; i < n; ++i)
            text += " 1";
        write("d.mi", text + ") apply lens end declare\n");
        r = declds({"-D", "d" + std::to_string(n), "d.mi"});
        EXPECT_EQ(r.status, n == 187 ? 0 : 1) << n;
        EXPECT_EQ(exists("d" + std::to_string(n) + "/d.ds"), n == 187);
    }
}

// Adding an entry costs the same whatever the library already holds.
TEST(MILibrary, AddingEntriesStaysLinear)
{
    const std::string ds(2000, 'x');
    // Fills a library with the given number of entries, then times the next 200. Each round starts
    // from a new library, so the starting size is the same every time, and the best of five rounds
    // drops delays caused by other work on the machine.
    auto timeBatch = [&](int before) {
        double best = 1e9;
        for (int round = 0; round < 5; ++round)
        {
            MI_Library lib("/nonexistent-dir/lib.otl");
            for (int i = 0; i < before; ++i)
                lib.addEntry(("s" + std::to_string(i)).c_str(), "l", "surface", ds.data(),
                             (int64)ds.size());
            // The clock starts after the filling, so only the 200 further additions count.
            const auto t0 = std::chrono::steady_clock::now();
            for (int i = before; i < before + 200; ++i)
                lib.addEntry(("s" + std::to_string(i)).c_str(), "l", "surface", ds.data(),
                             (int64)ds.size());
            best = std::min(best, std::chrono::duration<double>(
                                      std::chrono::steady_clock::now() - t0)
                                      .count());
        }
        return best;
    };
    const double start = timeBatch(0);
    const double end = timeBatch(1800);
    // If an addition cost time in proportion to the entries present, the late batch would meet
    // about 1900 on average against about 100 for the first, some 19 times the work. A factor of
    // two rules that out, and the extra 2 ms absorbs timer noise when both times are tiny.
    EXPECT_LE(end, 2 * start + 0.002) << start << " s at the start, " << end << " s at the end";
}
