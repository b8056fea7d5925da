// The preprocessor beside two installed preprocessors (mcpp and cpp -P) on
// the same input: 100,000 lines with 5,000 macros and nested includes,
// written to the temporary directory.  Each runs whole (the peers as
// processes, ours in process) several rounds, side by side in one run; the
// best times and the ratios (ours / peer) are printed.

#include "CPP_Manager.h"

#include "UT_String.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const int theMacros = 5000;
const int theRounds = 5;

typedef std::chrono::steady_clock Clock;

double
seconds(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

int
writeInput(const std::string &dir)
{
    int lines = 0;
    std::ofstream macros(dir + "/inc/macros.h");
    macros << "#ifndef MACROS_H\n#define MACROS_H\n";
    lines += 2;
    for (int i = 0; i < theMacros; i++, lines++)
    {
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
    for (int i = 0; lines < 100000 || i % 100 != 0; i++)
    {
        if (i % 100 == 0)
        {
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

double
runOurs(const std::string &dir, size_t &bytes, std::string *text = nullptr)
{
    auto t0 = Clock::now();
    CPP_Manager cpp(0, nullptr);
    std::string inc = dir + "/inc";
    char *argv[] = {(char *)"cpp", (char *)"-P", (char *)"-I", &inc[0], nullptr};
    cpp.setOptions(4, argv);
    std::string main = dir + "/main.zel";
    if (!cpp.open(main.c_str(), 0))
        return -1;
    UT_String line;
    bytes = 0;
    while (cpp.getLine(line))
    {
        bytes += (size_t)line.length();
        if (text)
            *text += line.nonNullBuffer();
    }
    return seconds(t0);
}

double
runPeer(const char *command, const std::string &dir, const char *out = "/dev/null")
{
    std::string cmd = std::string("LC_ALL=C ") + command + " -P -I '" + dir +
                      "/inc' '" + dir + "/main.zel' > " + out + " 2>/dev/null";
    auto t0 = Clock::now();
    int status = std::system(cmd.c_str());
    double t = seconds(t0);
    return status == 0 ? t : -1;
}
} // namespace

int
main()
{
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
    double ours = 1e9, mcpp = 1e9, cpp = 1e9;
    size_t bytes = 0;
    for (int r = 0; r < theRounds; r++)
    {
        double t = runOurs(dir, bytes);
        if (t >= 0 && t < ours)
            ours = t;
        if (haveMcpp && (t = runPeer("mcpp", dir)) >= 0 && t < mcpp)
            mcpp = t;
        if (haveCpp && (t = runPeer("cpp", dir)) >= 0 && t < cpp)
            cpp = t;
    }
    std::printf("CPP_Manager (in process):  %.3f s  (%zu bytes out)\n", ours, bytes);
    if (haveMcpp)
        std::printf("mcpp -P (process):         %.3f s\n", mcpp);
    if (haveCpp)
        std::printf("cpp -P (process):          %.3f s\n", cpp);
    if (haveMcpp)
        std::printf("ratio ours / mcpp:         %.3f\n", ours / mcpp);
    if (haveCpp)
        std::printf("ratio ours / cpp -P:       %.3f\n", ours / cpp);
    if (std::getenv("BENCH_CPP_KEEP"))
        return 0;
    // The outputs agree once white space is removed.
    std::string text;
    runOurs(dir, bytes, &text);
    std::string mine = squeeze(text);
    if (haveMcpp && runPeer("mcpp", dir, (dir + "/mcpp.out").c_str()) >= 0)
        std::printf("same output as mcpp:       %s\n",
                    squeeze(readAll(dir + "/mcpp.out")) == mine ? "yes" : "NO");
    if (haveCpp && runPeer("cpp", dir, (dir + "/cpp.out").c_str()) >= 0)
        std::printf("same output as cpp -P:     %s\n",
                    squeeze(readAll(dir + "/cpp.out")) == mine ? "yes" : "NO");
    std::string rm = "rm -rf '" + dir + "'";
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
