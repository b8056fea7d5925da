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
//      rounds alternate ours and the peers', medians of each process's CPU
//      time (user + system, from wait4) give ours / peer (at most 1.0 is as
//      fast or faster); wall times are printed beside them.  Run the bench
//      under taskset -c N to pin every side to one core.
// Each side's work and result: the PNG frames are decoded once more through
// the image library as tivro reads them, through OpenImageIO directly and
// by ffmpeg into raw RGBA, and a hash of every frame's pixels is printed
// for each.  Peak memory (VmHWM) of each tivro run is printed beside its -m
// limit.  Settings: CORVANE_BENCH_TIVRO_FRAMES (default 240), ..._ROUNDS (3;
// with 0 only (a) runs), ..._MB (the -m limit, default 4096), ..._OLD (the
// path of another tivro, an older build, timed in the same rounds),
// ..._FORMATS ("png exr"), ..._PRECACHE (1; 0 skips (a)).  The
// frames are kept in bench-data/tivro/ under the build and made again when
// missing.

#include "IMG_File.h"
#include "IMG_FileParms.h"
#include "IMG_Stat.h"

#include <OpenImageIO/imageio.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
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
#include <memory>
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

// A child process with extra environment, its output thrown away (or sent
// to the descriptor out).
pid_t
spawn(const std::vector<std::string> &args, const std::vector<std::string> &env, int out = -1)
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
    if (out >= 0)
        posix_spawn_file_actions_adddup2(&fa, out, 1);
    else
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

double
cpuSeconds(const struct rusage &ru)
{
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           1e-6 * double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
}

struct ProcessTime
{
    double wall = -1; // negative when the run failed
    double cpu = 0;
};

// A process run to its end.
ProcessTime
timeProcess(const std::vector<std::string> &args, const std::vector<std::string> &env)
{
    ProcessTime t;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = spawn(args, env);
    int st = 0;
    struct rusage ru;
    if (pid < 0 || ::wait4(pid, &st, 0, &ru) != pid || !WIFEXITED(st) || WEXITSTATUS(st) != 0)
        return t;
    t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    t.cpu = cpuSeconds(ru);
    return t;
}

// FNV-1a over a frame's bytes, and the frames' hashes folded in order.
uint64_t
hashBytes(const uint8_t *p, size_t n, uint64_t h = 1469598103934665603ull)
{
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

struct FrameHashes
{
    int frames = 0;
    uint64_t all = 1469598103934665603ull;
    void add(const uint8_t *p, size_t n)
    {
        const uint64_t h = hashBytes(p, n);
        all = hashBytes(reinterpret_cast<const uint8_t *>(&h), sizeof(h), all);
        ++frames;
    }
};

// The frames as tivro reads them: 8-bit colour and alpha, rows top first.
FrameHashes
hashThroughImageLibrary(const std::string &dir, int frames)
{
    FrameHashes h;
    std::vector<uint8_t> image;
    for (int f = 1; f <= frames; ++f)
    {
        IMG_FileParms parms;
        parms.setDataType(IMG_UCHAR);
        parms.selectPlanes("C A");
        std::unique_ptr<IMG_File> file(IMG_File::open(frameName(dir, f, "png").c_str(), &parms));
        if (!file)
            return h;
        const int64_t row = file->getStat().bytesPerScanline();
        const int rows = int(file->getStat().getDataHeight());
        image.resize(size_t(row) * size_t(rows));
        for (int y = 0; y < rows; ++y)
            if (!file->readIntoBuffer(y, image.data() + size_t(row) * size_t(y)))
                return h;
        h.add(image.data(), image.size());
    }
    return h;
}

FrameHashes
hashThroughOpenImageIO(const std::string &dir, int frames)
{
    FrameHashes h;
    std::vector<uint8_t> image;
    for (int f = 1; f <= frames; ++f)
    {
        OIIO::ImageSpec config;
        config.attribute("oiio:UnassociatedAlpha", 1);
        auto in = OIIO::ImageInput::open(frameName(dir, f, "png"), &config);
        if (!in)
            return h;
        const OIIO::ImageSpec &header = in->spec();
        image.resize(header.image_bytes());
        if (!in->read_image(0, 0, 0, header.nchannels, OIIO::TypeDesc::UINT8, image.data()))
            return h;
        h.add(image.data(), image.size());
    }
    return h;
}

FrameHashes
hashThroughFfmpeg(const std::string &dir, int frames)
{
    FrameHashes h;
    int fds[2];
    if (::pipe(fds) != 0)
        return h;
    const pid_t pid = spawn({"ffmpeg", "-v", "error", "-threads", "1", "-f", "image2", "-i",
                             dir + "/frame.%04d.png", "-frames:v", std::to_string(frames), "-f",
                             "rawvideo", "-pix_fmt", "rgba", "-"},
                            {}, fds[1]);
    ::close(fds[1]);
    std::vector<uint8_t> image(size_t(theWidth) * theHeight * 4);
    size_t got = 0;
    for (ssize_t n; pid >= 0 && (n = ::read(fds[0], image.data() + got, image.size() - got)) > 0;)
        if ((got += size_t(n)) == image.size())
        {
            h.add(image.data(), image.size());
            got = 0;
        }
    ::close(fds[0]);
    int st;
    if (pid >= 0)
        ::waitpid(pid, &st, 0);
    return h;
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
    double cpu = 0;      // user + system seconds of the whole process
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
        struct rusage ru;
        const bool gone = ::wait4(pid, &st, WNOHANG, &ru) == pid;
        if (gone)
            r.cpu = cpuSeconds(ru);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (done || gone || s > 300)
        {
            if (!gone)
            {
                r.peakKb = peakKb(pid);
                ::kill(pid, SIGTERM);
                struct rusage ru;
                if (::wait4(pid, &st, 0, &ru) == pid)
                    r.cpu = cpuSeconds(ru);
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
    const char *oldSetting = std::getenv("CORVANE_BENCH_TIVRO_OLD");
    const std::string oldTivro = oldSetting ? oldSetting : "";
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
    const char *formats = std::getenv("CORVANE_BENCH_TIVRO_FORMATS");
    const std::string only = formats && *formats ? formats : "png exr";
    const bool precacheRun = setting("CORVANE_BENCH_TIVRO_PRECACHE", 1, 0) != 0;
    for (const char *ext : {"png", "exr"})
    {
        if (only.find(ext) == std::string::npos)
            continue;
        const std::string dir = std::string(ext) == "png" ? pngDir : exrDir;
        const std::string tivroPattern = dir + "/frame.$F4." + ext;
        double bytes = 0;
        for (int f = 1; f <= frames; ++f)
            bytes += double(std::filesystem::file_size(frameName(dir, f, ext)));
        std::printf("\n== %d frames %dx%d %s, %.1f MB a frame on disk, -m %d\n", frames, theWidth,
                    theHeight, std::string(ext) == "png" ? "RGBA8 PNG" : "RGBA half EXR (zip)",
                    bytes / frames / 1e6, mb);

        // (a) precache, then real time at 24 fps.
        TivroRun a;
        if (!precacheRun)
            a.ok = true;
        else
            a = runTivro(tivro, tivroPattern, frames, true, mb, env);
        if (!precacheRun)
            ;
        else if (!a.ok)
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
        std::vector<double> ours, old, ff, mp, oursWall, oldWall, ffWall, mpWall;
        long peak = 0;
        for (int r = 0; r < rounds; ++r)
        {
            TivroRun b = runTivro(tivro, tivroPattern, frames, false, mb, env);
            TivroRun o;
            if (!oldTivro.empty())
                o = runTivro(oldTivro, tivroPattern, frames, false, mb, env);
            const ProcessTime f = timeProcess(ffmpeg, {});
            const ProcessTime m = timeProcess(mpv, {});
            if (!b.ok || (!oldTivro.empty() && !o.ok) || f.wall < 0 || m.wall < 0)
            {
                std::fprintf(stderr, "bench_tivro: a run failed (tivro %d, old %d, ffmpeg %.1f, mpv %.1f)\n",
                             int(b.ok), int(o.ok), f.wall, m.wall);
                ok = false;
                break;
            }
            ours.push_back(b.cpu);
            oursWall.push_back(b.wall);
            if (!oldTivro.empty())
            {
                old.push_back(o.cpu);
                oldWall.push_back(o.wall);
            }
            ff.push_back(f.cpu);
            ffWall.push_back(f.wall);
            mp.push_back(m.cpu);
            mpWall.push_back(m.wall);
            peak = std::max(peak, b.peakKb);
            char oldText[32] = "";
            if (!oldTivro.empty())
                std::snprintf(oldText, sizeof(oldText), " old %.2f", o.cpu);
            std::printf("    round %d CPU s: tivro %.2f%s ffmpeg %.2f mpv %.2f\n", r + 1, b.cpu, oldText,
                        f.cpu, m.cpu);
            std::fflush(stdout);
        }
        if (ours.empty())
            continue;
        const double o = median(ours), f = median(ff), m = median(mp);
        std::printf("(b) as fast as it plays, whole processes, medians of %d rounds, one thread each, "
                    "%d frames decoded by each:\n",
                    int(ours.size()), frames);
        std::printf("    %-9s CPU %7.2f s (wall %6.2f s) %7.1f frames per CPU second  peak memory %.0f MB of -m %d\n",
                    "tivro", o, median(oursWall), frames / o, peak / 1024.0, mb);
        if (!old.empty())
            std::printf("    %-9s CPU %7.2f s (wall %6.2f s) %7.1f frames per CPU second  tivro/old %.3f\n",
                        "old tivro", median(old), median(oldWall), frames / median(old), o / median(old));
        std::printf("    %-9s CPU %7.2f s (wall %6.2f s) %7.1f frames per CPU second  tivro/ffmpeg %.3f\n",
                    "ffmpeg", f, median(ffWall), frames / f, o / f);
        std::printf("    %-9s CPU %7.2f s (wall %6.2f s) %7.1f frames per CPU second  tivro/mpv %.3f (goal <= 1.0)\n",
                    "mpv", m, median(mpWall), frames / m, o / m);
        std::fflush(stdout);
    }
    // Every side's result: the same pixels in every frame.
    if (only.find("png") != std::string::npos)
    {
        const FrameHashes a = hashThroughImageLibrary(pngDir, frames),
                          b = hashThroughOpenImageIO(pngDir, frames),
                          c = hashThroughFfmpeg(pngDir, frames);
        std::printf("\nPNG frames decoded (of %d) and the hash of their RGBA8 pixels:\n"
                    "    image library as tivro reads %d  %016llx\n"
                    "    OpenImageIO                  %d  %016llx\n"
                    "    ffmpeg rawvideo rgba         %d  %016llx\n    %s\n",
                    frames, a.frames, (unsigned long long)a.all, b.frames, (unsigned long long)b.all,
                    c.frames, (unsigned long long)c.all,
                    a.frames == frames && a.all == b.all && a.all == c.all && b.frames == frames &&
                            c.frames == frames
                        ? "the same pixels on every side"
                        : "THE SIDES DIFFER");
        if (a.frames != frames || a.all != b.all || a.all != c.all)
            ok = false;
    }
    return ok ? 0 : 1;
}
