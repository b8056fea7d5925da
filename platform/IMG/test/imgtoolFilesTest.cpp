// The image tool's output files and standard output: a conversion replaces
// its output only when the image was written whole; a listing that cannot
// be written fails.

#include "HeldProcess.h"
#include "ProgramRun.h"
#include "SmallDisk.h"
#include "img_TestHelpers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

using imgtest::contains;

// Runs the image tool as a separate process and checks its exit status, its error text and the
// files it leaves in the directory. Input pictures are made with oiiotool. The conversion tests
// skip without it, while the listing test still covers the formats command and the help test does
// not need it. Three tests plant a file holding "old image" at the output first, so that its state
// afterwards tells whether the tool replaced it. Leftovers are found by listing the directory,
// which should hold just the files the test knows of.
TEST(imgtoolFiles, FullDiskKeepsTheOldOutput)
{
    if (!imgtest::haveProgram("oiiotool"))
        GTEST_SKIP() << "oiiotool not installed";
    progtest::SmallDisk disk(64);
    if (!disk.ok())
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    // Noise does not compress: far more than the disk holds.
    const std::string noise = imgtest::tempPath("files_noise.png");
    std::string out;
    ASSERT_EQ(imgtest::run("oiiotool --pattern noise 256x256 3 -d uint8 -o " + noise, out), 0)
        << out;
    for (const char *name : {"out.png", "out.tif"})
    {
        SCOPED_TRACE(name);
        // The old output is written before the disk is filled, since afterwards there would be no
        // room for it.
        progtest::writeFile(disk.file(name), "old image");
        disk.fill();
        const progtest::Result r =
            progtest::run({imgtest::toolPath(), "convert", noise, disk.file(name)});
        // It used to end with status 0 and a cut file.
        EXPECT_EQ(r.status, 1);
        // The message has to name the output: the noise picture can be read, so naming the input
        // would mislead the user.
        EXPECT_TRUE(contains(r.err, disk.file(name))) << r.err;
        EXPECT_EQ(progtest::readFile(disk.file(name)), "old image");
        // The new file beside it used to stay behind.
        EXPECT_EQ(progtest::filesIn(disk.path()), (std::vector<std::string>{".filler", name}));
        // Both files go before the next round. Otherwise out.tif would start on a full disk, and
        // out.png would turn up in its listing.
        std::filesystem::remove(disk.file(".filler"));
        std::filesystem::remove(disk.file(name));
    }
}

TEST(imgtoolFiles, ConvertReplacesAnOldOutputAndKeepsItsMode)
{
    if (!imgtest::haveProgram("oiiotool"))
        GTEST_SKIP() << "oiiotool not installed";
    progtest::ScratchDir dir;
    std::string out;
    ASSERT_EQ(imgtest::run("oiiotool --pattern constant:color=0.5,0.25,1 8x4 3 -d uint8 -o " +
                               dir.file("in.png"),
                           out),
              0);
    progtest::writeFile(dir.file("out.tif"), "old image");
    // Under the common umask 022 a newly made file would get 0644, so 0640 shows that the mode
    // came from the old output.
    std::filesystem::permissions(dir.file("out.tif"), std::filesystem::perms(0640));
    const progtest::Result r =
        progtest::run({imgtest::toolPath(), "convert", dir.file("in.png"), dir.file("out.tif")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The old text is no TIFF, so oiiotool can describe the file only if the conversion really
    // replaced it.
    ASSERT_EQ(imgtest::run("oiiotool --info " + dir.file("out.tif"), out), 0) << out;
    EXPECT_TRUE(contains(out, "3 channel, uint8 tiff")) << out;
    EXPECT_EQ(std::filesystem::status(dir.file("out.tif")).permissions(),
              std::filesystem::perms(0640));
    // The two entries are in.png and out.tif; a third would be a temporary file left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

TEST(imgtoolFiles, ListingsThatCannotBeWrittenFail)
{
    // The formats listing needs no input picture, so the loop has at least this run even where
    // oiiotool is missing.
    std::vector<std::vector<std::string>> runs = {{imgtest::toolPath(), "formats"}};
    std::string out;
    const std::string png = imgtest::tempPath("files_listing.png");
    if (imgtest::haveProgram("oiiotool") &&
        imgtest::run("oiiotool --pattern constant:color=1,0,0 4x4 3 -d uint8 -o " + png, out) == 0)
        runs.push_back({imgtest::toolPath(), "info", png});
    // The device /dev/full can be opened but refuses writes with ENOSPC. The commands themselves
    // succeed, so the status of 1 can come only from noticing that the output was lost.
    for (const std::vector<std::string> &args : runs)
    {
        // Both used to end with status 0.
        const progtest::Result r = progtest::run(args, "", {}, "/dev/full");
        EXPECT_EQ(r.status, 1) << args[1];
        EXPECT_EQ(r.err, "imgtool: cannot write the standard output: No space left on device\n")
            << args[1];
    }
}

TEST(imgtoolFiles, StoppedMidWriteLeavesOnlyTheOldOutput)
{
    if (!imgtest::haveProgram("oiiotool"))
        GTEST_SKIP() << "oiiotool not installed";
    progtest::ScratchDir dir;
    const std::string big = dir.file("big.tif");
    std::string out;
    // 1200 x 1200 pixels of four floats are about 23 MB, enough to keep the conversion busy while
    // the signal is on its way.
    ASSERT_EQ(imgtest::run("oiiotool --pattern noise 1200x1200 4 -d float -o " + big, out), 0)
        << out;
    int stopped = 0;
    for (int sig : {SIGTERM, SIGHUP})
    {
        SCOPED_TRACE(sig);
        const std::string target = dir.file("out.tif");
        progtest::writeFile(target, "old image");
        progtest::HeldProcess p;
        ASSERT_TRUE(p.start({imgtest::toolPath(), "convert", big, target}));
        p.run();
        // Signalling before the temporary file exists would prove nothing about cleaning it up, so
        // the test first waits for a name with .out. in it to appear beside the output.
        ASSERT_FALSE(progtest::waitForFile(dir.path(), ".out.", 20000).empty());
        p.signal(sig);
        const int status = p.wait(60000);
        // A run that wins the race has rightly replaced the output, so the checks below do not
        // apply to it. The next round plants the old image again.
        if (status == 0)
            continue; // finished before the signal came
        ++stopped;
        // This is the shell's convention for death by a signal: SIGTERM is 15 and gives 143,
        // SIGHUP is 1 and gives 129.
        EXPECT_EQ(status, 128 + sig);
        EXPECT_EQ(progtest::readFile(target), "old image");
        EXPECT_EQ(progtest::filesIn(dir.path()), (std::vector<std::string>{"big.tif", "out.tif"}));
    }
    // Without this count the test would pass with nothing checked if both runs finished early.
    EXPECT_GT(stopped, 0) << "every run ended before its signal";
}

TEST(imgtoolFiles, CreateFailuresGiveTheReason)
{
    if (!imgtest::haveProgram("oiiotool"))
        GTEST_SKIP() << "oiiotool not installed";
    progtest::ScratchDir dir;
    const std::string in = dir.file("in.png");
    std::string out;
    ASSERT_EQ(imgtest::run("oiiotool --pattern constant:color=1,0,0 4x4 3 -d uint8 -o " + in, out),
              0);
    // The first two names fail in the choice of a format. The third has a known extension and
    // fails because its directory does not exist, so its reason is the system's own text.
    const struct
    {
        std::string output, reason;
    } cases[] = {
        {dir.file("a.xyz"), "no image format for the extension .xyz"},
        {dir.file("noext"), "no image format for a name without an extension"},
        {dir.file("no/dir/a.png"), "No such file or directory"},
    };
    for (const auto &c : cases)
    {
        const progtest::Result r = progtest::run({imgtest::toolPath(), "convert", in, c.output});
        EXPECT_EQ(r.status, 1);
        // It used to say "cannot create a.xyz" and no more.
        EXPECT_EQ(r.err, "imgtool: cannot create " + c.output + ": " + c.reason + "\n");
    }
}

TEST(imgtoolFiles, HelpGoesToStandardOutput)
{
    for (const char *h : {"-h", "--help"})
    {
        const progtest::Result r = progtest::run({imgtest::toolPath(), h});
        EXPECT_EQ(r.status, 0) << h;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the output begins with the usage line.
        EXPECT_EQ(r.out.rfind("Usage: imgtool info <file>...\n", 0), 0u) << h;
        EXPECT_EQ(r.err, "");
    }
    // Help counts as requested output, so failing to write it is an error too.
    EXPECT_EQ(progtest::run({imgtest::toolPath(), "--help"}, "", {}, "/dev/full").status, 1);
}
