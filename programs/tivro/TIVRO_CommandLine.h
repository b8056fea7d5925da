#ifndef TIVRO_COMMANDLINE_H
#define TIVRO_COMMANDLINE_H

// The viewer's command line, read once for the first window: a profile
// word, options (see the help text) and image files.  parse() applies the
// options to the process-wide settings and collects the file arguments;
// buildSources() turns them into image sources and the load-error text.

#include <memory>
#include <string>
#include <vector>

class TIVRO_ImageSource;
class TIVRO_Playback;
class UT_Args;
class TIVRO_ViewerManager;

class TIVRO_CommandLine
{
public:
    // Bounds of the load size (-w, -h) and of -m (Mb).
    enum
    {
        MAX_LOAD_SIZE = 65536,
        MAX_MEMORY_MB = 1 << 24
    };

    struct Settings
    {
        bool loadAt8Bit = false;
        int rgbOnly = 0;
        bool flip = false;
        int padDigits = -1;
        int missingMode = 3;
        int stdinStart = 1;
        int stdinStep = 1;
        float pixelAspect = -1;
        int aspectDisplay = -1;
        bool negativeFrames = true;
        bool fractionalFrames = false;
        float zoom = 1.0f;
        int viewportCols = 1;
        int viewportRows = 1;
        int frameStep = 1;
        float gamma = -1;
        float region[4] = {-1, -1, -1, -1};
        bool regionInPixels = false;
        bool rangeGiven = false;
        float rangeStart = 0;
        float rangeEnd = 0;
        bool playAtStart = false;
        int playMode = 0;
        bool fullScreen = false;
        bool singleBuffer = false;
        bool precacheAll = false;
        bool diffGiven = false;
        bool diffPositionGiven = false;
        int diffMode = 0;
        float blendFactor = 0.5f;
        std::string displayLUT;
        std::string inspectLUT;
        std::string backgroundFile;
        std::vector<std::string> scripts;
        std::string loadError;
        bool grouped = false;
        bool unsorted = false;
        int loadWidth = -1;
        int loadHeight = -1;
        int stdinCount = 0;
        bool limitMemory = true;
        long long memoryBytes = 0;
        bool listenRenders = false;
        bool listenFlipbooks = false;
        bool topmost = false;
        bool help = true;
        int profile = 0;
    };

    struct FileArg
    {
        std::string name;
        int pad;
    };

    static Settings &settings();
    static const char *getOptionString();
    static void printUsage(const char *program);
    // The command line answered before any window opens: help ("-h" with
    // nothing after it, "--help", or "-help" or "-?" first) prints the
    // usage with status 0; a usage error prints its reason and a line
    // naming -h, status 1.  False when the viewer is to start.
    static bool answerWithoutWindow(int argc, const char **argv, int &status);
    // Why the -w, -h or -m value cannot be used, or "".
    static std::string usageError(const UT_Args &args);
    // Prints a usage error with the line naming -h; true when there was one.
    static bool reportUsageError(const char *program, const UT_Args &args);
    // The gamma, Cineon and memory options (parse's first step), the
    // playback and display options, then the audio options and the
    // audio they load (parse's second and last steps).
    static void applyImageOptions(const UT_Args &args);
    static void applyPlayOptions(const UT_Args &args, TIVRO_Playback *bar);
    static void applyAudioOptions(const UT_Args &args);
    static void printWarning(const char *format, const char *a = "", const char *b = "");
    static bool parseOnOff(const char *text);
    // The name's last "$F" decides: prefix, suffix and the pad (digits
    // after it; none gives the -Z value when that is set, else 0).
    static bool splitFramePattern(const std::string &name, std::string &prefix,
                                  std::string &suffix, int &pad);
    static bool isImageFile(const std::string &name);
    // -C: every image is to be precached (at start and at each load).
    static bool getPrecacheAll() { return settings().precacheAll; }
    // The zoom factor of a -z level, or 0 for a level not offered.
    static float zoomForLevel(int level);

    // 0: go on; 1: help was asked for (usage printed; exit 0); -1: bad
    // (message printed; exit 1).  The bar gets the rate, real time and step.
    static int parse(int argc, const char **argv, TIVRO_Playback *bar,
                     std::vector<FileArg> &files);
    // Sources of the file arguments; the load-error text of those missing.
    static void buildSources(TIVRO_ViewerManager *viewer, const std::vector<FileArg> &files,
                             std::vector<std::shared_ptr<TIVRO_ImageSource>> &out);

private:
    static void collectFileArguments(const std::vector<std::string> &words,
                                     std::vector<FileArg> &files);
};

#endif
