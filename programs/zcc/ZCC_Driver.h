#ifndef ZCC_Driver_h
#define ZCC_Driver_h

// The compiler's entry: the command line, the order of work and the exit
// status (see main/zcc.cpp for the program).
int zccMain(int argc, char **argv);
// Writes the usage text to standard error and ends the process with 1.
[[noreturn]] void printUsage(const char *name);
// -h, -H and --help: the usage on standard output, status 0.
[[noreturn]] void printHelp();

#endif
