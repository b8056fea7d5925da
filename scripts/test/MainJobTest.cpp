// The main job (make run) as a user runs it: what it builds, what it lists.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{
bool
exists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string>
lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// The lines indented by two blanks after the line `heading`.
std::vector<std::string>
listAfter(const std::vector<std::string> &all, const std::string &heading)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < all.size() && all[i] != heading)
        ++i;
    for (++i; i < all.size() && all[i].compare(0, 2, "  ") == 0; ++i)
        out.push_back(all[i].substr(2));
    return out;
}
} // namespace

// Run on a build tree that holds only the two programs it runs: it names
// them with their paths, explains "exact", and every output path it prints
// is there afterwards.
TEST(MainJob, ListsItsProgramsAndEveryOutput)
{
    progtest::ScratchDir build;
    for (const char *dir :
         {"/programs", "/programs/chanconv", "/programs/ostik", "/host", "/host/simhost"})
        ::mkdir((build.path() + dir).c_str(), 0755);
    ASSERT_EQ(::symlink(CHANCONV_PROGRAM, build.file("programs/chanconv/chanconv").c_str()), 0);
    ASSERT_EQ(::symlink(OSTIK_PROGRAM, build.file("programs/ostik/ostik").c_str()), 0);
    ASSERT_EQ(::symlink(SIMHOST_PROGRAM, build.file("host/simhost/simhost").c_str()), 0);
    progtest::Result r =
        progtest::run({"/bin/sh", std::string(CORVANE_SOURCE_DIR) + "/scripts/run-main-job.sh",
                       build.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> all = lines(r.out);
    EXPECT_EQ(listAfter(all, "Programs run:"),
              (std::vector<std::string>{"chanconv: " + build.file("programs/chanconv/chanconv"),
                                        "ostik: " + build.file("programs/ostik/ostik"),
                                        "simhost: " + build.file("host/simhost/simhost")}));
    EXPECT_NE(r.out.find("\"exact\": the file converted to binary\nand back to ASCII is byte for "
                         "byte the ASCII file chanconv writes from the source\ndirectly"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("DIFFERS"), std::string::npos) << r.out;

    const std::vector<std::string> chan = listAfter(all, "Outputs of chanconv:");
    EXPECT_EQ(chan.size(), 12u); // three files for each of the four examples
    for (const std::string &p : chan)
        EXPECT_TRUE(exists(p)) << p;
    const std::vector<std::string> render = listAfter(all, "Outputs of ostik:");
    ASSERT_EQ(render.size(), 2u); // the image and the PostScript page
    for (const std::string &p : render)
        EXPECT_TRUE(exists(p.substr(p.find('/')))) << p;
    const std::vector<std::string> sim = listAfter(all, "Outputs of simhost:");
    ASSERT_EQ(sim.size(), 4u); // geometry, the state, the reloaded state, the run on from it
    for (std::string p : sim)
    {
        p = p.substr(p.find(": ") + 2);
        while (p[0] == ' ')
            p.erase(0, 1);
        const size_t range = p.find(" .. ");
        if (range != std::string::npos)
        {
            const std::string first = p.substr(0, range);
            EXPECT_TRUE(exists(first)) << first;
            p = first.substr(0, first.rfind('/') + 1) + p.substr(range + 4);
        }
        EXPECT_TRUE(exists(p)) << p;
    }
}

// make run builds the programs it runs, not the whole tree.
TEST(MainJob, BuildsOnlyWhatItRuns)
{
    if (std::system("command -v make > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "make not installed";
    progtest::Result r = progtest::run({"/bin/sh", "-c",
                                        std::string("make -n -C '") + CORVANE_SOURCE_DIR +
                                            "' run BUILD=/nonexistent-build JOBS=2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("cmake --build /nonexistent-build -j 2 --target chanconv ostik simhost\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("cmake --build /nonexistent-build -j 2\n"), std::string::npos) << r.out;
}
