// spy run as a user runs it: in tmux, driven by send-keys and read back
// with capture-pane.  Each test has its own tmux server and home.

#include "SpyTestHelpers.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <cstdio>
#include <thread>

namespace
{

using spytest::exists;
using spytest::writeFile;

// Wraps a text for sh as one literal word. Inside single quotes only the quote itself is special,
// so it's becomes 'it'\''s': close, escaped quote, open again.
std::string
shellQuote(const std::string &s)
{
    std::string out = "'";
    for (char c : s)
    {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// One object is one private tmux server with a single session, s. The constructor does not wait
// for the program in it, so a test must wait for text on the screen before it sends keys; the
// destructor kills the server.
class Tmux
{
public:
    Tmux(const std::string &dir, const std::string &home, int w, int h,
         const std::string &env = "", const std::string &pane = "")
    {
        static int serial = 0;
        // The process id and a counter keep the socket names apart, between test programs running
        // at once and between objects in one of them.
        mySocket = "spytest-" + std::to_string(::getpid()) + "-" +
                   std::to_string(serial++);
        ::unsetenv("TMUX");
        // the shell around spy shares its process group: it must outlive
        // the quit signal typed at the terminal
        std::string cmd = "trap '' QUIT; cd " + shellQuote(dir) +
                          " && env TERM=screen HOME=" + shellQuote(home) +
                          " SHELL=/bin/sh PAGER=cat SPY_SPLASH_DELAY=0 " + env +
                          " " + shellQuote(SPY_BINARY) +
                          "; echo SPY-EXITED=$?; sleep 60";
        // A pane command replaces the whole line above, so dir, home and env are then unused and
        // the caller has to set them itself.
        if (!pane.empty())
            cmd = pane;
        // /dev/null as configuration keeps the user's own tmux settings from changing keys or
        // layout.
        run("-f /dev/null new-session -d -s s -x " + std::to_string(w) +
            " -y " + std::to_string(h) + " " + shellQuote(cmd));
    }
    ~Tmux() { run("kill-server"); }

    // The arguments pass through a shell, so callers quote what needs it. The output is thrown
    // away and only the exit status comes back.
    int run(const std::string &args)
    {
        std::string c = "tmux -L " + mySocket + " " + args + " >/dev/null 2>&1";
        return ::system(c.c_str());
    }
    std::string screen()
    {
        std::string c = "tmux -L " + mySocket + " capture-pane -p -t s 2>/dev/null";
        FILE *fp = ::popen(c.c_str(), "r");
        std::string out;
        if (!fp)
            return out;
        char buf[4096];
        size_t n;
        while ((n = ::fread(buf, 1, sizeof(buf), fp)) > 0)
            out.append(buf, n);
        ::pclose(fp);
        return out;
    }
    // Polls the whole screen until the text appears or the time is up. Text that is already there
    // counts at once, so a wait proves a step only when its text was not visible before.
    bool waitFor(const std::string &text, int ms = 10000)
    {
        auto end = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
        {
            if (screen().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return false;
    }
    // Literal text, then named keys (Enter, Escape, C-g, F5 ...).
    void type(const std::string &text) { run("send-keys -t s -l " + shellQuote(text)); }
    void key(const std::string &name) { run("send-keys -t s " + name); }

private:
    std::string mySocket;
};

// Needed where the screen cannot tell when a command is done. It sees only that the file exists,
// not that its content is complete.
bool
waitForFile(const std::string &path, int ms = 10000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        if (exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return false;
}

class SpyTmux : public ::testing::Test
{
protected:
    void SetUp() override
    {
        myRoot = spytest::makeTempDir();
        ASSERT_FALSE(myRoot.empty());
        myHome = myRoot + "/home";
        myWork = myRoot + "/work";
        ::mkdir(myHome.c_str(), 0755);
        ::mkdir(myWork.c_str(), 0755);
        // Skipping in SetUp() leaves out the test body but still runs TearDown(), so the
        // directories made above are removed.
        if (::system("command -v tmux >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "tmux is not installed";
    }
    void TearDown() override { spytest::removeTree(myRoot); }
    std::string myRoot, myHome, myWork;
};

TEST_F(SpyTmux, BrowseEnterAndClimb)
{
    ::mkdir((myWork + "/alpha").c_str(), 0755);
    ::mkdir((myWork + "/beta").c_str(), 0755);
    for (const char *f : {"f1", "f2", "f10"})
        writeFile(myWork + "/" + f, "text\n");
    Tmux t(myWork, myHome, 80, 24);
    ASSERT_TRUE(t.waitFor("f10")) << t.screen();
    EXPECT_NE(t.screen().find(": " + myWork), std::string::npos);
    EXPECT_NE(t.screen().find("* alpha"), std::string::npos);
    // Directories are listed first, so the cursor starts on alpha and j takes it to beta.
    t.key("j");
    t.key("d");
    ASSERT_TRUE(t.waitFor(": " + myWork + "/beta")) << t.screen();
    EXPECT_TRUE(t.waitFor("<Empty>"));
    t.key("u");
    ASSERT_TRUE(t.waitFor("f10")) << t.screen();
    // Without the space at its end the text would also match the header of work/beta.
    EXPECT_NE(t.screen().find(": " + myWork + " "), std::string::npos);
    t.key("V");
    EXPECT_TRUE(t.waitFor("Spy Version 9.0.653"));
    t.key("Q");
    EXPECT_TRUE(t.waitFor("SPY-EXITED"));
    // The shell prints SPY-EXITED after spy has ended, so the history must be on disk by now.
    EXPECT_TRUE(exists(myHome + "/.spyHistory"));
}

TEST_F(SpyTmux, PickCopyMoveRemove)
{
    ::mkdir((myWork + "/sub").c_str(), 0755);
    for (const char *f : {"a.c", "b.c", "notes"})
        writeFile(myWork + "/" + f, "x\n");
    Tmux t(myWork, myHome, 80, 24);
    ASSERT_TRUE(t.waitFor("notes")) << t.screen();
    t.key("T");
    ASSERT_TRUE(t.waitFor("Tag Pattern:"));
    t.type("*.c");
    t.key("Enter");
    ASSERT_TRUE(t.waitFor("(+2)")) << t.screen();
    t.key("c");
    ASSERT_TRUE(t.waitFor("Copy 2 picked files to:")) << t.screen();
    t.type("sub");
    t.key("Enter");
    // Copying goes on after Enter is sent, so each file is waited for instead of checked at once.
    EXPECT_TRUE(waitForFile(myWork + "/sub/a.c"));
    EXPECT_TRUE(waitForFile(myWork + "/sub/b.c"));
    t.key("C-t");   // unpick
    ASSERT_TRUE(t.waitFor("@"));
    // The search moves the cursor to notes; with the picks cleared, m then acts on that entry
    // alone.
    t.key("/");
    t.type("notes");
    t.key("Enter");
    t.key("m");
    ASSERT_TRUE(t.waitFor("Move notes to:")) << t.screen();
    t.type("renamed");
    t.key("Enter");
    ASSERT_TRUE(t.waitFor("renamed")) << t.screen();
    // the prompt echoes the name before the move is done
    EXPECT_TRUE(waitForFile(myWork + "/renamed"));
    t.key("/");
    t.type("renamed");
    t.key("Enter");
    t.key("R");
    ASSERT_TRUE(t.waitFor("Remove renamed ?")) << t.screen();
    t.key("y");
    ASSERT_TRUE(t.waitFor("renamed removed")) << t.screen();
    EXPECT_FALSE(exists(myWork + "/renamed"));
}

TEST_F(SpyTmux, TakeAndDrop)
{
    writeFile(myWork + "/carry me", "x\n");
    ::mkdir((myRoot + "/there").c_str(), 0755);
    Tmux t(myWork, myHome, 80, 24);
    ASSERT_TRUE(t.waitFor("carry me")) << t.screen();
    t.key("y");
    ASSERT_TRUE(t.waitFor("carry me taken")) << t.screen();
    t.key("J");
    ASSERT_TRUE(t.waitFor("Jump:"));
    t.type(myRoot + "/there");
    t.key("Enter");
    ASSERT_TRUE(t.waitFor(": " + myRoot + "/there")) << t.screen();
    t.key("p");
    ASSERT_TRUE(t.waitFor("1 file(s) dropped")) << t.screen();
    EXPECT_TRUE(exists(myRoot + "/there/carry me"));
    // Dropping moves the file out of the take buffer and leaves no copy there.
    EXPECT_FALSE(exists(myHome + "/spy.take/carry me"));
}

TEST_F(SpyTmux, UnixCommandsHistoryAndLineEditor)
{
    writeFile(myWork + "/only.txt", "x\n");
    Tmux t(myWork, myHome, 80, 24);
    ASSERT_TRUE(t.waitFor("only.txt")) << t.screen();
    t.key("!");
    // % stands for the name under the cursor. The typed line shows got=%, so got=only.txt can come
    // only from the command's output.
    t.type("echo got=% >out1; cat out1");
    t.key("Enter");
    ASSERT_TRUE(t.waitFor("got=only.txt")) << t.screen();
    ASSERT_TRUE(t.waitFor("Continue:"));
    t.key("Enter");
    ASSERT_TRUE(t.waitFor("out1")) << t.screen();
    // recall the command, change it in command mode, run it
    t.key("!");
    t.key("Escape");
    ASSERT_TRUE(t.waitFor("!echo got=% >out1; cat out1")) << t.screen();
    // 0 goes to the start of the line, w to got, and cw replaces that word up to the =, so echo
    // got=% becomes echo said=%.
    t.key("0");
    t.key("w");
    t.key("c");
    t.key("w");
    t.type("said");
    t.key("Enter");
    ASSERT_TRUE(t.waitFor("said=only.txt")) << t.screen();
    t.key("Enter");
    // the repeat key runs the newest command again
    ::unlink((myWork + "/out1").c_str());
    t.key(".");
    EXPECT_TRUE(waitForFile(myWork + "/out1"));
}

TEST_F(SpyTmux, StartupFileBindings)
{
    ::mkdir((myRoot + "/dest").c_str(), 0755);
    // The = in front of the path gives the prompt's answer in advance, so ^G jumps without asking.
    // The text in english(...) is shown on the screen when F5 runs its command.
    writeFile(myHome + "/.spyrc",
              "# bindings\n"
              "map ^G jump =" + myRoot + "/dest\n"
              "map <F5> unix english(Say hello) echo hello-from-f5\n"
              "map x version\n");
    writeFile(myWork + "/w", "");
    Tmux t(myWork, myHome, 80, 24);
    ASSERT_TRUE(t.waitFor(": " + myWork)) << t.screen();
    t.key("x");
    ASSERT_TRUE(t.waitFor("Spy Version 9.0.653")) << t.screen();
    t.key("F5");
    ASSERT_TRUE(t.waitFor("hello-from-f5")) << t.screen();
    EXPECT_NE(t.screen().find("Say hello"), std::string::npos);
    t.key("Enter");
    t.key("C-g");
    ASSERT_TRUE(t.waitFor(": " + myRoot + "/dest")) << t.screen();
}

TEST_F(SpyTmux, ThreeLineTerminal)
{
    writeFile(myWork + "/small", "");
    // Three rows leave no room for names, so this test waits for the path in the header and for
    // prompts, not for small.
    Tmux t(myWork, myHome, 80, 3);
    ASSERT_TRUE(t.waitFor(": " + myWork)) << t.screen();
    t.key("!");
    t.type("echo three-ok");
    t.key("Enter");
    ASSERT_TRUE(t.waitFor("three-ok")) << t.screen();
    ASSERT_TRUE(t.waitFor("Continue:"));
    t.key("Enter");
    ASSERT_TRUE(t.waitFor(": " + myWork)) << t.screen();
    t.key("J");
    ASSERT_TRUE(t.waitFor("Jump:"));
    t.type(myRoot);
    t.key("Enter");
    // myRoot is the start of myWork, so the space is needed to tell the new header from the old
    // one.
    ASSERT_TRUE(t.waitFor(": " + myRoot + " ")) << t.screen();
    t.key("Q");
    ASSERT_TRUE(t.waitFor("SPY-EXITED")) << t.screen();
}

TEST_F(SpyTmux, RefusesWithoutATerminalOrCursorAddressing)
{
    const struct
    {
        const char *env;
        const char *input;
        const char *message;
    } cases[] = {
        {"ENVONLY=", "", "Cannot run spy.  $ENVONLY variable set"},
        {"", "</dev/null", "Cannot run spy.  stdin must be a tty"},
    };
    for (const auto &c : cases)
    {
        std::string cmd = std::string("env ") + c.env + " " +
                          shellQuote(SPY_BINARY) + " " + c.input + " 2>&1";
        FILE *fp = ::popen(cmd.c_str(), "r");
        ASSERT_TRUE(fp);
        char buf[256] = {0};
        size_t n = ::fread(buf, 1, sizeof(buf) - 1, fp);
        buf[n] = 0;
        int status = ::pclose(fp);
        EXPECT_NE(std::string(buf).find(c.message), std::string::npos) << buf;
        // Both refusals end with status 0, unlike the unsuitable terminal below, which gives 1.
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // env takes its settings in order, so this TERM overrides the TERM=screen given before it.
    Tmux t(myWork, myHome, 80, 24, "TERM=dumb");
    ASSERT_TRUE(t.waitFor("Must have a cursor addressable terminal"))
        << t.screen();
    EXPECT_TRUE(t.waitFor("SPY-EXITED=1"));
}

TEST_F(SpyTmux, TerminateSavesHistoryAndQuitKeyClears)
{
    Tmux t(myWork, myHome, 80, 24, "SPY_DEBUG=" + shellQuote(myRoot + "/debug.log"));
    ASSERT_TRUE(t.waitFor(": " + myWork)) << t.screen();
    t.key("!");
    t.type("true marker-cmd");
    t.key("Enter");
    ASSERT_TRUE(t.waitFor("Continue:"));
    // key() does not quote: C++ turns the four backslashes into two and the shell turns those into
    // one, so tmux gets C-\.
    t.key("C-\\\\");   // SIGQUIT from the terminal
    ASSERT_TRUE(t.waitFor("SPY-EXITED=0")) << t.screen();
    std::ifstream in(myHome + "/.spyHistory");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "Ctrue marker-cmd");
    std::ifstream log(myRoot + "/debug.log");
    std::string all((std::istreambuf_iterator<char>(log)),
                    std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("AddToHistory true marker-cmd"), std::string::npos);
    EXPECT_NE(all.find("Cmd = 33"), std::string::npos);
}

TEST_F(SpyTmux, ResizeLaysOutAgain)
{
    for (int i = 0; i < 60; i++)
        writeFile(myWork + "/entry" + std::to_string(i), "");
    Tmux t(myWork, myHome, 80, 24);
    ASSERT_TRUE(t.waitFor("entry59")) << t.screen();
    EXPECT_EQ(t.screen().find("Page 1/"), std::string::npos);
    // Three rows are not used for names. 24 rows leave 21, enough for 60 names in three columns; 8
    // rows leave only 5, so the list needs several pages.
    t.run("resize-window -t s -x 40 -y 8");
    ASSERT_TRUE(t.waitFor("Page 1/")) << t.screen();
    // a prompt open during the resize is drawn again on the new bottom row
    t.key("/");
    ASSERT_TRUE(t.waitFor("/"));
    t.run("resize-window -t s -x 80 -y 24");
    ASSERT_TRUE(t.waitFor("entry59")) << t.screen();
    t.type("entry5");
    t.key("Enter");
    // V works as a command only if Enter closed the prompt; otherwise it would be typed into the
    // line.
    t.key("V");
    EXPECT_TRUE(t.waitFor("Spy Version")) << t.screen();
}

TEST_F(SpyTmux, SuspendAndContinueRedraws)
{
    writeFile(myWork + "/stays", "");
    // an interactive shell with job control, as a user has
    Tmux t(myWork, myHome, 80, 24, "", "env PS1='sh$ ' bash --norc --noprofile -i");
    ASSERT_TRUE(t.waitFor("sh$")) << t.screen();
    // Quoted twice on the way: shellQuote() here for the shell in the pane, and type() for the
    // shell that runs tmux.
    t.type("cd " + shellQuote(myWork) + " && TERM=screen HOME=" +
           shellQuote(myHome) + " SPY_SPLASH_DELAY=0 " + shellQuote(SPY_BINARY));
    t.key("Enter");
    ASSERT_TRUE(t.waitFor("stays")) << t.screen();
    t.key("C-z");
    ASSERT_TRUE(t.waitFor("Stopped")) << t.screen();
    t.type("fg");
    t.key("Enter");
    t.key("V");
    ASSERT_TRUE(t.waitFor("Spy Version 9.0.653")) << t.screen();
    EXPECT_NE(t.screen().find("stays"), std::string::npos);
    t.key("Q");
    EXPECT_TRUE(t.waitFor("sh$")) << t.screen();
}

} // namespace
