// contactsheet: tiles equal-sized frames into one image, row by row, so a
// run's motion shows at a glance.
//
//   contactsheet [-c columns] [-s shrink] sheet.png frame.png...
//
// Exit status: 0 done, 1 bad arguments or a failure.

#include "HOST_ContactSheet.h"
#include "UT_Exit.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Printed on standard error after the reason when the arguments are bad, and on standard output
// when help is asked for.
const char theUsage[] = "usage: contactsheet [-c columns] [-s shrink] sheet.png frame.png...\n"
                        "  -c columns  frames in a row (default 10)\n"
                        "  -s shrink   each frame reduced by this factor (default 2)\n";

int
usage(const char *why)
{
    std::fprintf(stderr, "contactsheet: %s\n%s", why, theUsage);
    return 1;
}

// A whole number from 1 to 1000, else 0.
int
count(const char *text)
{
    // strtol skips leading blanks and takes a sign, so the check for a leading digit is what
    // refuses " 5" and "+5". The test of *end refuses "5x", and errno catches a number too large
    // for long.
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || errno || v < 1 || v > 1000 || !(text[0] >= '0' && text[0] <= '9'))
        return 0;
    return int(v);
}
} // namespace

int
main(int argc, char **argv)
{
    int columns = 10, shrink = 2;
    int i = 1;
    // Options end at the first argument without a dash. A lone "-" also ends them and counts as a
    // name.
    for (; i < argc && argv[i][0] == '-' && argv[i][1]; ++i)
    {
        const std::string opt = argv[i];
        if (opt == "-h" || opt == "--help")
        {
            std::fputs(theUsage, stdout);
            return UT_Exit::checkStandardOutput("contactsheet", 0);
        }
        if (opt == "--")
        {
            ++i;
            break;
        }
        if ((opt != "-c" && opt != "-s") || i + 1 >= argc)
            return usage(("unknown option or missing value: " + opt).c_str());
        const int v = count(argv[++i]);
        // Zero lies outside the accepted range, so it can stand for every kind of bad number.
        if (!v)
            return usage((opt + " takes a whole number from 1 to 1000, not \"" + argv[i] + "\"")
                             .c_str());
        (opt == "-c" ? columns : shrink) = v;
    }
    if (argc - i < 2)
        return usage("needs the sheet's name and at least one frame");
    const char *sheetPath = argv[i++];
    HOST_ContactSheet sheet(columns, shrink);
    std::string error;
    // All frames are added before anything is written, so a bad frame ends the program while an
    // old sheet is still untouched.
    for (; i < argc; ++i)
        if (!sheet.addImage(argv[i], error))
        {
            std::fprintf(stderr, "contactsheet: %s\n", error.c_str());
            return 1;
        }
    if (!sheet.write(sheetPath, error))
    {
        std::fprintf(stderr, "contactsheet: %s\n", error.c_str());
        return 1;
    }
    std::printf("contact sheet of %d %s, %d x %d pixels: %s\n", sheet.getCells(),
                sheet.getCells() == 1 ? "frame" : "frames", sheet.getWidth(), sheet.getHeight(),
                sheetPath);
    return UT_Exit::checkStandardOutput("contactsheet", 0);
}
