// The preprocessor beside two installed preprocessors (mcpp and cpp -P) on
// the same input: 100,000 lines with 5,000 macros and nested includes,
// written to the temporary directory.  Each runs as a whole process: ours
// is this program again as a small driver over CPP_Manager
// ("bench_cpp --preprocess <options> <file>", the lines to its standard
// output).  Rounds alternate which goes first; the medians and the ratios
// (ours / peer) are printed.

#include "bench_alternate.h"

#include "CPP_Manager.h"

#include "UT_String.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Generates a macro-heavy input tree, times shell-launched runs over it, then compares what the
// preprocessors wrote. main splits first: with --preprocess the process is the timed child and
// only copies lines to standard output, otherwise it builds the input and does the measuring. The
// run functions share theSelf, which main must set before the first run, and theLastCpu, which
// each run overwrites and the caller has to read before the next one. The timed runs discard their
// output, so the comparison at the end runs the programs again into files.
const int theMacros = 5000;
const int theRounds = 5;

// A steady clock cannot step backwards, so an elapsed time is never negative and -1 is free to
// mean a failed run.
typedef std::chrono::steady_clock Clock;

double
seconds(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Returns the line count over all the files written, not just main.zel: 5003 in macros.h, 5102 in
// the three chained headers and the rest in main.zel. The inc folder must already exist, because
// the streams do not create directories.
int
writeInput(const std::string &dir)
{
    int lines = 0;
    std::ofstream macros(dir + "/inc/macros.h");
    macros << "#ifndef MACROS_H\n#define MACROS_H\n";
    lines += 2;
    for (int i = 0; i < theMacros; i++, lines++)
    {
        // Even numbers become object-like K_ macros and odd ones function-like F_ macros. The uses
        // below rely on this: 2 * (i % 2500) gives 0 to 4998 and one more gives 1 to 4999, so 2500
        // has to stay half of theMacros or names would go undefined.
        if (i % 2)
            macros << "#define F_" << i << "(a, b) ((a) * " << i << " + (b))\n";
        else
            macros << "#define K_" << i << " (" << i << " * 3 + 1)\n";
    }
    macros << "#endif\n";
    lines++;

    // a.h includes b.h includes c.h.
    const char *chain[] = {"a", "b", "c"};
    for (int f = 0; f < 3; f++)
    {
        std::ofstream os(dir + "/inc/" + chain[f] + ".h");
        if (f < 2)
        {
            os << "#include \"" << chain[f + 1] << ".h\"\n";
            lines++;
        }
        for (int i = 0; i < 1700; i++, lines++)
            os << "float " << chain[f] << i << " = F_" << (2 * (i % 2500) + 1)
               << "(K_" << (2 * (i % 2500)) << ", " << i << ");\n";
    }

    std::ofstream main(dir + "/main.zel");
    main << "#include <macros.h>\n#include <a.h>\n";
    lines += 2;
    // Stops only at a multiple of 100, so the last #if block is closed. A block adds 104 lines
    // (#if, 100 vectors, three closing lines): from 10107 lines, 864 blocks reach 99963, so one
    // more runs and ends at 100067.
    for (int i = 0; lines < 100000 || i % 100 != 0; i++)
    {
        if (i % 100 == 0)
        {
            // At multiples of 100, i % 3 runs 0, 1, 2, 0, so every third block, the first
            // included, is false and takes its #else branch.
            main << "#if defined(K_" << (2 * (i % 2500)) << ") && " << (i % 3) << "\n";
            lines++;
        }
        main << "    vector v" << i << " = F_" << (2 * (i % 2500) + 1) << "(K_"
             << (2 * ((i * 7) % 2500)) << ", P) /* c */ + K_" << (2 * (i % 2500))
             << "; // note\n";
        lines++;
        if (i % 100 == 99)
        {
            main << "#else\n    vector w" << i << " = 0;\n#endif\n";
            lines += 3;
        }
    }
    main << "#if 1\n#endif\n";
    return lines + 2;
}

// The text without white space, to compare outputs.
std::string
squeeze(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            out += c;
    return out;
}

std::string
readAll(const std::string &path)
{
    std::ifstream is(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(is),
                       std::istreambuf_iterator<char>());
}

// The driver: preprocesses argv's file with its options to standard output.
int
preprocess(int argc, char **argv)
{
    if (argc < 1)
        return 2;
    CPP_Manager cpp(0, nullptr);
    std::vector<char *> args;
    args.push_back((char *)"cpp");
    // Stops before the last argument, which is the file. For "-P -I dir file" the array is cpp,
    // -P, -I, dir and a null, and the count passed on is 4, leaving out the null.
    for (int i = 0; i + 1 < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    cpp.setOptions((int)args.size() - 1, args.data());
    if (!cpp.open(argv[argc - 1], 0))
        return 1;
    UT_String line;
    while (cpp.getLine(line))
    {
        const size_t n = (size_t)line.length();
        if (n && std::fwrite(line.nonNullBuffer(), 1, n, stdout) != n)
            return 1;
        // Adds a newline only where the line lacks one; testing !n first keeps n - 1 from wrapping
        // on an empty line.
        if ((!n || line.nonNullBuffer()[n - 1] != '\n') && std::fputc('\n', stdout) == EOF)
            return 1;
    }
    // Buffered output may fail only when flushed, so the flush decides the exit status that the
    // parent checks.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

std::string theSelf;

using bench::childCpu;

// The CPU seconds of the last run.
double theLastCpu = 0;

// Times the shell and the child together, since system returns only after the command ends. Any
// non-zero status gives -1, yet theLastCpu is replaced even then.
double
runOurs(const std::string &dir, const char *out = "/dev/null")
{
    std::string cmd = "LC_ALL=C '" + theSelf + "' --preprocess -P -I '" + dir + "/inc' '" + dir +
                      "/main.zel' > " + out + " 2>/dev/null";
    const double c0 = childCpu();
    auto t0 = Clock::now();
    int status = std::system(cmd.c_str());
    double t = seconds(t0);
    theLastCpu = childCpu() - c0;
    return status == 0 ? t : -1;
}

double
runPeer(const char *command, const std::string &dir, const char *out = "/dev/null")
{
    std::string cmd = std::string("LC_ALL=C ") + command + " -P -I '" + dir +
                      "/inc' '" + dir + "/main.zel' > " + out + " 2>/dev/null";
    const double c0 = childCpu();
    auto t0 = Clock::now();
    int status = std::system(cmd.c_str());
    double t = seconds(t0);
    theLastCpu = childCpu() - c0;
    return status == 0 ? t : -1;
}
} // namespace

int
main(int argc, char **argv)
{
    // Must come before any setup, or each timed child would start a benchmark of its own.
    if (argc > 1 && !std::strcmp(argv[1], "--preprocess"))
        return preprocess(argc - 2, argv + 2);
    char self[PATH_MAX];
    // readlink does not terminate the string, so one byte is held back for the null added below.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        return 1;
    self[n] = '\0';
    theSelf = self;
    char pattern[] = "/tmp/bench_cppXXXXXX";
    const char *made = ::mkdtemp(pattern);
    if (!made)
        return 1;
    std::string dir = made;
    ::mkdir((dir + "/inc").c_str(), 0755);
    int lines = writeInput(dir);
    std::printf("input: %d lines, %d macros, includes nested 3 deep\n", lines,
                theMacros);

    bool haveMcpp = ::access("/usr/bin/mcpp", X_OK) == 0;
    bool haveCpp = ::access("/usr/bin/cpp", X_OK) == 0;
    std::vector<double> ours, mcpp, cpp, oursCpu, mcppCpu, cppCpu;
    // Drops failed runs from both lists together, so wall and processor times stay paired. The run
    // is evaluated as an argument, before the body reads theLastCpu, so the value belongs to that
    // run.
    auto keep = [](std::vector<double> &v, std::vector<double> &cpu, double t) {
        if (t >= 0)
        {
            v.push_back(t);
            cpu.push_back(theLastCpu);
        }
    };
    // Round 0 runs ours, mcpp, cpp; round 1 runs mcpp, cpp, ours. A peer that is not installed
    // leaves its turn empty.
    for (int r = 0; r < theRounds; r++)
    {
        // Each round starts with another of the three.
        for (int i = 0; i < 3; ++i)
            switch ((r + i) % 3)
            {
            case 0: keep(ours, oursCpu, runOurs(dir)); break;
            case 1:
                if (haveMcpp)
                    keep(mcpp, mcppCpu, runPeer("mcpp", dir));
                break;
            default:
                if (haveCpp)
                    keep(cpp, cppCpu, runPeer("cpp", dir));
                break;
            }
    }
    const double o = bench::median(ours), m = bench::median(mcpp), c = bench::median(cpp);
    const double oc = bench::median(oursCpu), mc = bench::median(mcppCpu),
                 cc = bench::median(cppCpu);
    std::printf("each preprocesses main.zel with -P -I inc to /dev/null; medians of %d "
                "rounds, wall s / cpu s\n",
                theRounds);
    std::printf("CPP_Manager driver (process): %.3f s  %.3f s\n", o, oc);
    if (haveMcpp)
        std::printf("mcpp -P (process):            %.3f s  %.3f s\n", m, mc);
    if (haveCpp)
        std::printf("cpp -P (process):             %.3f s  %.3f s\n", c, cc);
    if (haveMcpp)
        std::printf("ratio ours / mcpp:            %.3f  cpu %.3f\n", o / m, oc / mc);
    if (haveCpp)
        std::printf("ratio ours / cpp -P:          %.3f  cpu %.3f\n", o / c, oc / cc);
    // Set to anything, even an empty value, this skips the comparison and leaves the generated
    // input in place.
    if (std::getenv("BENCH_CPP_KEEP"))
        return 0;
    // The outputs agree once white space is removed.
    if (runOurs(dir, (dir + "/ours.out").c_str()) < 0)
    {
        std::printf("the driver failed\n");
        return 1;
    }
    std::string mine = squeeze(readAll(dir + "/ours.out"));
    // A peer that fails here prints no line, and a "NO" is only reported: it does not change the
    // exit status.
    if (haveMcpp && runPeer("mcpp", dir, (dir + "/mcpp.out").c_str()) >= 0)
        std::printf("same output as mcpp:          %s\n",
                    squeeze(readAll(dir + "/mcpp.out")) == mine ? "yes" : "NO");
    if (haveCpp && runPeer("cpp", dir, (dir + "/cpp.out").c_str()) >= 0)
        std::printf("same output as cpp -P:        %s\n",
                    squeeze(readAll(dir + "/cpp.out")) == mine ? "yes" : "NO");
    std::string rm = "rm -rf '" + dir + "'";
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
