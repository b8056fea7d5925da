// thumbgen: renders a thumbnail picture for each shader palette file.  The
// renderer's shader-ball script is found along the search path, run through
// the preprocessor with definitions for the shader, geometry and output
// picture, and piped into the renderer.

#include "CPP_Manager.h"
#include "THUMB_Palette.h"

#include "UT_Args.h"
#include "UT_EnvControl.h"
#include "UT_Exit.h"
#include "UT_IFStream.h"
#include "UT_PathSearch.h"
#include "UT_String.h"
#include "UT_StringArray.h"
#include "UT_WorkArgs.h"
#include "UT_WorkBuffer.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>

namespace
{
// Turns each palette named on the command line into at most one renderer run. main() fills
// Options, processPalette() reads a palette and picks a row of theRenderers, and render()
// preprocesses that row's script and writes the result to the renderer's pipe. Neither of the last
// two returns an error: failure() sets theFailed, and main() makes the exit status from it after
// the last palette. The ROW_ constants index theRenderers, so the two must keep the same order.
enum { ROW_SOLVIK, ROW_RMAN, ROW_ENTROPY, ROW_RDC, ROW_MI, ROW_COUNT };
enum
{
    ENTRY_VSOLVIK = THUMB_Palette::ENTRY_VSOLVIK,
    ENTRY_RIB = THUMB_Palette::ENTRY_RIB,
    ENTRY_MI = THUMB_Palette::ENTRY_MI
};

struct Renderer
{
    const char *myCommand;
    const char *myScript;
    // 0 sends the palette's extra block ahead of the scene, 1 adds the SHADER_PATH definition, and
    // 2 does neither.
    int myKind;
    // Index into the palette's myEntries; the text found there becomes the value of the shader
    // definition.
    int myEntry;
};

const Renderer theRenderers[ROW_COUNT] = {
    {"solvik", "shop/palette/shadeball.ifd", 0, ENTRY_VSOLVIK},
    {"render", "shop/palette/shadeball.rib", 1, ENTRY_RIB},
    {"entropy -silent", "shop/palette/shadeball.rib", 1, ENTRY_RIB},
    {"renderdc", "shop/palette/shadeball.rib", 1, ENTRY_RIB},
    {"ray", "shop/palette/shadeball.mi", 2, ENTRY_MI},
};

bool theQuiet = false;
UT_String theProgram;

// Prints without the program name and leaves the exit status alone; render() uses it to pass on
// preprocessor messages.
void
message(const char *fmt, ...)
{
    if (theQuiet)
        return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fputc('\n', stderr);
}

// A failure of one palette: the message names the program; processing goes
// on and the exit status becomes 1.
bool theFailed = false;

void
failure(const char *fmt, ...)
{
    // Set before the quiet test, so that -q hides the text but the program still exits with 1.
    theFailed = true;
    if (theQuiet)
        return;
    std::fprintf(stderr, "%s: ", theProgram.nonNullBuffer());
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fputc('\n', stderr);
}

[[noreturn]] void
usage(FILE *to = stderr)
{
    std::fprintf(to,
        "Usage: %s [options] palette_file\n"
        "This program will generate a palette thumb nail for\n"
        "the given shop palette file (see $CVH/shop/palette)\n"
        "Options:\n"
        "  -q\t\tQuiet -- don't produce any output\n"
        "  -g type\tType of geometry to render\n"
        "\t\t    sphere - Render a shader ball\n"
        "\t\t    grid - Render a grid\n"
        "\t\t    cylinder - Render a cylinder\n"
        "\t\t    teapot - Render a teapot\n"
        "  -b\t\tTurn the background off\n"
        "  -s\t\tTurn shadows off\n"
        "  -r renderer\tForce the thumbnail to be rendered using\n"
        "\t\t    solvik/vsolvik - Corvane Solvik renderer\n"
        "\t\t    prman - Pixar's RenderMan\n"
        "\t\t    entropy - ExLuna's Entropy\n"
        "\t\t    rdc - RenderDotC\n"
        "\t\t    mi - mentalimage's MentalRay\n"
        "\t\tIf no renderer is specified, an appropriate default\n"
        "\t\twill be chosen from the palette entry.\n"
        "Files referenced can be found in $CVH/shop/palette/*.{ifd,rib,mi}\n",
        theProgram.nonNullBuffer());
    // A refusal on standard error ends with 1. For requested help the status comes from
    // checkStandardOutput, so help that cannot be written, for example to /dev/full, also ends
    // with 1.
    UT_Exit::exit(to == stderr ? 1 : UT_Exit::checkStandardOutput("thumbgen", 0));
}

// A null myGeometry adds no GEO_ definition, and a null myRenderer leaves the choice to the
// palette's entries.
struct Options
{
    const char *myGeometry = nullptr;
    bool myNoBackground = false;
    bool myNoShadows = false;
    const char *myRenderer = nullptr;
};

typedef THUMB_Palette Palette;

// A choice counts only if the palette has the entry it needs; otherwise the default order VSolvik,
// RIB, MI decides. So "mi" on a palette with only a RIB entry gives ROW_RMAN. Names are matched by
// their first letter, except for "mi", and "solvik" has no test of its own because it falls
// through to the default. The result is -1 when the palette has none of the three entries.
int
chooseRow(const char *choice, const Palette &pal)
{
    bool rib = pal.myEntries[ENTRY_RIB].isstring();
    bool mi = pal.myEntries[ENTRY_MI].isstring();
    if (choice)
    {
        if (choice[0] == 'e' && rib)
            return ROW_ENTROPY;
        if (choice[0] == 'p' && rib)
            return ROW_RMAN;
        if (choice[0] == 'r' && rib)
            return ROW_RDC;
        if (!::strncmp(choice, "mi", 2) && mi)
            return ROW_MI;
    }
    if (pal.myEntries[ENTRY_VSOLVIK].isstring())
        return ROW_SOLVIK;
    if (rib)
        return ROW_RMAN;
    if (mi)
        return ROW_MI;
    return -1;
}

// Overwrites opt with a definition whose value includes the quotes. A setting replaces the default
// path completely. Without one, each ri_shaders found is added after a colon, giving for example
// ".:&:/a/ri_shaders:/b/ri_shaders".
void
shaderPathOption(UT_WorkBuffer &opt)
{
    opt.strcpy("-DSHADER_PATH=\"");
    const char *setting = UT_EnvControl::getString(ENV_CORVANE_RI_SHADERPATH);
    if (setting)
        opt.append(setting);
    else
    {
        opt.append(".:&");
        UT_StringArray dirs;
        UT_PathSearch::getInstance(UT_CORVANE_PATH)->findAllFiles("ri_shaders",
                                                                  dirs);
        for (int i = 0; i < dirs.entries(); i++)
        {
            opt.append(':');
            opt.append(dirs(i).buffer());
        }
    }
    opt.append('"');
}

// The type must match exactly, including case. Null means an unknown type, such as "volume", and
// makes render() give up on the palette.
const char *
shaderOptionPrefix(const char *type)
{
    if (!::strcmp(type, "surface"))
        return "-DSURF_SHADER=";
    if (!::strcmp(type, "displace"))
        return "-DDISP_SHADER=";
    if (!::strcmp(type, "light"))
        return "-DLIGHT_SHADER=";
    if (!::strcmp(type, "shadow"))
        return "-DSHADOW_SHADER=";
    if (!::strcmp(type, "fog"))
        return "-DFOG_SHADER=";
    return nullptr;
}

// Writes to the renderer's pipe; false once the renderer stopped reading.
bool
sendText(FILE *pipe, const char *text, size_t len)
{
    // Success only means that stdio took the text, which may still be in its buffer; render()
    // therefore flushes before it trusts the result.
    return std::fwrite(text, 1, len, pipe) == len && !std::ferror(pipe);
}

// The script, the shader type and the preprocessor are checked before the pipe is opened, so a
// palette refused there never starts a renderer.
void
render(const Renderer &row, const Palette &pal, const Options &opts,
       const char *picture)
{
    CPP_Manager cpp(0, nullptr);
    UT_String script;
    if (!UT_PathSearch::getInstance(UT_CORVANE_PATH)->corvaneFindFile(
            row.myScript, script))
    {
        failure("Unable to find render script %s", row.myScript);
        return;
    }
    const char *prefix = shaderOptionPrefix(pal.myShaderType.buffer());
    if (!prefix)
    {
        failure("Unknown shader type %s", pal.myShaderType.buffer());
        return;
    }

    UT_StringArray words;
    UT_WorkBuffer opt;
    words.append("thumbrender");
    words.append("-x");
    // The quotes belong to the value, so "Display OUTPUT_PICTURE" in the script becomes Display
    // "rib.jpg".
    opt.sprintf("-DOUTPUT_PICTURE=\"%s\"", picture);
    words.append(opt.buffer());
    if (row.myKind == 1)
    {
        shaderPathOption(opt);
        words.append(opt.buffer());
    }
    if (opts.myNoShadows)
        words.append("-DNO_SHADOWS");
    if (opts.myGeometry)
    {
        // Only the first letter counts, and in lower case: "cube" gives the tube, while "box" and
        // "Teapot" define nothing and leave the geometry to the script.
        switch (opts.myGeometry[0])
        {
        case 'c': words.append("-DGEO_TUBE"); break;
        case 'g': words.append("-DGEO_GRID"); break;
        case 's': words.append("-DGEO_SPHERE"); break;
        case 't': words.append("-DGEO_TEAPOT"); break;
        default: break;
        }
    }
    if (opts.myNoBackground)
        words.append("-DNO_BACKGROUND");
    // Shader name and parameters stay together in one word, for example -DSURF_SHADER=plastic Kd
    // 0.5, so the blanks do not split the definition.
    opt.sprintf("%s%s", prefix, pal.myEntries[row.myEntry].buffer());
    words.append(opt.buffer());

    int argc = words.entries();
    char **argv = new char *[argc + 1];
    for (int i = 0; i < argc; i++)
        argv[i] = words(i).hardBuffer();
    argv[argc] = nullptr;
    cpp.setOptions(argc, argv);
    delete[] argv;

    if (!cpp.open(script.buffer(), 0))
    {
        failure("Unable to open render script '%s'", script.buffer());
        return;
    }
    // Text still buffered here goes out before the renderer can print anything, which keeps the
    // output in order.
    std::fflush(nullptr);
    // popen starts a shell, so a missing command does not show up as null here but as exit status
    // 127 from pclose.
    FILE *pipe = ::popen(row.myCommand, "w");
    if (!pipe)
    {
        failure("Unable to start renderer '%s'", row.myCommand);
        return;
    }
    // A renderer that stops reading must not end this program: writes fail
    // with EPIPE instead (the child started with the default action).
    struct sigaction ignore, old;
    std::memset(&ignore, 0, sizeof(ignore));
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &old);

    bool sending = true;
    // The block bypasses the preprocessor and the filter below, so its '#' lines and blank lines
    // reach the renderer.
    if (row.myKind == 0 && !pal.myExtra.isEmpty())
        sending = sendText(pipe, pal.myExtra.buffer(),
                           (size_t)pal.myExtra.length()) &&
                  sendText(pipe, "\n", 1);
    UT_String line;
    while (cpp.getLine(line))
    {
        const char *text = line.nonNullBuffer();
        if (text[0] == '#')
        {
            // A digit in the third place marks a line marker such as # 12 "file", which is dropped
            // silently. Other lines starting with '#' are shown as messages, without their newline
            // because message() adds one.
            if (!std::isdigit((unsigned char)text[2]))
            {
                size_t n = ::strlen(text);
                if (n && text[n - 1] == '\n')
                    n--;
                message("%.*s", (int)n, text);
            }
            continue;
        }
        // Stopping at the newline turns a line of blanks into "\n", which the next test skips.
        while (*text && std::isspace((unsigned char)*text) && *text != '\n')
            text++;
        if (!*text || !::strcmp(text, "\n"))
            continue;
        // The loop goes on reading after a failed write, so later preprocessor messages are still
        // shown.
        if (!sending)
            continue;
        size_t n = ::strlen(text);
        // The text is not empty here, so text[n - 1] exists. A last line without a newline gets
        // one.
        sending = sendText(pipe, text, n) &&
                  (text[n - 1] == '\n' || sendText(pipe, "\n", 1));
    }
    // A short scene may sit entirely in the buffer until now, so this can be the first write that
    // notices a renderer that has gone.
    if (sending && std::fflush(pipe) != 0)
        sending = false;
    // Waits for the renderer to end. SIGPIPE stays ignored until afterwards, since closing may try
    // to write leftover text.
    int status = ::pclose(pipe);
    ::sigaction(SIGPIPE, &old, nullptr);

    // The renderer's own status goes before the broken pipe: one that exits with 3 halfway through
    // the scene is reported by that status, and "stopped reading" is left for one that exits with
    // 0.
    if (status == -1)
        failure("Unable to wait for renderer '%s'", row.myCommand);
    else if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        failure("Unable to start renderer '%s'", row.myCommand);
    else if (WIFSIGNALED(status))
        failure("Renderer '%s' was ended by signal %d", row.myCommand,
                WTERMSIG(status));
    else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        failure("Renderer '%s' failed with exit status %d", row.myCommand,
                WEXITSTATUS(status));
    else if (!sending)
        failure("Renderer '%s' stopped reading the scene for %s",
                row.myCommand, picture);
}

void
processPalette(const char *name, const Options &opts)
{
    UT_IFStream is;
    if (!is.open(name, UT_ISTREAM_ASCII))
    {
        failure("Unable to open palette file %s: %s", name, std::strerror(errno));
        return;
    }
    Palette pal;
    pal.read(is);
    int row = chooseRow(opts.myRenderer, pal);
    // Only a missing type is caught here; a type that is present but unknown gets its own message
    // in render().
    if (!pal.myShaderType.isstring() || row < 0)
    {
        failure("Missing critical thumbnail data in palette %s", name);
        return;
    }
    UT_String picture(name, 1);
    picture.replaceSuffix(".palette", ".jpg");
    render(theRenderers[row], pal, opts, picture.buffer());
}
} // namespace

int
main(int argc, char *argv[])
{
    const char *slash = std::strrchr(argv[0], '/');
    theProgram.harden(slash ? slash + 1 : argv[0]);

    // Help is recognised only as the sole argument, and before option parsing, which does not list
    // -h.
    if (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help")))
        usage(stdout);
    UT_Args args;
    args.initialize(argc, argv);
    // g and r take a value. What is left from args(1) on is treated as palette names.
    args.stripOptions("bg:qr:s");
    if (args.getArgc() < 2 || !std::strcmp(args(1), "-"))
        usage();
    // An option letter the program does not know stops the options.
    if (args(1)[0] == '-')
    {
        std::fprintf(stderr, "%s: unknown option %s\n", theProgram.nonNullBuffer(), args(1));
        usage();
    }

    Options opts;
    // Set only after the usage checks, so those always print.
    theQuiet = args.optionGiven('q') != 0;
    opts.myNoBackground = args.optionGiven('b') != 0;
    opts.myNoShadows = args.optionGiven('s') != 0;
    if (args.optionGiven('g'))
        opts.myGeometry = args.optionValue('g', 0);
    // The environment is consulted only without -r, so the option wins over CORVANE_THUMB_RENDER.
    opts.myRenderer = args.optionGiven('r')
                          ? args.optionValue('r', 0)
                          : UT_EnvControl::getString(ENV_CORVANE_THUMB_RENDER);

    for (int i = 1; i < args.getArgc(); i++)
        processPalette(args(i), opts);
    return theFailed ? 1 : 0;
}
