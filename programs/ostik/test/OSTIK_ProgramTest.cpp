// ostik run as a user runs it: options, commands on standard input,
// messages and exit statuses.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
progtest::Result
ostik(const std::vector<std::string> &args, const std::string &input)
{
    std::vector<std::string> all{OSTIK_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    return progtest::run(all, input);
}

const std::string theCube = std::string(OSTIK_EXAMPLES) + "/cube.obj";
} // namespace

TEST(OSTIK_Program, UsageAndOptions)
{
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"-h"}, {"-"}, {"a.png", "b.png"}, {"-w", "10", "-"}})
    {
        progtest::Result r = ostik(args, "");
        EXPECT_EQ(r.status, 0) << args[0];
        EXPECT_EQ(r.out.rfind("Usage:  ostik [options] [imagename]\nOptions:\n", 0), 0u) << args[0];
        EXPECT_NE(r.out.find("  -P         Output polygons in PostScript mode\n"), std::string::npos);
    }
}

TEST(OSTIK_Program, Options)
{
    // -h with a value is the height; empty input draws nothing and exits 0
    progtest::Result r = ostik({"-h", "300", "out.png"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    // out-of-range models warn and go on; -m wins over -n
    for (const char *m : {"7", "-1"})
    {
        r = ostik({"-m", m, "out.png"}, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "Invalid mode specified with -m\n");
    }
    // -V prints the statistics line after the last command, also after ot_quit
    r = ostik({"-V", "1", "out.png"}, "ot_quit\not_bogus\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.rfind("Time: ", 0), 0u);
    EXPECT_NE(r.err.find("s   Memory:"), std::string::npos);
    EXPECT_EQ(r.err.find("Unknown command"), std::string::npos);
}

namespace
{
struct Case
{
    std::string input;
    int status;
    std::string err;
};

void
runCases(const std::vector<Case> &cases)
{
    for (const Case &c : cases)
    {
        progtest::Result r = ostik({}, c.input);
        EXPECT_EQ(r.status, c.status) << c.input;
        EXPECT_EQ(r.err, c.err) << c.input;
    }
}
} // namespace

TEST(OSTIK_Program, CommandChecks)
{
    progtest::ScratchDir dir;
    const std::string img = dir.file("x.png");
    const std::string disp = "ot_display " + img + " 8 8\n";
    runCases({
        {"ot_object cube\n", 1, "Object command out of order\n"},
        {disp + "ot_zoom 2\n", 1, "Zoom command out of order\n"},
        {"ot_ortho\n", 1, "Invalid usage for ortho command\n"},
        {"ot_xform 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n", 1, "Invalid usage for transform command\n"},
        {"ot_window 0 1 0\n", 1, "Invalid usage for window command\n"},
    });
}

TEST(OSTIK_Program, CommandsAroundRender)
{
    progtest::ScratchDir dir;
    const std::string img = dir.file("x.png");
    const std::string disp = "ot_display " + img + " 8 8\n";
    runCases({
        {disp + "ot_render\not_render\n", 1, "Render command out of order\n"},
        {disp + "ot_render\not_reset\n", 1, "Render command out of order\n"},
        {disp + "ot_render\not_ortho 2\n", 1, "ortho command out of order\n"},
        {disp + "ot_render\not_xform 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\not_quit\not_zoom 1\n", 0, ""},
        // the frame is rendered without the geometry, and the run fails
        {disp + "ot_lod 2\not_detail a /no/such/file.obj\not_object a\not_render\n", 1,
         "Unable to load geometry a: /no/such/file.obj: No such file or directory\n"},
        {"ot_sample 1 2\not_crop 0 1 0 1\not_aspect 0.00005\not_clipping 0 -5\not_jitter 0.3\n"
         "ot_frame 2\not_zoom -2\n" + disp + "ot_close\n",
         0, ""},
        {"ot_display\n", 1, "Invalid usage for display command\n"},
    });
}

TEST(OSTIK_Program, BadValuesAndOutputs)
{
    progtest::ScratchDir dir;
    const std::string img = dir.file("x.png");
    // zoom 0, orthographic width 0 and words that are not finite are kept
    // but never divide by zero or reach an integer conversion as NaN
    for (const std::string &setup :
         {std::string("ot_zoom 0\n"), std::string("ot_ortho 0\n"), std::string("ot_zoom nan\n"),
          std::string("ot_aspect inf\not_frame nan\not_jitter nan\not_ortho -inf\n"),
          std::string("ot_clipping nan inf\not_window nan 1 0 inf\not_crop nan 1 0 1\n")})
    {
        progtest::Result r = ostik({},
                                   setup + "ot_display " + img + " 16 12\not_detail c " + theCube +
                                       "\not_xform 1 0 0 0 0 1 0 0 0 0 1 0 nan 0 3 1\not_object c\n"
                                       "ot_xform 1 0 0 0 0 1 0 0 0 0 1 0 0 0 3 1\not_object c\n"
                                       "ot_render\n");
        EXPECT_EQ(r.status, 0) << setup << r.err << r.out;
    }
}

TEST(OSTIK_Program, OutputsThatCannotBeWritten)
{
    // an image that cannot be opened: a warning, and still the setup state
    // (setup commands are taken, scene commands are out of order)
    progtest::Result r = ostik({}, "ot_display /no/such/dir/x.png 8 8\not_zoom 2\not_render\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Unable to open output /no/such/dir/x.png: No such file or directory\n"
                     "Render command out of order\n");
    // a name no image format takes says so (the follow-on message is the
    // next scene command's)
    r = ostik({}, "ot_display x.nosuchformat 8 8\not_render\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Unable to open output x.nosuchformat: no image format takes this file "
                     "name\nRender command out of order\n");
    // a PostScript file that cannot be written fails the render
    r = ostik({"-p"}, "ot_display /no/such/dir/x.ps 2 2\not_render\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Unable to render scene\n");
}
