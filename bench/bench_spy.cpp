// spy in a directory of 100,000 entries: time to the first full screen and
// to a refresh, beside "ls -la" on the same directory (the work floor) and
// the peer file manager nnn, both file managers driven through tmux.  The
// screen is polled with capture-pane, which costs both managers alike.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

// Every measurement here is a manual one: a case takes steady_clock readings around a shell
// command, or around a wait until an expected text turns up on a captured terminal screen. The
// shared Tree supplies the directory being listed and an empty home, and a Tmux object runs one
// program in a terminal of its own. The cases leave their means in theMeans through record(), and
// main prints ratios from that map once the benchmarks have run. The tree has to exist before the
// first timed iteration, so main builds it up front.
const int theEntries = 100000;
// The names used as keys in record() calls must match those main passes to its ratio lambda, as a
// name without an entry drops its line.
std::map<std::string, double> theMeans;   // seconds per iteration

// Makes s one shell word. A single quote inside closes the quoting, adds an escaped quote and
// opens it again, so it's becomes 'it'\''s'. This nests: a command holding quoted paths can be
// quoted once more as a whole.
std::string
quote(const std::string &s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Owns the temporary directory for the life of the process: the constructor fills it with empty
// files, the destructor removes it.
struct Tree
{
    std::string root, dir, home;
    Tree()
    {
        char tmpl[] = "/tmp/bench_spyXXXXXX";
        // mkdtemp replaces the X's in tmpl in place. On failure root becomes plain /tmp, a case
        // the destructor has to recognise.
        root = ::mkdtemp(tmpl) ? tmpl : "/tmp";
        dir = root + "/big";
        home = root + "/home";
        ::mkdir(dir.c_str(), 0755);
        ::mkdir(home.c_str(), 0755);
        char name[64];
        for (int i = 0; i < theEntries; i++)
        {
            // The leading slash lets name be appended straight to dir; i = 42 gives
            // /file000042.dat.
            std::snprintf(name, sizeof(name), "/file%06d.dat", i);
            int fd = ::open((dir + name).c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0)
                ::close(fd);
        }
        // a hidden entry: nnn's hidden-file toggle re-reads the directory
        int fd = ::open((dir + "/.marker").c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    ~Tree()
    {
        // The 14 characters are exactly the prefix of the mkdtemp template. With the fallback root
        // "/tmp" the comparison fails, which keeps rm -rf away from the whole of /tmp.
        if (root.compare(0, 14, "/tmp/bench_spy") == 0)
        {
            int r = ::system(("rm -rf " + quote(root)).c_str());
            (void)r;
        }
    }
};

Tree &
tree()
{
    // Built by the first call and destroyed after main returns, which is when the files are
    // deleted.
    static Tree t;
    return t;
}

// One private tmux server with a single session named s. The destructor kills the server, so the
// program under test goes with the object.
class Tmux
{
public:
    explicit Tmux(const std::string &cmd)
    {
        static int serial = 0;
        // Process id plus serial gives every instance its own socket, such as benchspy-4242-0 and
        // then benchspy-4242-1, so a new server never meets one that is still shutting down.
        mySocket = "benchspy-" + std::to_string(::getpid()) + "-" +
                   std::to_string(serial++);
        // The null config keeps the user's tmux settings out, and the fixed 80x24 size gives both
        // managers the same screen to draw. The trailing sleep holds the pane open if the program
        // exits early.
        run("-f /dev/null new-session -d -s s -x 80 -y 24 " +
            quote(cmd + "; sleep 600"));
    }
    ~Tmux() { run("kill-server"); }
    void run(const std::string &args)
    {
        // The status is dropped; a tmux that failed to start shows up later as a waitFor()
        // timeout.
        int r = ::system(("tmux -L " + mySocket + " " + args +
                          " >/dev/null 2>&1").c_str());
        (void)r;
    }
    std::string screen()
    {
        FILE *fp = ::popen(("tmux -L " + mySocket +
                            " capture-pane -p -t s 2>/dev/null").c_str(), "r");
        std::string out;
        if (!fp)
            return out;
        char buf[8192];
        size_t n;
        while ((n = ::fread(buf, 1, sizeof(buf), fp)) > 0)
            out.append(buf, n);
        ::pclose(fp);
        return out;
    }
    // Matches text anywhere on the screen, so a caller must pick one that is not already showing,
    // or the wait ends at once. The result is late by up to one poll: the 2 ms sleep plus the cost
    // of a capture.
    bool waitFor(const std::string &text, int ms = 60000)
    {
        auto end = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
        {
            if (screen().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // k reaches the shell unquoted and tmux takes each word as a key: "C-l V" is Ctrl-L followed
    // by V.
    void keys(const std::string &k) { run("send-keys -t s " + k); }

private:
    std::string mySocket;
};

std::string
spyCommand()
{
    // $SPY_BINARY, else the program of the same build tree
    const char *bin = std::getenv("SPY_BINARY");
    std::string spy;
    if (bin && *bin)
        spy = bin;
    else
    {
        char self[4096];
        // readlink adds no terminator, so the string below is built from the returned length.
        ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
        std::string exe = n > 0 ? std::string(self, (size_t)n) : std::string();
        size_t slash = exe.find_last_of('/');
        // For /b/bench/bench_spy, dir is /b/bench and the program is looked for at
        // /b/bench/../programs/spy/spy.
        std::string dir = slash == std::string::npos ? "." : exe.substr(0, slash);
        spy = dir + "/../programs/spy/spy";
    }
    return "cd " + quote(tree().dir) + " && env TERM=screen HOME=" +
           quote(tree().home) + " SHELL=/bin/sh SPY_SPLASH_DELAY=0 " +
           quote(spy);
}

std::string
nnnCommand()
{
    return "cd " + quote(tree().dir) + " && env TERM=screen HOME=" +
           quote(tree().home) + " nnn -Q";
}

bool
haveNnn()
{
    return ::system("command -v nnn >/dev/null 2>&1") == 0;
}

double
seconds(std::chrono::steady_clock::time_point a,
        std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void
record(benchmark::State &state, const char *name, double total)
{
    // The check avoids dividing by zero. A repeated benchmark overwrites its earlier entry, so the
    // last repetition counts.
    if (state.iterations())
        theMeans[name] = total / (double)state.iterations();
}

void
BM_LsLa(benchmark::State &state)
{
    std::string cmd = "ls -la " + quote(tree().dir) + " >/dev/null";
    double total = 0;
    for (auto _ : state)
    {
        auto a = std::chrono::steady_clock::now();
        int r = ::system(cmd.c_str());
        auto b = std::chrono::steady_clock::now();
        (void)r;
        total += seconds(a, b);
        state.SetIterationTime(seconds(a, b));
    }
    record(state, "ls", total);
}

// Times a fresh terminal running command until text shows, once per
// iteration; the mean is recorded as name.
void
timeFirstScreen(benchmark::State &state, const std::string &command, const std::string &text,
                const char *error, const char *name)
{
    double total = 0;
    for (auto _ : state)
    {
        auto a = std::chrono::steady_clock::now();
        // Starting the tmux server falls inside the timed span, for spy and nnn alike. The object
        // dies at the end of the loop body, after b is taken, so kill-server is not timed.
        Tmux t(command);
        if (!t.waitFor(text))
            state.SkipWithError(error);
        auto b = std::chrono::steady_clock::now();
        total += seconds(a, b);
        state.SetIterationTime(seconds(a, b));
    }
    record(state, name, total);
}

// Keys sent and the text that shows once they have taken effect.
struct Refresh
{
    std::string keys, shown;
};

// Times refreshes of the program in t, even and odd iterations taking
// turns so that every one changes the screen; the mean is recorded as name.
void
timeRefresh(benchmark::State &state, Tmux &t, const Refresh &even, const Refresh &odd,
            const char *error, const char *name)
{
    double total = 0;
    int i = 0;
    for (auto _ : state)
    {
        // Iterations 0, 2, 4 use even and 1, 3, 5 use odd. Each one's text must be gone from the
        // screen once the other has taken effect.
        const Refresh &r = (i++ % 2) == 0 ? even : odd;
        auto a = std::chrono::steady_clock::now();
        t.keys(r.keys);
        if (!t.waitFor(r.shown))
            state.SkipWithError(error);
        auto b = std::chrono::steady_clock::now();
        total += seconds(a, b);
        state.SetIterationTime(seconds(a, b));
    }
    record(state, name, total);
}

void
BM_SpyFirstScreen(benchmark::State &state)
{
    timeFirstScreen(state, spyCommand(), "Page 1/", "spy did not draw its first screen",
                    "spy first");
}

void
BM_SpyRefresh(benchmark::State &state)
{
    // One session serves all iterations; its start-up is waited for here, outside the timed loop.
    Tmux t(spyCommand());
    if (!t.waitFor("Page 1/"))
    {
        state.SkipWithError("spy did not start");
        return;
    }
    // the refresh re-reads the directory; the message after it marks that
    // it has been drawn
    timeRefresh(state, t, {"C-l V", "Spy Version"}, {"C-l I", "Memory:"},
                "spy did not refresh", "spy refresh");
}

void
BM_NnnFirstScreen(benchmark::State &state)
{
    if (!haveNnn())
    {
        state.SkipWithError("nnn is not installed");
        return;
    }
    timeFirstScreen(state, nnnCommand(), "1/" + std::to_string(theEntries),
                    "nnn did not draw its first screen", "nnn first");
}

void
BM_NnnRefresh(benchmark::State &state)
{
    if (!haveNnn())
    {
        state.SkipWithError("nnn is not installed");
        return;
    }
    Tmux t(nnnCommand());
    // The status count is 100000 without the .marker entry and 100001 with it. Neither text
    // contains the other, so each toggle can be told apart.
    std::string hidden = "/" + std::to_string(theEntries);
    std::string shown = "/" + std::to_string(theEntries + 1);
    if (!t.waitFor(hidden))
    {
        state.SkipWithError("nnn did not start");
        return;
    }
    // toggling hidden entries makes nnn read the directory again
    timeRefresh(state, t, {".", shown}, {".", hidden + " "}, "nnn did not refresh",
                "nnn refresh");
}

// UseManualTime makes the library report the SetIterationTime values, and the fixed counts keep it
// from choosing its own number of slow iterations.
BENCHMARK(BM_LsLa)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpyFirstScreen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NnnFirstScreen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpyRefresh)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NnnRefresh)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int
main(int argc, char **argv)
{
    ::unsetenv("TMUX");
    benchmark::Initialize(&argc, argv);
    tree();
    benchmark::RunSpecifiedBenchmarks();
    // Prints nothing unless both means exist and the divisor is positive, as when nnn is absent or
    // a filter left a case out. Means of 0.5 s and 0.25 s print 2.00 (500.0 ms / 250.0 ms).
    auto ratio = [](const char *a, const char *b) {
        if (theMeans.count(a) && theMeans.count(b) && theMeans[b] > 0)
            std::printf("%-12s / %-12s = %6.2f  (%.1f ms / %.1f ms)\n", a, b,
                        theMeans[a] / theMeans[b], theMeans[a] * 1e3,
                        theMeans[b] * 1e3);
    };
    ratio("spy first", "ls");
    ratio("spy first", "nnn first");
    ratio("spy refresh", "ls");
    ratio("spy refresh", "nnn refresh");
    benchmark::Shutdown();
    return 0;
}
