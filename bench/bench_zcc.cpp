// Whole-process timings of zcc on generated shaders of 1k, 10k, 100k and 1M
// statements (10k distinct constants, 1000 inline calls), beside
// glslangValidator on a GLSL shader of the same statements.  The main ratio
// is against "glslangValidator -V", which like zcc parses, checks and writes
// code (SPIR-V); its front end alone (no -V: nothing generated) is beside
// it.  Runs alternate; medians of the rounds.  Wall time, CPU time and peak
// resident size (from wait4) are printed with the ratios ours / peer.
//
//   bench_zcc [rounds] [--before <zcc>] [--max <statements>]
//     --before: an older zcc timed in the same rounds
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
typedef std::chrono::steady_clock Clock;

struct Run
{
    double seconds = 0;
    double cpu = 0;
    double mib = 0;
};

// Runs the program with its arguments (output discarded); false when it fails.
bool
runProgram(const std::vector<std::string> &args, Run &run)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);
    const Clock::time_point t0 = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0)
    {
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage ru;
    if (wait4(pid, &status, 0, &ru) != pid)
        return false;
    run.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    run.mib = double(ru.ru_maxrss) / 1024.0;
    run.cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec)
              + 1e-6 * double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double
median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

const int theConstants = 10000;
const int theCalls = 1000;

// The i-th distinct constant (an exact binary fraction, so both languages
// read the same value).
std::string
constant(int i)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%d.%03d", 1 + i / 1000, (i % 1000) + 1);
    return buf;
}

// One statement per line: each adds constants to a; some call f.
template <typename Head>
std::string
body(int statements, Head head)
{
    std::string text;
    const int perStatement = std::max(1, (theConstants + statements - 1) / statements);
    const int callEvery = std::max(1, statements / theCalls);
    int next = 0, calls = 0;
    for (int s = 0; s < statements; ++s)
    {
        std::string line = "    a = ";
        if (s % callEvery == 0 && calls < theCalls)
        {
            line += "f(a)";
            ++calls;
        }
        else
            line += "a";
        for (int k = 0; k < perStatement; ++k)
            line += " + " + constant(next++ % theConstants);
        text += line + ";\n";
    }
    return head(text);
}

std::string
zelShader(int statements)
{
    return body(statements, [](const std::string &b) {
        return "float f(float x) { return x * 0.5 + 1; }\n"
               "surface gen()\n{\n    float a = 0;\n" + b + "    Cf = a;\n}\n";
    });
}

std::string
glslShader(int statements)
{
    return body(statements, [](const std::string &b) {
        return "#version 450\n"
               "layout(location = 0) out vec4 color;\n"
               "float f(float x) { return x * 0.5 + 1.0; }\n"
               "void main()\n{\n    float a = 0.0;\n" + b + "    color = vec4(a);\n}\n";
    });
}

bool
writeFile(const std::string &path, const std::string &text)
{
    std::ofstream os(path, std::ios::binary);
    os << text;
    os.close();
    return !os.fail();
}
} // namespace

// The medians of one program's rounds.
struct Series
{
    std::vector<double> wall, cpu, mib;
    void add(const Run &r)
    {
        wall.push_back(r.seconds);
        cpu.push_back(r.cpu);
        mib.push_back(r.mib);
    }
    double w() const { return median(wall); }
    double c() const { return median(cpu); }
    double m() const { return median(mib); }
};

int
main(int argc, char **argv)
{
    int rounds = 3, maxStatements = 1000000;
    std::string before;
    for (int i = 1; i < argc; ++i)
    {
        if (!strcmp(argv[i], "--before") && i + 1 < argc)
            before = argv[++i];
        else if (!strcmp(argv[i], "--max") && i + 1 < argc)
            maxStatements = std::atoi(argv[++i]);
        else
            rounds = std::max(1, std::atoi(argv[i]));
    }
    const char *tmp = std::getenv("TMPDIR");
    const std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_zcc_"
                            + std::to_string(getpid());
    if (mkdir(dir.c_str(), 0700) != 0)
    {
        std::fprintf(stderr, "bench_zcc: cannot make %s\n", dir.c_str());
        return 1;
    }
    const std::string peer = "/usr/bin/glslangValidator";
    std::printf("zcc writes the .zel code; glslangValidator -V writes SPIR-V (the main "
                "ratio); glslangValidator alone parses and checks only.\n"
                "Medians of %d alternating rounds; wall s / cpu s / peak MiB.\n",
                rounds);
    std::printf("%-10s %-24s %9s %9s %9s %9s %9s %9s\n", "statements", "program", "wall s",
                "cpu s", "MiB", "wall x", "cpu x", "mem x");
    int failures = 0;
    for (int n : {1000, 10000, 100000, 1000000})
    {
        if (n > maxStatements)
            break;
        const std::string zsl = dir + "/gen" + std::to_string(n) + ".zsl";
        const std::string frag = dir + "/gen" + std::to_string(n) + ".frag";
        if (!writeFile(zsl, zelShader(n)) || !writeFile(frag, glslShader(n)))
            return 1;
        Series ours, old, spirv, front;
        for (int r = 0; r < rounds; ++r)
        {
            Run a, b, c, d;
            if (!runProgram({ZCC_BIN, "-o", dir + "/out", zsl}, a))
                ++failures;
            if (!runProgram({peer, "-V", "-o", dir + "/out.spv", frag}, b))
                ++failures;
            if (!runProgram({peer, frag}, c))
                ++failures;
            ours.add(a);
            spirv.add(b);
            front.add(c);
            if (!before.empty())
            {
                if (!runProgram({before, "-o", dir + "/out", zsl}, d))
                    ++failures;
                old.add(d);
            }
        }
        auto row = [&](const char *name, const Series &s, const Series *against) {
            std::printf("%-10d %-24s %9.3f %9.3f %9.1f", n, name, s.w(), s.c(), s.m());
            if (against)
                std::printf(" %9.2f %9.2f %9.2f", s.w() / against->w(), s.c() / against->c(),
                            s.m() / against->m());
            std::printf("\n");
        };
        row("zcc / glslang -V", ours, &spirv);
        row("zcc / glslang front end", ours, &front);
        if (!before.empty())
            row("zcc --before / -V", old, &spirv);
        row("glslangValidator -V", spirv, nullptr);
        row("glslangValidator", front, nullptr);
        unlink(zsl.c_str());
        unlink(frag.c_str());
    }
    unlink((dir + "/out.zel").c_str());
    unlink((dir + "/out.spv").c_str());
    rmdir(dir.c_str());
    if (failures)
        std::fprintf(stderr, "bench_zcc: %d runs failed\n", failures);
    return failures ? 1 : 0;
}
