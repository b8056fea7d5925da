// tivro listening for renders, run as a user runs it: a loopback sender
// streams tiles, a fake host hears the viewer, a second viewer takes over,
// and signals end it cleanly.

#include "FakeCommandPort.h"
#include "ProgramRun.h"
#include "RenderSender.h"
#include "TIVRO_SourceSocket.h"
#include "TivroProgramFixture.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace
{

using tivrotest::theProgram;
#if defined(__SANITIZE_THREAD__)
const bool theOffscreen = true;
#else
const bool theOffscreen = false;
#endif

bool
waitFor(const std::function<bool()> &cond, int ms = 60000)
{
    return tivrotest::waitFor(cond, ms, 20);
}

// Counts of pure red and pure blue pixels on the screen, and their mean rows.
struct Colours
{
    long red = 0, blue = 0;
    double redRow = 0, blueRow = 0;
};

Colours
countColours(const std::vector<unsigned char> &shot)
{
    Colours c;
    for (int y = 0; y < progtest::XvfbDisplay::HEIGHT; ++y)
        for (int x = 0; x < progtest::XvfbDisplay::WIDTH; ++x)
        {
            const unsigned char *p = &shot[(size_t(y) * progtest::XvfbDisplay::WIDTH + size_t(x)) * 3];
            if (p[0] > 240 && p[1] < 10 && p[2] < 10)
            {
                ++c.red;
                c.redRow += y;
            }
            else if (p[0] < 10 && p[1] < 10 && p[2] > 240)
            {
                ++c.blue;
                c.blueRow += y;
            }
        }
    if (c.red)
        c.redRow /= double(c.red);
    if (c.blue)
        c.blueRow /= double(c.blue);
    return c;
}

class TivroListen : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!myDisplay.ok())
            GTEST_SKIP() << "no Xvfb";
        ::chmod(myRuntime.path().c_str(), 0700);
        myEnv = myDisplay.env();
        myEnv.push_back({"HOME", myHome.path()});
        // Under ThreadSanitizer the viewer runs on Qt's offscreen platform:
        // Qt is not built for it, and the threads it starts for X (its
        // event queue, D-Bus) show up as races of its own.  What is on the
        // screen is then not checked.
        myEnv.push_back({"QT_QPA_PLATFORM", theOffscreen ? "offscreen" : ""});
        myEnv.push_back({"XDG_RUNTIME_DIR", myRuntime.path()});
        myLock = myRuntime.file("corvane/tivro-render.lock");
    }
    void TearDown() override { TIVRO_SourceSocket::stopListening(); }
    // Starts tivro -K and waits for its lock file.
    bool startListener(progtest::Process &p)
    {
        return p.start({theProgram, "-K"}, "", myEnv) &&
               waitFor([&] { return progtest::RenderSender::portFromLockFile(myLock) > 0; });
    }
    progtest::XvfbDisplay myDisplay;
    progtest::ScratchDir myHome;
    progtest::ScratchDir myRuntime;
    progtest::EnvList myEnv;
    std::string myLock;
};

} // namespace

TEST_F(TivroListen, StreamedTilesShowAndSigtermRemovesTheLock)
{
    progtest::Process p;
    ASSERT_TRUE(startListener(p)) << p.err();
    EXPECT_EQ(progtest::readFile(myLock),
              std::to_string(p.pid()) + " " +
                  std::to_string(progtest::RenderSender::portFromLockFile(myLock)) + "\n");
    progtest::RenderSender s;
    ASSERT_TRUE(s.connect(progtest::RenderSender::portFromLockFile(myLock)));
    ASSERT_TRUE(s.text("O 1 64 48 0 0 1 8"));
    // Red rows 0..23, blue rows 24..47, sent in four tiles.
    ASSERT_TRUE(s.solidTile(0, 0, 31, 0, 23, {255, 0, 0, 255}));
    ASSERT_TRUE(s.solidTile(0, 32, 63, 0, 23, {255, 0, 0, 255}));
    ASSERT_TRUE(s.solidTile(0, 0, 63, 24, 47, {0, 0, 255, 255}));
    ASSERT_TRUE(s.end());
    EXPECT_TRUE(s.peerClosed(10000));
    if (!theOffscreen)
    {
        Colours c;
        EXPECT_TRUE(waitFor([&] {
            c = countColours(myDisplay.screenshot(myHome.path()));
            return c.red == 64 * 24 && c.blue == 64 * 24;
        })) << c.red << " red, " << c.blue << " blue\n" << p.err();
        EXPECT_LT(c.redRow, c.blueRow);
    }
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait(30000), 128 + SIGTERM);
    EXPECT_FALSE(std::filesystem::exists(myLock)) << p.err();
}

TEST_F(TivroListen, HostHearsCloseport)
{
    progtest::FakeCommandPort first(17521), second(17522);
    if (!first.ok() || !second.ok())
        GTEST_SKIP() << "a test port is taken";
    progtest::Process p;
    ASSERT_TRUE(startListener(p)) << p.err();
    const int port = progtest::RenderSender::portFromLockFile(myLock);
    for (const char *announce : {"L corvaneportnum 7521", "L corvaneportnum 7522"})
    {
        progtest::RenderSender s;
        ASSERT_TRUE(s.connect(port));
        ASSERT_TRUE(s.text("O 1 8 8 0 0 1 8"));
        ASSERT_TRUE(s.text(announce));
        ASSERT_TRUE(s.end());
        EXPECT_TRUE(s.peerClosed(10000));
        if (first.commands().empty() && !theOffscreen)
        {
            // The set-frame key sends the frame shown to the host.
            std::string win;
            ASSERT_TRUE(waitFor([&] {
                win = myDisplay.tool({"/usr/bin/xdotool", "search", "--onlyvisible", "--pid",
                                      std::to_string(p.pid())});
                return !win.empty();
            }));
            myDisplay.keys(win.substr(0, win.find('\n')), {"s"});
            ASSERT_TRUE(first.waitFor(1, 10000)) << p.err();
        }
    }
    if (theOffscreen)
    {
        ASSERT_TRUE(first.waitFor(1, 10000)) << p.err();
        EXPECT_EQ(first.commands(), (std::vector<std::string>{"closeport 7521"}));
    }
    else
    {
        ASSERT_TRUE(first.waitFor(2, 10000)) << p.err();
        EXPECT_EQ(first.commands(), (std::vector<std::string>{"fcur 1", "closeport 7521"}));
    }
    // The port known at the end hears it once.
    p.signal(SIGINT);
    EXPECT_EQ(p.wait(30000), 128 + SIGINT);
    ASSERT_TRUE(second.waitFor(1, 5000));
    EXPECT_EQ(second.commands(), (std::vector<std::string>{"closeport 7522"}));
    EXPECT_FALSE(std::filesystem::exists(myLock));
}

TEST_F(TivroListen, SecondListenerExitsAndATakeOverStopsTheFirst)
{
    progtest::Process first;
    ASSERT_TRUE(startListener(first)) << first.err();
    // A second viewer told to listen from its command line gives up.
    progtest::Result r = progtest::run({theProgram, "-K"}, "", myEnv);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(progtest::readFile(myLock).substr(0, std::to_string(first.pid()).size() + 1),
              std::to_string(first.pid()) + " ");
    // This process takes over: the first stops listening and drops its lock.
    ::setenv("XDG_RUNTIME_DIR", myRuntime.path().c_str(), 1);
    ASSERT_TRUE(TIVRO_SourceSocket::startListening(nullptr, false, false, true));
    EXPECT_EQ(progtest::readFile(myLock),
              std::to_string(::getpid()) + " " + std::to_string(TIVRO_SourceSocket::getServerPort()) + "\n");
    // The first goes on running, no longer listening.
    EXPECT_EQ(first.wait(300), -1);
    first.signal(SIGHUP);
    EXPECT_EQ(first.wait(30000), 128 + SIGHUP);
    // Its exit left this process's lock alone.
    EXPECT_TRUE(std::filesystem::exists(myLock));
}

TEST_F(TivroListen, RawFramesOnStandardInputShow)
{
    // Three frames of 64 x 48: two green ones, then red over blue.  The
    // viewer follows the frame being read, so it ends on the third.
    std::string input;
    for (int y = 0; y < 2 * 48; ++y)
        for (int x = 0; x < 64; ++x)
            input += std::string("\x00\xff\x00\xff", 4);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            input += y < 24 ? std::string("\xff\x00\x00\xff", 4) : std::string("\x00\x00\xff\xff", 4);
    const std::string log = myHome.file("frames.log");
    progtest::EnvList env = myEnv;
    env.push_back({"CORVANE_TIVRO_FRAMELOG", log});
    progtest::Process p;
    // Listening is ignored when standard input is a source.
    ASSERT_TRUE(p.start({theProgram, "-K", "-S", "3", "-w", "64", "-h", "48", "stdin"}, input, env));
    // The third frame drawn: every frame has been read.
    EXPECT_TRUE(waitFor([&] { return progtest::readFile(log).find("\n3 ") != std::string::npos ||
                                     progtest::readFile(log).rfind("3 ", 0) == 0; },
                        60000))
        << progtest::readFile(log) << p.err();
    if (theOffscreen)
    {
        EXPECT_FALSE(std::filesystem::exists(myLock));
        p.signal(SIGTERM);
        EXPECT_EQ(p.wait(30000), 128 + SIGTERM) << p.err();
        return;
    }
    const std::string win = myDisplay.findWindow("Tivro - stdin", 60000);
    ASSERT_FALSE(win.empty()) << p.err();
    Colours c;
    EXPECT_TRUE(waitFor(
        [&] {
            c = countColours(myDisplay.screenshot(myHome.path()));
            return c.red == 64 * 24 && c.blue == 64 * 24;
        },
        60000))
        << c.red << " red, " << c.blue << " blue\n" << p.err();
    EXPECT_LT(c.redRow, c.blueRow);
    EXPECT_FALSE(std::filesystem::exists(myLock));
    ASSERT_TRUE(myDisplay.closeWindow(win));
    EXPECT_EQ(p.wait(30000), 0) << p.err();

    // Frames larger than the memory limit: refused with the sizes and the limit.
    progtest::Process q;
    ASSERT_TRUE(q.start({theProgram, "-m", "1", "-S", "3", "-w", "640", "-h", "480", "stdin"}, "", myEnv));
    const std::string w2 = myDisplay.findWindow("Tivro", 60000);
    ASSERT_FALSE(w2.empty()) << q.err();
    EXPECT_NE(q.err().find("3 frames of 640 x 480 need more than the memory limit of 1048576 bytes"),
              std::string::npos)
        << q.err();
    ASSERT_TRUE(myDisplay.closeWindow(w2));
    EXPECT_EQ(q.wait(30000), 0) << q.err();
}

// A press on the image being rendered tells the renderer the pixel.
TEST_F(TivroListen, PressOnTheImageReachesTheRenderer)
{
    if (theOffscreen)
        GTEST_SKIP() << "no screen to press on";
    progtest::Process p;
    ASSERT_TRUE(startListener(p)) << p.err();
    progtest::RenderSender s;
    ASSERT_TRUE(s.connect(progtest::RenderSender::portFromLockFile(myLock)));
    ASSERT_TRUE(s.text("O 1 64 48 0 0 1 8"));
    ASSERT_TRUE(s.solidTile(0, 0, 63, 0, 47, {255, 0, 0, 255}));
    // The image's top-left corner on the screen.
    int left = -1, top = -1;
    ASSERT_TRUE(waitFor([&] {
        const std::vector<unsigned char> shot = myDisplay.screenshot(myHome.path());
        for (int y = 0; y < progtest::XvfbDisplay::HEIGHT && left < 0 && !shot.empty(); ++y)
            for (int x = 0; x < progtest::XvfbDisplay::WIDTH; ++x)
            {
                const unsigned char *px = &shot[(size_t(y) * progtest::XvfbDisplay::WIDTH + size_t(x)) * 3];
                if (px[0] > 240 && px[1] < 10 && px[2] < 10)
                {
                    left = x;
                    top = y;
                    break;
                }
            }
        return left >= 0;
    })) << p.err();
    myDisplay.tool({"/usr/bin/xdotool", "mousemove", std::to_string(left + 5), std::to_string(top + 3), "click",
                    "1"});
    std::string got;
    ASSERT_TRUE(waitFor([&] {
        pollfd pfd = {s.socket()->getSocket(), POLLIN, 0};
        char buf[256];
        if (::poll(&pfd, 1, 0) > 0)
        {
            const ssize_t n = ::recv(pfd.fd, buf, sizeof(buf), 0);
            if (n > 0)
                got.append(buf, size_t(n));
        }
        return got.size() >= 11;
    })) << got.size() << "\n" << p.err();
    // One packet: length 6, no compression, "M 5 3" and its NUL.
    EXPECT_EQ(got.substr(0, 11), std::string("\0\0\0\6\0M 5 3\0", 11));
    s.close();
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait(30000), 128 + SIGTERM) << p.err();
}
