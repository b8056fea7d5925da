// scripts/render-scene.sh as a user runs it: a scene of one's own simulated,
// rendered frame by frame and tiled into a contact sheet.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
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
    EXPECT_NE(r.out.find("To play them: " + build.file("programs/tivro/tivro") + " '" + pattern +
                         "'"),
              std::string::npos)
        << r.out;
    for (int i = 0; i < 100 && !exists(work.file("viewer")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(progtest::readFile(work.file("viewer")), pattern + "\n");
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
    EXPECT_NE(r.err.find("usage: "), std::string::npos) << r.err;
}
