// popdialog run as a user meets it, on a display of the test's own: a host
// makes the block and starts the dialog; keys go to the window through
// xdotool and the screen is read back with ImageMagick.

#include "HOST_ProgressBlock.h"
#include "ProgramRun.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{

const std::string theProgram = POPDIALOG_PROGRAM;

// The dialog's environment: this display, a home of the test's own.
void
dialogEnvironment(const progtest::XvfbDisplay &x, const progtest::ScratchDir &home)
{
    ::setenv("DISPLAY", x.name().c_str(), 1);
    ::setenv("HOME", home.path().c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
}

bool
waitFor(const std::function<bool()> &cond, int ms = 5000)
{
    auto t0 = std::chrono::steady_clock::now();
    while (!cond())
    {
        if (std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(ms))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The exit status of a child once it ended within ms, else -1.
int
waitExit(pid_t pid, int ms)
{
    int status = -1;
    waitFor(
        [&] {
            int st = 0;
            if (::waitpid(pid, &st, WNOHANG) != pid)
                return false;
            status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            return true;
        },
        ms);
    return status;
}

struct Rgb
{
    int r, g, b;
};

Rgb
pixel(const std::vector<unsigned char> &shot, int x, int y)
{
    const size_t i = (size_t(y) * progtest::XvfbDisplay::WIDTH + size_t(x)) * 3;
    return Rgb{shot[i], shot[i + 1], shot[i + 2]};
}

} // namespace

class PopdialogProgram : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!myDisplay.ok())
            GTEST_SKIP() << "no Xvfb";
        dialogEnvironment(myDisplay, myHome);
    }
    progtest::XvfbDisplay myDisplay;
    progtest::ScratchDir myHome;
    progtest::ScratchDir myDir;
};

TEST_F(PopdialogProgram, ShowsTheBlockAndWritesTheKeysBack)
{
    HOST_ProgressBlock block;
    ASSERT_TRUE(block.create()) << block.getError();
    block.setProgress(1.0f);
    block.setText("Cooking");
    const std::string title = "Busy " + std::to_string(::getpid());
    ASSERT_TRUE(block.startDialog(theProgram, title)) << block.getError();
    const std::string win = myDisplay.findWindow(title);
    ASSERT_FALSE(win.empty());
    const progtest::XvfbDisplay::Geometry g = myDisplay.geometry(win);
    // The built-in place 4.0, 5.0 (100 pixels a unit).
    EXPECT_EQ(g.x, 400);
    EXPECT_EQ(g.y, 500);
    ASSERT_GT(g.width, 300);

    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::vector<unsigned char> shot = myDisplay.screenshot(myDir.path());
    ASSERT_FALSE(shot.empty());
    // The window's grey background inside its margin, and the full meter
    // in its blue, stand where the window is; outside it the screen is black.
    const Rgb bg = pixel(shot, g.x + 3, g.y + 3);
    EXPECT_NEAR(bg.r, 140, 2);
    EXPECT_NEAR(bg.b, 148, 2);
    int blue = 0;
    for (int y = g.y; y < g.y + g.height; ++y)
        for (int x = g.x; x < g.x + g.width; ++x)
        {
            const Rgb p = pixel(shot, x, y);
            blue += (std::abs(p.r - 51) < 3 && std::abs(p.g - 115) < 3 && std::abs(p.b - 217) < 3);
        }
    EXPECT_GT(blue, 2000);
    const Rgb outside = pixel(shot, g.x - 5, g.y - 5);
    EXPECT_EQ(outside.r + outside.g + outside.b, 0);

    // The first button (Pause) has the focus; Space presses it, Tab moves
    // on to Interrupt.
    myDisplay.keys(win, {"space"});
    EXPECT_TRUE(waitFor([&] { return block.getControl() == 2; }));
    myDisplay.keys(win, {"space"});
    EXPECT_TRUE(waitFor([&] { return block.getControl() == 0; }));
    myDisplay.keys(win, {"Tab", "space"});
    EXPECT_TRUE(waitFor([&] { return block.getControl() == 1; }));

    // The host's end stops the dialog and removes the block.
    const int key = block.getKey();
    block.end();
    EXPECT_LT(::shmget(key_t(key), 0, 0), 0);
    EXPECT_TRUE(waitFor([&] { return !myDisplay.hasWindow(title); }));
}

TEST_F(PopdialogProgram, SigtermSavesThePlaceForTheNextStart)
{
    const std::string title = "Placed " + std::to_string(::getpid());
    {
        HOST_ProgressBlock block;
        ASSERT_TRUE(block.create());
        ASSERT_TRUE(block.startDialog(theProgram, title, {"-i"}));
        const std::string win = myDisplay.findWindow(title);
        ASSERT_FALSE(win.empty());
        myDisplay.tool({"/usr/bin/xdotool", "windowmove", "--sync", win, "250", "150"});
        ASSERT_TRUE(waitFor([&] { return myDisplay.geometry(win).x == 250; }));
        ::kill(block.getDialogPid(), SIGTERM);
        EXPECT_EQ(waitExit(block.getDialogPid(), 5000), 0);
    }
    EXPECT_EQ(progtest::readFile(myHome.file("corvane9.0/.popdialog")),
              "Xlocation := 2.5;\nYlocation := 1.5;\n");

    HOST_ProgressBlock block;
    ASSERT_TRUE(block.create());
    ASSERT_TRUE(block.startDialog(theProgram, title, {"-i"}));
    const std::string win = myDisplay.findWindow(title);
    ASSERT_FALSE(win.empty());
    const progtest::XvfbDisplay::Geometry g = myDisplay.geometry(win);
    EXPECT_EQ(g.x, 250);
    EXPECT_EQ(g.y, 150);
}

// A host that is gone ends the dialog (status 1) at its next look.
TEST_F(PopdialogProgram, EndsWithItsHost)
{
    progtest::Process host;
    ASSERT_TRUE(host.start({"/bin/sleep", "30"}, ""));
    HOST_ProgressBlock block;
    ASSERT_TRUE(block.create(int(host.pid())));
    const std::string title = "Hosted " + std::to_string(::getpid());
    ASSERT_TRUE(block.startDialog(theProgram, title));
    ASSERT_FALSE(myDisplay.findWindow(title).empty());
    host.signal(SIGKILL);
    host.wait();
    EXPECT_EQ(waitExit(block.getDialogPid(), 5000), 1);
}

TEST_F(PopdialogProgram, RefusedCommandLines)
{
    HOST_ProgressBlock block;
    ASSERT_TRUE(block.create());
    const std::string me = std::to_string(::getpid());
    const struct
    {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{theProgram, "-q", "T", me}, "Usage: "},
        {{theProgram, "T"}, "Usage: "},
        {{theProgram, "T", "0"}, "the process id must be a whole positive number"},
        // No block for this id: a process that is not a host.
        {{theProgram, "T", "1"}, "cannot attach the progress block of process 1: "},
    };
    for (const auto &c : cases)
    {
        progtest::Result r = progtest::run(c.args, "", myDisplay.env());
        EXPECT_EQ(r.status, 1) << c.args.back();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    progtest::Result r = progtest::run({theProgram, "T", me}, "", {{"DISPLAY", ""}});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
}

// -h and --help answer on standard output without a display, whatever else
// the command line holds.
TEST(PopdialogHelp, AnswersWithoutADisplay)
{
    const progtest::EnvList noDisplay{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
                                      {"QT_QPA_PLATFORM", ""}};
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{theProgram, "-h"}, {theProgram, "--help"},
          {theProgram, "-t", "-h", "T", "1"}})
    {
        const progtest::Result r = progtest::run(args, "", noDisplay);
        EXPECT_EQ(r.status, 0) << args[1];
        EXPECT_EQ(r.out.compare(0, 46, "Usage: popdialog [-t] [-o] [-i] <title> <pid>\n"), 0) << r.out;
        EXPECT_NE(r.out.find("-h, --help"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

#ifdef SIMHOST_PROGRAM
// simhost -P: its dialog's Pause holds the run, Interrupt stops it as
// Ctrl-C does, and the block goes with it.
TEST_F(PopdialogProgram, SimhostShowsItsProgress)
{
    // A hundred still objects: minutes for the frames asked for.
    std::string scene = "{\"cache\": {\"enabled\": false}, \"objects\": [";
    for (int i = 0; i < 100; ++i)
        scene += std::string(i ? ", " : "") + "{\"name\": \"a" + std::to_string(i) +
                 "\", \"solver\": {\"type\": \"SIM_SolverStatic\"}}";
    progtest::writeFile(myDir.file("long.json"), scene + "]}");
    progtest::Process sim;
    ASSERT_TRUE(sim.start({SIMHOST_PROGRAM, "-P", "-f", "1", "1000000", myDir.file("long.json")},
                          "", myDisplay.env()));
    const std::string title = "simhost " + myDir.file("long.json");
    const std::string win = myDisplay.findWindow(title);
    ASSERT_FALSE(win.empty()) << sim.err();
    const pid_t simPid = sim.pid();
    const int id = ::shmget(key_t(simPid), 0, 0);
    ASSERT_GE(id, 0);
    const char *blk = static_cast<const char *>(::shmat(id, nullptr, SHM_RDONLY));
    ASSERT_NE(blk, (const char *)-1);
    auto text = [&] { return std::string(blk + 16, strnlen(blk + 16, 128)); };
    EXPECT_TRUE(waitFor([&] { return text().rfind("Frame ", 0) == 0; })) << text();

    myDisplay.keys(win, {"space"});
    ASSERT_TRUE(waitFor([&] { return *reinterpret_cast<const int32_t *>(blk) == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string held = text();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(text(), held);

    myDisplay.keys(win, {"Tab", "space"});
    EXPECT_EQ(sim.wait(10000), 130);
    EXPECT_NE(sim.err().find("simhost: interrupted at frame "), std::string::npos) << sim.err();
    ::shmdt(blk);
    EXPECT_LT(::shmget(key_t(simPid), 0, 0), 0);
    EXPECT_TRUE(waitFor([&] { return !myDisplay.hasWindow(title); }));
}
#endif
