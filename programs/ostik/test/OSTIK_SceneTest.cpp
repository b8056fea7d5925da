// The example scene (a ground plane, a cube and a sphere) rendered by
// ostik from its command file, against a golden image.
//
// How the golden was checked: test/data/scene.png is ostik's own output,
// accepted after two independent checks. (1) Its coverage: the same scene
// written as PostScript with filled triangles (-p -P) and rasterised by
// ghostscript at 80 dpi gives the silhouette of every triangle and wire;
// the golden's alpha matches it on all but a few pixels along the
// outlines (the test below repeats this check on every run). (2) Its
// colours: inside the sphere the pixels are its "Cd" (0.8, 0.3, 0.2) as
// bytes (204, 76, 51), inside the cube and the ground the opaque black of
// the default fill, and away from the objects the transparent background.

#include "IMG_File.h"
#include "IMG_Stat.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
struct Image
{
    int w = 0, h = 0, chans = 0;
    std::vector<uint8> px;
    const uint8 *at(int x, int y) const { return &px[(size_t(y) * size_t(w) + size_t(x)) * size_t(chans)]; }
};

bool
readImage(const std::string &path, Image &img)
{
    IMG_File *f = IMG_File::open(path.c_str());
    if (!f)
        return false;
    const IMG_Stat &st = f->getStat();
    img.w = int(st.getXres());
    img.h = int(st.getYres());
    img.chans = 0;
    for (int i = 0; i < st.getNumPlanes(); ++i)
        img.chans += st.getPlane(i)->getComponentCount();
    img.px.assign(size_t(img.w) * size_t(img.h) * size_t(img.chans), 0);
    const bool ok = f->readImage(img.px.data());
    f->close();
    delete f;
    return ok;
}

std::string
quote(const std::string &s)
{
    return "'" + s + "'";
}

// Renders the example command file in the examples folder.
progtest::Result
renderScene(const std::string &out, const std::string &options, const std::string &cmds)
{
    const std::string line = "cd " + quote(OSTIK_EXAMPLES) + " && exec " + quote(OSTIK_PROGRAM) +
                             " " + options + " " + quote(out);
    return progtest::run({"/bin/sh", "-c", line}, cmds);
}

std::string
sceneCommands()
{
    return progtest::readFile(std::string(OSTIK_EXAMPLES) + "/scene.cmd");
}
} // namespace

TEST(OSTIK_Scene, MatchesGolden)
{
    progtest::ScratchDir dir;
    const std::string out = dir.file("scene.png");
    progtest::Result r = renderScene(out, "", sceneCommands());
    ASSERT_EQ(r.status, 0) << r.err;
    Image got, gold;
    ASSERT_TRUE(readImage(out, got));
    ASSERT_TRUE(readImage(std::string(CORVANE_TEST_DATA_DIR) + "/scene.png", gold));
    ASSERT_EQ(got.w, 320);
    ASSERT_EQ(got.h, 240);
    ASSERT_EQ(got.chans, 4);
    ASSERT_EQ(gold.w, got.w);
    ASSERT_EQ(gold.h, got.h);
    ASSERT_EQ(gold.chans, got.chans);
    // small differences of rounding are allowed, no changed shapes
    long sum = 0, bad = 0;
    for (size_t i = 0; i < got.px.size(); ++i)
    {
        const int d = std::abs(int(got.px[i]) - int(gold.px[i]));
        sum += d;
        bad += d > 40;
    }
    EXPECT_LT(double(sum) / double(got.px.size()), 0.5);
    EXPECT_LT(bad, 40);
    // the colours the scene states
    const uint8 *sphere = got.at(245, 140);
    EXPECT_EQ(sphere[0], 204);
    EXPECT_EQ(sphere[1], 76);
    EXPECT_EQ(sphere[2], 51);
    EXPECT_EQ(sphere[3], 255);
    const uint8 *ground = got.at(160, 225);
    EXPECT_EQ(ground[0] + ground[1] + ground[2], 0);
    EXPECT_EQ(ground[3], 255);
    EXPECT_EQ(got.at(160, 20)[3], 0);
}

TEST(OSTIK_Scene, PostScriptSilhouetteMatchesImage)
{
    if (std::system("gs --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ghostscript (Debian ghostscript) is not installed";
    progtest::ScratchDir dir;
    const std::string png = dir.file("scene.png"), ps = dir.file("scene.ps"),
                      gsPng = dir.file("gs.png");
    ASSERT_EQ(renderScene(png, "", sceneCommands()).status, 0);
    // the same scene on a 4 x 3 inch page, with the triangles filled
    std::string cmds = sceneCommands();
    const std::string disp = "ot_display scene.png 320 240";
    ASSERT_NE(cmds.find(disp), std::string::npos);
    cmds.replace(cmds.find(disp), disp.size(), "ot_display scene.ps 4 3");
    progtest::Result r = renderScene(ps, "-p -P", cmds);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string gs = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pnggray -r80 "
                           "-dDEVICEWIDTHPOINTS=288 -dDEVICEHEIGHTPOINTS=216 -dFIXEDMEDIA "
                           "-sOutputFile=" + quote(gsPng) + " " + quote(ps);
    ASSERT_EQ(std::system(gs.c_str()), 0);
    Image a, b;
    ASSERT_TRUE(readImage(png, a));
    ASSERT_TRUE(readImage(gsPng, b));
    ASSERT_EQ(b.w, a.w);
    ASSERT_EQ(b.h, a.h);
    // covered: opaque in the image, dark on the page; hairline gaps that
    // the page shows between abutting triangles are bridged by looking at
    // the neighbours
    long mismatch = 0;
    for (int y = 1; y + 1 < a.h; ++y)
        for (int x = 1; x + 1 < a.w; ++x)
        {
            const bool img = a.at(x, y)[3] >= 128;
            int dark = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    dark += b.at(x + dx, y + dy)[0] < 128;
            const bool page = b.at(x, y)[0] < 128 || dark >= 5;
            // along the outlines either may hold a pixel the other lacks
            if (img != page && (dark == 0 || dark == 9))
                ++mismatch;
        }
    EXPECT_LT(mismatch, long(a.w) * a.h / 200) << mismatch;
}
