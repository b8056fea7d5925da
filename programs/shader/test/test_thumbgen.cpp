// thumbgen run as a user runs it, with stand-in renderers on the PATH that
// record their arguments and the scene they were sent.

#include "ShaderTestUtil.h"

#include <gtest/gtest.h>

using namespace shadertest;

namespace
{
// Runs the thumbgen program in a scratch directory and checks its exit status, its messages and
// the scene text that reaches the renderer. The fixture writes palettes, a small scene script and
// shell scripts that play the renderers. Each run goes through thumbgen(), and the shell scripts
// leave their arguments and input in a log directory that the tests read back. Logs stay between
// runs of one test, so clearLog() has to come before a check on which renderer the next run
// started.
const char *const theRenderScript =
    "Display OUTPUT_PICTURE\n"
    "#ifdef NO_SHADOWS\nShadows off\n#endif\n"
    "#ifdef NO_BACKGROUND\nBackground off\n#endif\n"
    "#ifdef GEO_SPHERE\nSphere\n#endif\n"
    "#ifdef GEO_TEAPOT\nTeapot\n#endif\n"
    "#ifdef GEO_TUBE\nTube\n#endif\n"
    "#ifdef SURF_SHADER\n    Surface SURF_SHADER\n#endif\n"
    "#ifdef LIGHT_SHADER\nLight LIGHT_SHADER\n#endif\n"
    "#ifdef SHADER_PATH\nOption SHADER_PATH\n#endif\n"
    "#if environment(THUMB_BIG)\n#include \"big.inc\"\n#endif\n"
    "#if environment(THUMB_NOTE)\n#frob\n#endif\n"
    "\n"
    "WorldEnd\n";

class Thumbgen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // There is no "ray" among these, so a palette that selects the MI row ends in a start
        // failure.
        for (const char *name : {"solvik", "render", "entropy", "renderdc"})
        {
            // One script serves for all the names because it logs under its own basename. With
            // THUMB_MODE=early it leaves before reading its input, so only the .args file appears;
            // with THUMB_MODE=fail it reads the whole scene first and then exits with 3.
            std::string script = myDir.write(
                std::string("bin/") + name,
                "#!/bin/sh\n"
                "n=$(basename \"$0\")\n"
                "echo \"$@\" > \"$THUMB_LOG/$n.args\"\n"
                "if [ \"$THUMB_MODE\" = early ]; then exit 0; fi\n"
                "cat > \"$THUMB_LOG/$n.scene\"\n"
                "if [ \"$THUMB_MODE\" = fail ]; then exit 3; fi\n"
                "exit 0\n");
            ::chmod(script.c_str(), 0755);
        }
        ::mkdir(myDir.file("log").c_str(), 0755);
        for (const char *ext : {"ifd", "rib", "mi"})
            myDir.write(std::string("tree/shop/palette/shadeball.") + ext,
                        theRenderScript);
        std::string big;
        // Each line has 45 fixed characters, a number and a newline, about 249000 bytes in all.
        // That is more than a pipe normally buffers, so a renderer that does not read makes the
        // write fail. The '#' is not at the start of the line, so thumbgen does not filter these
        // lines out.
        for (int i = 0; i < 5000; i++)
            big += "Polygon \"P\" [ 0 0 0  1 0 0  1 1 0  0 1 0 ] # " +
                   std::to_string(i) + "\n";
        myDir.write("tree/shop/palette/big.inc", big);
        ::mkdir(myDir.file("tree/ri_shaders").c_str(), 0755);
        // The RIB line after ShopData must not replace the earlier entry; the expected scene still
        // has "plastic Kd 0.5".
        myDir.write("rib.palette", "# a palette\nShaderType surface\n"
                                   "RIB \"plastic Kd 0.5\"\nShopData\nRIB ignored\n");
        myDir.write("both.palette",
                    "ShaderType surface\nVSolvik \"z_plastic diff 1\"\n"
                    "RIB plastic\nBeginIfdExtra\n# kept\nray_extra 1\nEndIfdExtra\n");
        myDir.write("mi.palette", "ShaderType light\nMI \"mib_light 1\"\n");
        myDir.write("notype.palette", "VSolvik z_plastic\n");
        myDir.write("volume.palette", "ShaderType volume\nVSolvik z_fog\n");
    }

    RunResult thumbgen(const std::string &args, const std::string &env = "")
    {
        // Settings from the caller's environment are removed first so that they cannot change the
        // results. The env argument follows the fixed assignments, so it can also override one of
        // them, as the CORVANE_PATH case does.
        std::string cmd = "env -u CORVANE_THUMB_RENDER -u CORVANE_RI_SHADERPATH "
                          "-u RMAN_SHADERPATH -u THUMB_BIG -u THUMB_NOTE "
                          "PATH='" + myDir.file("bin") + ":/usr/bin:/bin' "
                          "CORVANE_PATH='" + myDir.file("tree") + "' "
                          "THUMB_LOG='" + myDir.file("log") + "' " + env + " " +
                          THUMBGEN_BIN + " " + args;
        return run("cd '" + myDir.path() + "' && " + cmd, myDir.path());
    }
    std::string log(const std::string &name) { return readFile(myDir.file("log/" + name)); }
    bool logged(const std::string &name)
    {
        return ::access(myDir.file("log/" + name).c_str(), F_OK) == 0;
    }
    // The * stands outside the quotes so that the shell expands it.
    void clearLog() { run("rm -f '" + myDir.file("log") + "'/*", myDir.path()); }

    ScratchDir myDir;
};
} // namespace

TEST_F(Thumbgen, RendererChoiceAndScene)
{
    std::string shaders = myDir.file("tree/ri_shaders");
    auto r = thumbgen("-r entropy rib.palette");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(log("entropy.args"), "-silent\n");
    // The script's indented Surface line arrives without its leading blanks, and its empty line is
    // gone: thumbgen strips both while sending.
    EXPECT_EQ(log("entropy.scene"),
              "Display \"rib.jpg\"\nSurface plastic Kd 0.5\nOption \".:&:" + shaders +
                  "\"\nWorldEnd\n");

    // -r mi without an MI entry falls back to RenderMan; -r prman and rdc.
    static const struct
    {
        const char *myArgs;
        const char *myRenderer;
    } choices[] = {
        {"-r mi rib.palette", "render"},
        {"-r prman rib.palette", "render"},
        {"-r rdc rib.palette", "renderdc"},
        {"rib.palette", "render"},
        {"both.palette", "solvik"},
        {"-r entropy both.palette", "entropy"},
    };
    for (auto &c : choices)
    {
        clearLog();
        r = thumbgen(c.myArgs);
        EXPECT_EQ(r.status, 0) << c.myArgs;
        EXPECT_TRUE(logged(std::string(c.myRenderer) + ".scene")) << c.myArgs;
    }
    clearLog();
    thumbgen("rib.palette", "CORVANE_THUMB_RENDER=entropy");
    EXPECT_TRUE(logged("entropy.scene"));
    clearLog();
    thumbgen("rib.palette", "CORVANE_RI_SHADERPATH=/my/shaders");
    EXPECT_NE(log("render.scene").find("Option \"/my/shaders\"\n"), std::string::npos);
}

TEST_F(Thumbgen, OwnRendererGetsExtraBlockAndOptions)
{
    auto r = thumbgen("-s -b -g sphere both.palette");
    EXPECT_EQ(r.status, 0);
    // The extra block comes first and unfiltered: its "# kept" line survives, and so does the
    // blank line made by the newline sent after it. The other lines follow the order of the
    // script, not that of the options.
    EXPECT_EQ(log("solvik.scene"),
              "# kept\nray_extra 1\n\nDisplay \"both.jpg\"\nShadows off\n"
              "Background off\nSphere\nSurface z_plastic diff 1\nWorldEnd\n");

    static const struct
    {
        const char *myGeometry;
        // Null means that no geometry line is expected, because the name selects no definition.
        const char *myLine;
    } geos[] = {{"box", nullptr}, {"cube", "Tube\n"}, {"Teapot", nullptr}, {"teapot", "Teapot\n"},
                {"cylinder", "Tube\n"}};
    for (auto &g : geos)
    {
        clearLog();
        thumbgen(std::string("-g ") + g.myGeometry + " rib.palette");
        std::string scene = log("render.scene");
        // Each line must be present exactly when it is the expected one. For "cube", "Tube" has to
        // be found and the other two must be missing.
        for (const char *line : {"Teapot\n", "Tube\n", "Sphere\n"})
            EXPECT_EQ(scene.find(line) != std::string::npos,
                      g.myLine && !::strcmp(line, g.myLine))
                << g.myGeometry << " " << line;
    }
}

// Failures name the program and the file; the others are still processed
// and the exit status is 1.
TEST_F(Thumbgen, PaletteFailuresGoOn)
{
    auto r = thumbgen("missing.palette notype.palette volume.palette mi.palette "
                      "rib.palette");
    EXPECT_EQ(r.status, 1);
    // (the shell adds its own line for the missing command)
    size_t at = 0;
    // Each search starts at the previous match, so the messages must also come in the order of the
    // palettes on the command line.
    for (const char *msg : {"thumbgen: Unable to open palette file missing.palette: "
                            "No such file or directory\n",
                            "thumbgen: Missing critical thumbnail data in palette notype.palette\n",
                            "thumbgen: Unknown shader type volume\n",
                            "thumbgen: Unable to start renderer 'ray'\n"})
    {
        at = r.err.find(msg, at);
        EXPECT_NE(at, std::string::npos) << msg;
    }
    // Both notype and volume have a VSolvik entry, yet they are refused before any renderer is
    // started.
    EXPECT_FALSE(logged("solvik.args"));
    EXPECT_TRUE(logged("render.scene"));

    // Preprocessor messages reach standard error unless -q.
    r = thumbgen("rib.palette", "THUMB_NOTE=1");
    EXPECT_NE(r.err.find("Undefined directive \"frob\""), std::string::npos);
    EXPECT_EQ(r.status, 0);
    r = thumbgen("-q missing.palette notype.palette rib.palette", "THUMB_NOTE=1");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);

    // No script along the path.
    r = thumbgen("rib.palette", "CORVANE_PATH=" + myDir.file("bin"));
    EXPECT_EQ(r.err, "thumbgen: Unable to find render script shop/palette/shadeball.rib\n");
    EXPECT_EQ(r.status, 1);

    // None of these leaves a palette name to work on; "-q" does not silence the usage text.
    for (const char *args : {"", "-", "-q", "-r"})
    {
        r = thumbgen(args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(r.err.find("Usage: thumbgen [options] palette_file\n"), 0u) << args;
    }
}

TEST_F(Thumbgen, RendererThatStopsOrFails)
{
    // A renderer that exits before reading a large scene costs that
    // palette only; the next one is still rendered.
    auto r = thumbgen("rib.palette both.palette", "THUMB_MODE=early THUMB_BIG=1");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "thumbgen: Renderer 'render' stopped reading the scene for rib.jpg\n"
                     "thumbgen: Renderer 'solvik' stopped reading the scene for both.jpg\n");
    EXPECT_TRUE(logged("solvik.args"));

    clearLog();
    r = thumbgen("rib.palette both.palette", "THUMB_BIG=1");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // The size shows that the large include went through the pipe, not just the short script.
    EXPECT_GT(log("render.scene").size(), 200000u);

    r = thumbgen("rib.palette", "THUMB_MODE=fail");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "thumbgen: Renderer 'render' failed with exit status 3\n");
}
