#ifndef SPY_TEST_HELPERS_H
#define SPY_TEST_HELPERS_H

// Shared helpers of the spy tests: scratch directories and a program run
// on a plain terminal whose keys come from a pipe.

#include "SPY_App.h"

#include <UT_Environment.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace spytest
{

inline std::string
makeTempDir()
{
    char tmpl[] = "/tmp/spytestXXXXXX";
    char *d = ::mkdtemp(tmpl);
    return d ? std::string(d) : std::string();
}

inline void
removeTree(const std::string &dir)
{
    if (dir.size() > 5 && dir.compare(0, 12, "/tmp/spytest") == 0)
    {
        std::string cmd = "chmod -R u+rwx '" + dir + "' 2>/dev/null; rm -rf '" +
                          dir + "'";
        int r = ::system(cmd.c_str());
        (void)r;
    }
}

inline void
writeFile(const std::string &path, const std::string &text)
{
    FILE *fp = ::fopen(path.c_str(), "w");
    ASSERT_TRUE(fp) << path;
    ::fputs(text.c_str(), fp);
    ::fclose(fp);
}

inline std::string
readAll(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline bool
exists(const std::string &path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// A scratch tree: <root>/home and <root>/work (the start directory).
class SpyFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::getcwd(myOldCwd, sizeof(myOldCwd));
        myRoot = makeTempDir();
        ASSERT_FALSE(myRoot.empty());
        myHome = myRoot + "/home";
        myWork = myRoot + "/work";
        ::mkdir(myHome.c_str(), 0755);
        ::mkdir(myWork.c_str(), 0755);
        CorvaneSetenv("HOME", myHome.c_str());
        CorvaneSetenv("SHELL", "/bin/sh");
        CorvaneUnsetenv("CDPATH");
        CorvaneUnsetenv("CD_PATH");
        CorvaneUnsetenv("SPYLIB");
        CorvaneUnsetenv("MAIL");
        CorvaneUnsetenv("SPY_DEBUG");
        ASSERT_EQ(::chdir(myWork.c_str()), 0);
    }
    void TearDown() override
    {
        myApp.reset();
        int r = ::chdir(myOldCwd);
        (void)r;
        removeTree(myRoot);
    }
    // Starts the program in the work directory with an empty key pipe.
    void start(int lines = 24, int columns = 80)
    {
        myApp.reset(new SPY_App);
        keys("");
        myApp->startForTest(myIn, lines, columns);
        CorvaneUnsetenv("PAGER");
        myApp->myTerm.takeOutput();
    }
    // The next keys: once they are used up the terminal reads end of input
    // (-1), so that no prompt waits for ever.
    void keys(const std::string &k)
    {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        ssize_t w = ::write(fds[1], k.data(), k.size());
        ASSERT_EQ(w, (ssize_t)k.size());
        ::close(fds[1]);
        if (myIn >= 0)
            ::close(myIn);
        myIn = fds[0];
        if (myApp)
            myApp->myTerm.setInputFd(myIn);
    }
    // Runs each key code through the key loop's dispatch.
    void press(const std::string &k)
    {
        keys(k);
        for (;;)
        {
            int c = myApp->myTerm.readKey();
            if (c == -1)
                break;
            myApp->handleKey(c);
        }
    }
    std::string output() { return myApp->myTerm.takeOutput(); }
    int indexOf(const char *name) const { return myApp->myList.find(name); }
    void pick(const char *name)
    {
        int i = indexOf(name);
        ASSERT_GE(i, 0) << name;
        myApp->myList.entry(i).flags |= SPY_DirEntry::PICKED;
    }
    std::string current() const
    {
        int i = myApp->myScreen.cursorIndex();
        return i < 0 ? std::string() : std::string(myApp->myList.entry(i).name);
    }

    char myOldCwd[4096];
    std::string myRoot, myHome, myWork;
    std::unique_ptr<SPY_App> myApp;
    int myIn = -1;
};

} // namespace spytest

#endif
