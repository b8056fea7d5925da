/*
 * Turns the program's words into a settings record, file arguments and image sources. parse() puts
 * the profile's options before the user's words, strips the options and walks theOptionTable to
 * fill the record, the playback bar and some class-wide defaults; audio is collected on the way
 * and loaded once the frame rate is settled. collectFileArguments() expands the words left over,
 * and buildSources() makes sources from them. answerWithoutWindow() deals with help and bad values
 * ahead of that. The overloads without a record use the shared settings().
 */
#include "TIVRO_CommandLine.h"

#include "CL_Clip.h"
#include "IMGUI_ProfileDialog.h"
#include "IMGUI_ViewerPrefs.h"
#include "IMG_Format.h"
#include "TIVRO_Audio.h"
#include "TIVRO_Playback.h"
#include "TIVRO_SourceFile.h"
#include "TIVRO_SourceStdin.h"
#include "UT_Args.h"
#include "UT_Directory.h"
#include "UT_IFStream.h"
#include "UT_PathSearch.h"
#include "UT_String.h"
#include "UT_WorkArgs.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
const char *const theHelp =
    "Profiles: -default, -tools, -render, -flipbook, -viewer, -monitor, -full,\n"
    "          -minimal.\n"
    "Image Options:\n"
    "\t-g\t\tGroup the command line images into separate\n"
    "\t\t\tsequences, based on base name and extension.\n"
    "\t-u\t\tLeave the images in the command line unsorted\n"
    "\t\t\t(in the order they appear).\n"
    "\t-Z <pad>\tLoad only images that are padded to 'pad' digits (or\n"
    "\t\t\t0 for non-padded images only).\n"
    "\t-D\t\tLoad fractional frames; assume '.' is a decimal point if\n"
    "\t\t\tit is to the left of the frame number.\n"
    "\t-n\t\tDisable negative frame support. Assume that a '-' in front\n"
    "\t\t\tof a frame is a separator.\n"
    "\t-z <level>\tLoad images at the specified zoom level (in %):\n"
    "\t\t\t12 25 33 50 66 75 100 133 150 200 300 400 800\n"
    "\t-v\t\tFlip all images vertically.\n"
    "\t-B <file>\tSet the background image(s). This will automatically\n"
    "\t\t\tenable transparency and background images.\n"
    "\t-c\t\tLoad RGB color components only (no alpha).\n"
    "\t-U\t\tUse an unlimited amount of memory for images.\n"
    "\t-m <mem>\tLimit the memory usage to 'mem' Mb.\n"
    "\t-w <width>\tLoad images at width specified (only for command line files)\n"
    "\t-h <height>\tLoad images at height specified (only for command line files)\n"
    "\t-x <aspect>\tLoad images at a pixel aspect ratio of 'aspect'\n"
    "\t-X on|off\tTurn on or off stretching to account for pixel aspect ratio\n"
    "\t-S <nframes>\tLoad nframes images from stdin in RGBA format (used\n"
    "\t\t\tonly by stdin).\n"
    "\t-O <sf> <st>\tLoad images stdin starting at frame 'sf' every 'st' frames.\n"
    "\t-L <lutfile>\tSets 'lutfile' as the lookup table for cineon images.\n"
    "\t-l <w> <g> <iw>\tSets the Cineon white point 'w', the film gamma 'g'\n"
    "\t\t\tand the image white point 'iw'.\n"
    "\t-N\t\tLeave Cineon files in their natural 10 bit log space.\n"
    "\t-d <lutfile>\tSets the display LUT to 'lutfile'\n"
    "\t-i <lutfile>\tSets the inspect LUT to 'lutfile'\n"
    "\t-8\t\tAlways load images at 8 bit depth.\n"
    "\t-G <gamma>\tSets the display gamma.\n"
    "\t-j x1 y1 x2 y2\tSelects a subregion of the image to load, in 0-1 units.\n"
    "\t-J x1 y1 x2 y2\tSelects a subregion of the image to load, in pixels.\n"
    "Playback Options:\n"
    "\t-C\t\tPrecache all images at startup.\n"
    "\t-f <s> <e> <st>\tSets the frame range (s,e) and frame step (st).\n"
    "\t-p\t\tStartup in playback mode.\n"
    "\t-P <mode>\tSets the playback mode to 'loop', 'once' or 'zigzag'.\n"
    "\t-r <fps>\tSet the frames per second for realtime play.\n"
    "\t-R\t\tTurn on realtime play without specifying a rate.\n"
    "\t-M <mode>\tDetermines how to deal with missing frames. Substitute:\n"
    "\t\t\t'black', 'prev', 'next' or 'close' for a black, the previous,\n"
    "\t\t\tthe next or the closest frame to the missing frame.\n"
    "UI Options:\n"
    "\t-b <s|d>\tStartup in single (s) or double (d) buffer mode.\n"
    "\t\t\tSingle buffer provides faster playback speed (default).\n"
    "\t-F\t\tFullscreen view mode; do not show any extra UI.\n"
    "\t-H\t\tDisable help tags.\n"
    "\t-K\t\tTell Tivro to listen on a socket for input images.\n"
    "\t\t\tIgnored if stdin is specified as a file.\n"
    "\t-k\t\tTell Tivro to listen on a socket for flipbook images.\n"
    "\t\t\tIgnored if stdin is specified as a file.\n"
    "\t\t\tImages rendered to the ip device will be displayed.\n"
    "\t-T\t\tTivro will always remain a topmost window (NT only).\n"
    "\t-V <x> <y>\tSets the viewport layout to 'x' cols by 'y' rows.\n"
    "\t-e <c|s|h|v|b|d>[pos]\n"
    "\t\t\tEnables Diff with the specified mode and blending weight.\n"
    "\t\t\t'mode' can be one of:\n"
    "\t\t\tc (Compare),        s (Subtract), h (split Horizontal),\n"
    "\t\t\tv (split Vertical), b (Blend), or d (highlight Differences)\n"
    "\t\t\t'pos' is an optional value that sets the slider position.\n"
    "\t\t\t'pos' only applies to modes h,v,b,d and only affects\n"
    "\t\t\tthe slider position for the specified mode.\n"
    "\t\t\tIf 'pos' is unspecified, it defaults to 0.5 for h,v,b\n"
    "\t\t\tand 0 for d.  Otherwise, there must be no space between\n"
    "\t\t\t<mode> and [pos].\n"
    "Audio Options:\n"
    "\t-a <file>\tSet audio filename.\n"
    "\t-A <volume>\tSets the volume level (default 1).\n"
    "\t-o <fr> <sec>\tSet the animation frame 'fr' corresponding to\n"
    "\t\t\t'sec' audio seconds.\n"
    "\t-s on|off\tEnable or disable the audio scrub sustain.\n"
    "\t-W <rate>\tSet the audio scrub rate.\n";

// One image of the ungrouped list: the path to open, and its base name split round the frame
// number for sorting. A name without a number is held whole in prefix, with frame 0.
struct TivroFile
{
    std::string full;
    std::string prefix;
    std::string suffix;
    int frame;
};

// Orders by prefix, then suffix, then frame as a number, so a.9.pic comes before a.10.pic. The
// text comparison is by bytes and case counts.
int
compareFiles(const TivroFile &a, const TivroFile &b)
{
    int c = std::strcmp(a.prefix.c_str(), b.prefix.c_str());
    if (c == 0)
        c = std::strcmp(a.suffix.c_str(), b.suffix.c_str());
    return c != 0 ? c : a.frame - b.frame;
}

// Splits name as a numbered file name; false when it holds no number.
bool
splitNumbered(const std::string &name, std::string &prefix, std::string &frame,
              std::string &suffix, const TIVRO_SettingsRecord &set)
{
    UT_String s(UT_String::ALWAYS_DEEP, name.c_str()), p, n, x;
    if (!s.parseNumberedFilename(p, n, x, set.negativeFrames, set.fractionalFrames))
        return false;
    // The outputs are written only on success, so after a failure the caller's strings are as they
    // were.
    prefix = p.buffer() ? p.buffer() : "";
    frame = n.buffer() ? n.buffer() : "";
    suffix = x.buffer() ? x.buffer() : "";
    return true;
}

std::string
baseName(const std::string &s)
{
    const size_t p = s.rfind('/');
    return p == std::string::npos ? s : s.substr(p + 1);
}

// Looks along the texture path first, then takes the name as it stands. When neither exists the
// name comes back unchanged with found false, so the caller can still report it or treat it as a
// pattern.
std::string
findPicture(const std::string &name, bool &found)
{
    UT_String result;
    found = UT_PathSearch::getInstance(UT_TEXTURE_PATH)->findFile(result, name.c_str());
    if (found && result.buffer())
        return result.buffer();
    found = ::access(name.c_str(), F_OK) == 0;
    return name;
}

// d truncated, held within the range of int (NaN: 0).
int
wholeNumber(double d)
{
    // Converting a double beyond the range of int is undefined, so it is clamped first: 3e12 gives
    // 2000000000. NaN needs its own test, because clamp would let it through.
    return std::isnan(d) ? 0 : int(std::clamp(d, -2e9, 2e9));
}

void
addFailure(std::string &list, int &count, const std::string &name)
{
    // The count goes on after the list stops at 30 names, and buildSources() reports the rest as a
    // number.
    if (++count <= 30)
        list += name + "\n";
}

// A whole decimal number within lo..hi; false otherwise.
bool
boundedInt(const char *text, long long lo, long long hi, long long &out)
{
    if (!text || !*text)
        return false;
    // strtoll reports overflow through errno and does not clear it, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    char *end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    // The test of *end refuses text after the digits, such as "12x" or "1.5". On failure out keeps
    // its value.
    if (errno != 0 || !end || *end != '\0' || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// What an option's entry works on: the words, the record they fill, the
// bar (may be null) and the audio options, loaded after the others.
struct AudioChoice
{
    std::string file;
    float volume = 1.0f;
    int sustain = 1;
    int scrubRate = 45;
    int frame = 1;
    float time = 0.0f;
};

// Holds references to the words, the record and the audio choice of one parse() call, and must not
// outlive it. applyOptions() sets letter before each entry runs, which is how value(n) knows the
// option it belongs to.
struct OptionInput
{
    const UT_Args &args;
    TIVRO_SettingsRecord &s;
    TIVRO_Playback *bar;
    AudioChoice &audio;
    char letter;

    bool given(char c) const { return args.optionGiven(c) != 0; }
    // The entry's n-th value ("" when missing).
    const char *value(int n) const { return valueOf(letter, n); }
    const char *valueOf(char c, int n) const
    {
        // A missing value becomes "", so entries can hand it to strtol or strcasecmp without a
        // null test; as a number it reads as 0.
        const char *v = args.optionValue(c, n);
        return v ? v : "";
    }
};

// One option: its letter, the number of values after it, and what it does
// when given.  A flag entry sets a member of the record to whether the
// option was given (to whether it was not when given is false), at every
// parse.  The entries apply in the table's order.
struct OptionEntry
{
    // An entry with a flag does not have its apply function called, so one row uses either flag or
    // apply.
    char letter;
    int arity;
    void (*apply)(OptionInput &in);
    bool TIVRO_SettingsRecord::*flag;
    bool whenGiven;
};

typedef TIVRO_SettingsRecord TivroSettings;

int
clampedInt(const char *text)
{
    // The margin below the limits of int matters later: setAudioSettings() computes frame - 1,
    // which would overflow at the lowest int.
    return int(std::clamp(std::strtol(text, nullptr, 10), -1000000000L, 1000000000L));
}

// The option string and the processing both come from this table, so a new option needs one row
// here, plus its line in theHelp. Order counts where rows touch the same setting, since the later
// one wins. A row with apply leaves its setting alone when the option is absent, so a value from
// an earlier parse of the same record stays.
const OptionEntry theOptionTable[] = {
    // Loading.
    {'8', 0, nullptr, &TivroSettings::loadAt8Bit, true},
    {'w', 1,
     [](OptionInput &in) {
         // parse() has already refused bad values through usageError(). Without -w, loadWidth
         // keeps the -1 that parse() gave it.
         long long n = 0;
         if (boundedInt(in.value(0), 1, TIVRO_CommandLine::MAX_LOAD_SIZE, n))
             in.s.loadWidth = int(n);
     },
     nullptr, true},
    {'h', 1,
     [](OptionInput &in) {
         long long n = 0;
         if (boundedInt(in.value(0), 1, TIVRO_CommandLine::MAX_LOAD_SIZE, n))
             in.s.loadHeight = int(n);
     },
     nullptr, true},
    {'S', 1, [](OptionInput &in) { in.s.stdinCount = int(std::strtol(in.value(0), nullptr, 10)); }, nullptr,
     true},
    {'g', 0, nullptr, &TivroSettings::grouped, true},
    {'u', 0, nullptr, &TivroSettings::unsorted, true},
    {'v', 0, nullptr, &TivroSettings::flip, true},
    {'c', 0, [](OptionInput &in) { in.s.rgbOnly = 1; }, nullptr, true},
    {'U', 0,
     [](OptionInput &in) {
         // The viewer preferences hold a limit switch of their own, so -U and -m each set both
         // places.
         in.s.limitMemory = false;
         IMGUI_ViewerPrefs::setLimitMem(false);
     },
     nullptr, true},
    {'G', 1,
     [](OptionInput &in) {
         // Negative numbers and NaN are ignored. Text that is not a number reads as 0 and is
         // taken.
         const float g = float(std::strtod(in.value(0), nullptr));
         if (g >= 0)
             in.s.gamma = g;
     },
     nullptr, true},
    // Cineon: -N wins over -L, which wins over -l.
    {'N', 0, [](OptionInput &) { TIVRO_SourceFile::setCineonDefaults(); }, nullptr, true},
    {'L', 1,
     [](OptionInput &in) {
         // An empty value counts as no -L at all, and then -l may apply.
         if (!in.given('N') && *in.value(0))
             TIVRO_SourceFile::setCineonLUT(in.value(0));
     },
     nullptr, true},
    {'l', 3,
     [](OptionInput &in) {
         // The same test as in -L above, turned round, so exactly one of the two takes effect when
         // both are given.
         if (in.given('N') || (in.given('L') && *in.valueOf('L', 0)))
             return;
         TIVRO_SourceFile::setCineonParms(int(std::strtol(in.value(0), nullptr, 10)),
                                          float(std::strtod(in.value(1), nullptr)),
                                          wholeNumber(std::strtod(in.value(2), nullptr)));
     },
     nullptr, true},
    // After -U: -m wins.
    {'m', 1,
     [](OptionInput &in) {
         long long n = 0;
         // The number is stored multiplied by 1024, so -m 512 gives 524288. usageError() accepts
         // 0, but it changes nothing here, and an earlier -U then stays in force.
         if (boundedInt(in.value(0), 0, TIVRO_CommandLine::MAX_MEMORY_MB, n) && n * 1024 > 0)
         {
             in.s.limitMemory = true;
             in.s.memoryBytes = n * 1024;
             IMGUI_ViewerPrefs::setLimitMem(true);
             IMGUI_ViewerPrefs::setMemSize(n * 1024);
         }
     },
     nullptr, true},
    {'O', 2,
     [](OptionInput &in) {
         in.s.stdinStart = int(std::strtol(in.value(0), nullptr, 10));
         // The step is cut to a whole number and raised to at least 1: "2.9" gives 2, while "0"
         // and "-3" give 1.
         in.s.stdinStep = std::max(1, int(std::strtod(in.value(1), nullptr)));
     },
     nullptr, true},
    {'z', 1,
     [](OptionInput &in) {
         // A level outside the fixed list gives 0, and the zoom stays as it was.
         const float z = TIVRO_CommandLine::zoomForLevel(int(std::strtol(in.value(0), nullptr, 10)));
         if (z > 0)
             in.s.zoom = z;
     },
     nullptr, true},
    {'B', 1,
     [](OptionInput &in) {
         in.s.backgroundFile = in.value(0);
         IMGUI_ViewerPrefs::theBackgroundFile = in.s.backgroundFile;
     },
     nullptr, true},
    {'Z', 1, [](OptionInput &in) { in.s.padDigits = int(std::strtol(in.value(0), nullptr, 10)); }, nullptr,
     true},
    {'d', 1, [](OptionInput &in) { in.s.displayLUT = in.value(0); }, nullptr, true},
    {'i', 1, [](OptionInput &in) { in.s.inspectLUT = in.value(0); }, nullptr, true},
    {'x', 1, [](OptionInput &in) { in.s.pixelAspect = float(std::strtod(in.value(0), nullptr)); }, nullptr,
     true},
    {'X', 1,
     [](OptionInput &in) { in.s.aspectDisplay = TIVRO_CommandLine::parseOnOff(in.value(0)) ? 1 : 0; },
     nullptr, true},
    {'D', 0, [](OptionInput &in) { in.s.fractionalFrames = true; }, nullptr, true},
    {'n', 0, [](OptionInput &in) { in.s.negativeFrames = false; }, nullptr, true},
    {'j', 4,
     [](OptionInput &in) {
         for (int i = 0; i < 4; ++i)
             in.s.region[i] = float(std::strtod(in.value(i), nullptr));
         in.s.regionInPixels = false;
     },
     nullptr, true},
    {'J', 4,
     [](OptionInput &in) {
         // Pixels are read as whole numbers into the same four fields that -j fills. This row
         // comes after -j, so -J wins when both are given.
         for (int i = 0; i < 4; ++i)
             in.s.region[i] = float(std::strtol(in.value(i), nullptr, 10));
         in.s.regionInPixels = true;
     },
     nullptr, true},
    // Playback.
    {'C', 0, nullptr, &TivroSettings::precacheAll, true},
    {'r', 1,
     [](OptionInput &in) {
         const double rate = std::strtod(in.value(0), nullptr);
         // A rate of 0.01 or less is ignored, yet realtime play is still switched on. The row
         // stands before -f, which turns frames into seconds with the playback rate.
         if (rate > 0.01 && in.bar)
             in.bar->setFrameRate(float(rate));
         if (in.bar)
             in.bar->setRealTime(1);
     },
     nullptr, true},
    {'R', 0,
     [](OptionInput &in) {
         if (in.bar)
             in.bar->setRealTime(1);
     },
     nullptr, true},
    {'f', 3,
     [](OptionInput &in) {
         const float r = theFrameRate;
         // The range is kept in seconds with frame 1 at time 0: at 24 frames a second, "-f 1 49 1"
         // gives 0 and 2. buildSources() turns it back into frames.
         in.s.rangeStart = float(std::strtol(in.value(0), nullptr, 10) - 1) / r;
         in.s.rangeEnd = float(std::trunc(std::strtod(in.value(1), nullptr)) - 1) / r;
         double step = std::trunc(std::strtod(in.value(2), nullptr));
         // The step was truncated above, so "0.5" and text that is not a number end up here as
         // well. Negative steps pass.
         if (step == 0)
         {
             TIVRO_CommandLine::printWarning("0 frame step detected.  Defaulting to 1");
             step = 1;
         }
         in.s.frameStep = int(std::floor(step + 0.5));
         in.s.rangeGiven = true;
     },
     nullptr, true},
    {'p', 0, nullptr, &TivroSettings::playAtStart, true},
    {'P', 1,
     [](OptionInput &in) {
         // The stored mode is the word's place in this list, so the order must stay. A word not in
         // the list leaves the mode unchanged.
         static const char *const modes[] = {"loop", "once", "zigzag"};
         for (int m = 0; m < 3; ++m)
             if (strcasecmp(in.value(0), modes[m]) == 0)
                 in.s.playMode = m;
     },
     nullptr, true},
    {'M', 1,
     [](OptionInput &in) {
         // The place in this list is the stored value, close being 0 and black 3; the help text
         // names them in another order.
         static const char *const modes[] = {"close", "prev", "next", "black"};
         for (int m = 0; m < 4; ++m)
             if (strcasecmp(in.value(0), modes[m]) == 0)
                 in.s.missingMode = m;
     },
     nullptr, true},
    // The window.
    {'T', 0, nullptr, &TivroSettings::topmost, true},
    {'F', 0, nullptr, &TivroSettings::fullScreen, true},
    {'b', 1,
     [](OptionInput &in) {
         // With no value this is the terminating zero, which matches neither letter and leaves the
         // buffer mode alone.
         const char c = in.value(0)[0];
         if (c == 's' || c == 'S')
             in.s.singleBuffer = true;
         else if (c == 'd' || c == 'D')
             in.s.singleBuffer = false;
     },
     nullptr, true},
    {'H', 0, nullptr, &TivroSettings::help, false},
    {'V', 2,
     [](OptionInput &in) {
         const long x = std::strtol(in.value(0), nullptr, 10);
         const long y = long(std::strtod(in.value(1), nullptr));
         // Both numbers must be within 1 to 4, or neither is used: "-V 2 5" changes nothing.
         if (x >= 1 && x <= 4 && y >= 1 && y <= 4)
         {
             in.s.viewportCols = int(x);
             in.s.viewportRows = int(y);
         }
     },
     nullptr, true},
    {'K', 0, nullptr, &TivroSettings::listenRenders, true},
    {'k', 0, nullptr, &TivroSettings::listenFlipbooks, true},
    {'e', 1,
     [](OptionInput &in) {
         const char *e = in.value(0);
         static const char modes[] = "cshvbd";
         // The test of e[0] is needed because strchr also finds the terminating zero, which would
         // make an empty value mode 6.
         const char *m = e[0] ? std::strchr(modes, std::tolower((unsigned char)e[0])) : nullptr;
         in.s.diffGiven = true;
         // The mode is the letter's place in "cshvbd", so h is 2. An unknown letter falls back to
         // 0, compare.
         in.s.diffMode = m ? int(m - modes) : 0;
         // What follows the letter is the slider position: "h0.3" gives mode 2 and 0.3. A bare "h"
         // leaves blendFactor and diffPositionGiven alone.
         if (e[0] && e[1])
         {
             in.s.blendFactor = float(std::strtod(e + 1, nullptr));
             in.s.diffPositionGiven = true;
         }
     },
     nullptr, true},
    // Audio: collected here, loaded after the other options.
    {'a', 1, [](OptionInput &in) { in.audio.file = in.value(0); }, nullptr, true},
    {'A', 1, [](OptionInput &in) { in.audio.volume = std::max(0.0f, float(std::strtod(in.value(0), nullptr))); },
     nullptr, true},
    {'s', 1,
     [](OptionInput &in) {
         // Words other than on and off keep the sustain at its default of 1.
         if (strcasecmp(in.value(0), "on") == 0)
             in.audio.sustain = 1;
         else if (strcasecmp(in.value(0), "off") == 0)
             in.audio.sustain = 0;
     },
     nullptr, true},
    {'W', 1, [](OptionInput &in) { in.audio.scrubRate = clampedInt(in.value(0)); }, nullptr, true},
    {'o', 2,
     [](OptionInput &in) {
         in.audio.frame = clampedInt(in.value(0));
         in.audio.time = float(std::strtod(in.value(1), nullptr));
     },
     nullptr, true},
    // Accepted and ignored.
    {'I', 0, nullptr, nullptr, true},
};

// The letters of the table, each followed by a ':' per value.
std::string
optionString()
{
    std::string out;
    // -l with three values adds "l:::", while a flag such as -g adds just "g".
    for (const OptionEntry &e : theOptionTable)
        out += e.letter + std::string(size_t(e.arity), ':');
    return out;
}


void
applyOptions(OptionInput &in)
{
    for (const OptionEntry &e : theOptionTable)
    {
        // Flags are written whether given or not, which resets what an earlier parse left. The -I
        // row has neither flag nor apply: it only puts the letter in the option string, so that
        // stripOptions() knows it.
        const bool given = in.given(e.letter);
        if (e.flag)
            in.s.*e.flag = given == e.whenGiven;
        else if (given && e.apply)
        {
            in.letter = e.letter;
            e.apply(in);
        }
    }
}

// The audio options' settings and the clip they load.
void
loadAudio(const AudioChoice &a)
{
    // The audio rate is the playback rate rounded to a whole number, so the frame of -o is counted
    // in playback frames.
    const int rate = int(std::floor(theFrameRate + 0.5));
    // Runs without -a too: the empty name then unloads audio left by an earlier parse. True says
    // only that the rates were accepted, so the track count is tested next to tell whether a file
    // was loaded.
    if (!TIVRO_Audio::setAudioSettings(a.file.c_str(), a.frame, a.time, a.volume, a.sustain, 1, rate,
                                       a.scrubRate, false))
        TIVRO_CommandLine::printWarning("audio: the frame rate and the scrub rate (-W) must be 1 or more");
    else if (!a.file.empty() && TIVRO_Audio::getClip().getTracks() == 0)
        TIVRO_CommandLine::printWarning("cannot load the audio file %s", a.file.c_str());
}
} // namespace

TIVRO_CommandLine::Settings &
TIVRO_CommandLine::settings()
{
    // A local static exists from its first use, so callers do not depend on the order in which
    // files initialise their globals.
    static Settings s;
    return s;
}

const char *
TIVRO_CommandLine::getOptionString()
{
    // Built once and kept, so the pointer returned stays valid for later calls.
    static const std::string letters = optionString();
    return letters.c_str();
}

void
TIVRO_CommandLine::printUsage(const char *program)
{
    // Shows the last part of the path: "/usr/bin/tivro" prints as "tivro", which is also the name
    // used when program is null.
    const char *slash = program ? std::strrchr(program, '/') : nullptr;
    std::fprintf(stderr, "Usage: %s [-profile] [options] image_files...\n",
                 slash ? slash + 1 : program ? program : "tivro");
    std::fprintf(stderr, "%s", theHelp);
}

void
TIVRO_CommandLine::printWarning(const char *format, const char *a, const char *b)
{
    std::fputs("tivro warning: ", stderr);
    // The format may hold up to two %s; arguments it does not use are ignored. File names must go
    // in as arguments and not in the format, since they may contain a '%'.
    std::fprintf(stderr, format, a, b);
    std::fputs("\n", stderr);
}

bool
TIVRO_CommandLine::parseOnOff(const char *text)
{
    // Null, "off" and words it does not know all count as off.
    return text && (strcasecmp(text, "on") == 0 || std::strcmp(text, "1") == 0);
}

bool
TIVRO_CommandLine::splitFramePattern(const std::string &name, std::string &prefix,
                                     std::string &suffix, int &pad)
{
    const int zpad = settings().padDigits;
    pad = zpad;
    bool found = false;
    // Each further "$F" overwrites the results, so the split is made at the last one and earlier
    // ones stay in the prefix. "a.$F4.pic" gives prefix "a.", suffix ".pic" and pad 4.
    for (size_t i = name.find("$F"); i != std::string::npos; i = name.find("$F", i + 2))
    {
        size_t j = i + 2;
        while (j < name.size() && name[j] >= '0' && name[j] <= '9')
            ++j;
        if (j > i + 2)
        {
            // At most nine digits are read, which fits an int. "$F0" falls back on padDigits.
            const int digits = std::atoi(name.substr(i + 2, std::min<size_t>(j - i - 2, 9)).c_str());
            pad = digits < 1 ? zpad : digits;
        }
        else if (zpad == -1)
            pad = 0;
        prefix = name.substr(0, i);
        suffix = name.substr(j);
        found = true;
    }
    return found;
}

bool
TIVRO_CommandLine::isImageFile(const std::string &name)
{
    // The file is opened here only when its name gives no format; the second test then looks at
    // the contents, so an image with an odd extension is still accepted.
    if (IMG_Format::findFormat(name.c_str()))
        return true;
    UT_IFStream in;
    if (in.open(name.c_str(), UT_ISTREAM_BINARY) && IMG_Format::findFormatSeekable(in))
        return true;
    std::printf("Ignoring unrecognized image file '%s'\n", name.c_str());
    return false;
}

// Accepts exactly the levels that the help lists, where 12 means 12.5% and 33 one third. Any other
// level gives 0, which -z takes as "leave the zoom alone".
float
TIVRO_CommandLine::zoomForLevel(int level)
{
    switch (level)
    {
    case 12: return 0.125f;
    case 25: return 0.25f;
    case 33: return 0.33333331f;
    case 50: return 0.5f;
    case 66: return 0.66666663f;
    case 75: return 0.75f;
    case 100: return 1.0f;
    case 133: return 1.3333333f;
    case 150: return 1.5f;
    case 200: return 2.0f;
    case 300: return 3.0f;
    case 400: return 4.0f;
    case 800: return 8.0f;
    default: return 0.0f;
    }
}

// Returns the first bad value found among -w, -h and -m, or an empty string when all three are
// fine. It changes no settings, so it can be called before anything is applied.
std::string
TIVRO_CommandLine::usageError(const UT_Args &args)
{
    char text[256];
    long long n = 0;
    auto value = [&](char c) {
        const char *v = args.optionValue(c, 0);
        return v ? v : "";
    };
    // An option given without a value reads as "" here, which boundedInt() refuses, so that is an
    // error as well. snprintf cuts a message longer than the buffer.
    if (args.optionGiven('w') && !boundedInt(value('w'), 1, MAX_LOAD_SIZE, n))
        std::snprintf(text, sizeof(text), "-w %s: the load width must be a whole number from 1 to %d", value('w'),
                      int(MAX_LOAD_SIZE));
    else if (args.optionGiven('h') && !boundedInt(value('h'), 1, MAX_LOAD_SIZE, n))
        std::snprintf(text, sizeof(text), "-h %s: the load height must be a whole number from 1 to %d", value('h'),
                      int(MAX_LOAD_SIZE));
    else if (args.optionGiven('m') && !boundedInt(value('m'), 0, MAX_MEMORY_MB, n))
        std::snprintf(text, sizeof(text), "-m %s: the memory limit must be a whole number of Mb from 0 to %d",
                      value('m'), int(MAX_MEMORY_MB));
    else
        return std::string();
    return text;
}

// True means that a message was printed and the caller should stop: answerWithoutWindow() then
// sets status 1 and parse() returns -1.
bool
TIVRO_CommandLine::reportUsageError(const char *program, const UT_Args &args)
{
    const std::string reason = usageError(args);
    if (reason.empty())
        return false;
    const char *slash = program ? std::strrchr(program, '/') : nullptr;
    const char *name = slash ? slash + 1 : program ? program : "tivro";
    std::fprintf(stderr, "%s: %s\nTry '%s -h' for more information.\n", name, reason.c_str(), name);
    return true;
}

// Returns true when the program can end at once with the given status: 0 after help, 1 after a bad
// value. On false, status is not written. No settings record is touched on either path.
bool
TIVRO_CommandLine::answerWithoutWindow(int argc, const char **argv, int &status)
{
    const char *program = argc > 0 ? argv[0] : "tivro";
    int first = 1;
    int number = 0;
    // A profile word is not an option, so the words to check begin after it.
    if (argc > 1 && argv[1][0] == '-' && IMGUI_ProfileDialog::matchesProfile(argv[1] + 1, number))
        first = 2;
    // A lone "-" asks for help, with or without a profile word before it.
    bool help = argc == first + 1 && std::strcmp(argv[first], "-") == 0;
    // "-h" takes the load height; with nothing after it, it asks for help.
    help = help || (argc > first && std::strcmp(argv[argc - 1], "-h") == 0);
    for (int i = first; i < argc && !help; ++i)
        help = std::strcmp(argv[i], "--help") == 0;
    // These two spellings count only as the first word, the same place where parse() looks for
    // them.
    if (first == 1 && argc > 1)
        help = help || std::strcmp(argv[1], "-help") == 0 || std::strcmp(argv[1], "-?") == 0;
    if (help)
    {
        printUsage(program);
        status = 0;
        return true;
    }
    // Only the user's own words are checked here. The options stored in a profile are added in
    // parse(), which makes the same check again over both.
    std::vector<const char *> words = {program};
    for (int i = first; i < argc; ++i)
        words.push_back(argv[i]);
    UT_Args args;
    args.initialize(int(words.size()), words.data());
    args.stripOptions(getOptionString());
    if (!reportUsageError(program, args))
        return false;
    status = 1;
    return true;
}

int
TIVRO_CommandLine::parse(int argc, const char **argv, TIVRO_Playback *bar,
                         std::vector<FileArg> &files)
{
    return parse(argc, argv, bar, files, settings());
}

// Returns 0 to go on, 1 after printing help and -1 after a bad value. Files are appended to the
// caller's list, and only when 0 is returned.
int
TIVRO_CommandLine::parse(int argc, const char **argv, TIVRO_Playback *bar,
                         std::vector<FileArg> &files, Settings &s)
{
    const char *program = argc > 0 ? argv[0] : "tivro";
    IMGUI_ProfileDialog profiles;
    bool profileWord = false;
    if (argc > 1 && argv[1][0] == '-')
    {
        const char *word = argv[1] + 1;
        int number = 0;
        if (IMGUI_ProfileDialog::matchesProfile(word, number))
        {
            profileWord = true;
            // Remembered in the record. Without a profile word, the profile already set there
            // supplies the options.
            s.profile = number;
        }
        else if (std::strcmp(word, "help") == 0 || std::strcmp(word, "-help") == 0 ||
                 std::strcmp(word, "?") == 0)
        {
            printUsage(program);
            return 1;
        }
    }
    profiles.setProfile(s.profile);

    std::vector<std::string> words = {program};
    {
        // Shell-style words: the settings dialog quotes what needs it.
        UT_String text(UT_String::ALWAYS_DEEP, profiles.getProfileCommandLine().c_str());
        // The split words are copied into strings at once, so they do not depend on text, which
        // ends with this block.
        UT_WorkArgs split;
        text.parseInPlace(split);
        for (int i = 0; i < split.getArgc(); ++i)
            words.push_back(split(i));
    }
    // A profile word has done its work above and is left out; the user's remaining words follow
    // those of the profile.
    for (int i = profileWord ? 2 : 1; i < argc; ++i)
        words.push_back(argv[i]);
    // The pointers are taken only when words is complete, because a growing vector moves its
    // strings and would leave earlier pointers dangling. words must also last as long as args is
    // used.
    std::vector<const char *> wv;
    for (const std::string &w : words)
        wv.push_back(w.c_str());
    UT_Args args;
    args.initialize(int(wv.size()), wv.data());
    args.stripOptions(getOptionString());

    // The entries of -w, -h and -S write only when given, so values from an earlier parse of this
    // record are cleared first.
    s.loadWidth = s.loadHeight = -1;
    s.stdinCount = 0;
    // Checked before the options are applied, so a bad value changes neither the bar nor the
    // class-wide source settings.
    if (reportUsageError(program, args))
        return -1;
    AudioChoice audio;
    OptionInput in{args, s, bar, audio, 0};
    applyOptions(in);
    // The count includes the program's name, so 2 means that a single word was left after the
    // options.
    if (args.getArgc() == 2 && std::strcmp(args(1), "-") == 0)
    {
        printUsage(program);
        return 1;
    }
    // Has to come after applyOptions(): it needs the frame rate that -r may have set, and the
    // audio options may stand in any order.
    loadAudio(audio);
    // These settings belong to the class, not to one source, so they must be in place before
    // buildSources() makes any.
    TIVRO_SourceFile::setLoadResolution(s.loadWidth, s.loadHeight);
    TIVRO_SourceFile::setColourOnly(s.rgbOnly != 0);
    TIVRO_SourceFile::setLoadAt8Bit(s.loadAt8Bit);
    TIVRO_SourceFile::setNegativeFrames(s.negativeFrames);
    TIVRO_SourceFile::setFractionalFrames(s.fractionalFrames);

    std::vector<std::string> rest;
    for (int i = 1; i < args.getArgc(); ++i)
        rest.push_back(args(i));
    collectFileArguments(rest, files, s);
    return 0;
}

void
TIVRO_CommandLine::collectFileArguments(const std::vector<std::string> &words,
                                        std::vector<FileArg> &files, Settings &s)
{
    for (const std::string &word : words)
    {
        // A word that still begins with '-' after the options were stripped is dropped, not taken
        // as a file name.
        if (!word.empty() && word[0] == '-')
            continue;
        if (word == "stdin")
        {
            files.push_back(FileArg{"stdin", s.padDigits});
            continue;
        }
        // "$F" is the viewer's own: keep it through the expansion.
        std::string kept;
        // Variable expansion would replace "$F", so it is swapped for a marker that holds no '$'
        // and put back afterwards. "$JOB/a.$F4.pic" thus has only $JOB expanded.
        for (size_t i = 0; i < word.size();)
            if (word.compare(i, 2, "$F") == 0)
            {
                kept += "@@F@@";
                i += 2;
            }
            else
                kept += word[i++];
        UT_String ex(UT_String::ALWAYS_DEEP, kept.c_str());
        ex.expandVariables();
        std::string name = ex.buffer() ? ex.buffer() : "";
        // The search goes on at p + 2, just past the "$F" that was put back.
        for (size_t p = name.find("@@F@@"); p != std::string::npos; p = name.find("@@F@@", p + 2))
            name.replace(p, 5, "$F");

        const std::string base = baseName(name);
        const size_t dot = base.rfind('.');
        // Names ending in ".cmd", in upper or lower case, are collected as scripts and do not
        // become images.
        if (dot != std::string::npos && strcasecmp(base.c_str() + dot, ".cmd") == 0)
        {
            s.scripts.push_back(name);
            continue;
        }
        // Four cases follow. Ungrouped, a "$F" name is kept for buildSources() and a '*' is
        // expanded into its files here. A plain name is tested as an image either way. Grouped, a
        // name with "$F" or '*' stays one pattern.
        const bool hasF = name.find("$F") != std::string::npos;
        const bool hasStar = name.find('*') != std::string::npos;
        if (!s.grouped && hasF)
            files.push_back(FileArg{name, s.padDigits});
        else if (!hasStar && !hasF)
        {
            if (isImageFile(name))
                files.push_back(FileArg{name, s.padDigits});
        }
        else if (!s.grouped && hasStar)
        {
            // "shots/a.*.pic" gives directory "shots" and pattern "a.*.pic". Without a slash the
            // current directory is searched, and the paths come out as "./a.1.pic".
            const size_t slash = name.rfind('/');
            const std::string dir = slash == std::string::npos ? "." : name.substr(0, slash);
            const std::string pattern = slash == std::string::npos ? name : name.substr(slash + 1);
            std::vector<std::string> matches;
            UT_Directory(dir.c_str()).getFiles(pattern.c_str(), matches);
            for (const std::string &m : matches)
            {
                const std::string path = dir + "/" + m;
                if (isImageFile(path))
                    files.push_back(FileArg{path, s.padDigits});
            }
        }
        else
        {
            // Reached only when grouping. "a.$F4.pic" becomes "a.*.pic" with pad 4, while a name
            // that has just a '*' keeps the record's padDigits.
            std::string prefix, suffix;
            int pad = s.padDigits;
            if (splitFramePattern(name, prefix, suffix, pad))
                name = prefix + "*" + suffix;
            files.push_back(FileArg{name, pad});
        }
    }
}

void
TIVRO_CommandLine::buildSources(TIVRO_WindowContext *viewer, const std::vector<FileArg> &files,
                                std::vector<std::shared_ptr<TIVRO_ImageSource>> &out)
{
    buildSources(viewer, files, out, settings());
}

// Ungrouped, the plain files share one source and each "$F" pattern gets its own. Grouped, there
// is one source for each pair of prefix and suffix. Sources are appended to out, and names that
// could not be opened are gathered into s.loadError.
void
TIVRO_CommandLine::buildSources(TIVRO_WindowContext *viewer, const std::vector<FileArg> &files,
                                std::vector<std::shared_ptr<TIVRO_ImageSource>> &out, Settings &s)
{
    std::string failures;
    int failed = 0;
    // Each source takes the next id. The load resolution belongs to the class, so it is set again
    // from the record at hand.
    auto newPatternSource = [&](const std::string &pattern, int pad) {
        auto src = std::make_shared<TIVRO_SourceFile>(viewer, TIVRO_ImageSource::theNextSourceId++, true);
        TIVRO_SourceFile::setLoadResolution(s.loadWidth, s.loadHeight);
        src->setFileDigits(pad);
        src->setPattern(pattern);
        return src;
    };
    bool stdinSeen = false;
    // One source reads standard input, whatever number of "stdin" words.
    auto stdinName = [&] {
        if (!stdinSeen)
            if (auto src = TIVRO_SourceStdin::create(viewer, s.stdinCount, s.loadWidth, s.loadHeight,
                                                     s.stdinStart, s.stdinStep))
                out.push_back(src);
        // Set even when create() gives no source, so a failed start is not tried again for a later
        // "stdin" word.
        stdinSeen = true;
    };
    if (!s.grouped)
    {
        // Made at the first file that is found, so a command line with only patterns adds no empty
        // "All Images" source.
        std::shared_ptr<TIVRO_SourceFile> all;
        std::vector<TivroFile> records;
        for (const FileArg &f : files)
        {
            if (f.name == "stdin")
            {
                stdinName();
                continue;
            }
            if (f.name.find("$F") != std::string::npos)
            {
                const std::string pattern = TIVRO_SourceFile::replaceFrameVariables(f.name);
                auto src = newPatternSource(pattern, s.padDigits);
                // The pattern is split round its first '*': "a.*.pic" gives "a." and ".pic".
                const size_t star = pattern.find('*');
                src->setPatternParts(pattern.substr(0, star), pattern.substr(star + 1));
                out.push_back(src);
                continue;
            }
            bool found = false;
            const std::string path = findPicture(f.name, found);
            if (!found)
            {
                addFailure(failures, failed, f.name);
                continue;
            }
            if (!all)
            {
                all = std::make_shared<TIVRO_SourceFile>(viewer, TIVRO_ImageSource::theNextSourceId++, false);
                TIVRO_SourceFile::setLoadResolution(s.loadWidth, s.loadHeight);
                all->setFileDigits(s.padDigits);
                all->setPattern("All Images");
                // Undoes the conversion made by -f: 2 seconds at 24 frames a second is frame 49.
                // Rounding is needed because the division there need not come out exact.
                if (s.rangeGiven)
                    all->setFrameRange(true, int(std::floor(s.rangeStart * theFrameRate + 0.5)) + 1,
                                       int(std::floor(s.rangeEnd * theFrameRate + 0.5)) + 1);
            }
            TivroFile rec;
            rec.full = path;
            std::string frame;
            // Only the base name is split, so directories play no part in the sorting.
            if (splitNumbered(baseName(path), rec.prefix, frame, rec.suffix, s))
                rec.frame = int(std::strtol(frame.c_str(), nullptr, 10));
            else
            {
                rec.prefix = baseName(path);
                rec.frame = 0;
            }
            records.push_back(rec);
        }
        if (all && !records.empty())
        {
            // A stable sort keeps files that compare equal, such as the same name in two
            // directories, in the order they were given.
            if (!s.unsorted)
                std::stable_sort(records.begin(), records.end(),
                                 [](const TivroFile &a, const TivroFile &b) { return compareFiles(a, b) < 0; });
            for (const TivroFile &r : records)
                all->addFile(r.full, 1, int(records.size()));
            // Added after the loop, so this source follows the pattern and stdin sources, wherever
            // its files stood among the words.
            out.push_back(all);
        }
    }
    else
    {
        // Marks the files already used, so that each starts a sequence or joins an earlier one,
        // but not both.
        std::vector<bool> visited(files.size(), false);
        for (size_t i = 0; i < files.size(); ++i)
        {
            if (visited[i])
                continue;
            visited[i] = true;
            bool found = false;
            const std::string path = findPicture(files[i].name, found);
            std::string prefix, frame, suffix;
            if (!splitNumbered(path, prefix, frame, suffix, s))
            {
                const size_t star = path.find('*');
                if (path == "stdin")
                {
                    stdinName();
                    continue;
                }
                // With neither a number nor a '*' the name is a single image, which gets a source
                // of its own if it can be read and is listed as a failure if not.
                if (star == std::string::npos)
                {
                    if (::access(path.c_str(), R_OK) == 0)
                    {
                        auto src = newPatternSource(path, s.padDigits);
                        src->setHoldFrame(3);
                        out.push_back(src);
                    }
                    else
                        addFailure(failures, failed, files[i].name);
                    continue;
                }
                prefix = path.substr(0, star);
                suffix = path.substr(star + 1);
                frame.clear();
            }
            // The pad comes from the file argument and not from the record, so the 4 of "$F4"
            // found by collectFileArguments() is respected.
            auto src = newPatternSource(prefix + "*" + suffix, files[i].pad);
            src->setPatternParts(prefix, suffix);
            // A word with a '*' names no single file, so there is none to add; its frame was
            // cleared above.
            if (!frame.empty())
                src->addFrameFile(path);
            for (size_t j = i + 1; j < files.size(); ++j)
            {
                if (visited[j])
                    continue;
                bool f2 = false;
                const std::string other = findPicture(files[j].name, f2);
                std::string p2, n2, s2;
                // Unlike the ungrouped branch, this compares whole paths, so equal names in two
                // directories form two sequences. a.1.pic, a.2.pic and b.1.pic give two sources.
                if (splitNumbered(other, p2, n2, s2, s) && p2 == prefix && s2 == suffix)
                {
                    if (!n2.empty())
                        src->addFrameFile(other);
                    visited[j] = true;
                }
            }
            out.push_back(src);
        }
    }
    if (failed > 0)
    {
        // Replaced only when something failed; otherwise the record keeps the text it had. With 33
        // failures the list shows 30 names and then " + 3 more unsuccessful files."
        s.loadError = "Could not open these images:\n" + failures;
        if (failed > 30)
        {
            char buf[64];
            std::snprintf(buf, sizeof(buf), " + %d more unsuccessful files.", failed - 30);
            s.loadError += buf;
        }
    }
}
