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

#include "ProgramRun.h"
#include "SYS_Types.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

namespace
{
struct Image
{
    int w = 0, h = 0, chans = 0;
    std::vector<uint8> px;
    const uint8 *at(int x, int y) const { return &px[(size_t(y) * size_t(w) + size_t(x)) * size_t(chans)]; }
};

// A small PNG reader of its own (8-bit grey, RGB or RGBA, not
// interlaced), so that the images are read independently of the image
// library that wrote them.
uint32
be32(const std::string &d, size_t at)
{
    return uint32(uint8(d[at])) << 24 | uint32(uint8(d[at + 1])) << 16 |
           uint32(uint8(d[at + 2])) << 8 | uint32(uint8(d[at + 3]));
}

bool
readImage(const std::string &path, Image &img)
{
    const std::string d = progtest::readFile(path);
    if (d.size() < 8 || d.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return false;
    std::string idat;
    int depth = 0, type = -1, interlace = 0;
    for (size_t pos = 8; pos + 12 <= d.size();)
    {
        const uint32 n = be32(d, pos);
        if (n > d.size() - pos - 12)
            return false;
        const std::string tag = d.substr(pos + 4, 4);
        if (tag == "IHDR" && n >= 13)
        {
            img.w = int(be32(d, pos + 8));
            img.h = int(be32(d, pos + 12));
            depth = uint8(d[pos + 16]);
            type = uint8(d[pos + 17]);
            interlace = uint8(d[pos + 20]);
        }
        else if (tag == "IDAT")
            idat += d.substr(pos + 8, n);
        pos += 12 + n;
    }
    img.chans = type == 0 ? 1 : type == 2 ? 3 : type == 6 ? 4 : 0;
    if (depth != 8 || interlace != 0 || img.chans == 0 || img.w <= 0 || img.h <= 0 ||
        img.w > 8192 || img.h > 8192)
        return false;
    const size_t stride = size_t(img.w) * size_t(img.chans);
    std::vector<uint8> raw((stride + 1) * size_t(img.h));
    uLongf len = uLongf(raw.size());
    if (uncompress(raw.data(), &len, reinterpret_cast<const Bytef *>(idat.data()),
                   uLong(idat.size())) != Z_OK ||
        len != raw.size())
        return false;
    img.px.assign(stride * size_t(img.h), 0);
    const int bpp = img.chans;
    for (int y = 0; y < img.h; ++y)
    {
        const uint8 f = raw[size_t(y) * (stride + 1)];
        const uint8 *in = &raw[size_t(y) * (stride + 1) + 1];
        uint8 *out = &img.px[size_t(y) * stride];
        const uint8 *up = y ? out - stride : nullptr;
        for (size_t i = 0; i < stride; ++i)
        {
            const int a = i >= size_t(bpp) ? out[i - size_t(bpp)] : 0;
            const int b = up ? up[i] : 0;
            const int c = (up && i >= size_t(bpp)) ? up[i - size_t(bpp)] : 0;
            int v = in[i];
            if (f == 1)
                v += a;
            else if (f == 2)
                v += b;
            else if (f == 3)
                v += (a + b) / 2;
            else if (f == 4)
            {
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                v += (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            }
            out[i] = uint8(v & 255);
        }
    }
    return true;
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

// PNG pictures are written by ostik itself, the other formats by the image
// library it loads for them: both give the golden's pixels exactly (the
// TIFF read back by the image tools' oiiotool, independent of ostik).
TEST(OSTIK_Scene, PNGAndOtherFormatsGiveTheGoldenPixels)
{
    progtest::ScratchDir dir;
    Image gold;
    ASSERT_TRUE(readImage(std::string(CORVANE_TEST_DATA_DIR) + "/scene.png", gold));
    const std::string png = dir.file("scene.PNG");
    progtest::Result r = renderScene(png, "", sceneCommands());
    ASSERT_EQ(r.status, 0) << r.err;
    Image got;
    ASSERT_TRUE(readImage(png, got));
    EXPECT_EQ(got.w, gold.w);
    EXPECT_EQ(got.chans, gold.chans);
    EXPECT_TRUE(got.px == gold.px);

    const std::string tif = dir.file("scene.tif");
    r = renderScene(tif, "", sceneCommands());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string head = progtest::readFile(tif).substr(0, 4);
    EXPECT_TRUE(head == std::string("II*\0", 4) || head == std::string("MM\0*", 4));
    if (std::system("oiiotool --help > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "oiiotool (Debian openimageio-tools) is not installed";
    const std::string back = dir.file("back.png");
    // the alpha stays as stored, not multiplied in and out again
    ASSERT_EQ(std::system(("oiiotool --iconfig oiio:UnassociatedAlpha 1 " + quote(tif) +
                           " --attrib oiio:UnassociatedAlpha 1 -o " + quote(back))
                              .c_str()),
              0);
    Image viaTif;
    ASSERT_TRUE(readImage(back, viaTif));
    EXPECT_EQ(viaTif.w, gold.w);
    EXPECT_EQ(viaTif.chans, gold.chans);
    EXPECT_TRUE(viaTif.px == gold.px);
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

TEST(OSTIK_Scene, SizesCropAndModels)
{
    progtest::ScratchDir dir;
    Image gold, img;
    ASSERT_TRUE(readImage(std::string(CORVANE_TEST_DATA_DIR) + "/scene.png", gold));

    // -w wins over the display width; a height below 2 becomes 2
    const std::string small = dir.file("small.png");
    ASSERT_EQ(renderScene(small, "-w 640", "ot_display x.png 20 1\not_render\n").status, 0);
    ASSERT_TRUE(readImage(small, img));
    EXPECT_EQ(img.w, 640);
    EXPECT_EQ(img.h, 2);

    // a crop of the upper right quarter: the rest is background, the
    // cropped part shows the same picture (its samples come from other
    // patterns, so only nearly the same)
    std::string cmds = sceneCommands();
    cmds.insert(0, "ot_crop 0.5 1 0.5 1\n");
    const std::string cropped = dir.file("crop.png");
    ASSERT_EQ(renderScene(cropped, "", cmds).status, 0);
    ASSERT_TRUE(readImage(cropped, img));
    ASSERT_EQ(img.w, 320);
    long outside = 0, diff = 0, n = 0;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
        {
            // image rows run top down: the upper half is y < 120
            const bool in = x >= 160 && y <= 120;
            for (int c = 0; c < 4; ++c)
            {
                const int v = img.at(x, y)[c];
                if (!in)
                    outside += v;
                else if (x > 162 && y < 118)
                {
                    diff += std::abs(v - int(gold.at(x, y)[c]));
                    ++n;
                }
            }
        }
    EXPECT_EQ(outside, 0);
    EXPECT_LT(double(diff) / double(n), 2.0);

    // matte fill: the polygons are transparent black yet hide what is
    // behind them, so only the wires (white) remain; -m wins over -n
    const std::string matte = dir.file("matte.png");
    ASSERT_EQ(renderScene(matte, "-n -m 4", sceneCommands()).status, 0);
    ASSERT_TRUE(readImage(matte, img));
    const uint8 *inside = img.at(245, 140);
    EXPECT_EQ(inside[3], 0);
    EXPECT_EQ(inside[0], 0);
    long white = 0;
    for (int x = 180; x < 320; ++x)
        white += img.at(x, 140)[3] > 60 && img.at(x, 140)[0] + 4 >= img.at(x, 140)[3];
    EXPECT_GE(white, 1); // the sphere's silhouette
}

TEST(OSTIK_Scene, UVRender)
{
    // two quads side by side sharing their middle points, whose texture
    // coordinates differ on either side of that seam: the left island
    // covers u 0..0.4, the right one 0.6..1
    progtest::ScratchDir dir;
    const std::string obj = dir.file("seam.obj");
    progtest::writeFile(obj, "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 0 1 0\nv 1 1 0\nv 2 1 0\n"
                             "vt 0 0\nvt 0.4 0\nvt 0.4 1\nvt 0 1\n"
                             "vt 0.6 0\nvt 1 0\nvt 1 1\nvt 0.6 1\n"
                             "f 1/1 2/2 5/3 4/4\nf 2/5 3/6 6/7 5/8\n");
    const std::string out = dir.file("uv.png");
    const std::string cmds = "ot_display x 40 40\not_detail s " + obj + "\not_object s\not_render\n";
    progtest::Result r = renderScene(out, "-u uv", cmds);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    Image img;
    ASSERT_TRUE(readImage(out, img));
    EXPECT_EQ(img.at(8, 20)[3], 255);
    EXPECT_EQ(img.at(32, 20)[3], 255);
    EXPECT_EQ(img.at(20, 20)[3], 0);

    // an attribute the geometry lacks: nothing drawn, nothing said
    r = renderScene(out, "-u nosuch", cmds);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
    ASSERT_TRUE(readImage(out, img));
    long sum = 0;
    for (uint8 v : img.px)
        sum += v;
    EXPECT_EQ(sum, 0);
    // found but of the wrong kind (a 4-byte point attribute): the warning
    const std::string geo = dir.file("w.geo");
    progtest::writeFile(geo, "CorvaneGeometry 2 ascii\ncounts 3 1\nattributes point 1\n"
                             "\"w\" 0 4 0 0\nattributes vertex 0\nattributes primitive 0\n"
                             "attributes detail 0\ndetail\npoints\n0 0 0 1 0\n1 0 0 1 1\n"
                             "0 1 0 1 1\nprimitives\n1 1 3\n0\n1\n2\npointgroups 0\n"
                             "primitivegroups 0\nend\n");
    r = renderScene(out, "-u w",
                    "ot_display x 8 8\not_detail g " + geo + "\not_object g\not_render\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Warning:  geometry g is missing the w attribute\n"
                     "\tThe geometry will not be rendered.\n");
}

TEST(OSTIK_Scene, ColourExampleShowsEveryShape)
{
    // The README's example: the cube, the ground and the sphere each fill
    // with the colour their files give, none of them black.
    progtest::ScratchDir dir;
    const std::string out = dir.file("colours.png");
    const progtest::Result r = renderScene(
        out, "", progtest::readFile(std::string(OSTIK_EXAMPLES) + "/colours.cmd"));
    ASSERT_EQ(r.status, 0) << r.err;
    Image got;
    ASSERT_TRUE(readImage(out, got));
    const uint8 *cube = got.at(60, 110), *ground = got.at(160, 225), *sphere = got.at(245, 140);
    EXPECT_GT(cube[2], cube[0] + 60) << "blue cube";
    EXPECT_GT(ground[1], ground[0] + 40) << "green ground";
    EXPECT_GT(ground[1], ground[2] + 40) << "green ground";
    EXPECT_EQ(sphere[0], 204);
    EXPECT_EQ(sphere[1], 76);
    EXPECT_EQ(sphere[2], 51);
}
