// chanconv run as a user runs it.

#include "ProgramRun.h"
#include "SmallDisk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

const std::string theProgram = CHANCONV_PROGRAM;
const std::string theExamples = CHANCONV_EXAMPLES;

progtest::Result
chanconv(std::vector<std::string> args, const std::string &input = "",
         const progtest::EnvList &env = {{"VERBOSE", "0"}})
{
    args.insert(args.begin(), theProgram);
    return progtest::run(args, input, env);
}

const char *const theUsage =
    "usage: %s [-s] [-H] ifile ofile\n"
    "\tOptions:\n"
    "\t-s\t Silent operation: no warnings or error msgs\n"
    "\t-H\t Help: print this message\n"
    "\tifile - no suffix or suffix .bchan, .chan\n"
    "\tofile - no suffix or suffix .bchan, .chan\n";

std::string
usageText()
{
    std::string u = theUsage;
    return u.replace(u.find("%s"), 2, theProgram);
}

} // namespace

TEST(ChanconvProgram, UsageAndErrorExits)
{
    progtest::ScratchDir dir;
    const std::string in = theExamples + "/camera.chan";
    progtest::writeFile(dir.file("a.poly"), "1 2 3\n");
    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string err; // exact, or a part of it when it starts with "~"
    } cases[] = {
        {{}, 0, usageText()},
        {{"-H"}, 0, usageText()},
        {{"-", "x", "y"}, 0, usageText()},
        {{in}, 1, usageText()},
        {{"-s", in}, 1, ""},
        {{"-s", "-H", dir.file("out")}, 1, "problem reading -H\n"},
        {{dir.file("a.poly"), dir.file("out")}, 1, "problem reading " + dir.file("a.poly") + "\n"},
        {{dir.file("missing.chan"), dir.file("out")}, 1, "~problem reading"},
        {{in, "/dev/full"}, 1, "problem writing /dev/full\n"},
        {{in, dir.file("no/such/dir/x.bchan")}, 1, "~problem writing"},
        {{in, dir.file("x.poly")}, 1, "~problem writing"},
    };
    for (const auto &c : cases)
    {
        progtest::Result r = chanconv(c.args);
        std::string what = c.args.empty() ? "(none)" : c.args[0] + " ...";
        EXPECT_EQ(r.status, c.status) << what;
        if (!c.err.empty() && c.err[0] == '~')
            EXPECT_NE(r.err.find(c.err.substr(1)), std::string::npos) << what << ": " << r.err;
        else
            EXPECT_EQ(r.err, c.err) << what;
        EXPECT_EQ(r.out, "") << what;
    }
}

TEST(ChanconvProgram, VerboseShowsTheLibraryReason)
{
    progtest::ScratchDir dir;
    progtest::writeFile(dir.file("a.poly"), "1\n");
    progtest::Result r = chanconv({dir.file("a.poly"), "stdout"}, "", {{"VERBOSE", "1"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Libarray (ArrayLoad):  Bad suffix on " + dir.file("a.poly")), std::string::npos)
        << r.err;
}

TEST(ChanconvProgram, ConvertsBothWaysThroughFilesAndStandardStreams)
{
    progtest::ScratchDir dir;
    const std::string chan = theExamples + "/camera.chan";

    progtest::Result direct = chanconv({chan, "stdout"});
    ASSERT_EQ(direct.status, 0) << direct.err;
    EXPECT_EQ(direct.out.substr(0, 28), "\t0\t1.5\t0.25\t35\n\t0.125\t1.5625");
    EXPECT_EQ(std::count(direct.out.begin(), direct.out.end(), '\n'), 6);

    // ASCII -> binary file -> ASCII file: the same text.
    ASSERT_EQ(chanconv({chan, dir.file("cam.bchan")}).status, 0);
    EXPECT_EQ(progtest::readFile(dir.file("cam.bchan")).size(), 64u + 6 * 4 * 4);
    ASSERT_EQ(chanconv({dir.file("cam.bchan"), dir.file("cam.chan")}).status, 0);
    EXPECT_EQ(progtest::readFile(dir.file("cam.chan")), direct.out);
    // Binary without a suffix is recognised by its magic; output without a
    // suffix is ASCII.
    std::rename(dir.file("cam.bchan").c_str(), dir.file("cam").c_str());
    ASSERT_EQ(chanconv({dir.file("cam"), dir.file("cam2")}).status, 0);
    EXPECT_EQ(progtest::readFile(dir.file("cam2")), direct.out);

    // Standard input and output, binary in both directions.
    progtest::Result bin = chanconv({"stdin", "stdout.bchan"}, progtest::readFile(chan));
    ASSERT_EQ(bin.status, 0);
    EXPECT_EQ(bin.out, progtest::readFile(dir.file("cam")));
    progtest::Result back = chanconv({"stdin.bchan", "stdout"}, bin.out);
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.out, direct.out);

    // Files written on machines of either byte order read the same.
    progtest::Result be = chanconv({theExamples + "/spin_be.bchan", "stdout"});
    progtest::Result le = chanconv({theExamples + "/spin_le.bchan", "stdout"});
    EXPECT_EQ(be.status, 0);
    EXPECT_EQ(be.out, le.out);
    EXPECT_EQ(be.out, "\t0\t-1\t0.5\n"
                      "\t0.333333343267441\t2.50000002921524e-08\t1.00000002004088e+20\n"
                      "\t-7.25\t123456.7890625\t3\n");
}

TEST(ChanconvProgram, KeyedTableLosesItsKeys)
{
    progtest::ScratchDir dir;
    ASSERT_EQ(chanconv({theExamples + "/lights.chan", dir.file("l.bchan")}).status, 0);
    std::string bytes = progtest::readFile(dir.file("l.bchan"));
    ASSERT_EQ(bytes.size(), 64u + 4 * 3 * 4);
    EXPECT_EQ(bytes[8], 3);  // columns
    EXPECT_EQ(bytes[10], 4); // rows
    progtest::Result r = chanconv({dir.file("l.bchan"), "stdout"});
    EXPECT_EQ(r.out, "\t1\t0.5\t0.25\n\t1.25\t0.5\t0.300000011920929\n"
                     "\t1.5\t0.625\t0.349999994039536\n\t2\t0.75\t0.5\n");
}

TEST(ChanconvProgram, RefusedOrFailedWriteKeepsTheOldOutput)
{
    progtest::ScratchDir dir;
    // More rows than the binary form can count.
    std::string tall;
    for (int i = 0; i < 40000; ++i)
        tall += "\t1\n";
    progtest::writeFile(dir.file("tall.chan"), tall);
    progtest::writeFile(dir.file("out.bchan"), "old output");
    progtest::Result r = chanconv({dir.file("tall.chan"), dir.file("out.bchan")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "problem writing " + dir.file("out.bchan") + "\n");
    EXPECT_EQ(progtest::readFile(dir.file("out.bchan")), "old output");

    progtest::SmallDisk disk(64);
    if (!disk.ok())
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    progtest::writeFile(disk.file("out.chan"), "old output");
    disk.fill();
    r = chanconv({dir.file("tall.chan"), disk.file("out.chan")}, "", {{"VERBOSE", "1"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Can't write " + disk.file("out.chan") + ": No space left on device"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(progtest::readFile(disk.file("out.chan")), "old output");
}

TEST(ChanconvProgram, HelpOnStandardOutputBadOptionsOnStandardError)
{
    for (const char *h : {"-h", "--help"})
    {
        const progtest::Result r = chanconv({h});
        EXPECT_EQ(r.status, 0) << h;
        EXPECT_EQ(r.out, usageText()) << h;
        EXPECT_EQ(r.err, "") << h;
    }
    EXPECT_EQ(progtest::run({theProgram, "--help"}, "", {}, "/dev/full").status, 1);
    // used to be read as the input file
    const progtest::Result r = chanconv({"-x", "a.chan", "b.bchan"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, theProgram + ": unknown option -x\n" + usageText());
}
