#ifndef TIVRO_COMMANDLINE_H
#define TIVRO_COMMANDLINE_H

// The viewer's command line, read once for the first window: a profile
// word, options (see the help text) and image files.  parse() applies the
// options to the process-wide settings and collects the file arguments;
// buildSources() turns them into image sources and the load-error text.

#include "TIVRO_SettingsRecord.h"

#include <memory>
#include <string>
#include <vector>

class TIVRO_ImageSource;
class TIVRO_Playback;
class UT_Args;
class TIVRO_WindowContext;

class TIVRO_CommandLine
{
public:
    // Bounds of the load size (-w, -h) and of -m (Mb).
    enum
    {
        MAX_LOAD_SIZE = 65536,
        MAX_MEMORY_MB = 1 << 24
    };

    // The record the options fill (owned here, one per process).
    typedef TIVRO_SettingsRecord Settings;

    struct FileArg
    {
        std::string name;
        int pad;
    };

    static Settings &settings();
    // The options' letters, each with a ':' per value it takes (as
    // UT_Args::stripOptions reads them), made from the option table.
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
    static void printWarning(const char *format, const char *a = "", const char *b = "");
    static bool parseOnOff(const char *text);
    // The name's last "$F" decides: prefix, suffix and the pad (digits
    // after it; none gives the -Z value when that is set, else 0).
    static bool splitFramePattern(const std::string &name, std::string &prefix,
                                  std::string &suffix, int &pad);
    static bool isImageFile(const std::string &name);
    // The zoom factor of a -z level, or 0 for a level not offered.
    static float zoomForLevel(int level);

    // 0: go on; 1: help was asked for (usage printed; exit 0); -1: bad
    // (message printed; exit 1).  The bar gets the rate, real time and step.
    static int parse(int argc, const char **argv, TIVRO_Playback *bar,
                     std::vector<FileArg> &files);
    // As parse, filling s rather than the process's record.
    static int parse(int argc, const char **argv, TIVRO_Playback *bar,
                     std::vector<FileArg> &files, Settings &s);
    // Sources of the file arguments, made for viewer (may be null); the
    // load-error text of those missing into s (the process's record when
    // not given).
    static void buildSources(TIVRO_WindowContext *viewer, const std::vector<FileArg> &files,
                             std::vector<std::shared_ptr<TIVRO_ImageSource>> &out);
    static void buildSources(TIVRO_WindowContext *viewer, const std::vector<FileArg> &files,
                             std::vector<std::shared_ptr<TIVRO_ImageSource>> &out, Settings &s);

private:
    static void collectFileArguments(const std::vector<std::string> &words,
                                     std::vector<FileArg> &files, Settings &s);
};

#endif
