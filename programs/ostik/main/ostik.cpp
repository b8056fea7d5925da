/*
 * Runs the program and exits with its status, or with 1 when standard output could not be written.
 */
#include "OSTIK_Program.h"

#include "UT_Exit.h"

#include <cstdio>

int
main(int argc, char *argv[])
{
    const int status = OSTIK_Program::get().main(argc, argv);
    // ferror also catches a write that failed before this flush.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
    {
        std::fprintf(stderr, "ostik: unable to write standard output\n");
        UT_Exit::exit(1);
    }
    UT_Exit::exit(status);
}
