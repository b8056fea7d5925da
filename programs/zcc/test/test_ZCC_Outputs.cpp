// zcc's output files replaced safely: planted links, modes, kills, a full
// disk, and one kind of dialog script never written over the other.
#include "ProgramRun.h"
#include "SmallDisk.h"
#include "ZccDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using progtest::Result;

namespace
{
const std::string theMinimal = progtest::readFile(std::string(CORVANE_TEST_DATA_DIR)
                                                  + "/minimal.zsl");

unsigned
modeOf(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? (unsigned)(st.st_mode & 07777) : 0u;
}

bool
isRegular(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Names in the folder other than those given.
std::vector<std::string>
others(const std::string &dir, const std::vector<std::string> &known)
{
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(dir))
    {
        const std::string n = e.path().filename().string();
        if (std::find(known.begin(), known.end(), n) == known.end())
            out.push_back(n);
    }
    return out;
}

// A shader whose compilation takes a while (many statements).
std::string
longShader(int statements)
{
    std::string s = "surface long(float k = 1)\n{\n    float a = 0, b = k;\n";
    for (int i = 0; i < statements; ++i)
        s += "    a = a * 0.5 + b * " + std::to_string(i % 97) + ".25;\n";
    return s + "    Cf = a;\n}\n";
}
}

TEST(ZccOutputs, PlantedLinksAreNotFollowedAndModesAreKept)
{
    ZccDir d;
    d.write("victim", "precious\n");
    // the source is a pipe, so the run waits for it: the names a writer
    // could guess (with the program's pid) are taken by links meanwhile
    ASSERT_EQ(mkfifo(d.path("in.zsl").c_str(), 0600), 0);
    progtest::Process p;
    ASSERT_TRUE(p.start({"/bin/sh", "-c",
                         "cd '" + d.dir.path() + "' && SOURCE_DATE_EPOCH=0 exec '" ZCC_PROGRAM
                         "' -o out in.zsl"},
                        ""));
    const std::string pid = std::to_string(p.pid());
    for (const std::string &name : {"out.zel.zcctmp" + pid, "out.zel.tmp" + pid, std::string("out.zel.tmp")})
        ASSERT_EQ(symlink(d.path("victim").c_str(), d.path(name).c_str()), 0);
    {
        const int fd = open(d.path("in.zsl").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, theMinimal.data(), theMinimal.size()), (ssize_t)theMinimal.size());
        close(fd);
    }
    EXPECT_EQ(p.wait(), 0) << p.err();
    EXPECT_EQ(progtest::readFile(d.path("victim")), "precious\n");
    EXPECT_TRUE(isRegular(d.path("out.zel")));
    EXPECT_NE(progtest::readFile(d.path("out.zel")).find("_code_end"), std::string::npos);

    // a file only its owner may read stays so when it is replaced
    d.write("m.zsl", theMinimal);
    ASSERT_EQ(chmod(d.path("out.zel").c_str(), 0600), 0);
    ASSERT_EQ(d.zcc("-o out m.zsl").status, 0);
    EXPECT_EQ(modeOf(d.path("out.zel")), 0600u);

    // the operator library's backup: a link planted at its old scratch name
    // is left alone, and the backup is as private as the library
    ASSERT_EQ(d.zcc("-l lib.otl m.zsl").status, 0);
    const std::string library = progtest::readFile(d.path("lib.otl"));
    ASSERT_EQ(chmod(d.path("lib.otl").c_str(), 0600), 0);
    ASSERT_EQ(symlink(d.path("victim").c_str(), d.path("lib.otl.bak.tmp").c_str()), 0);
    Result b = d.zcc("-b -l lib.otl m.zsl");
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(progtest::readFile(d.path("victim")), "precious\n");
    EXPECT_TRUE(isRegular(d.path("lib.otl.bak")));
    EXPECT_EQ(progtest::readFile(d.path("lib.otl.bak")), library);
    EXPECT_EQ(modeOf(d.path("lib.otl.bak")), 0600u);
    EXPECT_EQ(modeOf(d.path("lib.otl")), 0600u);
}

TEST(ZccOutputs, AKilledRunLeavesTheOldFileWhole)
{
    ZccDir d;
    d.write("long.zsl", longShader(2000));
    ASSERT_EQ(d.zcc("-o out long.zsl").status, 0);
    const std::string fresh = progtest::readFile(d.path("out.zel"));
    ASSERT_NE(fresh.find("_code_end"), std::string::npos);
    const std::string old = "# the old compiled code\n";
    // stopped at moments spread over the run: the file is either the old
    // one or the whole new one, never a part
    for (int sig : {SIGKILL, SIGTERM})
        for (int ms : {20, 100, 250, 350, 400, 450})
        {
            d.write("out.zel", old);
            progtest::Process p;
            ASSERT_TRUE(p.start({"/bin/sh", "-c",
                                 "cd '" + d.dir.path() + "' && SOURCE_DATE_EPOCH=0 exec '"
                                 ZCC_PROGRAM "' -o out long.zsl"},
                                ""));
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            p.signal(sig);
            p.wait();
            const std::string now = progtest::readFile(d.path("out.zel"));
            EXPECT_TRUE(now == old || now == fresh) << sig << " after " << ms << " ms: "
                                                    << now.size() << " bytes";
        }
}

TEST(ZccOutputs, AFullDiskFailsTheRunAndKeepsTheOldFile)
{
    progtest::SmallDisk disk(64);
    if (!disk.ok())
        GTEST_SKIP() << "needs root to mount a small disk";
    ZccDir d;
    d.write("long.zsl", longShader(400));
    progtest::writeFile(disk.file("out.zel"), "# old\n");
    disk.fill();
    Result r = d.zcc("-o '" + disk.file("out") + "' long.zsl");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("ERROR (31) Unable to open the output file " + disk.file("out.zel")),
              std::string::npos) << r.err;
    EXPECT_EQ(progtest::readFile(disk.file("out.zel")), "# old\n");
    EXPECT_EQ(others(disk.path(), {"out.zel", ".filler"}), std::vector<std::string>());
}

TEST(ZccOutputs, OneKindOfDialogScriptIsNotWrittenOverTheOther)
{
    ZccDir d;
    d.write("m.zsl", theMinimal);
    // -u then -p, and -p then -u: both want flat.ds
    for (const auto &order : {std::make_pair("-u", "-p"), std::make_pair("-p", "-u")})
    {
        for (const char *name : {"flat.ds", "flat.zel", "other.ds"})
            std::filesystem::remove(d.path(name));
        ASSERT_EQ(d.zcc(std::string(order.first) + " m.zsl").status, 0);
        const std::string first = progtest::readFile(d.path("flat.ds"));
        const std::string zel = progtest::readFile(d.path("flat.zel"));
        d.write("flat.zel", "# old\n");
        Result r = d.zcc(std::string(order.second) + " m.zsl");
        EXPECT_EQ(r.status, 1) << order.second;
        EXPECT_NE(r.err.find("ERROR (36) ./flat.ds holds another kind of dialog script"),
                  std::string::npos) << r.err;
        EXPECT_EQ(progtest::readFile(d.path("flat.ds")), first);
        // a refused run writes nothing at all
        EXPECT_EQ(progtest::readFile(d.path("flat.zel")), "# old\n");
        // the same kind again replaces it; another name takes the other kind
        d.write("flat.zel", zel);
        EXPECT_EQ(d.zcc(std::string(order.first) + " m.zsl").status, 0);
        EXPECT_EQ(progtest::readFile(d.path("flat.ds")), first);
        EXPECT_EQ(d.zcc(std::string(order.second) + " -o other m.zsl").status, 0);
        EXPECT_TRUE(d.exists("other.ds"));
    }
}
