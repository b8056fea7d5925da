// chanconv: converts a channel file between its ASCII and binary forms.

#include "ChanArray.h"

#include "UT_Exit.h"
#include "UT_Messages.h"

#include <cstdio>
#include <cstring>

namespace
{

// Keeps this default when the process is started without an argv[0].
const char *theProgram = "chanconv";

const char *const theUsage[] = {
    "\tOptions:\n",
    "\t-s\t Silent operation: no warnings or error msgs\n",
    "\t-H\t Help: print this message\n",
    "\tifile - no suffix or suffix .bchan, .chan\n",
    "\tofile - no suffix or suffix .bchan, .chan\n",
};

[[noreturn]] void
usage(int status)
{
    warnMessage("usage: %s [-s] [-H] ifile ofile\n", theProgram);
    for (const char *line : theUsage)
        warnMessage("%s", line);
    UT_Exit::exit(status);
}

// -h and --help: the usage on standard output.
[[noreturn]] void
help()
{
    std::printf("usage: %s [-s] [-H] ifile ofile\n", theProgram);
    for (const char *line : theUsage)
        std::fputs(line, stdout);
    // The status is computed after all the text has been printed, so the check can take that
    // output into account.
    UT_Exit::exit(UT_Exit::checkStandardOutput("chanconv", 0));
}

} // namespace

int
main(int argc, char *argv[])
{
    if (argc > 0 && argv[0])
        theProgram = argv[0];
    char **args = argv + 1;
    int nargs = argc > 0 ? argc - 1 : 0;

    if (nargs == 0)
        usage(0);
    // Options are recognised only as the first argument, and these two win whatever follows them.
    if (std::strcmp(args[0], "-") == 0 || std::strcmp(args[0], "-H") == 0)
        usage(0);
    // Requires a sole argument; with more after it, "-h" falls through to the unknown option
    // error.
    if (nargs == 1 && (std::strcmp(args[0], "-h") == 0 || std::strcmp(args[0], "--help") == 0))
        help();
    if (args[0][0] == '-' && std::strcmp(args[0], "-s") != 0)
    {
        std::fprintf(stderr, "%s: unknown option %s\n", theProgram, args[0]);
        usage(1);
    }
    if (std::strcmp(args[0], "-s") == 0)
    {
        // Must come before the load so that messages from reading and writing are covered as well.
        setWarningsMuted(1);
        ++args;
        --nargs;
    }
    // Arguments beyond the two file names are ignored.
    if (nargs < 2)
        usage(1);

    int id = ArrayLoad(args[0]);
    if (id == -1)
        fatalMessage("problem reading %s\n", args[0]);
    // Type 0 makes an output name without a known suffix ASCII, even when the input was binary.
    if (ArraySave(id, args[1], 0) != 0)
        fatalMessage("problem writing %s\n", args[1]);
    return 0;
}
