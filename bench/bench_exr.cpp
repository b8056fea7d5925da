// EXR reading and writing through the image library and the IMG_EXRio
// plug-in (loaded from the image plug-in path) beside direct OpenEXR calls
// on the same pixels: a 3840x2160 RGBA half picture with four more planes
// (diffuse and specular RGB half, N RGB half, Pz float), with piz, zip and
// no compression.  Both sides run single-threaded on the same scanline
// buffer layout; each time is the best of a few rounds, taken in turns, in
// CPU time of the working thread.
// Prints the times and the ratios (plug-in / direct), and the times of
// direct calls made one scanline at a time as the plug-in makes them.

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
#include <ctime>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
const int theWidth = 3840, theHeight = 2160, theRounds = 10;
// CPU time of the calling thread (which does all the work): on a shared
// machine it swings far less with the load than the time on the wall.
struct Clock
{
    typedef double time_point;
    static time_point now()
    {
        timespec t;
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
};

double
seconds(Clock::time_point t0)
{
    return Clock::now() - t0;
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
channelRuns(const IMG_Stat &stat)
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
            runs.push_back({name, s == 2 ? Imf::HALF : Imf::FLOAT,
                            stat.planeOffset(p) + int64_t(c) * s * theWidth, s});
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
    try
    {
        Imf::OutputFile out(path.c_str(), header(comp, runs));
        out.setFrameBuffer(frameBuffer(runs, image, rowBytes));
        out.writePixels(theHeight);
        return true;
    }
    catch (...)
    {
        return false;
    }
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

// Direct calls one scanline at a time, as the plug-in makes them: the same
// frame buffer with a y stride of 0, its bases moved per row.
Imf::FrameBuffer
rowBuffer(const std::vector<ChannelRun> &runs, unsigned char *row)
{
    return frameBuffer(runs, row, 0);
}

bool
directWriteRows(const std::string &path, Imf::Compression comp,
                const std::vector<ChannelRun> &runs, unsigned char *image, int64_t rowBytes)
{
    try
    {
        Imf::OutputFile out(path.c_str(), header(comp, runs));
        for (int y = 0; y < theHeight; ++y)
        {
            out.setFrameBuffer(rowBuffer(runs, image + int64_t(y) * rowBytes));
            out.writePixels(1);
        }
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool
directReadRows(const std::string &path, const std::vector<ChannelRun> &runs,
               unsigned char *image, int64_t rowBytes)
{
    try
    {
        Imf::InputFile in(path.c_str());
        for (int y = 0; y < theHeight; ++y)
        {
            in.setFrameBuffer(rowBuffer(runs, image + int64_t(y) * rowBytes));
            in.readPixels(y);
        }
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool
pluginWrite(const std::string &path, const char *comp, const IMG_Stat &stat,
            const unsigned char *image, int64_t rowBytes)
{
    IMG_FileParms parms;
    parms.setInterleaved(false);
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
pluginRead(const std::string &path, unsigned char *image, int64_t rowBytes)
{
    IMG_FileParms parms;
    parms.setInterleaved(false);
    IMG_File *in = IMG_File::open(path.c_str(), &parms);
    bool ok = in && in->getStat().bytesPerScanline() == rowBytes;
    for (int y = 0; ok && y < theHeight; ++y)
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
main()
{
    usePluginFolder();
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
    const std::vector<ChannelRun> runs = channelRuns(stat);
    std::vector<unsigned char> image(size_t(rowBytes * theHeight));
    // A smooth picture: each value is a half or float ramp.
    for (int y = 0; y < theHeight; ++y)
        for (const ChannelRun &r : runs)
            for (int x = 0; x < theWidth; ++x)
            {
                unsigned char *at = &image[size_t(y * rowBytes + r.offset + int64_t(x) * r.stride)];
                float v = float(x + y) / float(theWidth + theHeight) + float(r.offset % 7) * 0.1f;
                if (r.type == Imf::HALF)
                {
                    half h(v);
                    std::memcpy(at, &h, 2);
                }
                else
                    std::memcpy(at, &v, 4);
            }
    std::vector<unsigned char> back(image.size());
    const char *dir = std::getenv("TMPDIR");
    const std::string base = std::string(dir && *dir ? dir : "/tmp") + "/bench_exr_" +
                             std::to_string(::getpid());
    struct Case
    {
        const char *option;
        Imf::Compression comp;
    };
    const Case cases[] = {{"piz", Imf::PIZ_COMPRESSION},
                          {"zip", Imf::ZIP_COMPRESSION},
                          {"none", Imf::NO_COMPRESSION}};
    std::printf("%dx%d, %zu channels, %.0f MB of pixels, best of %d rounds\n", theWidth,
                theHeight, runs.size(), double(image.size()) / 1048576.0, theRounds);
    std::printf("%-6s %12s %12s %7s %12s   %12s %12s %7s %12s\n", "comp", "write plug-in",
                "direct", "ratio", "direct/row", "read plug-in", "direct", "ratio",
                "direct/row");
    bool ok = true;
    for (const Case &c : cases)
    {
        const std::string ours = base + "_ours.exr", theirs = base + "_direct.exr";
        double w[3] = {1e30, 1e30, 1e30}, r[3] = {1e30, 1e30, 1e30};
        // Plug-in, direct, direct one row at a time; each round starts with
        // another of them.  All read the plug-in's file, and every read is
        // checked against the picture.
        auto write = [&](int k) {
            switch (k)
            {
            case 0: return pluginWrite(ours, c.option, stat, image.data(), rowBytes);
            case 1: return directWrite(theirs, c.comp, runs, image.data(), rowBytes);
            default: return directWriteRows(theirs, c.comp, runs, image.data(), rowBytes);
            }
        };
        auto read = [&](int k) {
            switch (k)
            {
            case 0: return pluginRead(ours, back.data(), rowBytes);
            case 1: return directRead(ours, runs, back.data(), rowBytes);
            default: return directReadRows(ours, runs, back.data(), rowBytes);
            }
        };
        for (int round = 0; round < theRounds; ++round)
        {
            for (int i = 0; i < 3; ++i)
            {
                const int k = (round + i) % 3;
                Clock::time_point t0 = Clock::now();
                ok = write(k) && ok;
                w[k] = std::min(w[k], seconds(t0));
            }
            for (int i = 0; i < 3; ++i)
            {
                const int k = (round + i) % 3;
                std::fill(back.begin(), back.end(), 0);
                Clock::time_point t0 = Clock::now();
                ok = read(k) && ok;
                r[k] = std::min(r[k], seconds(t0));
                ok = ok && back == image;
            }
        }
        std::printf("%-6s %11.3fs %11.3fs %7.3f %11.3fs   %11.3fs %11.3fs %7.3f %11.3fs\n",
                    c.option, w[0], w[1], w[0] / w[1], w[2], r[0], r[1], r[0] / r[1], r[2]);
        std::remove(ours.c_str());
        std::remove(theirs.c_str());
    }
    if (!ok)
    {
        std::fprintf(stderr, "bench_exr: a read or write failed, or pixels differ\n");
        return 1;
    }
    return 0;
}
