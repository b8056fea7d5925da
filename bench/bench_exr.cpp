// EXR reading and writing through the image library and the IMG_EXRio
// plug-in (loaded from the image plug-in path) beside direct OpenEXR calls
// on the same pixels: a 3840x2160 RGBA half picture with four more planes
// (diffuse and specular RGB half, N RGB half, Pz float), with piz, zip and
// no compression.  Both sides use the same scanline buffer layout: runs of
// each component (planar) and pixels of interleaved components, as
// imgtool and most callers read and write them; the same file replacement
// (a file beside the target, flushed to the disk and renamed over it, its
// folder flushed); and
// the same threads: one, then OpenEXR's thread pool with one thread per
// processor, or CORVANE_MAXTHREADS threads where that is set.  Rounds
// alternate the plug-in and the direct calls; times are medians in wall
// time, the fastest rounds beside them, then the medians in processor time
// (every thread of the process, so the pool's and the plug-in's helper's
// too).  Reads are timed row by row and as
// one readImage of the whole picture.  Prints the times and the ratios
// (plug-in / direct), and both written files' sizes.  BENCH_EXR_COMPRESSION (piz, zip or none) runs that
// compression only.  Arguments, when given, are the thread counts to run
// instead of one and all; BENCH_EXR_ROUNDS sets the rounds (5).

#include "bench_alternate.h"

#include "IMG_File.h"
#include "IMG_FileParms.h"
#include "IMG_Format.h"
#include "IMG_Plane.h"
#include "IMG_Stat.h"
#include "UT_EnvControl.h"
#include "UT_Environment.h"
#include "UT_PathSearch.h"

#include <benchmark/benchmark.h>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfThreading.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
const int theWidth = 3840, theHeight = 2160;
typedef std::chrono::steady_clock Clock;

double
seconds(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Processor seconds of every thread of the process so far.
double
processCpu()
{
    rusage r;
    ::getrusage(RUSAGE_SELF, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           1e-6 * double(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
}


IMG_Stat
makeStat()
{
    // RGBA as the library reads it back: colour "C" and alpha "A".
    IMG_Stat stat(theWidth, theHeight, IMG_HALF, IMG_RGB);
    stat.getPlane(0)->setComponentName(0, "r");
    stat.getPlane(0)->setComponentName(1, "g");
    stat.getPlane(0)->setComponentName(2, "b");
    stat.addPlane("A", IMG_HALF, IMG_1CHAN);
    stat.addPlane("diffuse", IMG_HALF, IMG_RGB, "r", "g", "b");
    stat.addPlane("specular", IMG_HALF, IMG_RGB, "r", "g", "b");
    stat.addPlane("N", IMG_HALF, IMG_RGB, "x", "y", "z");
    stat.addPlane("Pz", IMG_FLOAT, IMG_1CHAN);
    return stat;
}

// The channels the plug-in writes for the planes, and where each
// component's run lies in a scanline.
struct ChannelRun
{
    std::string name;
    Imf::PixelType type;
    int64_t offset;
    int stride;
};

std::vector<ChannelRun>
channelRuns(const IMG_Stat &stat, bool interleaved)
{
    static const char *colour[4] = {"R", "G", "B", "A"};
    std::vector<ChannelRun> runs;
    for (int p = 0; p < stat.getNumPlanes(); ++p)
    {
        const IMG_Plane *pl = stat.getPlane(p);
        const int s = IMGbytesPerValue(pl->getDataType());
        for (int c = 0; c < pl->getComponentCount(); ++c)
        {
            std::string name = !std::strcmp(pl->getName(), "C") ? colour[c]
                               : pl->getComponentCount() > 1
                                   ? std::string(pl->getName()) + "." + pl->getComponentName(c)
                               : !std::strcmp(pl->getName(), "Pz") ? "Z"
                                                                   : pl->getName();
            const int n = pl->getComponentCount();
            runs.push_back({name, s == 2 ? Imf::HALF : Imf::FLOAT,
                            stat.planeOffset(p) + int64_t(c) * s * (interleaved ? 1 : theWidth),
                            interleaved ? s * n : s});
        }
    }
    return runs;
}

// The header of a picture of runs' channels.
Imf::Header
header(Imf::Compression comp, const std::vector<ChannelRun> &runs)
{
    Imf::Header h(theWidth, theHeight, 1.0f, Imath::V2f(0, 0), 1.0f, Imf::INCREASING_Y, comp);
    for (const ChannelRun &r : runs)
        h.channels().insert(r.name, Imf::Channel(r.type));
    return h;
}

Imf::FrameBuffer
frameBuffer(const std::vector<ChannelRun> &runs, unsigned char *image, int64_t rowBytes)
{
    Imf::FrameBuffer fb;
    for (const ChannelRun &r : runs)
        fb.insert(r.name, Imf::Slice(r.type, reinterpret_cast<char *>(image + r.offset),
                                     size_t(r.stride), size_t(rowBytes)));
    return fb;
}

bool
directWrite(const std::string &path, Imf::Compression comp, const std::vector<ChannelRun> &runs,
            unsigned char *image, int64_t rowBytes)
{
    // As the plug-in's files are replaced: written beside the target, flushed
    // to the disk and renamed over it.
    const std::string temp = path + ".part";
    try
    {
        Imf::OutputFile out(temp.c_str(), header(comp, runs));
        out.setFrameBuffer(frameBuffer(runs, image, rowBytes));
        out.writePixels(theHeight);
    }
    catch (...)
    {
        std::remove(temp.c_str());
        return false;
    }
    // The same steps as UT_FileReplacer::commit: mode, flush, rename, and
    // the directory flushed so that the rename reaches the disk.
    const int fd = ::open(temp.c_str(), O_RDONLY);
    const bool synced = fd >= 0 && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!synced || std::rename(temp.c_str(), path.c_str()) != 0)
        return false;
    const size_t slash = path.rfind('/');
    const int dfd = ::open(slash == std::string::npos ? "." : path.substr(0, slash).c_str(),
                           O_RDONLY | O_DIRECTORY);
    if (dfd >= 0)
    {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool
directRead(const std::string &path, const std::vector<ChannelRun> &runs, unsigned char *image,
           int64_t rowBytes)
{
    try
    {
        Imf::InputFile in(path.c_str());
        in.setFrameBuffer(frameBuffer(runs, image, rowBytes));
        in.readPixels(0, theHeight - 1);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool
pluginWrite(const std::string &path, const char *comp, const IMG_Stat &stat,
            const unsigned char *image, int64_t rowBytes, bool interleaved)
{
    IMG_FileParms parms;
    parms.setInterleaved(interleaved);
    parms.setOption("compression", comp);
    IMG_File *out = IMG_File::create(path.c_str(), stat, &parms);
    bool ok = out != nullptr;
    for (int y = 0; ok && y < theHeight; ++y)
        ok = out->write(y, image + int64_t(y) * rowBytes);
    if (out)
        ok = out->close() && ok;
    delete out;
    return ok;
}

bool
pluginRead(const std::string &path, unsigned char *image, int64_t rowBytes, bool interleaved,
           bool whole)
{
    IMG_FileParms parms;
    parms.setInterleaved(interleaved);
    IMG_File *in = IMG_File::open(path.c_str(), &parms);
    bool ok = in && in->getStat().bytesPerScanline() == rowBytes;
    if (ok && whole)
        ok = in->readImage(image);
    for (int y = 0; ok && !whole && y < theHeight; ++y)
        ok = in->readIntoBuffer(y, image + int64_t(y) * rowBytes);
    delete in;
    return ok;
}

void
usePluginFolder()
{
    if (std::getenv("CORVANE_IMAGE_DSO_PATH"))
        return;
    char exe[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0)
        return;
    exe[n] = '\0';
    std::string dir(exe);
    dir = dir.substr(0, dir.rfind('/'));
    dir = dir.substr(0, dir.rfind('/')) + "/plugins/exrio";
    CorvaneSetenv("CORVANE_IMAGE_DSO_PATH", dir.c_str());
    UT_EnvControl::varChanged("CORVANE_IMAGE_DSO_PATH");
    UT_PathSearch::rehashSpecific(UT_IMAGE_DSO_PATH);
}
} // namespace

int
main(int argc, char **argv)
{
    usePluginFolder();
    const int hw = UT_EnvControl::getInt(ENV_CORVANE_MAXTHREADS) > 0
                       ? UT_EnvControl::getInt(ENV_CORVANE_MAXTHREADS)
                       : std::max(1, (int)std::thread::hardware_concurrency());
    // One thread first: the plug-in sets up OpenEXR's threads at its first
    // file under this limit; both sides then follow the library's count.
    CorvaneSetenv("CORVANE_MAXTHREADS", "1");
    UT_EnvControl::varChanged("CORVANE_MAXTHREADS");
    Imf::setGlobalThreadCount(0);
    const IMG_Format *exr = IMG_Format::findFormatByName("OpenEXR");
    if (!exr || !exr->getFormatLocation())
    {
        std::fprintf(stderr, "bench_exr: the EXR plug-in was not found on the image plug-in path\n");
        return 1;
    }
    std::printf("plug-in: %s\n", exr->getFormatLocation());
    const IMG_Stat stat = makeStat();
    const int64_t rowBytes = stat.bytesPerScanline();
    std::vector<unsigned char> image(size_t(rowBytes * theHeight));
    std::vector<unsigned char> back(image.size());
    const char *dir = std::getenv("TMPDIR");
    const std::string base = std::string(dir && *dir ? dir : "/tmp") + "/bench_exr_" +
                             std::to_string(::getpid());
    struct Case
    {
        const char *option;
        Imf::Compression comp;
    };
    // Rounds: BENCH_EXR_ROUNDS, else 5.
    const char *roundsText = std::getenv("BENCH_EXR_ROUNDS");
    const int theRounds = roundsText && std::atoi(roundsText) > 0 ? std::atoi(roundsText) : 5;
    // BENCH_EXR_COMPRESSION: only that compression.
    const char *only = std::getenv("BENCH_EXR_COMPRESSION");
    const Case cases[] = {{"piz", Imf::PIZ_COMPRESSION},
                          {"zip", Imf::ZIP_COMPRESSION},
                          {"none", Imf::NO_COMPRESSION}};
    std::printf("%dx%d, %zu channels, %.0f MB of pixels, medians of %d alternating rounds, "
                "wall time\n",
                theWidth, theHeight, channelRuns(stat, false).size(),
                double(image.size()) / 1048576.0, theRounds);
    std::printf("plug-in: IMG_File scanline by scanline through the plug-in (reads also as "
                "one readImage of the whole picture); direct: one "
                "OpenEXR frame buffer for the whole picture; both write beside the target, "
                "flush to the disk and rename; all read the plug-in's file and are checked\n");
    std::printf("%-6s %-11s %7s %12s %12s %7s   %12s %12s %12s %7s %7s\n", "comp", "rows",
                "threads", "write plug-in", "direct", "ratio", "read by row", "read image",
                "direct", "rows", "image");
    bool ok = true;
    // Thread counts to run: the arguments, else one and all.
    std::vector<int> counts;
    for (int a = 1; a < argc; ++a)
        counts.push_back(std::max(1, std::atoi(argv[a])));
    if (counts.empty())
        counts = {1, hw};
    for (int threads : counts)
    {
        // 0: OpenEXR's calling thread only.
        Imf::setGlobalThreadCount(threads > 1 ? threads : 0);
        for (bool interleaved : {false, true})
        {
            const std::vector<ChannelRun> runs = channelRuns(stat, interleaved);
            // A smooth picture: each value is a half or float ramp.
            for (int y = 0; y < theHeight; ++y)
                for (const ChannelRun &r : runs)
                    for (int x = 0; x < theWidth; ++x)
                    {
                        unsigned char *at =
                            &image[size_t(y * rowBytes + r.offset + int64_t(x) * r.stride)];
                        float v = float(x + y) / float(theWidth + theHeight) +
                                  float(r.offset % 7) * 0.1f;
                        if (r.type == Imf::HALF)
                        {
                            half h(v);
                            std::memcpy(at, &h, 2);
                        }
                        else
                            std::memcpy(at, &v, 4);
                    }
            for (const Case &c : cases)
            {
                if (only && *only && std::strcmp(only, c.option))
                    continue;
                const std::string ours = base + "_ours.exr", theirs = base + "_direct.exr";
                std::vector<double> w[2], r[3], cw[2], cr[3];
                // Both read the plug-in's file; every read is checked.
                auto write = [&](int k) {
                    return k == 0 ? pluginWrite(ours, c.option, stat, image.data(), rowBytes,
                                                interleaved)
                                  : directWrite(theirs, c.comp, runs, image.data(), rowBytes);
                };
                auto read = [&](int k) {
                    return k < 2 ? pluginRead(ours, back.data(), rowBytes, interleaved, k == 1)
                                 : directRead(ours, runs, back.data(), rowBytes);
                };
                for (int round = 0; round < theRounds; ++round)
                {
                    for (int i = 0; i < 2; ++i)
                    {
                        const int k = (round + i) % 2;
                        const double c0 = processCpu();
                        Clock::time_point t0 = Clock::now();
                        ok = write(k) && ok;
                        w[k].push_back(seconds(t0));
                        cw[k].push_back(processCpu() - c0);
                    }
                    for (int i = 0; i < 3; ++i)
                    {
                        const int k = (round + i) % 3;
                        std::fill(back.begin(), back.end(), 0);
                        const double c0 = processCpu();
                        Clock::time_point t0 = Clock::now();
                        ok = read(k) && ok;
                        r[k].push_back(seconds(t0));
                        cr[k].push_back(processCpu() - c0);
                        ok = ok && back == image;
                    }
                }
                const double w0 = bench::median(w[0]), w1 = bench::median(w[1]);
                const double r0 = bench::median(r[0]), r1 = bench::median(r[1]),
                             r2 = bench::median(r[2]);
                std::printf("%-6s %-11s %7d %11.3fs %11.3fs %7.3f   %11.3fs %11.3fs %11.3fs "
                            "%7.3f %7.3f\n",
                            c.option, interleaved ? "interleaved" : "planar", threads, w0, w1,
                            w0 / w1, r0, r1, r2, r0 / r2, r1 / r2);
                // The fastest rounds, less touched by other work on the machine.
                const double bw0 = *std::min_element(w[0].begin(), w[0].end()),
                             bw1 = *std::min_element(w[1].begin(), w[1].end());
                const double br0 = *std::min_element(r[0].begin(), r[0].end()),
                             br1 = *std::min_element(r[1].begin(), r[1].end()),
                             br2 = *std::min_element(r[2].begin(), r[2].end());
                std::printf("%-6s %-11s %7s %11.3fs %11.3fs %7.3f   %11.3fs %11.3fs %11.3fs "
                            "%7.3f %7.3f\n",
                            "", "  fastest", "", bw0, bw1, bw0 / bw1, br0, br1, br2, br0 / br2,
                            br1 / br2);
                // Equal results: both files' sizes (the pixels read back are
                // checked above).
                struct stat so, sd;
                const bool sized = ::stat(ours.c_str(), &so) == 0 && ::stat(theirs.c_str(), &sd) == 0;
                const double cw0 = bench::median(cw[0]), cw1 = bench::median(cw[1]);
                const double cr0 = bench::median(cr[0]), cr1 = bench::median(cr[1]),
                             cr2 = bench::median(cr[2]);
                std::printf("%-6s %-11s %7s %11.3fs %11.3fs %7.3f   %11.3fs %11.3fs %11.3fs "
                            "%7.3f %7.3f\n",
                            "", "  cpu", "", cw0, cw1, cw0 / cw1, cr0, cr1, cr2, cr0 / cr2,
                            cr1 / cr2);
                if (sized)
                    std::printf("%-6s %-11s %7s %10.1fMB %10.1fMB %7.3f   (file sizes)\n", "",
                                "  size", "", double(so.st_size) / 1048576.0,
                                double(sd.st_size) / 1048576.0,
                                double(so.st_size) / double(sd.st_size));
                std::fflush(stdout);
                std::remove(ours.c_str());
                std::remove(theirs.c_str());
            }
        }
    }
    if (!ok)
    {
        std::fprintf(stderr, "bench_exr: a read or write failed, or pixels differ\n");
        return 1;
    }
    return 0;
}
