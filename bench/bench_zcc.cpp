// Whole-process timings of zcc on generated shaders of 1k, 10k and 100k
// statements (10k distinct constants, 1000 inline calls), beside
// glslangValidator compiling a GLSL shader of the same statement count.
// Wall time and peak resident size (from wait4) are printed with the ratios
// ours / peer.
//
//   bench_zcc [rounds]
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

int
main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const char *tmp = std::getenv("TMPDIR");
    const std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_zcc_"
                            + std::to_string(getpid());
    if (mkdir(dir.c_str(), 0700) != 0)
    {
        std::fprintf(stderr, "bench_zcc: cannot make %s\n", dir.c_str());
        return 1;
    }
    const std::string peer = "/usr/bin/glslangValidator";
    std::printf("%-10s %12s %10s %12s %10s %9s %9s\n", "statements", "zcc s", "zcc MiB",
                "glslang s", "glsl MiB", "time x", "mem x");
    int failures = 0;
    for (int n : {1000, 10000, 100000})
    {
        const std::string zsl = dir + "/gen" + std::to_string(n) + ".zsl";
        const std::string frag = dir + "/gen" + std::to_string(n) + ".frag";
        if (!writeFile(zsl, zelShader(n)) || !writeFile(frag, glslShader(n)))
            return 1;
        std::vector<double> ours, oursMem, theirs, theirsMem;
        for (int r = 0; r < rounds; ++r)
        {
            Run a, b;
            if (!runProgram({ZCC_BIN, "-o", dir + "/out", zsl}, a))
                ++failures;
            if (!runProgram({peer, frag}, b))
                ++failures;
            ours.push_back(a.seconds);
            oursMem.push_back(a.mib);
            theirs.push_back(b.seconds);
            theirsMem.push_back(b.mib);
        }
        const double t = median(ours), tm = median(oursMem);
        const double g = median(theirs), gm = median(theirsMem);
        std::printf("%-10d %12.3f %10.1f %12.3f %10.1f %9.2f %9.2f\n", n, t, tm, g, gm,
                    g > 0 ? t / g : 0, gm > 0 ? tm / gm : 0);
        unlink(zsl.c_str());
        unlink(frag.c_str());
    }
    const std::string out = dir + "/out.zel";
    unlink(out.c_str());
    rmdir(dir.c_str());
    if (failures)
        std::fprintf(stderr, "bench_zcc: %d runs failed\n", failures);
    return failures ? 1 : 0;
}
