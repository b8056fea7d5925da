// chanconv: converts a channel file between its ASCII and binary forms.

#include "ChanArray.h"

#include "UT_Exit.h"
#include "UT_Messages.h"

#include <cstring>

namespace
{

const char *theProgram = "chanconv";

[[noreturn]] void
usage(int status)
{
    warnMessage("usage: %s [-s] [-H] ifile ofile\n", theProgram);
    warnMessage("\tOptions:\n");
    warnMessage("\t-s\t Silent operation: no warnings or error msgs\n");
    warnMessage("\t-H\t Help: print this message\n");
    warnMessage("\tifile - no suffix or suffix .bchan, .chan\n");
    warnMessage("\tofile - no suffix or suffix .bchan, .chan\n");
    UT_Exit::exit(status);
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
    if (std::strcmp(args[0], "-") == 0 || std::strcmp(args[0], "-H") == 0)
        usage(0);
    if (std::strcmp(args[0], "-s") == 0)
    {
        setWarningsMuted(1);
        ++args;
        --nargs;
    }
    if (nargs < 2)
        usage(1);

    int id = ArrayLoad(args[0]);
    if (id == -1)
        fatalMessage("problem reading %s\n", args[0]);
    if (ArraySave(id, args[1], 0) != 0)
        fatalMessage("problem writing %s\n", args[1]);
    return 0;
}
