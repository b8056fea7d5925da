// cmake --install into a prefix of its own: every program, plug-in and
// shared library lands in DIR/bin, DIR/lib and the data folders, and runs
// from there.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace
{
bool
isFile(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool
contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}
} // namespace

TEST(Install, EveryProgramRunsFromThePrefix)
{
    progtest::ScratchDir prefix, work;
    progtest::Result r =
        progtest::run({CMAKE_COMMAND_PATH, "--install", CORVANE_BUILD_DIR, "--prefix", prefix.path()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    const std::vector<std::string> programs = {
        "chanconv", "igesout", "ostik",   "zcc",      "declds",       "zcrypt",  "thumbgen", "spy",
        "portcmd",  "trackrelay", "popdialog", "simhost", "contactsheet", "hostport", "imgtool", "tivro"};
    for (const std::string &p : programs)
    {
        const std::string path = prefix.file("bin/" + p);
        ASSERT_TRUE(isFile(path)) << path;
        // the libraries come from the prefix, none from the build tree
        r = progtest::run({"/usr/bin/ldd", path});
        EXPECT_EQ(r.status, 0) << p;
        EXPECT_FALSE(contains(r.out, "not found")) << p << "\n" << r.out;
        EXPECT_FALSE(contains(r.out, CORVANE_BUILD_DIR)) << p << "\n" << r.out;
        if (p == "simhost")
        {
            EXPECT_TRUE(contains(r.out, prefix.file("bin/../lib/libCorvaneSIM.so"))) << r.out;
        }
    }
    for (const char *f :
         {"bin/ostik_imageio.so", "lib/libCorvaneSIM.so", "lib/libCorvaneXPCOM.so",
          "lib/libCorvaneConnection.so", "lib/libdefurl.so", "lib/corvane/dso/fb/IMG_EXRio.so",
          "share/corvane/error/Common", "share/corvane/error/SIM", "share/corvane/error/ZCC",
          "bin/corvane/tivro9.0.653/TIVRO_Hotkeys.map"})
        EXPECT_TRUE(isFile(prefix.file(f))) << f;
    r = progtest::run({"/usr/bin/ldd", prefix.file("lib/corvane/dso/fb/IMG_EXRio.so")});
    EXPECT_FALSE(contains(r.out, "not found")) << r.out;

    // Help, a scene, a picture and an image plug-in, each from the prefix.
    r = progtest::run({prefix.file("bin/simhost"), "-h"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.compare(0, 15, "usage: simhost "), 0) << r.out;
    r = progtest::run({prefix.file("bin/tivro"), "--help"}, "",
                      {{"QT_QPA_PLATFORM", "offscreen"}, {"HOME", work.path()}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out + r.err, "Usage: tivro")) << r.out << r.err;
    const std::string examples = std::string(CORVANE_SOURCE_DIR) + "/examples/";
    r = progtest::run({prefix.file("bin/simhost"), "-f", "1", "3", "-g", work.file("f$F.geo"),
                       examples + "rbd/box.json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(isFile(work.file("f3.geo")));
    r = progtest::run({"/bin/sh", "-c",
                       "cd '" + examples + "ostik' && '" + prefix.file("bin/ostik") + "' '" +
                           work.file("scene.png") + "' < scene.cmd && '" + prefix.file("bin/ostik") +
                           "' '" + work.file("scene.tif") + "' < scene.cmd"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(isFile(work.file("scene.png")));
    // a TIFF goes through the image writer beside the program
    EXPECT_TRUE(isFile(work.file("scene.tif")));
    r = progtest::run({prefix.file("bin/imgtool"), "formats"});
    EXPECT_EQ(r.status, 0) << r.err;
    // the installed EXR plug-in, not the build's
    EXPECT_TRUE(contains(r.out, "OpenEXR")) << r.out;
    EXPECT_TRUE(contains(r.out, "(" + prefix.path() + "/lib/corvane/dso/fb/IMG_EXRio.so)"))
        << r.out;
    // zcc's messages come from the installed message file
    progtest::writeFile(work.file("bad.zsl"), "surface bad() { Cf = \"text\"; }\n");
    r = progtest::run({prefix.file("bin/zcc"), "-o", work.file("bad"), work.file("bad.zsl")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out + r.err, "ERROR (1054)")) << r.out << r.err;
}
