// scripts/render-scene.sh as a user runs it: a scene of one's own simulated,
// rendered frame by frame and tiled into a contact sheet.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

namespace
{
const std::string theScript = std::string(CORVANE_SOURCE_DIR) + "/scripts/render-scene.sh";

bool
exists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::pair<int, int>
pngSize(const std::string &path)
{
    const std::string head = progtest::readFile(path).substr(0, 24);
    if (head.size() < 24 || head.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return {0, 0};
    auto be32 = [&](size_t at) {
        int v = 0;
        for (size_t i = 0; i < 4; ++i)
            v = (v << 8) | (unsigned char)head[at + i];
        return v;
    };
    return {be32(16), be32(20)};
}

// A build tree holding the three programs the script runs.
void
makeBuildTree(const progtest::ScratchDir &build)
{
    for (const char *dir : {"/programs", "/programs/ostik", "/host", "/host/simhost",
                            "/host/contactsheet"})
        ::mkdir((build.path() + dir).c_str(), 0755);
    ASSERT_EQ(::symlink(OSTIK_PROGRAM, build.file("programs/ostik/ostik").c_str()), 0);
    ASSERT_EQ(::symlink(SIMHOST_PROGRAM, build.file("host/simhost/simhost").c_str()), 0);
    ASSERT_EQ(::symlink(CONTACTSHEET_PROGRAM,
                        build.file("host/contactsheet/contactsheet").c_str()),
              0);
}
} // namespace

// The box on the ground of examples/rbd, copied without a .view file: the
// camera frames the first frame, every fifth frame and the sheet's ten
// spread over the twelve frames (every second) are rendered, the sheet
// tiles those.
TEST(RenderScene, RendersASceneWithoutAViewFile)
{
    progtest::ScratchDir build, work;
    makeBuildTree(build);
    const std::string examples = std::string(CORVANE_SOURCE_DIR) + "/examples/rbd/";
    for (const char *f : {"box.json", "box_red.geo", "ground.geo"})
        progtest::writeFile(work.file(f), progtest::readFile(examples + f));
    // A viewer that notes what it was given to play.
    ::mkdir(build.file("programs/tivro").c_str(), 0755);
    progtest::writeFile(build.file("programs/tivro/tivro"),
                        "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + work.file("viewer.tmp") +
                            "\"\nmv \"" + work.file("viewer.tmp") + "\" \"" +
                            work.file("viewer") + "\"\n");
    ASSERT_EQ(::chmod(build.file("programs/tivro/tivro").c_str(), 0755), 0);
    progtest::Process job;
    ASSERT_TRUE(job.start(
        {"/bin/sh", theScript, work.file("box.json"), work.file("out"), "-f", "1", "12"}, "",
        {{"BUILD", build.path()}, {"JOBS", "4"}, {"RENDER_EVERY", "5"}, {"DISPLAY", ":97"}}));
    // A sanitizer build takes a while for the seven frames.
    const progtest::Result r{job.wait(600000), job.out(), job.err()};
    ASSERT_EQ(r.status, 0) << r.err;
    for (int k = 1; k <= 12; ++k)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "frame%04d", k);
        const std::string png = work.file("out/") + name + ".png";
        EXPECT_TRUE(exists(work.file("out/geometry/") + name + ".geo")) << name;
        if (k % 2 == 1 || k % 5 == 1)
            EXPECT_EQ(pngSize(png), std::make_pair(320, 240)) << png;
        else
            EXPECT_FALSE(exists(png)) << png;
    }
    // The box and ground are in view: an empty 320 x 240 image compresses
    // to a few hundred bytes.
    EXPECT_GT(progtest::readFile(work.file("out/frame0001.png")).size(), 3000u);
    // Frames 1, 3, .. 11 halved, with 2-pixel gaps.
    EXPECT_EQ(pngSize(work.file("out/contact-sheet.png")),
              std::make_pair(6 * (160 + 2) + 2, 120 + 2 + 2));
    EXPECT_NE(r.out.find("contact sheet " + work.file("out/contact-sheet.png")), std::string::npos)
        << r.out;
    // The frames are offered to the viewer: the command is printed and, with
    // a display, the viewer is started on them.
    const std::string pattern = work.file("out/frame$F4.png");
    EXPECT_NE(r.out.find("To play them: " + build.file("programs/tivro/tivro") + " -r 24 '" +
                         pattern + "'"),
              std::string::npos)
        << r.out;
    for (int i = 0; i < 100 && !exists(work.file("viewer")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(progtest::readFile(work.file("viewer")), "-r\n24\n" + pattern + "\n");
}

// Wrong calls end with one line saying what is wrong.
TEST(RenderScene, RefusesAMissingSceneOrProgram)
{
    progtest::ScratchDir build, empty;
    makeBuildTree(build);
    progtest::Result r = progtest::run({"/bin/sh", theScript, empty.file("none.json"),
                                        empty.file("out")},
                                       "", {{"BUILD", build.path()}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "render-scene: no scene file " + empty.file("none.json") + "\n");
    const std::string scene = std::string(CORVANE_SOURCE_DIR) + "/examples/rbd/box.json";
    r = progtest::run({"/bin/sh", theScript, scene, empty.file("out")}, "",
                      {{"BUILD", empty.path()}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "render-scene: simhost is not built (" + empty.path() +
                         "/host/simhost/simhost)\n");
    r = progtest::run({"/bin/sh", theScript, scene}, "", {{"BUILD", build.path()}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "render-scene: give a scene file and an output folder\nTry '" + theScript +
                         " -h' for more information.\n");
    // Help needs no build tree and no display.
    for (const char *help : {"-h", "--help"})
    {
        r = progtest::run({"/bin/sh", theScript, help}, "",
                          {{"BUILD", empty.path()}, {"DISPLAY", ""}});
        EXPECT_EQ(r.status, 0) << help;
        EXPECT_EQ(r.out.compare(0, 7 + theScript.size(), "usage: " + theScript), 0) << r.out;
        EXPECT_NE(r.out.find("eye X Y Z"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

namespace
{
// The rows and columns of an image's red pixels (the examples' red box),
// read through ImageMagick's convert as a binary PPM.
struct RedPixels
{
    int count = 0;
    int row0 = 1 << 30, row1 = -1, col0 = 1 << 30, col1 = -1;
    double rowSum = 0, colSum = 0;
    void add(const std::string &png)
    {
        const progtest::Result r = progtest::run({"/usr/bin/convert", png, "-depth", "8", "ppm:-"});
        ASSERT_EQ(r.status, 0) << r.err;
        int w = 0, h = 0, max = 0, used = 0;
        ASSERT_EQ(std::sscanf(r.out.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used), 3);
        const size_t start = size_t(used) + 1;
        ASSERT_EQ(r.out.size(), start + size_t(w) * size_t(h) * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const unsigned char *p =
                    reinterpret_cast<const unsigned char *>(r.out.data()) + start +
                    3 * (size_t(y) * size_t(w) + size_t(x));
                if (p[0] > 120 && p[0] > 2 * p[1] && p[0] > 2 * p[2])
                {
                    ++count;
                    row0 = std::min(row0, y), row1 = std::max(row1, y);
                    col0 = std::min(col0, x), col1 = std::max(col1, x);
                    rowSum += y, colSum += x;
                }
            }
    }
    int rows() const { return count ? row1 - row0 + 1 : 0; }
};

// examples/rbd/box.json (a 0.8 m red box dropped from 2 m on the 16 m
// ground) copied into work, with the view file given.
void
copyBoxScene(const progtest::ScratchDir &work, const std::string &view)
{
    const std::string examples = std::string(CORVANE_SOURCE_DIR) + "/examples/rbd/";
    for (const char *f : {"box.json", "box_red.geo", "ground.geo"})
        progtest::writeFile(work.file(f), progtest::readFile(examples + f));
    if (!view.empty())
        progtest::writeFile(work.file("box.view"), view);
}
} // namespace

// Without a view file the camera frames what moves, not the ground: the
// box's fall fills more than a third of the picture's height over the
// sheet's frames, and the box at rest is no speck.
TEST(RenderScene, FramesWhatMovesNotTheGround)
{
    progtest::ScratchDir build, work;
    makeBuildTree(build);
    copyBoxScene(work, "");
    const progtest::Result r =
        progtest::run({"/bin/sh", theScript, work.file("box.json"), work.file("out")}, "",
                      {{"BUILD", build.path()}, {"JOBS", "4"}, {"RENDER_EVERY", "100"}});
    ASSERT_EQ(r.status, 0) << r.err;
    RedPixels all, rest;
    // the sheet's frames of 48: 1, 6, .. 46
    for (int k = 1; k <= 48; k += 5)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "out/frame%04d.png", k);
        all.add(work.file(name));
        if (k == 46)
            rest.add(work.file(name));
    }
    EXPECT_GE(all.rows(), 240 / 3);
    // 0.8 m of the 2.4 m the box's corners sweep
    EXPECT_GE(rest.rows(), 240 / 6);
}

// A view file a person writes: eye and target points and the field of view
// across the picture.  The box of frame 1 (its centre at 0 2 0) seen from
// 6 m in front (+z) lies tan(a) / tan(fov / 2) of the half picture away
// from the centre, where a is the angle between the box and the target:
// left of it when the target is to its right (+x), above when below it.
TEST(RenderScene, EyeAndTargetPlaceTheCamera)
{
    const double pi = 3.14159265358979;
    struct Case
    {
        const char *view;
        double col, row; // where the box's centre lands
    } cases[] = {
        // atan(1 / 6) to the side, a 30-degree view: 160 - (1/6) / tan(15) * 160
        {"eye 0 2 6\ntarget 1 2 0\nfov 30\n", 160 - (1.0 / 6) / std::tan(pi / 12) * 160, 120},
        // 0.5 m below the box: it sits above the centre by (0.5/6) / (tan(15) * 3/4) * 120
        {"# a comment\neye 0 2 6\ntarget 0 1.5 0\nfov 30\n", 160,
         120 - (0.5 / 6) / (std::tan(pi / 12) * 0.75) * 120},
        // the default field of view is 45 degrees
        {"eye 0 2 6\ntarget 1 2 0\n", 160 - (1.0 / 6) / std::tan(pi / 8) * 160, 120},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.view);
        progtest::ScratchDir build, work;
        makeBuildTree(build);
        copyBoxScene(work, c.view);
        const progtest::Result r = progtest::run(
            {"/bin/sh", theScript, work.file("box.json"), work.file("out"), "-f", "1", "1"}, "",
            {{"BUILD", build.path()}, {"JOBS", "2"}});
        ASSERT_EQ(r.status, 0) << r.err;
        RedPixels box;
        box.add(work.file("out/frame0001.png"));
        ASSERT_GT(box.count, 200);
        // the tilted box's outline is not symmetric about its centre
        EXPECT_NEAR(box.colSum / box.count, c.col, 6);
        EXPECT_NEAR(box.rowSum / box.count, c.row, 6);
    }
    // A line of another kind is named with its line number.
    progtest::ScratchDir build, work;
    makeBuildTree(build);
    copyBoxScene(work, "eye 0 2 6\nlook 1 2 0\n");
    const progtest::Result r = progtest::run(
        {"/bin/sh", theScript, work.file("box.json"), work.file("out"), "-f", "1", "1"}, "",
        {{"BUILD", build.path()}});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("render-scene: " + work.file("box.view") +
                         " line 2: expected eye X Y Z, target X Y Z, fov DEGREES or linewidth PIXELS"),
              std::string::npos)
        << r.err;
}
