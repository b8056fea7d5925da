/*
 * Runs a renderer from text commands read on standard input, with command-line options setting its
 * starting values. The main loop passes each line to the command manager, which calls a handler
 * from one table; each handler checks word count and order, then changes the one shared program
 * object or its renderer. The renderer's state sets the order: setup commands need 0, a successful
 * ot_display moves it to 1 for details, objects and rendering, and main takes 2 to mean that an
 * image was rendered. Failed commands are counted towards the exit status, while wrong usage or
 * order stops the run.
 */
#include "OSTIK_Program.h"

#include "OSTIK_ImageOut.h"

#include "OSTIK_Detail.h"
#include "OSTIK_LineReader.h"
#include "OSTIK_NamedGeometry.h"
#include "OSTIK_Renderer.h"

#include "CMD_Args.h"
#include "CMD_Manager.h"
#include "GU_Detail.h"
#include "UT_Args.h"
#include "UT_EnvControl.h"
#include "UT_Error.h"
#include "UT_ErrorManager.h"
#include "UT_Exit.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

// The largest output size accepted, per side: pixels, or inches of paper
// for PostScript (100 pixels each).
static const int theMaxPixels = 16384;
static const int theMaxInches = 160;

OSTIK_Program &
OSTIK_Program::get()
{
    // Handlers receive only their words and reach the program through this instance, so main()
    // must run on the same one: its loop tests its own myQuit, which cmdQuit sets here.
    static OSTIK_Program theProgram;
    return theProgram;
}

OSTIK_Program::OSTIK_Program() : myRenderer(new OSTIK_Renderer) {}

// The format may hold at most one %s, and text beyond the buffer is cut. With a handler installed
// this returns, so callers must leave at once themselves; myStopped then makes accepted() refuse
// every later command, ot_quit included. Without a handler the process exits with status 1.
void
OSTIK_Program::fatal(const char *fmt, const char *arg)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, arg);
    myStopped = true;
    if (myFatalHandler)
    {
        myFatalHandler(buf);
        return;
    }
    std::fprintf(stderr, "%s\n", buf);
    UT_Exit::exit(1);
}

void
OSTIK_Program::warning(const char *fmt, const char *arg)
{
    // A null argument becomes an empty string, and the excerpt keeps a long name from flooding the
    // output.
    std::fprintf(stderr, fmt, CMD_Manager::excerpt(arg ? arg : "", 256).c_str());
    std::fputc('\n', stderr);
}

// Frees the objects still waiting for a render. Once cmdRender has handed them over the list is
// empty, so they are not freed a second time here.
void
OSTIK_Program::releaseObjects()
{
    for (OSTIK_Detail *d : myObjects)
        delete d;
    myObjects.clear();
    OSTIK_NamedGeometry::clearAll();
}

void
OSTIK_Program::reset()
{
    // References taken earlier from renderer() are dangling after this and must be fetched again.
    delete myRenderer;
    myRenderer = new OSTIK_Renderer;
    for (OSTIK_Detail *d : myObjects)
        delete d;
    myObjects.clear();
    OSTIK_NamedGeometry::clearAll();
    // A newly built program supplies the default settings, so they need not be repeated here. Its
    // constructor also makes a renderer, which is deleted at the end of this method.
    OSTIK_Program fresh;
    myWidth = fresh.myWidth;
    myHeight = fresh.myHeight;
    myZoom = fresh.myZoom;
    myOrthoWidth = fresh.myOrthoWidth;
    myOrtho = fresh.myOrtho;
    myJitter = fresh.myJitter;
    myFrame = fresh.myFrame;
    myAspect = fresh.myAspect;
    myLOD = fresh.myLOD;
    myXform = UT_Matrix4(1.0f);
    myImageName.clear();
    myHaveImageName = false;
    myQuit = 0;
    myVerbose = 0;
    myStopped = false;
    myFailures = 0;
    delete fresh.myRenderer;
    fresh.myRenderer = nullptr;
}

namespace
{
// SETUP commands need renderer state 0, SCENE commands state 1, and FREE ones run in either or
// after the render.
enum Group
{
    SETUP,
    SCENE,
    FREE
};

// Text that does not start with a number gives 0, while "nan" and "inf" are accepted as such,
// which is why cmdDisplay filters its values with finiteOr().
float
num(const CMD_Args &a, int i)
{
    return float(std::strtod(a(i), nullptr));
}

long
inum(const CMD_Args &a, int i)
{
    return std::strtol(a(i), nullptr, 10);
}

// Any negative size becomes -1, which cmdDisplay reads as not set. With a cap of 16384, 20000
// gives 16384 and -7 gives -1; 0 stays 0 and is raised to 2 when the output is opened.
int
clampSize(long v, int cap)
{
    if (v > cap)
        return cap;
    if (v < -1)
        return -1;
    return int(v);
}

float
finiteOr(float v, float def)
{
    return std::isfinite(v) ? v : def;
}

// Why a geometry file could not be loaded: the system's reason, else the
// reader's.
std::string
loadFailure(const char *path)
{
    std::string text = path;
    text += ": ";
    struct stat st;
    if (::stat(path, &st) != 0)
        return text + std::strerror(errno);
    if (S_ISDIR(st.st_mode))
        return text + std::strerror(EISDIR);
    // A trial open finds files that exist but cannot be read, for instance for lack of permission.
    // Past this point the contents are at fault, so the reader's latest error is used.
    if (FILE *f = std::fopen(path, "rb"))
        std::fclose(f);
    else
        return text + std::strerror(errno);
    UT_ErrorManager *m = UTgetErrorManager();
    const UT_Error *e = m ? m->getError(m->getNumErrors() - 1) : nullptr;
    UT_String reason;
    if (e)
        e->getErrorMessage(reason, UT_ERROR_NONE, false);
    return text + (reason.isstring() ? reason.buffer() : "not a readable geometry file");
}

void cmdAspect(CMD_Args &a);
void cmdClipping(CMD_Args &a);
void cmdCrop(CMD_Args &a);
void cmdDetail(CMD_Args &a);
void cmdDisplay(CMD_Args &a);
void cmdFrame(CMD_Args &a);
void cmdJitter(CMD_Args &a);
void cmdLod(CMD_Args &a);
void cmdObject(CMD_Args &a);
void cmdQuit(CMD_Args &a);
void cmdRender(CMD_Args &a);
void cmdSample(CMD_Args &a);
void cmdTransform(CMD_Args &a);
void cmdWindow(CMD_Args &a);
void cmdOrtho(CMD_Args &a);
void cmdZoom(CMD_Args &a);

struct Command
{
    const char *name;
    // The count includes the command's own name, so ot_crop with four numbers has 5.
    int words; // -1: any
    Group group;
    const char *usage;
    const char *order;
    void (*handler)(CMD_Args &);
};

// accepted() finds its row by the name typed, so commands sharing a handler still get their own
// checks. ot_close and ot_reset run the same handler as ot_render and are reported as "Render"
// when out of order.
const Command theCommands[] = {
    {"ot_aspect", 2, SETUP, "aspect", "Aspect", cmdAspect},
    {"ot_clipping", 3, SETUP, "clipping", "Clipping", cmdClipping},
    {"ot_close", -1, SCENE, "close", "Render", cmdRender},
    {"ot_crop", 5, SETUP, "crop", "Crop", cmdCrop},
    {"ot_detail", 3, SCENE, "detail", "Detail", cmdDetail},
    {"ot_display", 4, SETUP, "display", "Display", cmdDisplay},
    {"ot_frame", 2, SETUP, "frame", "Frame", cmdFrame},
    {"ot_jitter", 2, SETUP, "jitter", "Jitter", cmdJitter},
    {"ot_lod", 2, SCENE, "lod", "Lod", cmdLod},
    {"ot_object", 2, SCENE, "object", "Object", cmdObject},
    {"ot_quit", -1, FREE, "quit", "Quit", cmdQuit},
    {"ot_render", -1, SCENE, "render", "Render", cmdRender},
    {"ot_reset", -1, SCENE, "reset", "Render", cmdRender},
    {"ot_sample", 3, SETUP, "sample", "Sample", cmdSample},
    {"ot_transform", 17, FREE, "transform", "Transform", cmdTransform},
    {"ot_window", 5, SETUP, "window", "Window", cmdWindow},
    {"ot_xform", 17, FREE, "transform", "Transform", cmdTransform},
    {"ot_ortho", 2, SETUP, "ortho", "ortho", cmdOrtho},
    {"ot_zoom", 2, SETUP, "zoom", "Zoom", cmdZoom},
};

// The checks every handler starts with: the word count, then the group.
bool
accepted(const CMD_Args &a)
{
    OSTIK_Program &p = OSTIK_Program::get();
    // Checked before anything else, so that after a fatal error the remaining input is refused
    // without further messages.
    if (p.stopped())
        return false;
    for (const Command &c : theCommands)
    {
        if (std::strcmp(c.name, a(0)) != 0)
            continue;
        if (c.words >= 0 && a.argc() != c.words)
        {
            p.fatal("Invalid usage for %s command", c.usage);
            // Needed because fatal() returns when a handler is installed.
            return false;
        }
        const int state = p.renderer().myState;
        if ((c.group == SETUP && state != 0) || (c.group == SCENE && state != 1))
        {
            p.fatal("%s command out of order", c.order);
            return false;
        }
        return true;
    }
    return false;
}

void
cmdAspect(CMD_Args &a)
{
    if (!accepted(a))
        return;
    float v = num(a, 1);
    // Zero, negative and non-numeric words all fall below the limit and give 1.
    OSTIK_Program::get().myAspect = v < 0.0001f ? 1.0f : v;
}

void
cmdClipping(CMD_Args &a)
{
    if (!accepted(a))
        return;
    float n = num(a, 1), f = num(a, 2);
    // The near distance is raised first, so the far one is compared with the value really used.
    // For example, "5 2" gives near 5 and far 6.
    if (n < 1e-12f)
        n = 1e-12f;
    if (n > f)
        f = n + 1.0f;
    OSTIK_Program::get().renderer().setClipping(n, f);
}

void
cmdCrop(CMD_Args &a)
{
    if (!accepted(a))
        return;
    OSTIK_Program::get().renderer().setCrop(num(a, 1), num(a, 2), num(a, 3), num(a, 4));
}

void
cmdDetail(CMD_Args &a)
{
    if (!accepted(a))
        return;
    GU_Detail *gdp = new GU_Detail;
    if (gdp->load(a(2)) < 0)
    {
        OSTIK_Program &p = OSTIK_Program::get();
        ++p.myFailures;
        // The reason is collected right after the failed load, while the reader's error is still
        // the latest one. A missing detail is only counted and reported, and the run goes on.
        const std::string why = std::string(a(1)) + ": " + loadFailure(a(2));
        OSTIK_Program::warning("Unable to load geometry %s", why.c_str());
        delete gdp;
        return;
    }
    OSTIK_NamedGeometry::registerGeometry(gdp, a(1));
}

void
cmdDisplay(CMD_Args &a)
{
    if (!accepted(a))
        return;
    OSTIK_Program &p = OSTIK_Program::get();
    OSTIK_Renderer &r = p.renderer();
    // A name from the command line wins over the one in the command. The name is also kept if
    // opening fails, so a second ot_display tries the first name again.
    if (!p.myHaveImageName)
    {
        p.myImageName = a(1);
        p.myHaveImageName = true;
    }
    const int cap = r.myPostScript ? theMaxInches : theMaxPixels;
    // Only sizes still negative are taken from the command, so -w and -h win.
    if (p.myWidth < 0)
        p.myWidth = clampSize(inum(a, 2), cap);
    if (p.myHeight < 0)
        p.myHeight = clampSize(inum(a, 3), cap);
    // The cap is applied again because main() limits -w and -h by the pixel maximum: with
    // PostScript output, -w 1000 ends up as 160 here.
    int w = p.myWidth < 2 ? 2 : std::min(p.myWidth, cap);
    int h = p.myHeight < 2 ? 2 : std::min(p.myHeight, cap);
    r.setFrame(finiteOr(p.myFrame, 0.0f));
    r.setJitter(p.myJitter < 0 ? 1.0f : p.myJitter);
    // the stored values stay; what reaches the view is kept finite and
    // away from zero
    float zoom = finiteOr(p.myZoom, 1.20711f);
    if (zoom < 1e-6f)
        zoom = 1e-6f;
    float ow = finiteOr(p.myOrthoWidth, 1.0f);
    // The sign of a usable width is kept, but anything closer to zero than 1e-6, on either side,
    // becomes +1e-6.
    if (std::fabs(ow) < 1e-6f)
        ow = 1e-6f;
    const float aspect = finiteOr(p.myAspect, 1.0f);
    // The state moves on only when the output is open. After a failure it stays 0, so another
    // ot_display is possible but a scene command is fatal.
    if (r.open(p.myImageName.c_str(), w, h, zoom, aspect, p.myOrtho, ow))
        r.myState = 1;
    else
    {
        ++p.myFailures;
        // the name with the reason
        std::string what = p.myImageName;
        const char *why = OSTIK_ImageOut::failure();
        if (why && *why)
            what += std::string(": ") + why;
        OSTIK_Program::warning("Unable to open output %s", what.c_str());
    }
}

void
cmdFrame(CMD_Args &a)
{
    if (!accepted(a))
        return;
    OSTIK_Program::get().myFrame = num(a, 1);
}

void
cmdJitter(CMD_Args &a)
{
    if (!accepted(a))
        return;
    OSTIK_Program &p = OSTIK_Program::get();
    // The first value that is not negative stays: with -J 0.5, a later "ot_jitter 0.2" changes
    // nothing.
    if (p.myJitter < 0)
        p.myJitter = num(a, 1);
}

void
cmdLod(CMD_Args &a)
{
    if (!accepted(a))
        return;
    OSTIK_Program::get().myLOD = num(a, 1);
}

void
cmdObject(CMD_Args &a)
{
    if (!accepted(a))
        return;
    OSTIK_Program &p = OSTIK_Program::get();
    if (p.myLOD < 0)
        p.myLOD = 1.0f;
    // The transform stays in force for the objects that follow, but the level of detail is spent
    // on this one. After "ot_lod 0.5", a first object gets 0.5 and the next one 1.
    p.myObjects.push_back(new OSTIK_Detail(a(1), p.myXform, p.myLOD));
    p.myLOD = 1.0f;
}

void
cmdQuit(CMD_Args &a)
{
    if (!accepted(a))
        return;
    OSTIK_Program::get().myQuit = 1;
}

void
cmdRender(CMD_Args &a)
{
    if (!accepted(a))
        return;
    OSTIK_Program &p = OSTIK_Program::get();
    OSTIK_Renderer &r = p.renderer();
    // Objects are added last to first. The test comes before the decrement, so an empty list adds
    // nothing and the unsigned index never goes below zero inside the loop.
    for (size_t i = p.myObjects.size(); i-- > 0;)
        p.myObjects[i]->addToRenderer(r, r.context());
    // the renderer owns them now
    p.myObjects.clear();
    // The list has to be cleared before this, because a fatal error can exit the process, and
    // releaseObjects() would then delete objects the renderer owns.
    if (!r.render())
        p.fatal("%s", "Unable to render scene");
}

void
cmdSample(CMD_Args &a)
{
    accepted(a);
}

void
cmdTransform(CMD_Args &a)
{
    if (!accepted(a))
        return;
    UT_Matrix4 &m = OSTIK_Program::get().myXform;
    // The sixteen numbers fill the matrix row by row: word 7 has i = 6 and goes to row 1, column
    // 2.
    for (int i = 0; i < 16; ++i)
        m(i / 4, i % 4) = num(a, i + 1);
}

void
cmdWindow(CMD_Args &a)
{
    if (!accepted(a))
        return;
    OSTIK_Program::get().renderer().setWindow(num(a, 1), num(a, 2), num(a, 3), num(a, 4));
}

void
cmdOrtho(CMD_Args &a)
{
    if (!accepted(a))
        return;
    OSTIK_Program &p = OSTIK_Program::get();
    p.myOrthoWidth = num(a, 1);
    // Giving a width is what turns the orthographic view on; of the commands here, none turns it
    // off again.
    p.myOrtho = 1;
}

void
cmdZoom(CMD_Args &a)
{
    if (!accepted(a))
        return;
    const float v = num(a, 1);
    // Zero is stored as it is and raised to 1e-6 only when cmdDisplay opens the output.
    OSTIK_Program::get().myZoom = v < 0 ? 1.0f : v;
}
} // namespace

void
OSTIK_Program::installCommands(CMD_Manager &mgr)
{
    for (const Command &c : theCommands)
        mgr.installCommand(c.name, "", c.handler, true);
}

void
OSTIK_Program::usage(FILE *to)
{
    // Keep this list in step with the option string that main() passes to stripOptions().
    static const char *const lines[] = {
        "Usage:  ostik [options] [imagename]",
        "Options:",
        "  -w width   Specify width of output image",
        "  -h height  Specify height of output image",
        "  -n         Render image in negative",
        "  -V level   Set verbose level",
        "  -l width   Specify line width in pixels",
        "  -s         Render with no smoothing",
        "  -L val     Global level of detail multiplier",
        "  -J jitter  Specify jittering",
        "  -c         Disable point consolidation",
        "  -u attrib  UV render of the named attribute",
        "  -m model   Specify shading model, where model is:",
        "               0 = white wire/normal fill (default)",
        "               1 = black wire/normal fill",
        "               2 = white wire/ghost fill",
        "               3 = black wire/ghost fill",
        "               4 = white wire/matte fill",
        "               5 = black wire/matte fill",
        "  -p         Output a PostScript file",
        "  -P         Output polygons in PostScript mode",
    };
    for (const char *l : lines)
        std::fprintf(to, "%s\n", l);
}

void
OSTIK_Program::statistics()
{
    struct rusage ru;
    std::memset(&ru, 0, sizeof ru);
    getrusage(RUSAGE_SELF, &ru);
    // Microseconds divided by 10000 give hundredths of a second, so 250000 prints as 25.
    std::fprintf(stderr, "Time: %d.%02du %d.%02ds   ", int(ru.ru_utime.tv_sec),
                 int(ru.ru_utime.tv_usec / 10000), int(ru.ru_stime.tv_sec),
                 int(ru.ru_stime.tv_usec / 10000));
    // Puts the times out before the memory command runs.
    std::fflush(stderr);
    myManager->sendInput("memory", true);
}

int
OSTIK_Program::main(int argc, char *argv[])
{
    UT_Args args;
    myManager = new CMD_Manager("ostik", 0);
    installCommands(*myManager);
    // Registered before the first possible exit, so that the usage and fatal paths release the
    // objects too.
    UT_Exit::addExitCallback(releaseAtExit, this);
    // A lone -h asks for help; with more arguments it is the height option and takes a value.
    if (argc == 2 && (std::strcmp(argv[1], "-") == 0 || std::strcmp(argv[1], "-h") == 0 ||
                      std::strcmp(argv[1], "--help") == 0))
        usageExit(stdout, 0);
    args.initialize(argc, argv);
    args.stripOptions("l:w:h:J:m:nV:sL:pPcu:");
    if (args.getArgc() < 0)
        usageExit(stderr, 1);
    // The count includes the program name, so more than 2 means more than one image name.
    if (args.getArgc() > 2)
        usageExit(stdout, 0);
    if (args.getArgc() == 2)
    {
        if (std::strcmp(args(1), "-") == 0)
            usageExit(stdout, 0);
        // An option letter the program does not know stops the options.
        if (args(1)[0] == '-')
        {
            std::fprintf(stderr, "ostik: unknown option %s\n", CMD_Manager::excerpt(args(1)).c_str());
            usageExit(stderr, 1);
        }
        myImageName = args(1);
        myHaveImageName = true;
    }
    OSTIK_Renderer &r = *myRenderer;
    // Turns a missing value into an empty string, since strtol and strtod must not be given null;
    // the number is then 0.
    auto value = [&](int c) { return args.optionValue(c, 0) ? args.optionValue(c, 0) : ""; };
    if (args.optionGiven('w'))
        myWidth = clampSize(std::strtol(value('w'), nullptr, 10), theMaxPixels);
    if (args.optionGiven('h'))
        myHeight = clampSize(std::strtol(value('h'), nullptr, 10), theMaxPixels);
    if (args.optionGiven('n'))
        r.setShadingModel(1);
    if (args.optionGiven('V'))
        myVerbose = int(std::strtol(value('V'), nullptr, 10));
    // The renderer is given half the width: -l 3 passes 1.5.
    if (args.optionGiven('l'))
        r.setLineWidth(float(std::strtod(value('l'), nullptr)) * 0.5f);
    if (args.optionGiven('J'))
        myJitter = float(std::strtod(value('J'), nullptr));
    if (args.optionGiven('s'))
        r.setSmoothing(0);
    // The option is a percentage, so -L 50 gives a multiplier of 0.5.
    if (args.optionGiven('L'))
        r.myLODMultiplier = float(std::strtod(value('L'), nullptr)) * 0.01f;
    if (args.optionGiven('p'))
        r.setPostScript(1);
    if (args.optionGiven('P'))
        r.myPostScriptPolys = 1;
    if (args.optionGiven('c'))
        r.myConsolidate = 0;
    if (args.optionGiven('u'))
        r.setUVAttribute(value('u'));
    if (args.optionGiven('m'))
    {
        // As unsigned, a negative number becomes very large and fails the same range test. This
        // option is handled after -n, so a valid -m overrides it.
        const unsigned m = unsigned(std::strtol(value('m'), nullptr, 10));
        if (m > 5)
            warning("%s", "Invalid mode specified with -m");
        else
            r.setShadingModel(int(m));
    }
    myXform = UT_Matrix4(1.0f);

    const size_t maxLine = size_t(UT_EnvControl::getInt(ENV_CORVANE_OSTIK_LINE_MAX));
    OSTIK_LineReader in(stdin, maxLine);
    std::string line;
    while (!myQuit)
    {
        const OSTIK_LineReader::Result got = in.next(line);
        if (got == OSTIK_LineReader::END)
            break;
        if (got == OSTIK_LineReader::TOO_LONG)
        {
            // The line is dropped as a whole and counted as a failure, and reading goes on with
            // the next one.
            ++myFailures;
            std::fprintf(stderr,
                         "ostik: line %ld: command line longer than %zu bytes "
                         "(CORVANE_OSTIK_LINE_MAX) refused\n",
                         in.getLineNumber(), maxLine);
            continue;
        }
        if (!myManager->sendInput(line.c_str(), true))
            ++myFailures;
    }
    if (myVerbose)
        statistics();
    // A run that drew nothing is a failure unless an image was named and
    // no command failed.
    const bool rendered = myRenderer->myState == 2;
    if (!rendered && (myFailures > 0 || !myHaveImageName))
        std::fprintf(stderr, "ostik: no image was rendered\n");
    // Any failure gives status 1, even if an image was rendered. With no failures, status 1 is
    // left for a run that neither rendered nor was given an image name.
    return myFailures > 0 || (!rendered && !myHaveImageName) ? 1 : 0;
}

// Exit callbacks are plain functions, so the program is passed as the untyped argument given at
// registration.
void
OSTIK_Program::releaseAtExit(void *program)
{
    static_cast<OSTIK_Program *>(program)->releaseObjects();
}

void
OSTIK_Program::usageExit(FILE *to, int status)
{
    usage(to);
    // Help sent to standard output has its status passed through a check of that stream; on
    // standard error the given status is used as it is. main() relies on this call not returning.
    UT_Exit::exit(to == stdout ? UT_Exit::checkStandardOutput("ostik", status) : status);
}
