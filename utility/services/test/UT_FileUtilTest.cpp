/*
 * Runs the file utilities against real files and compares the return code with what is left on
 * disk. The base fixture gives a test its own temporary directory plus helpers to write, read and
 * stat files, and a fork helper for work that must happen in another process, such as lowering a
 * resource limit or probing a lock. A derived fixture also points the search path variable at
 * directories inside that temporary directory, rehashes the path, and undoes both before the base
 * fixture deletes the directory. Questions to the user are answered by a scripted subclass that
 * overrides the virtual prompt.
 */
#include "UT_EnvControl.h"
#include "UT_FileUtil.h"
#include "UT_PathSearch.h"
#include "UT_String.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// A fresh temporary directory per test, removed afterwards.
class UT_FileUtilTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X characters, so the template has to be a
        // writable array and not a pointer to a literal.
        char tmpl[] = "/tmp/ut_fileutil_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        myDir = tmpl;
    }
    void TearDown() override
    {
        // The error_code overload reports a failed cleanup through ec, which is ignored here, so
        // leftovers do not turn a passing test into a failure.
        std::error_code ec;
        fs::remove_all(myDir, ec);
    }

    std::string path(const std::string &name) const { return myDir + "/" + name; }

    static void write(const std::string &p, const std::string &data)
    {
        std::ofstream os(p, std::ios::binary | std::ios::trunc);
        os << data;
    }
    static std::string read(const std::string &p)
    {
        std::ifstream is(p, std::ios::binary);
        std::ostringstream os;
        os << is.rdbuf();
        return os.str();
    }
    static bool exists(const std::string &p)
    {
        // lstat looks at the name itself, so a symbolic link counts as existing even when its
        // target is gone.
        struct stat st;
        return ::lstat(p.c_str(), &st) == 0;
    }
    static struct stat statOf(const std::string &p)
    {
        struct stat st;
        // The return value of stat is not looked at, so the structure is cleared first to avoid
        // handing back uninitialised fields. Unlike exists(), this follows links.
        std::memset(&st, 0, sizeof(st));
        ::stat(p.c_str(), &st);
        return st;
    }
    static std::string pattern(size_t n)
    {
        std::string s(n, '\0');
        // The i / 251 term keeps the sequence from repeating every 256 bytes. Byte 0 is 0, while
        // byte 4096 is (28672 + 16) & 0xFF = 16, so a 4096-byte block that is repeated or swapped
        // shows up in a comparison.
        for (size_t i = 0; i < n; ++i)
            s[i] = (char)((i * 7 + i / 251) & 0xFF);
        return s;
    }

    // Runs body in a child process; its exit status, or -1.
    static int inChild(const std::function<int()> &body)
    {
        // Stdio buffers are duplicated by fork, so pending output is flushed first; otherwise both
        // processes could print it.
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        // _exit ends the child without running atexit handlers or static destructors, and keeps it
        // from returning into the test runner. Only the exit status gets back to the parent; a
        // failed expectation inside body would not.
        if (pid == 0)
            ::_exit(body());
        int status = 0;
        // An exit status lies in 0..255, so -1 cannot be mistaken for one. It covers a failed
        // fork, a failed wait and a child ended by a signal.
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    std::string myDir;
};

// Records the size of every write that reaches it.
class ChunkBuf : public std::streambuf
{
public:
    std::vector<std::streamsize> myChunks;
    std::string myData;

protected:
    // No put area is ever set, so a block written to the stream arrives here in one call with its
    // original size. Characters put one at a time go through overflow() instead and leave no entry
    // in myChunks.
    std::streamsize xsputn(const char *s, std::streamsize n) override
    {
        myChunks.push_back(n);
        myData.append(s, (size_t)n);
        return n;
    }
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            myData += traits_type::to_char_type(c);
        // not_eof turns an end-of-file argument into some other value, because returning eof would
        // tell the stream that the write failed.
        return traits_type::not_eof(c);
    }
};

} // namespace

TEST_F(UT_FileUtilTest, CopyFile)
{
    const std::string data = pattern(10000);
    write(path("src"), data);
    EXPECT_EQ(UT_FileUtil::copyFile(path("src").c_str(), path("dst").c_str()), 0);
    EXPECT_EQ(read(path("dst")), data);

    // An empty source never causes a data write, yet the destination must still be created.
    write(path("empty"), "");
    EXPECT_EQ(UT_FileUtil::copyFile(path("empty").c_str(), path("empty2").c_str()), 0);
    EXPECT_TRUE(exists(path("empty2")));
    EXPECT_EQ(read(path("empty2")), "");

    // An existing destination is replaced.
    write(path("old"), std::string(20000, 'x'));
    // The old file holds 20000 bytes and the new content 10000, so a copy that only overwrote the
    // start would leave a tail of x characters.
    EXPECT_EQ(UT_FileUtil::copyFile(path("src").c_str(), path("old").c_str()), 0);
    EXPECT_EQ(read(path("old")), data);
}

TEST_F(UT_FileUtilTest, CopyFileFailures)
{
    write(path("src"), "payload");
    // Missing source: nothing is created.
    EXPECT_EQ(UT_FileUtil::copyFile(path("none").c_str(), path("dst").c_str()), -1);
    EXPECT_FALSE(exists(path("dst")));
    // A directory is not copied.
    EXPECT_EQ(UT_FileUtil::copyFile(myDir.c_str(), path("dst").c_str()), -1);
    EXPECT_FALSE(exists(path("dst")));
    // Destination in a missing directory.
    EXPECT_EQ(UT_FileUtil::copyFile(path("src").c_str(), path("no/dst").c_str()), -1);
    EXPECT_EQ(UT_FileUtil::copyFile(nullptr, path("dst").c_str()), -1);

    // Onto itself, directly, through a link or a hard link: refused, the
    // source keeps its text.
    ASSERT_EQ(::symlink(path("src").c_str(), path("link").c_str()), 0);
    ASSERT_EQ(::link(path("src").c_str(), path("hard").c_str()), 0);
    // All three names lead to the same inode. Comparing path strings would catch only the first,
    // and opening the destination for truncation would wipe the source before it was read.
    for (const char *dst : {"src", "link", "hard"})
    {
        EXPECT_EQ(UT_FileUtil::copyFile(path("src").c_str(), path(dst).c_str()), -1) << dst;
        EXPECT_EQ(read(path("src")), "payload") << dst;
    }
}

TEST_F(UT_FileUtilTest, FailedCopyLeavesNoPartialDestination)
{
    write(path("src"), pattern(10000));
    // Writes past 4096 bytes fail in the child.
    const std::string src = path("src"), dst = path("dst");
    // The child's status tells the outcomes apart: 0 when the copy failed as expected, 1 when it
    // did not, 2 when the limit could not be set.
    auto copyUnderLimit = [&]() {
        return inChild([&]() {
            ::signal(SIGXFSZ, SIG_IGN);
            // Going over RLIMIT_FSIZE raises SIGXFSZ, which would kill the child; with the signal
            // ignored, write fails with EFBIG instead. The hard limit is lowered too, which an
            // unprivileged process cannot undo, so this must stay in the child.
            struct rlimit lim = {4096, 4096};
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0)
                return 2;
            return UT_FileUtil::copyFile(src.c_str(), dst.c_str()) == -1 ? 0 : 1;
        });
    };
    EXPECT_EQ(copyUnderLimit(), 0);
    EXPECT_FALSE(exists(dst));

    // An old destination stays as it was (it used to be cut, then removed).
    write(dst, "old copy");
    EXPECT_EQ(copyUnderLimit(), 0);
    EXPECT_EQ(read(dst), "old copy");
}

TEST_F(UT_FileUtilTest, FailedCopyLeavesDevicesAlone)
{
    if (!exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    write(path("src"), pattern(10000));
    // Opening /dev/full succeeds and writing to it fails with ENOSPC. Cleaning up after the failed
    // copy must not unlink the device node, which a process with enough rights could do.
    EXPECT_EQ(UT_FileUtil::copyFile(path("src").c_str(), "/dev/full"), -1);
    EXPECT_TRUE(exists("/dev/full"));
}

TEST_F(UT_FileUtilTest, CopyFileToStream)
{
    const std::string data = pattern(10000);
    write(path("src"), data);
    ChunkBuf buf;
    std::ostream os(&buf);
    EXPECT_EQ(UT_FileUtil::copyFileToStream(path("src").c_str(), os), 0);
    EXPECT_EQ(buf.myData, data);
    // 10000 bytes go out as two full blocks of 4096 and a rest of 1808, so the block size is part
    // of what is checked.
    EXPECT_EQ(buf.myChunks, (std::vector<std::streamsize>{4096, 4096, 1808}));

    write(path("empty"), "");
    ChunkBuf none;
    std::ostream os2(&none);
    EXPECT_EQ(UT_FileUtil::copyFileToStream(path("empty").c_str(), os2), 0);
    // An empty file must not even cause a write of length zero.
    EXPECT_TRUE(none.myChunks.empty());

    EXPECT_EQ(UT_FileUtil::copyFileToStream(path("missing").c_str(), os2), -1);

    // A stream that fails ends the copy.
    std::ostream bad(nullptr);
    // A stream built on a null buffer has badbit set from the start, so nothing can be written to
    // it.
    EXPECT_EQ(UT_FileUtil::copyFileToStream(path("src").c_str(), bad), -1);
}

TEST_F(UT_FileUtilTest, MoveFile)
{
    write(path("a"), "moved");
    EXPECT_EQ(UT_FileUtil::moveFile(path("a").c_str(), path("b").c_str()), 0);
    EXPECT_FALSE(exists(path("a")));
    EXPECT_EQ(read(path("b")), "moved");
    // The first move has taken the source away, so this one must fail and must not leave an empty
    // destination behind.
    EXPECT_EQ(UT_FileUtil::moveFile(path("a").c_str(), path("c").c_str()), -1);
    EXPECT_FALSE(exists(path("c")));

    EXPECT_EQ(UT_FileUtil::removeFile(path("b").c_str()), 0);
    EXPECT_FALSE(exists(path("b")));
    EXPECT_EQ(UT_FileUtil::removeFile(path("b").c_str()), -1);
}

TEST_F(UT_FileUtilTest, MoveFileAcrossFileSystems)
{
    // /dev/shm is a separate file system on most machines.
    char tmpl[] = "/dev/shm/ut_fileutil_XXXXXX";
    if (!exists("/dev/shm") || !::mkdtemp(tmpl))
        GTEST_SKIP() << "no /dev/shm";
    const std::string other = tmpl;
    // rename cannot cross file systems. With equal device numbers a plain rename would be enough
    // and the path that has to transfer the data would not be exercised, hence the skip.
    if (statOf(other).st_dev == statOf(myDir).st_dev)
    {
        // This directory lies outside myDir, so TearDown does not remove it; the test has to do so
        // on its own way out.
        fs::remove_all(other);
        GTEST_SKIP() << "/dev/shm is on the same file system";
    }
    const std::string data = pattern(9000);
    write(path("a"), data);
    const std::string dst = other + "/b";
    EXPECT_EQ(UT_FileUtil::moveFile(path("a").c_str(), dst.c_str()), 0);
    EXPECT_FALSE(exists(path("a")));
    EXPECT_EQ(read(dst), data);
    fs::remove_all(other);
}

TEST(UT_FileUtil, StripTrailingComponents)
{
    struct Case
    {
        const char *path;
        int count;
        const char *out;
    };
    // The rules pinned here: a trailing slash uses up one count ("a/b/" becomes "a/b"), the
    // leading slash goes with the last component ("/a" becomes ""), a backslash is an ordinary
    // character, and a count larger than the number of components gives an empty string.
    const Case cases[] = {
        {"a/b/c", 1, "a/b"},   {"a/b/c", 2, "a"},     {"a/b/c", 3, ""},
        {"a/b/c", 9, ""},      {"/a", 1, ""},         {"/a/b", 1, "/a"},
        {"a/b/", 1, "a/b"},    {"a/b/", 2, "a"},      {"a\\b\\c", 1, "a\\b"},
        {"a/b\\c", 1, "a/b"},  {"abc", 1, ""},        {"a/b/c", 0, "a/b/c"},
        {"", 1, ""},
    };
    for (const Case &c : cases)
    {
        // The path is shortened in place, so the literal is copied into a writable buffer; the + 1
        // takes the terminating zero along.
        std::vector<char> buf(c.path, c.path + std::strlen(c.path) + 1);
        UT_FileUtil::stripTrailingComponents(buf.data(), c.count);
        EXPECT_STREQ(buf.data(), c.out) << c.path << " x" << c.count;
    }
    UT_FileUtil::stripTrailingComponents(nullptr, 1);
}

TEST_F(UT_FileUtilTest, RemoveLinesFromFile)
{
    const std::string p = path("rc");
    // The text mixes both line endings and has no newline at its end. "setx" lacks the blank of
    // "set ", so it must survive.
    write(p, "set a\r\nkeep 1\nset b\nkeep 2\r\nsetx\nkeep 3");
    ::chmod(p.c_str(), 0640);
    // A rewrite that puts a new file in place changes the inode number, so an unchanged number
    // shows that the file was left alone even if the text would be equal.
    const ino_t before = statOf(p).st_ino;

    // Counting never changes the file.
    EXPECT_EQ(UT_FileUtil::removeLinesFromFile(p.c_str(), "set ", true), 2);
    EXPECT_EQ(read(p), "set a\r\nkeep 1\nset b\nkeep 2\r\nsetx\nkeep 3");
    // No match: not rewritten.
    EXPECT_EQ(UT_FileUtil::removeLinesFromFile(p.c_str(), "nothing", false), 0);
    EXPECT_EQ(statOf(p).st_ino, before);

    EXPECT_EQ(UT_FileUtil::removeLinesFromFile(p.c_str(), "set ", false), 2);
    // Kept lines come out with a plain newline: "keep 2" loses its carriage return and "keep 3"
    // gains the newline it lacked.
    EXPECT_EQ(read(p), "keep 1\nkeep 2\nsetx\nkeep 3\n");
    EXPECT_EQ(statOf(p).st_mode & 07777, 0640u);
    // No temporary file is left beside it.
    int entries = 0;
    for (const auto &e : fs::directory_iterator(myDir))
        (void)e, entries++;
    EXPECT_EQ(entries, 1);

    // A missing file or a null pattern means that no lines were removed and gives 0; a rewrite
    // that fails gives -1, as FailedRewriteLeavesFileIntact checks.
    EXPECT_EQ(UT_FileUtil::removeLinesFromFile(path("missing").c_str(), "x", false), 0);
    EXPECT_EQ(UT_FileUtil::removeLinesFromFile(p.c_str(), nullptr, false), 0);
    EXPECT_EQ(read(p), "keep 1\nkeep 2\nsetx\nkeep 3\n");
}

TEST_F(UT_FileUtilTest, RemoveLinesKeepsLinksAndLongNames)
{
    write(path("real"), "drop\nkeep\n");
    ASSERT_EQ(::symlink("real", path("link").c_str()), 0);
    EXPECT_EQ(UT_FileUtil::removeLinesFromFile(path("link").c_str(), "drop", false), 1);
    struct stat st;
    ASSERT_EQ(::lstat(path("link").c_str(), &st), 0);
    // Renaming a new file over the link's own name would turn the link into a regular file and
    // leave the real file unchanged, so the rewrite must act on the link's target.
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read(path("real")), "keep\n");

    // A name near the longest allowed still gets its temporary file.
    const std::string longName = path(std::string(250, 'n'));
    // File names are commonly limited to 255 bytes, so adding more than 5 characters to this
    // 250-character name would fail with ENAMETOOLONG.
    write(longName, "drop\nkeep\n");
    EXPECT_EQ(UT_FileUtil::removeLinesFromFile(longName.c_str(), "drop", false), 1);
    EXPECT_EQ(read(longName), "keep\n");
}

TEST_F(UT_FileUtilTest, FailedRewriteLeavesFileIntact)
{
    const std::string p = path("rc");
    const std::string text = "drop\n" + std::string(8000, 'k') + "\n";
    write(p, text);
    // In the child, writes past 4096 bytes fail.
    const int rc = inChild([&]() {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0)
            return 2;
        return UT_FileUtil::removeLinesFromFile(p.c_str(), "drop", false) == -1 ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(read(p), text);
    int entries = 0;
    for (const auto &e : fs::directory_iterator(myDir))
        (void)e, entries++;
    // Only rc itself may remain; a half-written temporary file would make this 2.
    EXPECT_EQ(entries, 1);
}

namespace
{

// Answers from a script and records the questions.
class ScriptedFileUtil : public UT_FileUtil
{
public:
    int askQuestion(const char *question) override
    {
        myQuestions.push_back(question);
        return myAnswer;
    }
    std::vector<std::string> myQuestions;
    // 1 agrees to the change and 0 declines it.
    int myAnswer = 1;
};

// Points the general path at three directories of the test and puts the
// old settings back afterwards.
class UT_FileUtilOverride : public UT_FileUtilTest
{
protected:
    void SetUp() override
    {
        UT_FileUtilTest::SetUp();
        // A null result means the variable is unset, which differs from empty. The flag keeps the
        // two apart so that TearDown can pass null again.
        const char *old = UT_EnvControl::getString(ENV_CORVANE_PATH);
        myHadPath = old != nullptr;
        if (old)
            myOldPath = old;
        const char *home = UT_EnvControl::getString(ENV_HOME);
        myHadHome = home != nullptr;
        if (home)
            myOldHome = home;
        UT_EnvControl::setStringVar(ENV_HOME, myDir.c_str());
        // "out" exists but is not put on the path, which gives the tests a directory that the path
        // does not contain.
        for (const char *d : {"A", "B", "C", "A/sub", "B/sub", "C/sub", "out"})
            fs::create_directories(path(d));
        // The order matters: a file in A hides the same file in B and C, so A counts as earlier
        // than B, and B as earlier than C.
        const std::string value = path("A") + ":" + path("B") + ":" + path("C");
        UT_EnvControl::setStringVar(ENV_CORVANE_PATH, value.c_str());
        // The rehash has to come after the variable is set, so that the path search works from the
        // new value. TearDown keeps the same order.
        UT_PathSearch::rehashSpecific(UT_CORVANE_PATH);
    }
    void TearDown() override
    {
        // The old settings go back before the base class deletes the directories, so the path does
        // not refer to removed directories.
        UT_EnvControl::setStringVar(ENV_CORVANE_PATH,
                                    myHadPath ? myOldPath.c_str() : nullptr);
        UT_EnvControl::setStringVar(ENV_HOME, myHadHome ? myOldHome.c_str() : nullptr);
        UT_PathSearch::rehashSpecific(UT_CORVANE_PATH);
        UT_FileUtilTest::TearDown();
    }

private:
    bool myHadPath = false;
    bool myHadHome = false;
    std::string myOldPath;
    std::string myOldHome;
};

} // namespace

TEST_F(UT_FileUtilOverride, RemovesEarlierCopies)
{
    for (const char *d : {"A", "B", "C"})
        write(path(d) + "/sub/f", d);
    ScriptedFileUtil util;
    // Copies in directories ahead of the given one are removed, here those in A and B, while the
    // given directory's own copy stays. With 0 as the fifth argument no question is asked.
    EXPECT_EQ(util.removeOverridingFiles(path("C").c_str(), "sub", "f", "thing", 0, nullptr), 0);
    EXPECT_FALSE(exists(path("A/sub/f")));
    EXPECT_FALSE(exists(path("B/sub/f")));
    EXPECT_TRUE(exists(path("C/sub/f")));
    EXPECT_TRUE(util.myQuestions.empty());

    // The first directory has nothing before it.
    write(path("A/sub/f"), "A");
    EXPECT_EQ(util.removeOverridingFiles(path("A").c_str(), "sub", "f", "thing", 0, nullptr), 0);
    EXPECT_TRUE(exists(path("A/sub/f")));
    // ... unless the directory itself is included.
    EXPECT_EQ(util.removeOverridingFiles(path("A").c_str(), "sub", "f", "thing",
                                         UT_FileUtil::OVERRIDE_INCLUDE_SELF, nullptr), 0);
    EXPECT_FALSE(exists(path("A/sub/f")));

    // A directory of the file's name is left alone, also with no file name.
    fs::create_directories(path("A/sub/d"));
    EXPECT_EQ(util.removeOverridingFiles(path("B").c_str(), "sub", "d", "thing", 0, nullptr), 0);
    // Without a file name the candidate is A/sub itself, which is a directory and so must stay.
    EXPECT_EQ(util.removeOverridingFiles(path("B").c_str(), "sub", nullptr, "thing", 0, nullptr), 0);
    EXPECT_TRUE(exists(path("A/sub/d")));
    EXPECT_TRUE(exists(path("A/sub")));

    // A directory outside the path.
    write(path("A/sub/f"), "A");
    // With no position on the path there is no "earlier" to work from, so the call fails before it
    // removes anything, although A holds a matching file.
    EXPECT_EQ(util.removeOverridingFiles(path("out").c_str(), "sub", "f", "thing", 0, nullptr), -1);
    EXPECT_TRUE(exists(path("A/sub/f")));

    // No subdirectory; the directory given through a variable.
    write(path("A/g"), "A");
    ::setenv("UT_FILEUTIL_TEST_DIR", myDir.c_str(), 1);
    // The argument matches the path entry for B only once the variable is expanded, and the empty
    // subdirectory makes A/g the candidate.
    EXPECT_EQ(util.removeOverridingFiles("$UT_FILEUTIL_TEST_DIR/B", "", "g", "thing", 0,
                                         nullptr), 0);
    ::unsetenv("UT_FILEUTIL_TEST_DIR");
    EXPECT_FALSE(exists(path("A/g")));
}

TEST_F(UT_FileUtilOverride, AsksAndKeepsModes)
{
    write(path("A/sub/f"), "A");
    ::chmod(path("A/sub/f").c_str(), 0444);
    ScriptedFileUtil util;
    util.myAnswer = 0;
    // The fifth argument 1 asks before a change. Declining is not an error: the call still returns
    // 0.
    EXPECT_EQ(util.removeOverridingFiles(path("B").c_str(), "sub", "f", "desk", 1, nullptr), 0);
    ASSERT_EQ(util.myQuestions.size(), 1u);
    const std::string cand = path("A") + "/sub/f";
    EXPECT_EQ(util.myQuestions[0],
              "Your new desk is overridden by " + cand + "\nDelete " + cand + "?\n");
    EXPECT_TRUE(exists(cand));
    EXPECT_EQ(statOf(cand).st_mode & 07777, 0444u);

    // Lines: files without a matching line are not asked about.
    write(path("A/sub/f"), "keep\nset x\n");
    write(path("B/sub/f"), "keep only\n");
    ::chmod(path("A/sub/f").c_str(), 0444);
    util.myQuestions.clear();
    util.myAnswer = 1;
    EXPECT_EQ(util.removeOverridingFiles(path("C").c_str(), "sub", "f", "desk", 1, "set "), 0);
    ASSERT_EQ(util.myQuestions.size(), 1u);
    EXPECT_EQ(util.myQuestions[0], "Your new desk is overridden by a line in " + cand +
                                       "\nRemove the line from " + cand + "?\n");
    EXPECT_EQ(read(cand), "keep\n");
    // Write permission was lent for the change only.
    EXPECT_EQ(statOf(cand).st_mode & 07777, 0444u);
    EXPECT_EQ(read(path("B/sub/f")), "keep only\n");

    // A hard link elsewhere keeps its mode too, whether the file is
    // rewritten or removed.
    write(path("A/sub/f"), "set z\nkeep\n");
    ::chmod(path("A/sub/f").c_str(), 0444);
    // twin shares its inode with A/sub/f. If write permission were added to that inode and not
    // taken back, it would still show through twin after the name A/sub/f has been replaced or
    // removed.
    ASSERT_EQ(::link(path("A/sub/f").c_str(), path("out/twin").c_str()), 0);
    EXPECT_EQ(util.removeOverridingFiles(path("C").c_str(), "sub", "f", "desk", 0, "set "), 0);
    EXPECT_EQ(read(cand), "keep\n");
    EXPECT_EQ(statOf(cand).st_mode & 07777, 0444u);
    EXPECT_EQ(statOf(path("out/twin")).st_mode & 07777, 0444u);
    EXPECT_EQ(util.removeOverridingFiles(path("C").c_str(), "sub", "f", "desk", 0, nullptr), 0);
    EXPECT_FALSE(exists(cand));
    EXPECT_EQ(statOf(path("out/twin")).st_mode & 07777, 0444u);

    // Without asking, lines go straight away; a read-only file keeps its mode.
    write(path("B/sub/f"), "set y\nother\n");
    ::chmod(path("B/sub/f").c_str(), 0500);
    util.myQuestions.clear();
    EXPECT_EQ(util.removeOverridingFiles(path("C").c_str(), "sub", "f", "desk", 0, "set "), 0);
    EXPECT_TRUE(util.myQuestions.empty());
    EXPECT_EQ(read(path("B/sub/f")), "other\n");
    // 0500 also carries an execute bit, so the exact old mode has to come back and not just some
    // read-only mode.
    EXPECT_EQ(statOf(path("B/sub/f")).st_mode & 07777, 0500u);
}

TEST_F(UT_FileUtilTest, GetXMLElementText)
{
    write(path("two.xml"),
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<root><name>first</name><other>x</other><name>caf\xC3\xA9</name>"
          "<n\xC3\xA9>accent</n\xC3\xA9><euro>\xE2\x82\xAC</euro>"
          "<name2>late</name2></root>\n");
    UT_String result("before", 1);
    EXPECT_TRUE(UT_FileUtil::getXMLElementText(path("two.xml").c_str(), "name", result));
    // The last matching element wins, not the first, and name2 does not count as a match. The
    // UTF-8 bytes C3 A9 come back as the single Latin-1 byte E9.
    EXPECT_STREQ(result.buffer(), "caf\xE9");
    // The element name is passed in Latin-1 as well: E9 here has to match C3 A9 in the file.
    EXPECT_TRUE(UT_FileUtil::getXMLElementText(path("two.xml").c_str(), "n\xE9", result));
    EXPECT_STREQ(result.buffer(), "accent");

    struct Case
    {
        const char *file;
        const char *element;
    };
    write(path("text.xml"), "this is not xml at all");
    write(path("broken.xml"), "<root><name>x</name><oops></root>");
    write(path("euro.xml"), "<r><v>ok</v><v>\xE2\x82\xAC</v></r>");
    // The table below stores bare c_str() pointers, so the strings need names that outlive it.
    const std::string two = path("two.xml"), text = path("text.xml"),
                      broken = path("broken.xml"), euro = path("euro.xml"),
                      missing = path("missing.xml");
    // Latin-1 ends at U+00FF and the euro sign is U+20AC, so such text fails as a whole instead of
    // being returned in part. In broken.xml a complete name element comes before the error, but a
    // document that does not parse yields nothing.
    const Case cases[] = {
        {two.c_str(), "missing"},
        {two.c_str(), "euro"},   // no Latin-1 form
        {two.c_str(), "root"},   // its text holds the euro sign too
        {euro.c_str(), "v"},     // the last match has none either
        {two.c_str(), nullptr},
        {two.c_str(), ""},
        {text.c_str(), "name"},
        {broken.c_str(), "name"},
        {missing.c_str(), "name"},
        {myDir.c_str(), "name"},
        {"http://127.0.0.1:1/x.xml", "name"},
        {nullptr, "name"},
    };
    for (const Case &c : cases)
    {
        // Starting from a filled string shows that a failed lookup clears the result and does not
        // leave old text in it.
        UT_String r("before", 1);
        EXPECT_FALSE(UT_FileUtil::getXMLElementText(c.file, c.element, r))
            << (c.file ? c.file : "(null)") << " " << (c.element ? c.element : "(null)");
        EXPECT_STREQ(r.nonNullBuffer(), "");
    }
}

TEST_F(UT_FileUtilTest, LockFile)
{
    const std::string p = path("lock");
    write(p, "x");
    const int fd = ::open(p.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // Another process sees the lock: F_GETLK reports the lock type.
    auto probe = [&p]() {
        // F_GETLK does not report locks held by the calling process, and a forked child does not
        // inherit them, so the question has to come from a child.
        return inChild([&p]() {
            const int cfd = ::open(p.c_str(), O_RDWR);
            struct flock fl;
            std::memset(&fl, 0, sizeof(fl));
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            if (cfd < 0 || ::fcntl(cfd, F_GETLK, &fl) != 0)
                return 9;
            // A start of 0 with length 0 means from the first byte to the end of the file however
            // far it grows. Status 1 is that whole-file lock, 2 a partial one, 0 none, and 9 a
            // probe that could not run.
            return fl.l_type == F_UNLCK ? 0 : (fl.l_len == 0 && fl.l_start == 0 ? 1 : 2);
        });
    };
    EXPECT_EQ(probe(), 0);
    EXPECT_TRUE(UT_FileUtil::lockFile(fd));
    EXPECT_EQ(probe(), 1);
    EXPECT_TRUE(UT_FileUtil::unlockFile(fd));
    EXPECT_EQ(probe(), 0);
    ::close(fd);
    EXPECT_FALSE(UT_FileUtil::lockFile(-1));
    // fd has been closed by now, so this is a stale descriptor and must be refused just like -1.
    EXPECT_FALSE(UT_FileUtil::unlockFile(fd));
}

TEST(UT_FileUtil, PrintMessageAndQuestion)
{
    struct Case
    {
        int severity;
        const char *out;
    };
    // Severities 0 to 3 have their own heading; values on either side of that range fall back to
    // UNKNOWN.
    const Case cases[] = {
        {0, "File Message: \nhello\n"},     {1, "File Warning: \nhello\n"},
        {2, "File Error: \nhello\n"},       {3, "File FATAL ERROR: \nhello\n"},
        {7, "File UNKNOWN: \nhello\n"},     {-1, "File UNKNOWN: \nhello\n"},
    };
    UT_FileUtil util;
    for (const Case &c : cases)
    {
        std::ostringstream captured;
        // cerr is given the buffer of a string stream that lives for one iteration only, so the
        // old buffer must be put back before the iteration ends, or cerr would point to a
        // destroyed object.
        std::streambuf *old = std::cerr.rdbuf(captured.rdbuf());
        util.printMessage("hello", c.severity);
        std::cerr.rdbuf(old);
        EXPECT_EQ(captured.str(), c.out) << c.severity;
    }
    EXPECT_EQ(util.askQuestion("Really?"), 1);
}
