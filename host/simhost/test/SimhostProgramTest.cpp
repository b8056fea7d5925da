// simhost run as a user runs it: on the example scene, on bad input,
// interrupted with Ctrl-C, and with standard error on a terminal.

#include "ProgramRun.h"

#include "GB_PrimitiveGroup.h"
#include "GU_Detail.h"
#include "UT_BoundingBox.h"
#include "UT_IStream.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace
{

// Comes from a macro that the build has to define. The last test hands it to posix_spawn, which
// does not search PATH, so it must be a path to the program and not a bare name.
const std::string theProgram = SIMHOST_PROGRAM;
// The tests rely on what this scene holds: 3 objects, 1 relationship and the primitive groups box,
// marker and ground. A change to the example can break the counts and positions expected below.
const std::string theScene = std::string(CORVANE_SOURCE_DIR) + "/examples/sim/blend.json";

bool
contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// The box of the primitives of one group of a geometry file.
bool
groupBox(const std::string &path, const char *group, UT_BoundingBox &box)
{
    GU_Detail gdp;
    UT_IStream is(path.c_str());
    if (!gdp.load(is))
        return false;
    // The lookup yields a pointer to the base group type, hence the cast. A group that is not
    // found leaves g null, and the return below then gives false without asking for a box.
    const GB_PrimitiveGroup *g =
        static_cast<const GB_PrimitiveGroup *>(gdp.primitiveGroups().find(group));
    return g && gdp.getBBox(&box, g);
}

// The first run writes the state file that the two later runs load, so the three runs must stay in
// this order.
TEST(SimhostProgram, RunsTheExampleSceneGoesBackAndReloadsItsState)
{
    progtest::ScratchDir dir;
    const std::string state = dir.file("frame50.sim");
    // The run solves up to frame 100, goes back to 50 with -b and only then saves, so the state
    // file holds frame 50. In the -g pattern $F4 becomes the frame number padded to four digits,
    // as in f0001.geo.
    progtest::Result r = progtest::run({theProgram, "-f", "1", "100", "-b", "50", "-s", state,
                                        "-g", dir.file("f$F4.geo"), theScene});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "frames 1-100 of " + theScene +
                                    ": 3 objects, 1 relationship, 100 steps solved"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "back at frame 50 from the cache, no step solved")) << r.out;
    EXPECT_TRUE(contains(r.out, "geometry of 100 frames in " + dir.file("f$F4.geo"))) << r.out;
    EXPECT_TRUE(contains(r.out, "state of frame 50 saved in " + state)) << r.out;
    // No terminal: no bar, a line for every tenth of the frames.
    std::string tenths;
    // The range starts at 1 and has 100 frames, so the frame number is also the percentage: f = 10
    // gives "simhost: frame 10 of 1-100 (10 %)".
    for (int f = 10; f <= 100; f += 10)
        tenths += "simhost: frame " + std::to_string(f) + " of 1-100 (" + std::to_string(f) +
                  " %)\n";
    // Compares the whole of standard error, so one extra warning on this scene fails the test too.
    EXPECT_EQ(r.err, tenths);

    // The blend solver puts the box a quarter of the way from its low to
    // its high position; the switch solver lifts the marker.
    for (const char *frame : {"f0001.geo", "f0100.geo"})
    {
        UT_BoundingBox box, marker, ground;
        ASSERT_TRUE(groupBox(dir.file(frame), "box", box)) << frame;
        ASSERT_TRUE(groupBox(dir.file(frame), "marker", marker)) << frame;
        ASSERT_TRUE(groupBox(dir.file(frame), "ground", ground)) << frame;
        // Frames 1 and 100 are held to the same numbers: the solvers must already have placed the
        // objects in the first frame and must not let them drift.
        EXPECT_NEAR(box.center().x(), 3.0, 1e-4) << frame;
        EXPECT_NEAR(box.center().y(), 2.0, 1e-4) << frame;
        EXPECT_NEAR(marker.center().y(), 3.0, 1e-4) << frame;
        EXPECT_NEAR(ground.center().y(), 0.0, 1e-6) << frame;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("f0101.geo")));

    // The saved state starts a new run, which saves it again unchanged.
    const std::string again = dir.file("again.sim");
    // A loaded state counts as the first frame of the range. With the range 1 to 1 nothing is left
    // to solve, and the state is saved as it was loaded.
    r = progtest::run({theProgram, "-l", state, "-f", "1", "1", "-s", again, theScene});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "3 objects, 1 relationship, 0 steps solved")) << r.out;
    EXPECT_EQ(progtest::readFile(again), progtest::readFile(state));

    // It can be stepped on.
    r = progtest::run({theProgram, "-l", state, "-f", "1", "5", theScene});
    // Frame 1 is the loaded state, so reaching frame 5 takes 4 steps.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "3 objects, 1 relationship, 4 steps solved")) << r.out;
}

TEST(SimhostProgram, AStateFileCarriesTheGeometryOn)
{
    // Frames 1-100 in one run, against 1-50, then the state of frame 50
    // loaded (as frame 1) and stepped on to frame 100: every geometry file
    // of the second part equals the uninterrupted run's file of its frame.
    progtest::ScratchDir dir;
    const std::string state = dir.file("frame50.sim");
    progtest::Result r =
        progtest::run({theProgram, "-f", "1", "100", "-g", dir.file("a$F4.geo"), theScene});
    ASSERT_EQ(r.status, 0) << r.err;
    r = progtest::run({theProgram, "-f", "1", "50", "-s", state, theScene});
    ASSERT_EQ(r.status, 0) << r.err;
    // The loaded state of frame 50 becomes frame 1 here, so frame 100 of the whole run is frame 51
    // and 50 steps lie between.
    r = progtest::run({theProgram, "-l", state, "-f", "1", "51", "-g", dir.file("b$F4.geo"),
                       theScene});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "50 steps solved")) << r.out;
    char a[32], b[32];
    for (int k = 1; k <= 51; ++k)
    {
        // Frame k of the continued run is frame k + 49 of the whole one: b0001.geo is held against
        // a0050.geo, and b0051.geo against a0100.geo.
        std::snprintf(a, sizeof(a), "a%04d.geo", k + 49);
        std::snprintf(b, sizeof(b), "b%04d.geo", k);
        const std::string geo = progtest::readFile(dir.file(b));
        // Two empty strings would compare equal, so the file must have content before the
        // comparison means anything.
        ASSERT_FALSE(geo.empty()) << b;
        ASSERT_EQ(geo, progtest::readFile(dir.file(a))) << b << " against " << a;
    }
    // The geometry came from the state file: the box is there.
    UT_BoundingBox box;
    ASSERT_TRUE(groupBox(dir.file("b0001.geo"), "box", box));
    EXPECT_NEAR(box.center().y(), 2.0, 1e-4);
}

TEST(SimhostProgram, GoingBackWithoutACacheStaysAtTheLastFrame)
{
    progtest::ScratchDir dir;
    progtest::writeFile(dir.file("nocache.json"),
                        "{\"cache\": {\"enabled\": false}, \"objects\": [{\"name\": \"a\", "
                        "\"solver\": {\"type\": \"SIM_SolverStatic\"}}]}");
    // Going back to a frame that is not cached is no error: the run still ends with status 0, and
    // -s then saves frame 10, where the simulation stayed.
    progtest::Result r = progtest::run({theProgram, "-f", "1", "10", "-b", "5", "-s",
                                        dir.file("s.sim"), dir.file("nocache.json")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "frame 5 is not in the cache: the simulation stays at frame 10"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "state of frame 10 saved in")) << r.out;
}

TEST(SimhostProgram, BadInputEndsWithStatusOne)
{
    progtest::ScratchDir dir;
    progtest::writeFile(dir.file("bad.json"), "{\"objects\": [{\"name\": \"a b\"}]}");
    // The length is given because the fourth byte is zero, where construction from a plain C
    // string would stop. The 17 bytes are 4 escapes, 12 characters and the literal's closing zero.
    progtest::writeFile(dir.file("junk.sim"), std::string("\x1f\x8b\x08\x00 not a state", 17));
    struct Case
    {
        // The arguments after the program name; the message need only occur somewhere in standard
        // error, since some messages go on with a path or a reason.
        std::vector<std::string> args;
        const char *message;
    };
    const Case cases[] = {
        {{"-f", "1"}, "simhost: -f needs the first and the last frame\n"},
        {{dir.file("missing.json")}, "simhost: cannot read the scene file"},
        {{"-b", "9", "-f", "1", "5", theScene},
         "simhost: the frame to go back to (9) lies after the last frame (5)"},
        {{"-l", dir.file("missing.sim"), theScene}, "simhost: cannot read the state file"},
        {{"-l", dir.file("junk.sim"), theScene},
         "simhost: error 8 from the simulation: the simulation state could not be loaded"},
        {{"-s", dir.file("no/such/dir.sim"), "-f", "1", "2", theScene},
         "simhost: cannot write the state file"},
        {{"-g", dir.file("no/such/f$F.geo"), theScene}, "simhost: cannot write the geometry file"},
    };
    for (const Case &c : cases)
    {
        std::vector<std::string> args{theProgram};
        args.insert(args.end(), c.args.begin(), c.args.end());
        progtest::Result r = progtest::run(args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    }
    // Run apart from the table because the whole text is compared, including the scene's path and
    // the pointer to the bad name.
    progtest::Result r = progtest::run({theProgram, dir.file("bad.json")});
    EXPECT_EQ(r.err, "simhost: " + dir.file("bad.json") +
                         ": /objects/0/name: must be letters, digits and _, not starting with "
                         "a digit\n");
}

// -h and --help print the usage on standard output; a bad command line
// prints its reason and one line naming -h; a missing scene is one line.
TEST(SimhostProgram, HelpBadOptionsAndAMissingScene)
{
    for (const char *help : {"-h", "--help"})
    {
        const progtest::Result r = progtest::run({theProgram, help});
        EXPECT_EQ(r.status, 0) << help;
        // 15 is the length of "usage: simhost " with its closing space, so this checks only how
        // the output starts.
        EXPECT_EQ(r.out.compare(0, 15, "usage: simhost "), 0) << r.out;
        EXPECT_TRUE(contains(r.out, "-h, --help")) << r.out;
        EXPECT_EQ(r.err, "") << help;
    }
    const struct
    {
        std::vector<std::string> args;
        const char *reason;
    } bad[] = {
        {{"--frames", theScene}, "unknown option --frames"},
        {{"-f", "1"}, "-f needs the first and the last frame"},
        {{"-t", "RBD_Solver", theScene}, "-t takes no scene file"},
        {{}, "no scene file given"},
    };
    for (const auto &c : bad)
    {
        std::vector<std::string> args{theProgram};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const progtest::Result r = progtest::run(args);
        EXPECT_EQ(r.status, 1) << c.reason;
        EXPECT_EQ(r.out, "");
        // An exact match: the reason, then the hint, and nothing else. The unreadable scene below
        // must come without the hint line.
        EXPECT_EQ(r.err, std::string("simhost: ") + c.reason +
                             "\nTry 'simhost -h' for more information.\n");
    }
    progtest::Result r = progtest::run({theProgram, "/nonexistent/scene.json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "simhost: cannot read the scene file /nonexistent/scene.json: No such file "
                     "or directory\n");
}

TEST(SimhostProgram, CtrlCStopsTheRun)
{
    progtest::ScratchDir dir;
    progtest::writeFile(dir.file("long.json"),
                        "{\"cache\": {\"enabled\": false}, \"objects\": [{\"name\": \"a\", "
                        "\"solver\": {\"type\": \"SIM_SolverStatic\"}}]}");
    progtest::Process p;
    // start returns while the program is still running, which lets the test signal it. A million
    // frames keep it from finishing first.
    ASSERT_TRUE(p.start({theProgram, "-f", "1", "1000000", "-g", dir.file("f$F.geo"),
                         dir.file("long.json")},
                        ""));
    // Once frames are being written the handler is in place.
    for (int i = 0; i < 1000 && !std::filesystem::exists(dir.file("f3.geo")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop above gives up after 1000 waits of 10 ms, about 10 s; without this check the signal
    // could arrive before the handler is installed.
    ASSERT_TRUE(std::filesystem::exists(dir.file("f3.geo")));
    p.signal(SIGINT);
    // 130 is 128 plus 2, the number of SIGINT, the status shells report for a program ended by
    // Ctrl-C.
    EXPECT_EQ(p.wait(20000), 130);
    EXPECT_TRUE(contains(p.err(), "simhost: interrupted at frame ")) << p.err();
    EXPECT_EQ(p.out(), "");
}

TEST(SimhostProgram, DrawsAProgressBarOnATerminal)
{
    // A pseudo-terminal stands in for the user's terminal: the program writes to the slave side
    // and the test reads the master. O_NOCTTY keeps it from becoming the test's controlling
    // terminal.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    // The slave cannot be opened until it has been granted and unlocked, so both calls come before
    // the spawn.
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    // Opened in the child as descriptor 2, so the program finds a terminal on standard error while
    // standard output goes to /dev/null.
    posix_spawn_file_actions_addopen(&fa, 2, slave.c_str(), O_RDWR | O_NOCTTY, 0);
    std::vector<std::string> args{theProgram, "-f", "1", "100", theScene};
    // Holds pointers into the strings of args, which must stay alive and unchanged until the
    // spawn. posix_spawn also needs the null entry at the end.
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);

    std::string seen;
    // -1 means that the child has not been reaped yet.
    int status = -1;
    const auto t0 = std::chrono::steady_clock::now();
    for (;;)
    {
        pollfd pfd{master, POLLIN, 0};
        // The wait is cut at 20 ms so that the loop also gets to check for the child's exit.
        // Reading while the child runs keeps it from blocking on a full terminal buffer.
        if (::poll(&pfd, 1, 20) > 0 && (pfd.revents & POLLIN))
        {
            char buf[4096];
            ssize_t n = ::read(master, buf, sizeof(buf));
            if (n > 0)
                seen.append(buf, size_t(n));
        }
        int st;
        // The test on status stops a second waitpid once the child is reaped. An end by a signal
        // becomes 128, which fails the check for 0.
        if (status < 0 && ::waitpid(pid, &st, WNOHANG) == pid)
            status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
        if (status >= 0 && !(pfd.revents & POLLIN))
            break;
        // A child still running after 30 s is killed and reaped; status is then still -1 and the
        // test fails instead of hanging.
        if (std::chrono::steady_clock::now() - t0 > std::chrono::seconds(30))
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &st, 0);
            break;
        }
    }
    ::close(master);
    EXPECT_EQ(status, 0);
    // The carriage return is part of the match: the bar is redrawn over the same line, and the
    // last drawing must be full.
    EXPECT_TRUE(contains(seen, "\rframe 100 of 1-100 [##############################] 100%"))
        << seen;
}

} // namespace
