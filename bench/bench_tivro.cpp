// tivro playing 240 frames of 1920x1080 RGBA from disk, as a whole process
// on Qt's offscreen platform with its frame log, once as 8-bit PNG and once
// as half-float EXR (zip), the frames made here (a gradient with noise, so
// that they compress about as renders do).
//  (a) -C precache, then real-time play at 24 fps: the precache time (start
//      to the first frame played after frame 1) and the sustained rate (the
//      fewest frames first shown in any one-second window of the play).
//  (b) no precache, as fast as it plays: frames a second beside
//      "ffmpeg -f image2 ... -f null -" and "mpv --vo=null --untimed mf://..."
//      decoding the same files, every side on one thread (tivro under
//      CORVANE_MAXTHREADS=1, ffmpeg -threads 1, mpv --vd-lavc-threads=1);
//      rounds alternate ours and the peers', medians give ours / peer in
//      time (at most 1.0 is as fast or faster).
// Peak memory (VmHWM) of each tivro run is printed beside its -m limit.
// Settings: CORVANE_BENCH_TIVRO_FRAMES (default 240), ..._ROUNDS (3; with
// 0 only (a) runs), ..._MB (the -m limit, default 4096).  The frames are
// kept in bench-data/tivro/ under the build and made again when missing.

#include <OpenImageIO/imageio.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace
{
const int theWidth = 1920, theHeight = 1080;

int
setting(const char *name, int def, int least = 1)
{
    const char *v = std::getenv(name);
    return v && *v ? std::max(least, std::atoi(v)) : def;
}

std::string
buildDir()
{
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0)
        return ".";
    exe[n] = '\0';
    std::string dir(exe);
    dir = dir.substr(0, dir.rfind('/')); // bench/
    return dir.substr(0, dir.rfind('/'));
}

double
median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

std::string
frameName(const std::string &dir, int f, const char *ext)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), "/frame.%04d.%s", f, ext);
    return dir + buf;
}

// Frame f: a diagonal gradient that shifts with f, with about +-2% noise.
bool
writeFrame(const std::string &png, const std::string &exr, int f)
{
    std::vector<float> px(size_t(theWidth) * theHeight * 4);
    uint64_t s = 0x9e3779b97f4a7c15ull * uint64_t(f + 1);
    for (int y = 0; y < theHeight; ++y)
        for (int x = 0; x < theWidth; ++x)
        {
            float *p = &px[(size_t(y) * theWidth + x) * 4];
            const float u = float(x) / theWidth, v = float(y) / theHeight, t = float(f) / 240.0f;
            const float base[3] = {0.15f + 0.7f * u, 0.2f + 0.6f * v * (1 - t), 0.3f + 0.5f * (1 - u) * t};
            for (int c = 0; c < 3; ++c)
            {
                s = s * 6364136223846793005ull + 1442695040888963407ull;
                const float n = (float((s >> 40) & 0xffff) / 65535.0f - 0.5f) * 0.04f;
                p[c] = std::min(1.0f, std::max(0.0f, base[c] + n));
            }
            p[3] = 1.0f;
        }
    auto write = [&](const std::string &name, OIIO::TypeDesc type, const char *compression) {
        auto out = OIIO::ImageOutput::create(name);
        if (!out)
            return false;
        OIIO::ImageSpec spec(theWidth, theHeight, 4, type);
        spec.attribute("compression", compression);
        const std::string tmp = name + ".part." + std::string(name.substr(name.rfind('.') + 1));
        bool ok = out->open(tmp, spec) && out->write_image(OIIO::TypeDesc::FLOAT, px.data());
        ok = out->close() && ok;
        if (ok)
            std::filesystem::rename(tmp, name);
        return ok;
    };
    return write(png, OIIO::TypeDesc::UINT8, "zip") && write(exr, OIIO::TypeDesc::HALF, "zip");
}

bool
makeFrames(const std::string &png, const std::string &exr, int frames)
{
    std::filesystem::create_directories(png);
    std::filesystem::create_directories(exr);
    std::atomic<int> next{1};
    std::atomic<bool> ok{true};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int f; (f = next++) <= frames && ok;)
            {
                const std::string a = frameName(png, f, "png"), b = frameName(exr, f, "exr");
                if (!std::filesystem::exists(a) || !std::filesystem::exists(b))
                    if (!writeFrame(a, b, f))
                        ok = false;
            }
        });
    for (std::thread &w : workers)
        w.join();
    return ok;
}

// A child process with extra environment, its output thrown away.
pid_t
spawn(const std::vector<std::string> &args, const std::vector<std::string> &env)
{
    std::vector<std::string> envs;
    for (char **e = environ; *e; ++e)
        envs.push_back(*e);
    for (const std::string &e : env)
        envs.push_back(e);
    std::vector<char *> argv, envp;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string &e : envs)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

// Wall seconds of a process run to its end; negative when it fails.
double
timeProcess(const std::vector<std::string> &args, const std::vector<std::string> &env)
{
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = spawn(args, env);
    int st = 0;
    if (pid < 0 || ::waitpid(pid, &st, 0) != pid || !WIFEXITED(st) || WEXITSTATUS(st) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

long
peakKb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// The frames of a frame log with the time each was first shown.
std::vector<std::pair<int, double>>
readLog(const std::string &path)
{
    std::vector<std::pair<int, double>> out;
    std::map<int, bool> seen;
    std::ifstream in(path);
    int f;
    double t;
    while (in >> f >> t)
        if (!seen[f])
        {
            seen[f] = true;
            out.emplace_back(f, t);
        }
    return out;
}

struct TivroRun
{
    bool ok = false;
    double wall = 0;     // start to the last frame shown
    double precache = 0; // start to the first frame shown after frame 1
    double playRate = 0; // frames a second from frame 2 to the last
    int sustained = 0;   // fewest frames first shown in any one-second window
    long peakKb = 0;
};

TivroRun
runTivro(const std::string &tivro, const std::string &pattern, int frames, bool precache,
         int mb, const std::vector<std::string> &env)
{
    TivroRun r;
    char logName[] = "/tmp/bench_tivro_log_XXXXXX";
    const int fd = ::mkstemp(logName);
    if (fd < 0)
        return r;
    ::close(fd);
    std::vector<std::string> args = {tivro, "-m", std::to_string(mb), "-p", "-P", "once"};
    if (precache)
    {
        args.insert(args.begin() + 1, "-C");
        args.insert(args.end(), {"-r", "24"});
    }
    args.push_back(pattern);
    std::vector<std::string> e = env;
    e.push_back("QT_QPA_PLATFORM=offscreen");
    e.push_back(std::string("CORVANE_TIVRO_FRAMELOG=") + logName);
    e.push_back("CORVANE_MAXTHREADS=1");
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = spawn(args, e);
    if (pid < 0)
        return r;
    std::vector<std::pair<int, double>> log;
    for (;;)
    {
        log = readLog(logName);
        const bool done = !log.empty() && log.back().first == frames;
        int st;
        const bool gone = ::waitpid(pid, &st, WNOHANG) == pid;
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (done || gone || s > 300)
        {
            if (!gone)
            {
                r.peakKb = peakKb(pid);
                ::kill(pid, SIGTERM);
                ::waitpid(pid, &st, 0);
            }
            r.ok = done;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::remove(logName);
    if (!r.ok || log.size() < 3)
        return r;
    // The log's times count from the viewer's start.
    r.wall = log.back().second;
    r.precache = log[1].second;
    r.playRate = double(log.size() - 2) / std::max(1e-9, log.back().second - log[1].second);
    r.sustained = INT_MAX;
    for (size_t i = 1; i < log.size(); ++i)
    {
        if (log[i].second + 1.0 > log.back().second)
            break;
        int n = 0;
        for (size_t j = i; j < log.size() && log[j].second < log[i].second + 1.0; ++j)
            ++n;
        r.sustained = std::min(r.sustained, n);
    }
    if (r.sustained == INT_MAX)
        r.sustained = 0;
    return r;
}
} // namespace

int
main()
{
    const std::string build = buildDir();
    const std::string tivro = build + "/programs/tivro/tivro";
    if (::access(tivro.c_str(), X_OK) != 0)
    {
        std::fprintf(stderr, "bench_tivro: %s not built\n", tivro.c_str());
        return 1;
    }
    const int frames = setting("CORVANE_BENCH_TIVRO_FRAMES", 240);
    const int rounds = setting("CORVANE_BENCH_TIVRO_ROUNDS", 3, 0);
    const int mb = setting("CORVANE_BENCH_TIVRO_MB", 4096);
    const std::string data = build + "/bench-data/tivro";
    const std::string pngDir = data + "/png", exrDir = data + "/exr";
    std::printf("making %d frames of %dx%d in %s (kept for later runs)\n", frames, theWidth, theHeight,
                data.c_str());
    std::fflush(stdout);
    if (!makeFrames(pngDir, exrDir, frames))
    {
        std::fprintf(stderr, "bench_tivro: cannot write the frames in %s\n", data.c_str());
        return 1;
    }
    const std::vector<std::string> env = {"CORVANE_IMAGE_DSO_PATH=" + build + "/plugins/exrio"};
    bool ok = true;
    for (const char *ext : {"png", "exr"})
    {
        const std::string dir = std::string(ext) == "png" ? pngDir : exrDir;
        const std::string tivroPattern = dir + "/frame.$F4." + ext;
        double bytes = 0;
        for (int f = 1; f <= frames; ++f)
            bytes += double(std::filesystem::file_size(frameName(dir, f, ext)));
        std::printf("\n== %d frames %dx%d %s, %.1f MB a frame on disk, -m %d\n", frames, theWidth,
                    theHeight, std::string(ext) == "png" ? "RGBA8 PNG" : "RGBA half EXR (zip)",
                    bytes / frames / 1e6, mb);

        // (a) precache, then real time at 24 fps.
        TivroRun a = runTivro(tivro, tivroPattern, frames, true, mb, env);
        if (!a.ok)
        {
            std::fprintf(stderr, "bench_tivro: tivro -C did not show frame %d of %s\n", frames,
                         tivroPattern.c_str());
            ok = false;
        }
        else
            std::printf("(a) -C, real time 24 fps: precache %.2f s, play %.2f fps, sustained %d fps "
                        "(lowest one-second window; goal 24), peak memory %.0f MB of -m %d\n",
                        a.precache, a.playRate, a.sustained, a.peakKb / 1024.0, mb);
        std::fflush(stdout);

        // (b) no precache, as fast as each plays, rounds alternating.
        const std::string ffmpegPattern = dir + "/frame.%04d." + ext;
        const std::vector<std::string> ffmpeg = {"ffmpeg", "-v", "error", "-threads", "1", "-f", "image2",
                                                 "-framerate", "24", "-i", ffmpegPattern, "-threads", "1",
                                                 "-f", "null", "-"};
        const std::vector<std::string> mpv = {"mpv", "--no-config", "--vo=null", "--ao=null", "--untimed",
                                              "--vd-lavc-threads=1", "--mf-fps=24",
                                              "mf://" + dir + "/frame.*." + ext};
        std::vector<double> ours, ff, mp;
        long peak = 0;
        for (int r = 0; r < rounds; ++r)
        {
            TivroRun b = runTivro(tivro, tivroPattern, frames, false, mb, env);
            const double f = timeProcess(ffmpeg, {});
            const double m = timeProcess(mpv, {});
            if (!b.ok || f < 0 || m < 0)
            {
                std::fprintf(stderr, "bench_tivro: a run failed (tivro %d, ffmpeg %.1f, mpv %.1f)\n",
                             int(b.ok), f, m);
                ok = false;
                break;
            }
            ours.push_back(b.wall);
            ff.push_back(f);
            mp.push_back(m);
            peak = std::max(peak, b.peakKb);
        }
        if (ours.empty())
            continue;
        const double o = median(ours), f = median(ff), m = median(mp);
        std::printf("(b) as fast as it plays, whole processes, medians of %d rounds, one thread each:\n",
                    int(ours.size()));
        std::printf("    %-7s %8.2f s %8.1f fps  peak memory %.0f MB of -m %d\n", "tivro", o, frames / o,
                    peak / 1024.0, mb);
        std::printf("    %-7s %8.2f s %8.1f fps  tivro/ffmpeg %.3f\n", "ffmpeg", f, frames / f, o / f);
        std::printf("    %-7s %8.2f s %8.1f fps  tivro/mpv %.3f (goal <= 1.0)\n", "mpv", m, frames / m,
                    o / m);
        std::fflush(stdout);
    }
    return ok ? 0 : 1;
}
