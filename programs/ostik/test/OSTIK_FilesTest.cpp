// ostik's output files and input as a hostile user and a failing machine
// give them: killed mid-write, a full disk, a planted link, long lines,
// random bytes, failed commands.

#include "HeldProcess.h"
#include "ProgramRun.h"
#include "SmallDisk.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const std::string theCube = std::string(OSTIK_EXAMPLES) + "/cube.obj";

// A cube drawn into out; extra lines stand after ot_display.
std::string
scene(const std::string &out, const std::string &extra = "")
{
    return "ot_display " + out + " 64 48\n" + extra + "ot_detail c " + theCube +
           "\not_xform 1 0 0 0 0 1 0 0 0 0 1 0 0 0 4 1\not_object c\not_render\n";
}

progtest::Result
ostik(const std::vector<std::string> &args, const std::string &input,
      const progtest::EnvList &env = {}, const std::string &stdoutPath = "")
{
    std::vector<std::string> all{OSTIK_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    return progtest::run(all, input, env, stdoutPath);
}

// Images and PostScript pages, by the option that picks them.
struct Output
{
    const char *name;
    std::vector<std::string> options;
    const char *magic;
};
const Output theOutputs[] = {{"out.png", {}, "\x89PNG"}, {"out.ps", {"-p"}, "%!PS"}};

bool
startsWith(const std::string &s, const std::string &prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}
} // namespace

TEST(OSTIK_Files, KilledMidWriteKeepsTheOldFile)
{
    // The output is open from ot_display on; the program waits for more
    // input while the new file stands beside the old one.
    for (const Output &o : theOutputs)
        for (int sig : {SIGKILL, SIGTERM, SIGHUP})
        {
            SCOPED_TRACE(std::string(o.name) + " signal " + std::to_string(sig));
            progtest::ScratchDir dir;
            const std::string target = dir.file(o.name);
            progtest::writeFile(target, "old output");
            std::vector<std::string> args{OSTIK_PROGRAM};
            args.insert(args.end(), o.options.begin(), o.options.end());
            progtest::HeldProcess p;
            ASSERT_TRUE(p.start(args));
            p.run();
            ASSERT_TRUE(p.write("ot_display " + target + " 64 48\n"));
            // It used to empty the old file here.
            const std::string temp =
                progtest::waitForFile(dir.path(), "." + fs::path(o.name).stem().string() + ".", 5000);
            ASSERT_FALSE(temp.empty());
            p.signal(sig);
            EXPECT_EQ(p.wait(), 128 + sig);
            EXPECT_EQ(progtest::readFile(target), "old output");
            // Only a kill that cannot be caught leaves the new file behind.
            if (sig == SIGKILL)
                EXPECT_EQ(progtest::filesIn(dir.path()).size(), 2u);
            else
                EXPECT_EQ(progtest::filesIn(dir.path()), std::vector<std::string>{o.name});
        }
}

TEST(OSTIK_Files, ReplacesTheOldFileKeepingItsMode)
{
    for (const Output &o : theOutputs)
    {
        SCOPED_TRACE(o.name);
        progtest::ScratchDir dir;
        const std::string target = dir.file(o.name);
        progtest::writeFile(target, "old output");
        ::chmod(target.c_str(), 0600);
        progtest::Result r = ostik(o.options, scene(target));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(startsWith(progtest::readFile(target), o.magic));
        struct stat st;
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(progtest::filesIn(dir.path()), std::vector<std::string>{o.name});
    }
}

TEST(OSTIK_Files, FullDiskKeepsTheOldFile)
{
    for (const Output &o : theOutputs)
    {
        SCOPED_TRACE(o.name);
        progtest::SmallDisk disk(64);
        if (!disk.ok())
            GTEST_SKIP() << "mounting a small tmpfs needs root";
        const std::string target = disk.file(o.name);
        progtest::writeFile(target, "old output");
        disk.fill();
        progtest::Result r = ostik(o.options, scene(target));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Unable to render scene"), std::string::npos) << r.err;
        EXPECT_EQ(progtest::readFile(target), "old output");
        EXPECT_EQ(progtest::filesIn(disk.path()), (std::vector<std::string>{".filler", o.name}));
    }
}

TEST(OSTIK_Files, PlantedLinkAtTheOldTemporaryNameIsNotFollowed)
{
    // The page used to be written to "<target>.tmp<pid>", through any link
    // found there.
    progtest::ScratchDir dir;
    const std::string target = dir.file("out.ps");
    const std::string victim = dir.file("victim");
    progtest::writeFile(victim, "not yours");
    progtest::HeldProcess p;
    ASSERT_TRUE(p.start({OSTIK_PROGRAM, "-p"}));
    fs::create_symlink(victim, target + ".tmp" + std::to_string(p.pid()));
    p.run();
    p.write(scene(target));
    p.closeInput();
    ASSERT_EQ(p.wait(), 0) << p.err();
    EXPECT_EQ(progtest::readFile(victim), "not yours");
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_TRUE(startsWith(progtest::readFile(target), "%!PS"));
}

TEST(OSTIK_Files, LongLinesAreRefusedUnechoed)
{
    progtest::ScratchDir dir;
    const std::string img = dir.file("x.png");
    const std::string longLine = "ot_zoom " + std::string(200, '7');
    // The refused line counts as a failed command: the image is still
    // rendered, and the run fails.
    progtest::Result r =
        ostik({}, "# a comment\n" + longLine + "\n" + scene(img), {{"CORVANE_OSTIK_LINE_MAX", "100"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ostik: line 2: command line longer than 100 bytes (CORVANE_OSTIK_LINE_MAX) "
                     "refused\n");
    EXPECT_TRUE(fs::exists(img));
    // A line at the limit is read.
    r = ostik({}, "ot_zoom 2" + std::string(91, ' ') + "\n" + scene(img),
              {{"CORVANE_OSTIK_LINE_MAX", "100"}});
    EXPECT_EQ(r.status, 0) << r.err;
    // The default limit is 1 MiB.
    r = ostik({}, "ot_zoom " + std::string(1 << 20, '1') + "\n" + scene(img));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("line 1: command line longer than 1048576 bytes"), std::string::npos);
    EXPECT_LT(r.err.size(), 200u);
}

TEST(OSTIK_Files, RandomBytesAreNotEchoedAndRenderNothing)
{
    std::mt19937 rng(36);
    std::string junk;
    for (int i = 0; i < 4000; ++i)
        junk += char(rng() & 0xff);
    junk += "\n" + std::string(5000, 'A') + "\n";
    progtest::Result r = ostik({}, junk);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ostik: no image was rendered\n"), std::string::npos);
    for (char c : r.err)
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << int((unsigned char)c);
    // Long words come back as a short excerpt.
    EXPECT_NE(r.err.find("Unknown command: " + std::string(64, 'A') + "...\n"), std::string::npos);
}

TEST(OSTIK_Files, FailedCommandsAndUnrenderedRunsEndWithStatusOne)
{
    progtest::ScratchDir dir;
    const std::string img = dir.file("x.png");
    const struct
    {
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string err;
    } cases[] = {
        // no image named and nothing drawn
        {{}, "", 1, "ostik: no image was rendered\n"},
        // an image named and empty input draws nothing, as asked
        {{img}, "", 0, ""},
        {{}, "ot_bogus 1\n" + scene(img), 1, "Unknown command: ot_bogus\n"},
        {{}, "ot_bogus 1\n", 1, "Unknown command: ot_bogus\nostik: no image was rendered\n"},
        // a detail loaded and never placed is released at exit
        {{}, scene(img, "ot_detail unused " + theCube + "\n"), 0, ""},
        {{}, scene(img, "ot_detail d " + dir.path() + "\n"), 1,
         "Unable to load geometry d: " + dir.path() + ": Is a directory\n"},
    };
    for (const auto &c : cases)
    {
        progtest::Result r = ostik(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << c.input;
        EXPECT_EQ(r.err, c.err) << c.input;
    }
}

TEST(OSTIK_Files, HelpAndBadOptions)
{
    progtest::Result r = ostik({"--help"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(startsWith(r.out, "Usage:  ostik [options] [imagename]\n"));
    // help that cannot be written fails, as every listing does
    r = ostik({"-h"}, "", {}, "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ostik: cannot write the standard output: No space left on device\n");
    r = ostik({"-Z"}, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(startsWith(r.err, "ostik: unknown option -Z\nUsage:  ostik")) << r.err;
}
