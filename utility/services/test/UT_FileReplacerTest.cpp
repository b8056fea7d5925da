/*
 * Checks that a file is replaced completely or not at all. UT_FileReplacer::open creates a
 * temporary file beside the target, a writer fills it, and commit puts it in the target's place;
 * without a successful commit the old contents stay. The tests drive this through four kinds of
 * writer, through links, on full and read-only file systems, and in a child process that is
 * stopped halfway. Counting directory entries afterwards shows whether a temporary file was left
 * behind.
 */
#include "UT_FileReplacer.h"

#include "ProgramRun.h"
#include "SmallDisk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace
{

namespace fs = std::filesystem;
using progtest::readFile;
using progtest::writeFile;

// Leaves the name ".filler" out, so a count of 1 means that the target is there and no temporary
// file is.
size_t
entriesIn(const std::string &dir)
{
    size_t n = 0;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.path().filename() != ".filler")
            ++n;
    return n;
}

// The four ways a writer reaches the new file.
const std::vector<std::pair<const char *, std::function<bool(UT_FileReplacer &, const std::string &)>>>
    theWriters = {
        {"descriptor",
         [](UT_FileReplacer &r, const std::string &d) { return r.write(d.data(), d.size()); }},
        {"FILE",
         [](UT_FileReplacer &r, const std::string &d) {
             // A full count from fwrite may only mean that the data sits in the buffer, so a write
             // error can still turn up as late as commit.
             return r.getFile() && std::fwrite(d.data(), 1, d.size(), r.getFile()) == d.size();
         }},
        {"ostream",
         [](UT_FileReplacer &r, const std::string &d) {
             return r.getStream() && r.getStream()->write(d.data(), (std::streamsize)d.size());
         }},
        {"by name",
         [](UT_FileReplacer &r, const std::string &d) {
             // This stream is opened by the test on the temporary path, so the replacer does not
             // see its errors.
             std::ofstream os(r.getTempPath(), std::ios::binary | std::ios::trunc);
             os << d;
             // Closing flushes the buffer, so the state is checked after it; checked earlier, a
             // failed flush would go unnoticed.
             os.close();
             return !os.fail();
         }},
};

TEST(UT_FileReplacer, ReplacesThroughEveryKindOfWriterKeepingTheMode)
{
    progtest::ScratchDir dir;
    for (const auto &w : theWriters)
    {
        SCOPED_TRACE(w.first);
        const std::string target = dir.file("scene.png");
        writeFile(target, "old contents");
        // Mode 0640 differs from the 0644 that a common umask of 022 gives a new file, so the
        // later check shows that the mode was carried over.
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

        UT_FileReplacer r;
        ASSERT_TRUE(r.open(target.c_str())) << r.getError();
        // Beside the target, hidden, with its extension last.
        const std::string temp = r.getTempPath();
        // rfind with position 0 tests for a prefix. For "scene.png" the temporary name begins with
        // ".scene." and ends in ".png".
        EXPECT_EQ(temp.rfind(dir.path() + "/.scene.", 0), 0u) << temp;
        EXPECT_EQ(temp.substr(temp.size() - 4), ".png");
        ASSERT_TRUE(w.second(r, "new contents"));
        // All the data has been handed over, but readers of the target must see the old contents
        // until commit.
        EXPECT_EQ(readFile(target), "old contents");
        ASSERT_TRUE(r.commit()) << r.getError();
        EXPECT_EQ(readFile(target), "new contents");
        struct stat st;
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(entriesIn(dir.path()), 1u);
        fs::remove(target);
    }
}

TEST(UT_FileReplacer, NewFileTakesTheUmaskAndAbandonLeavesNothing)
{
    progtest::ScratchDir dir;
    // The umask applies to the whole process, so it is put back right after the block. With 027 a
    // new file gets 0666 less 0027, which is 0640.
    const mode_t old = ::umask(027);
    {
        UT_FileReplacer r;
        ASSERT_TRUE(r.open(dir.file("new.txt").c_str()));
        ASSERT_TRUE(r.write("abc", 3));
        ASSERT_TRUE(r.commit());
    }
    ::umask(old);
    struct stat st;
    ASSERT_EQ(::stat(dir.file("new.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    {
        // The block ends without a commit, so the destructor has to remove the temporary file and
        // leave "abc" in place.
        UT_FileReplacer r;
        ASSERT_TRUE(r.open(dir.file("new.txt").c_str()));
        ASSERT_TRUE(r.write("partial", 7));
        // Destroyed without commit.
    }
    EXPECT_EQ(readFile(dir.file("new.txt")), "abc");
    EXPECT_EQ(entriesIn(dir.path()), 1u);

    // A writer's own failure makes commit refuse.
    UT_FileReplacer r;
    ASSERT_TRUE(r.open(dir.file("new.txt").c_str()));
    r.write("x", 1);
    // The write itself went well, but a reported failure is enough to make commit refuse. The
    // temporary file is already gone while r still exists, as the count below shows.
    r.fail(EIO);
    EXPECT_FALSE(r.commit());
    EXPECT_EQ(readFile(dir.file("new.txt")), "abc");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(UT_FileReplacer, WritesThroughALinkAndRefusesADanglingOne)
{
    progtest::ScratchDir dir;
    fs::create_directory(dir.file("real"));
    writeFile(dir.file("real/data.sim"), "old");
    // A relative link is resolved from the directory that holds the link, so "real/data.sim" needs
    // no scratch path in front.
    fs::create_symlink("real/data.sim", dir.file("link.sim"));
    UT_FileReplacer r;
    ASSERT_TRUE(r.open(dir.file("link.sim").c_str()));
    // The new file goes beside the file the link names.
    const std::string real = fs::canonical(dir.file("real")).string();
    EXPECT_EQ(std::string(r.getTempPath()).rfind(real + "/.data.", 0), 0u) << r.getTempPath();
    ASSERT_TRUE(r.write("new", 3));
    ASSERT_TRUE(r.commit());
    // The link must survive: renaming over the link itself would turn it into a plain file and
    // leave real/data.sim with the old data.
    EXPECT_TRUE(fs::is_symlink(dir.file("link.sim")));
    EXPECT_EQ(readFile(dir.file("real/data.sim")), "new");

    fs::create_symlink("real/missing.sim", dir.file("dangling.sim"));
    // The replacer is used again after its commit. A link to a missing file is refused with the
    // link's name in the message, and the missing file is not created.
    EXPECT_FALSE(r.open(dir.file("dangling.sim").c_str()));
    EXPECT_NE(r.getError().find("dangling.sim"), std::string::npos) << r.getError();
    EXPECT_FALSE(fs::exists(dir.file("real/missing.sim")));

    EXPECT_FALSE(r.open(dir.path().c_str()));
    EXPECT_NE(r.getError().find("Is a directory"), std::string::npos) << r.getError();
    EXPECT_FALSE(r.open(""));
}

TEST(UT_FileReplacer, DevFullFailsWithTheReason)
{
    for (const auto &w : theWriters)
    {
        if (std::string(w.first) == "by name")
            continue; // the name is the device itself
        SCOPED_TRACE(w.first);
        UT_FileReplacer r;
        // On Linux every write to this device fails with ENOSPC, so no disk has to be filled.
        ASSERT_TRUE(r.open("/dev/full"));
        const std::string data(100000, 'x');
        // The writer's result is ignored, as a buffered writer may report success. It is commit
        // that must fail and give the reason.
        w.second(r, data);
        EXPECT_FALSE(r.commit());
        EXPECT_EQ(r.getError(), "/dev/full: " + std::string(std::strerror(ENOSPC)));
    }
}

TEST(UT_FileReplacer, FullDiskKeepsTheOldFile)
{
    progtest::SmallDisk disk(256);
    if (!disk.ok())
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const std::string target = disk.file("state.sim");
    // The old file has to be written before the disk is filled, or there would be no room for it.
    writeFile(target, "old state");
    disk.fill();
    for (const auto &w : theWriters)
    {
        SCOPED_TRACE(w.first);
        UT_FileReplacer r;
        ASSERT_TRUE(r.open(target.c_str())) << r.getError();
        // Cleared so that the value handed to fail below comes from this writer and not from an
        // earlier call.
        errno = 0;
        if (!w.second(r, std::string(1 << 20, 's')))
            r.fail(errno); // a writer by name reports its own failure
        EXPECT_FALSE(r.commit());
        EXPECT_NE(r.getError().find(target), std::string::npos);
        EXPECT_NE(r.getError().find(std::strerror(ENOSPC)), std::string::npos) << r.getError();
        EXPECT_EQ(readFile(target), "old state");
        // The unfinished file is removed although r is still alive, so the next writer starts from
        // the same state.
        EXPECT_EQ(entriesIn(disk.path()), 1u);
    }
}

TEST(UT_FileReplacer, ReadOnlyDirectoryIsRefused)
{
    progtest::SmallDisk disk(64);
    progtest::ScratchDir scratch;
    std::string dir;
    if (disk.ok())
    {
        writeFile(disk.file("take.txt"), "old");
        ASSERT_TRUE(disk.makeReadOnly());
        dir = disk.path();
    }
    else
    {
        // Without root a directory without write permission does.
        dir = scratch.path();
        writeFile(scratch.file("take.txt"), "old");
        ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    }
    UT_FileReplacer r;
    EXPECT_FALSE(r.open((dir + "/take.txt").c_str()));
    EXPECT_NE(r.getError().find(dir + "/take.txt"), std::string::npos) << r.getError();
    // After a failed open there is nothing to put in place, and commit has to refuse as well.
    EXPECT_FALSE(r.commit());
    EXPECT_EQ(readFile(dir + "/take.txt"), "old");
    ::chmod(scratch.path().c_str(), 0755);
}

// The child half of the kill test, run only by KilledWriterLeavesTheOldFile:
// writes part of the new file, says where, and waits to be stopped (or,
// with UT_FILEREPLACER_EXIT set, exits with the new file unfinished).
TEST(UT_FileReplacer, DISABLED_KilledWriterChild)
{
    // Without this variable the test skips itself, so running all disabled tests by hand does not
    // hang in the endless wait below.
    const char *target = std::getenv("UT_FILEREPLACER_KILL_TARGET");
    if (!target)
        GTEST_SKIP() << "run by KilledWriterLeavesTheOldFile";
    UT_FileReplacer r;
    if (!r.open(target))
        std::_Exit(2);
    const std::string half(65536, 'n');
    r.write(half.data(), half.size());
    ::fsync(r.getFd());
    // The parent waits for this line. Output to a pipe is fully buffered, so without the flush it
    // would stay in the child.
    std::printf("%s\n", r.getTempPath());
    std::fflush(stdout);
    if (std::getenv("UT_FILEREPLACER_EXIT"))
    {
        // Let the parent see the file first.
        char c;
        (void)!::read(0, &c, 1);
        // std::exit does not destroy local objects such as r, so the destructor cannot clean up
        // here. The temporary file has to be removed by something that runs at process exit.
        std::exit(3);
    }
    for (;;)
        ::pause();
}

TEST(UT_FileReplacer, KilledWriterLeavesTheOldFile)
{
    // 0: the process exits with the file unfinished.  Only SIGKILL, which
    // cannot be caught, leaves the new file behind.
    for (int sig : {SIGKILL, SIGTERM, SIGHUP, SIGINT, 0})
    {
        SCOPED_TRACE(sig);
        progtest::ScratchDir dir;
        const std::string target = dir.file("history");
        writeFile(target, "old history\n");

        // The first pipe carries the child's standard output to the parent, the second feeds its
        // standard input. Element 0 is the read end and element 1 the write end.
        int out[2], in[2];
        ASSERT_EQ(::pipe(out), 0);
        ASSERT_EQ(::pipe(in), 0);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        posix_spawn_file_actions_addclose(&fa, in[1]);
        const std::string env = "UT_FILEREPLACER_KILL_TARGET=" + target;
        std::string exitEnv = "UT_FILEREPLACER_EXIT=1";
        // The vector holds pointers only, so env and exitEnv must stay alive until posix_spawn
        // returns. The list has to end with a null pointer.
        std::vector<char *> envp;
        for (char **e = environ; *e; ++e)
            envp.push_back(*e);
        envp.push_back(const_cast<char *>(env.c_str()));
        if (sig == 0)
            envp.push_back(&exitEnv[0]);
        envp.push_back(nullptr);
        // The child is this same test program, started with a filter that selects only the
        // disabled child test.
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string disabled = "--gtest_also_run_disabled_tests";
        std::string filter = "--gtest_filter=UT_FileReplacer.DISABLED_KilledWriterChild";
        char *argv[] = {&self[0], &disabled[0], &filter[0], nullptr};
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, self.c_str(), &fa, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        ::close(in[0]);

        // The gtest banner comes first; the temporary name is the line that
        // starts with the directory.
        std::string text, temp;
        char c;
        // Reads one byte at a time and stops at the end of the name line. If the child dies early,
        // read returns 0, because the parent has closed its write end, and the check below fails
        // instead of hanging.
        while (temp.empty() && ::read(out[0], &c, 1) == 1)
        {
            if (c != '\n')
                text += c;
            else if (text.rfind(dir.path(), 0) == 0)
                temp = text;
            else
                text.clear();
        }
        ::close(out[0]);
        ASSERT_FALSE(temp.empty());
        // The child syncs its 65536 bytes before it prints the name, so the unfinished file is
        // known to be there before the child is stopped.
        EXPECT_EQ(fs::file_size(temp), 65536u);
        if (sig)
            ::kill(pid, sig);
        else
            (void)!::write(in[1], "x", 1);
        ::close(in[1]);
        int st = 0;
        ASSERT_EQ(::waitpid(pid, &st, 0), pid);
        if (sig)
        {
            // Still ended by the signal itself.
            ASSERT_TRUE(WIFSIGNALED(st));
            // Whatever cleans up on SIGTERM, SIGHUP or SIGINT must still let the signal end the
            // process, so that a parent such as a shell sees the true cause.
            EXPECT_EQ(WTERMSIG(st), sig);
        }
        else
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 3);
        EXPECT_EQ(readFile(target), "old history\n");
        // The file may remain only after SIGKILL; after the other signals and after the plain exit
        // it must be gone.
        EXPECT_EQ(fs::exists(temp), sig == SIGKILL);
    }
}

} // namespace
