// The main job (make run) as a user runs it: what it builds, what it lists.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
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

// Width and height of a PNG file from its header (the IHDR chunk), 0 0
// when it is none.
std::pair<int, int>
pngSize(const std::string &path)
{
    const std::string head = progtest::readFile(path).substr(0, 24);
    if (head.size() < 24 || head.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        head.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto be32 = [&](size_t at) {
        int v = 0;
        for (size_t i = 0; i < 4; ++i)
            v = (v << 8) | (unsigned char)head[at + i];
        return v;
    };
    return {be32(16), be32(20)};
}

// The path after "label: ", and for "first .. last" both ends, the last
// in the first's folder.
std::vector<std::string>
pathsOf(const std::string &line)
{
    std::string p = line.substr(line.find(": ") + 2);
    while (!p.empty() && p[0] == ' ')
        p.erase(0, 1);
    const size_t range = p.find(" .. ");
    if (range == std::string::npos)
        return {p};
    const std::string first = p.substr(0, range);
    return {first, first.substr(0, first.rfind('/') + 1) + p.substr(range + 4)};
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

// Run on a build tree that holds only the programs it runs: it names them
// with their paths, explains "exact", and every output path it prints is
// there afterwards.
TEST(MainJob, ListsItsProgramsAndEveryOutput)
{
    progtest::ScratchDir build;
    for (const char *dir : {"/programs", "/programs/chanconv", "/programs/ostik", "/host",
                            "/host/simhost", "/host/contactsheet"})
        ::mkdir((build.path() + dir).c_str(), 0755);
    ASSERT_EQ(::symlink(CHANCONV_PROGRAM, build.file("programs/chanconv/chanconv").c_str()), 0);
    ASSERT_EQ(::symlink(OSTIK_PROGRAM, build.file("programs/ostik/ostik").c_str()), 0);
    ASSERT_EQ(::symlink(SIMHOST_PROGRAM, build.file("host/simhost/simhost").c_str()), 0);
    ASSERT_EQ(::symlink(CONTACTSHEET_PROGRAM,
                        build.file("host/contactsheet/contactsheet").c_str()),
              0);
    // Each frame is an ostik process (a sanitizer build makes it slow): the job here
    // renders the contact sheet's frames only (every tenth), four at a time.
    progtest::Process job;
    ASSERT_TRUE(job.start({"/bin/sh", std::string(CORVANE_SOURCE_DIR) + "/scripts/run-main-job.sh",
                           build.path()},
                          "", {{"JOBS", "4"}, {"RENDER_EVERY", "10"}}));
    // A sanitizer build on a small machine takes many minutes.
    progtest::Result r{job.wait(1700000), job.out(), job.err()};
    if (r.status < 0)
        job.signal(SIGKILL);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> all = lines(r.out);
    EXPECT_EQ(listAfter(all, "Programs run:"),
              (std::vector<std::string>{"chanconv: " + build.file("programs/chanconv/chanconv"),
                                        "ostik: " + build.file("programs/ostik/ostik"),
                                        "simhost: " + build.file("host/simhost/simhost"),
                                        "contactsheet: " +
                                            build.file("host/contactsheet/contactsheet")}));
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
    for (const std::string &line : sim)
        for (const std::string &p : pathsOf(line))
            EXPECT_TRUE(exists(p)) << p;

    // The rigid-body scenes run when the library has their solver, and
    // say so when it has none.
    const std::vector<std::string> rigid = listAfter(all, "Outputs of the rigid-body scenes:");
    if (rigid.empty())
        EXPECT_NE(r.out.find("The rigid-body scenes of examples/rbd are skipped"),
                  std::string::npos)
            << r.out;
    else
        EXPECT_EQ(rigid.size(), 3u); // the pile, the glued blocks, the pendulum
    for (const std::string &line : rigid)
        for (const std::string &p : pathsOf(line))
            EXPECT_TRUE(exists(p)) << p;

    // The cloth scene likewise.
    const std::vector<std::string> cloth = listAfter(all, "Outputs of the cloth scene:");
    if (cloth.empty())
        EXPECT_NE(r.out.find("The cloth scene of examples/cloth is skipped"), std::string::npos)
            << r.out;
    else
        EXPECT_EQ(cloth.size(), 2u); // the draping and the falling sheet
    for (const std::string &line : cloth)
        for (const std::string &p : pathsOf(line))
            EXPECT_TRUE(exists(p)) << p;

    // The wire scene likewise.
    const std::vector<std::string> wire = listAfter(all, "Outputs of the wire scene:");
    if (wire.empty())
        EXPECT_NE(r.out.find("The wire scene of examples/wire is skipped"), std::string::npos)
            << r.out;
    else
        EXPECT_EQ(wire.size(), 1u); // the rope over a box
    for (const std::string &line : wire)
        for (const std::string &p : pathsOf(line))
            EXPECT_TRUE(exists(p)) << p;

    // Every tenth frame of every simulation is a 320 x 240 image, the
    // others are not rendered; the sheet holds ten of each rigid-body scene
    // (of the blend scene without them) and of the cloth scene, halved, with
    // 2-pixel gaps.
    const std::vector<std::string> images = listAfter(all, "Outputs of the renders:");
    ASSERT_EQ(images.size(), 1 + rigid.size() + cloth.size() + wire.size() + 1);
    for (size_t i = 0; i + 1 < images.size(); ++i)
    {
        const std::vector<std::string> ends = pathsOf(images[i]);
        ASSERT_EQ(ends.size(), 2u) << images[i];
        const std::string folder = ends[0].substr(0, ends[0].rfind('/') + 1);
        for (int k = 1; k <= 100; ++k)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "frame%04d.png", k);
            if (k % 10 == 1)
                ASSERT_EQ(pngSize(folder + name), std::make_pair(320, 240)) << folder + name;
            else
                EXPECT_FALSE(exists(folder + name)) << folder + name;
        }
        EXPECT_EQ(ends[1], folder + "frame0091.png");
    }
    const std::vector<std::string> sheet = pathsOf(images.back());
    ASSERT_EQ(sheet.size(), 1u);
    EXPECT_NE(images.back().find("contact sheet"), std::string::npos) << images.back();
    // The plume adds a row, and its windy run another, when the library has
    // the gas solver.
    const bool plume = r.out.find("The smoke plume of examples/gas by simhost:") != std::string::npos;
    if (!plume)
    {
        EXPECT_NE(r.out.find("The smoke plume of examples/gas is skipped"), std::string::npos);
    }
    // With the gas solver the elastic blob and the dam break add a row each,
    // their particles drawn as small balls.
    const bool particles =
        r.out.find("The elastic blob of examples/gas") != std::string::npos &&
        r.out.find("The dam break of examples/gas") != std::string::npos;
    EXPECT_EQ(particles, plume);
    for (const char *row : {"blob", "dambreak"})
        for (int k : {1, 10})
            if (particles)
            {
                char name[64];
                std::snprintf(name, sizeof(name), "/%s/frame%04d.png", row, k);
                EXPECT_EQ(pngSize(sheet[0].substr(0, sheet[0].rfind('/')) + name),
                          std::make_pair(320, 240))
                    << name;
            }
    const int rows = (rigid.empty() ? 1 : int(rigid.size())) + int(cloth.size()) +
                     int(wire.size()) + (plume ? 2 : 0) + (particles ? 2 : 0);
    EXPECT_EQ(pngSize(sheet[0]), std::make_pair(10 * (160 + 2) + 2, rows * (120 + 2) + 2));
    // The README's picture is the sheet of a library with every solver.
    if (!rigid.empty() && !cloth.empty() && !wire.empty() && plume && particles)
    {
        EXPECT_EQ(pngSize(std::string(CORVANE_SOURCE_DIR) + "/docs/contact-sheet.png"),
                  pngSize(sheet[0]))
            << "docs/contact-sheet.png has not the rows make run makes";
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
    EXPECT_NE(r.out.find("cmake --build /nonexistent-build -j 2 --target chanconv ostik simhost "
                         "contactsheet tivro\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("cmake --build /nonexistent-build -j 2\n"), std::string::npos) << r.out;
}
