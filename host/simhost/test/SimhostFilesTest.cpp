// simhost's files, limits, signals and messages: outputs replaced safely on
// a full disk, spills that fail, OBJ frames, SIGTERM and SIGHUP, standard
// output that cannot be written, oversized scenes and repeated warnings.

#include "ProgramRun.h"
#include "SmallDisk.h"

#include "GU_Detail.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace
{

namespace fs = std::filesystem;

const std::string theProgram = SIMHOST_PROGRAM;
const std::string theExamples = std::string(CORVANE_SOURCE_DIR) + "/examples/sim/";

bool
contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t
countOf(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Objects enough that a state takes several compressor buffers.
std::string
bigScene(const std::string &cache)
{
    // The cache argument is pasted in as it stands, so it has to be a complete JSON object. Each
    // object gets a different position, for example 3.7, 11, 0 for o10, so the state is not one
    // record repeated 300 times.
    std::string s = "{\"cache\": " + cache + ", \"objects\": [";
    for (int i = 0; i < 300; ++i)
    {
        // JSON allows no trailing comma, so the separator goes before each object except the
        // first.
        if (i)
            s += ",";
        s += "{\"name\": \"o" + std::to_string(i) +
             "\", \"solver\": {\"type\": \"SIM_SolverStatic\"}, \"data\": [{\"type\": "
             "\"SIM_PositionSimple\", \"options\": {\"t\": [" +
             std::to_string(i * 0.37) + ", " + std::to_string(i * 1.1) + ", 0]}}]}";
    }
    return s + "]}";
}

// Counts the entries whose names begin with "cfs"; rfind with position 0 can match only at the
// start. The directory must exist, because directory_iterator throws otherwise.
size_t
spillFiles(const std::string &dir)
{
    size_t n = 0;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("cfs", 0) == 0)
            ++n;
    return n;
}

TEST(SimhostFiles, StateOnAFullDeviceFailsInsteadOfHanging)
{
    progtest::ScratchDir dir;
    progtest::writeFile(dir.file("big.json"), bigScene("{\"enabled\": false}"));
    // The compressor used to retry its full buffer for ever here.
    progtest::Process p;
    // On Linux, /dev/full opens normally and fails every write with "No space left on device", so
    // no small disk or root is needed here.
    ASSERT_TRUE(p.start({theProgram, "-f", "1", "2", "-s", "/dev/full", dir.file("big.json")}, ""));
    const int status = p.wait(20000);
    // A wait that gives -1 means the process was still running after 20 seconds. That is checked
    // apart from the exit status, so a hang is not reported as a wrong status.
    ASSERT_NE(status, -1) << "simhost -s /dev/full did not end";
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(contains(p.err(), "simhost: cannot write the state file /dev/full: No space left "
                                  "on device"))
        << p.err();
}

TEST(SimhostFiles, FullDiskKeepsTheOldStateAndGeometry)
{
    progtest::SmallDisk disk(256);
    // The test is skipped, not failed, where the mount is not possible.
    if (!disk.ok())
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    progtest::ScratchDir dir;
    progtest::writeFile(dir.file("big.json"), bigScene("{\"enabled\": false}"));
    progtest::writeFile(disk.file("state.sim"), "old state");
    progtest::writeFile(disk.file("f1.geo"), "old geometry");
    // The old files must be written before the disk is filled, or there would be no room for them.
    // The scene itself lies in the scratch directory, off the full disk.
    disk.fill();
    const progtest::Result r =
        progtest::run({theProgram, "-f", "1", "1", "-s", disk.file("state.sim"),
                       dir.file("big.json")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "cannot write the state file " + disk.file("state.sim") +
                                    ": No space left on device"))
        << r.err;
    // The old contents survive only if the new state never replaces or truncates the file before
    // it has been written completely.
    EXPECT_EQ(progtest::readFile(disk.file("state.sim")), "old state");

    // The $F in the pattern becomes the frame number, so frame 1 aims at the existing f1.geo.
    const progtest::Result g = progtest::run(
        {theProgram, "-f", "1", "1", "-g", disk.file("f$F.geo"), theExamples + "blend.json"});
    EXPECT_EQ(g.status, 1);
    EXPECT_TRUE(contains(g.err, "cannot write the geometry file " + disk.file("f1.geo") +
                                    ": No space left on device"))
        << g.err;
    EXPECT_EQ(progtest::readFile(disk.file("f1.geo")), "old geometry");
    // Nothing but the old files and the filler.
    size_t n = 0;
    // Each name other than the filler's adds one. The two expected are state.sim and f1.geo, so a
    // temporary file left by either failed write would make it three.
    for (const auto &e : fs::directory_iterator(disk.path()))
        n += e.path().filename() != ".filler";
    EXPECT_EQ(n, 2u);
}

TEST(SimhostFiles, ASpillThatFailsIsOneWarningAndTheStatesStay)
{
    // With no memory allowed and saving to disk on, the cache has to try to spill its states. The
    // directory named "missing" is never created, so each attempt fails.
    progtest::ScratchDir dir;
    progtest::writeFile(dir.file("spill.json"),
                        bigScene("{\"maxmemory\": 0, \"savetodisk\": true}"));
    // Spills go nowhere: no temporary file can be made there.
    const progtest::Result r = progtest::run(
        {theProgram, "-f", "1", "8", "-b", "3", dir.file("spill.json")}, "",
        {{"CORVANE_TEMP_DIR", dir.file("missing")}});
    EXPECT_EQ(r.status, 0) << r.err;
    // Eight frames are solved, yet the failure may be reported only once.
    EXPECT_EQ(countOf(r.err, "could not be saved"), 1u) << r.err;
    EXPECT_TRUE(contains(r.err, "simhost: warning 9 from the simulation: the simulation file " +
                                    dir.file("missing") + " (No such file or directory)"))
        << r.err;
    // The states stayed in memory: going back solves nothing.
    EXPECT_TRUE(contains(r.out, "back at frame 3 from the cache, no step solved")) << r.out;

    progtest::SmallDisk disk(64);
    // A plain return keeps the result of the first half, which needs no mount; a skip would mark
    // the whole test as skipped.
    if (!disk.ok())
        return;
    disk.fill();
    const progtest::Result f = progtest::run(
        {theProgram, "-f", "1", "8", "-b", "3", dir.file("spill.json")}, "",
        {{"CORVANE_TEMP_DIR", disk.path()}});
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(countOf(f.err, "could not be saved"), 1u) << f.err;
    EXPECT_TRUE(contains(f.err, "(No space left on device)")) << f.err;
    EXPECT_TRUE(contains(f.out, "back at frame 3 from the cache, no step solved")) << f.out;
    // A spill that ran out of space must not leave a partial file behind.
    EXPECT_EQ(spillFiles(disk.path()), 0u);
}

TEST(SimhostFiles, GeometryNamedObjIsWrittenAsObj)
{
    progtest::ScratchDir dir;
    const progtest::Result r = progtest::run(
        {theProgram, "-f", "1", "1", "-g", dir.file("f$F.obj"), theExamples + "blend.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = progtest::readFile(dir.file("f1.obj"));
    // An rfind result of 0 means the text starts with a vertex line.
    EXPECT_EQ(text.rfind("v ", 0), 0u) << text.substr(0, 40);
    EXPECT_FALSE(contains(text, "CorvaneGeometry"));
    GU_Detail gdp;
    // This load takes a path and gives 0 on success. Finding the "box" group afterwards shows that
    // group names survive the trip through OBJ.
    ASSERT_EQ(gdp.load(dir.file("f1.obj").c_str()), 0);
    EXPECT_NE(gdp.primitiveGroups().find("box"), nullptr);
    EXPECT_GT(gdp.points().entries(), 0);
}

TEST(SimhostFiles, SigtermAndSighupCleanUpLikeCtrlC)
{
    progtest::ScratchDir dir;
    progtest::writeFile(dir.file("spill.json"),
                        "{\"cache\": {\"maxmemory\": 0, \"savetodisk\": true}, \"objects\": "
                        "[{\"name\": \"a\", \"solver\": {\"type\": \"SIM_SolverStatic\"}}]}");
    // Each signal gets its own process and temporary directory, so the spill counts of the two
    // rounds cannot mix.
    for (int sig : {SIGTERM, SIGHUP})
    {
        SCOPED_TRACE(sig);
        const std::string tmp = dir.file("tmp" + std::to_string(sig));
        // The directory is made before the process starts, since spillFiles() needs it to exist
        // from the first poll.
        fs::create_directory(tmp);
        progtest::Process p;
        // A million frames keep the run busy until the signal arrives.
        ASSERT_TRUE(p.start({theProgram, "-f", "1", "1000000", dir.file("spill.json")}, "",
                            {{"CORVANE_TEMP_DIR", tmp}}));
        // Polls every 10 ms for up to about 20 seconds until three spills exist. Signalling
        // earlier could find nothing to clean up, and the final count of 0 would then prove
        // nothing.
        for (int i = 0; i < 2000 && spillFiles(tmp) < 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GE(spillFiles(tmp), 3u);
        p.signal(sig);
        // The exit status follows the shell's convention of 128 plus the signal number: 143 for
        // SIGTERM (15) and 129 for SIGHUP (1).
        EXPECT_EQ(p.wait(20000), 128 + sig);
        EXPECT_TRUE(contains(p.err(), std::string("simhost: stopped by ") +
                                          (sig == SIGTERM ? "SIGTERM" : "SIGHUP") +
                                          " at frame "))
            << p.err();
        EXPECT_EQ(spillFiles(tmp), 0u);
    }
}

TEST(SimhostFiles, StandardOutputThatCannotBeWrittenFails)
{
    // Both a simulation and the help text are tried, since each writes to standard output.
    // Buffered output may fail only when it is flushed, so a short text needs the check as much as
    // a long one.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{theProgram, "-f", "1", "2", theExamples + "blend.json"},
          std::vector<std::string>{theProgram, "-h"}})
    {
        const progtest::Result r = progtest::run(args, "", {}, "/dev/full");
        EXPECT_EQ(r.status, 1) << args.back();
        EXPECT_TRUE(contains(r.err, "simhost: cannot write the standard output: No space left "
                                    "on device"))
            << r.err;
    }
}

TEST(SimhostFiles, OversizedScenesAndUnreadableFilesAreNamed)
{
    progtest::ScratchDir dir;
    // /dev/zero used to end in bad_alloc.
    progtest::Result r = progtest::run({theProgram, "/dev/zero"});
    // /dev/zero has no end and reports no useful size, so the limit has to take effect while
    // reading. The error text is compared whole, so nothing else may be printed.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "simhost: the scene file /dev/zero is larger than 64 MiB\n");
    {
        std::ofstream big(dir.file("big.json"));
        big << "{}";
    }
    // The stream is closed by its block before the file grows to 67108865 bytes, one more than 64
    // MiB. The extension reads as zeros and need not take up disk space.
    fs::resize_file(dir.file("big.json"), (64u << 20) + 1);
    r = progtest::run({theProgram, dir.file("big.json")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "is larger than 64 MiB")) << r.err;

    // A cut state names its file.
    progtest::writeFile(dir.file("cut.sim"), std::string("\x1f\x8b\x08\x00", 4));
    // The file holds just four bytes, so it opens and reads but cannot be loaded as a state.
    r = progtest::run({theProgram, "-l", dir.file("cut.sim"), theExamples + "blend.json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "the simulation state could not be loaded from " +
                                    dir.file("cut.sim")))
        << r.err;
    // A directory fails earlier, at reading, and so gets a different message with the system's
    // reason.
    r = progtest::run({theProgram, "-l", dir.path(), theExamples + "blend.json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "cannot read the state file " + dir.path() + ": Is a directory"))
        << r.err;

    // A bad mesh names its file and line.
    progtest::writeFile(dir.file("bad.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 zero\nf 1 2 3\n");
    progtest::writeFile(dir.file("s.json"),
                        "{\"objects\": [{\"name\": \"a\", \"data\": [{\"type\": "
                        "\"SIM_GeometryCopy\", \"file\": \"bad.obj\"}]}]}");
    r = progtest::run({theProgram, dir.file("s.json")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "cannot read the geometry file " + dir.file("bad.obj")) &&
                contains(r.err, "line 3"))
        << r.err;
}

TEST(SimhostFiles, AWarningEveryFrameIsPrintedOnceWithItsCount)
{
    progtest::ScratchDir dir;
    // The primary solver names a sub-solver that is not there: a warning
    // at every step.
    progtest::writeFile(dir.file("w.json"),
                        "{\"objects\": [{\"name\": \"a\", \"solver\": {\"type\": "
                        "\"SIM_SolverMulti\", \"options\": {\"primarysolver\": 5}, \"data\": "
                        "[{\"type\": \"SIM_SolverStatic\", \"path\": \"s\"}]}}]}");
    // The option names sub-solver 5 while the scene gives only one, "s". The run still ends with
    // status 0, as this is a warning and not an error.
    const progtest::Result r = progtest::run({theProgram, "-f", "1", "10", dir.file("w.json")});
    EXPECT_EQ(r.status, 0);
    const std::string line =
        "simhost: warning 15 from (SIM_SolverMulti): the primary solver option names no "
        "sub-solver";
    // Between them the progress lines, one a frame over ten frames.
    std::string expected = line + "\n";
    // With ten frames, each one is 10 percent, so frame 3 gives "frame 3 of 1-10 (30 %)".
    for (int f = 1; f <= 10; ++f)
        expected += "simhost: frame " + std::to_string(f) + " of 1-10 (" + std::to_string(f * 10) +
                    " %)\n";
    // The whole error output is compared, so a repeat of the warning between the progress lines
    // would fail the test. The closing count of 10 includes the first warning, which was printed
    // in full.
    EXPECT_EQ(r.err, expected + line + " (10 times in all)\n");
}

} // namespace
