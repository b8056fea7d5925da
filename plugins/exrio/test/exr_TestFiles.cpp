/*
 * Writes small OpenEXR files with predictable pixels and reads headers and single rows back, so
 * tests can compare results with known numbers. writeFile fills each channel from valueAt, and
 * readRow returns the stored numbers as floats for checking against the same formula. Library
 * exceptions are turned into a false return. tempPath and format each do their setup once per
 * process, on first call, and reuse the result.
 */
#include "exr_TestFiles.h"

#include "IMG_EXRio.h"
#include "IMG_Format.h"
#include "UT_EnvControl.h"
#include "UT_Environment.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfStringAttribute.h>
#include <OpenEXR/ImfCompressionAttribute.h>
#include <Imath/half.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace exrtest
{
// For x and y from 0 up, the part inside a channel is at most 15 * 8 + 7 = 127, so channels 256
// apart can't be confused. Channel 1 at (18, 9) gives 256 + 2 * 8 + 1 = 273. Channels 0 to 7 stay
// below 2048, where half still holds each whole number exactly.
float
valueAt(int k, int x, int y)
{
    return float(k * 256 + (x % 16) * 8 + (y % 8));
}

bool
writeFile(const std::string &path, const std::vector<ChannelSpec> &channels,
          int width, int height, int dx, int dy, int displayMinX, int displayMinY)
{
    try
    {
        // Imath boxes include their max corner, hence the - 1.
        Imath::Box2i disp(Imath::V2i(displayMinX, displayMinY),
                          Imath::V2i(displayMinX + width - 1, displayMinY + height - 1));
        Imath::Box2i dw(Imath::V2i(disp.min.x + dx, disp.min.y + dy),
                        Imath::V2i(disp.max.x + dx, disp.max.y + dy));
        Imf::Header header(disp, dw);
        for (const ChannelSpec &c : channels)
            header.channels().insert(c.name, Imf::Channel(Imf::PixelType(c.type)));
        // Planar buffers of each channel's own type.
        std::vector<std::vector<float>> data(channels.size());
        std::vector<std::vector<unsigned>> ints(channels.size());
        std::vector<std::vector<half>> halves(channels.size());
        Imf::FrameBuffer fb;
        const int64_t w = width;
        for (size_t k = 0; k < channels.size(); ++k)
        {
            const size_t count = size_t(width) * size_t(height);
            data[k].resize(count);
            ints[k].resize(count);
            halves[k].resize(count);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    const size_t i = size_t(y * w + x);
                    data[k][i] = valueAt(int(k), x, y);
                    // The values are whole numbers, so the integer copy loses nothing.
                    ints[k][i] = unsigned(data[k][i]);
                    halves[k][i] = half(data[k][i]);
                }
            const Imf::PixelType t = Imf::PixelType(channels[k].type);
            const int64_t s = t == Imf::HALF ? 2 : 4;
            char *base = t == Imf::UINT   ? reinterpret_cast<char *>(ints[k].data())
                         : t == Imf::HALF ? reinterpret_cast<char *>(halves[k].data())
                                          : reinterpret_cast<char *>(data[k].data());
            // The library finds a pixel at base + x * xStride + y * yStride with absolute
            // coordinates, so the base is moved back by the window's origin. With width 4, origin
            // (2, 1) and 4-byte samples it moves (2 + 1 * 4) * 4 = 24 bytes, and pixel (2, 1)
            // lands on element 0. Unsigned arithmetic keeps this defined for negative origins too.
            uintptr_t b = reinterpret_cast<uintptr_t>(base);
            b -= uintptr_t((int64_t(dw.min.x) + int64_t(dw.min.y) * w) * s);
            fb.insert(channels[k].name,
                      Imf::Slice(t, reinterpret_cast<char *>(b), size_t(s), size_t(s * w)));
        }
        Imf::OutputFile out(path.c_str(), header);
        out.setFrameBuffer(fb);
        out.writePixels(height);
        return true;
    }
    catch (const std::exception &e)
    {
        std::fprintf(stderr, "writeFile: %s\n", e.what());
        return false;
    }
}

std::string
tempPath(const char *name)
{
    // The folder name carries the process id, so test runs in parallel don't share files. The same
    // name gives the same path again within one process.
    static std::string dir = [] {
        std::string d = "/tmp/exrio_test_" + std::to_string(::getpid());
        ::mkdir(d.c_str(), 0700);
        return d;
    }();
    return dir + "/" + name;
}

const IMG_Format *
format()
{
    static const IMG_Format *theFormat = [] {
        // Only the linked-in plug-in code, not a copy found on disk.
        CorvaneSetenv("CORVANE_DISABLE_IMAGE_DSO", "1");
        UT_EnvControl::varChanged("CORVANE_DISABLE_IMAGE_DSO");
        IMG_EXRio::registerFormat();
        return IMG_Format::findFormatByName("OpenEXR");
    }();
    return theFormat;
}

bool
readInfo(const std::string &path, FileInfo &info)
{
    try
    {
        Imf::InputFile in(path.c_str());
        const Imf::Header &h = in.header();
        // Cleared only after the file has opened, so a failed open leaves the caller's info as it
        // was.
        info = FileInfo();
        for (auto it = h.channels().begin(); it != h.channels().end(); ++it)
        {
            info.channels.push_back(it.name());
            info.types.push_back(int(it.channel().type));
        }
        if (auto *o = h.findTypedAttribute<Imf::StringAttribute>("order"))
            info.order = o->value();
        if (auto *c = h.findTypedAttribute<Imf::StringAttribute>("comment"))
        {
            // The flag tells an empty comment from an absent one.
            info.comment = c->value();
            info.hasComment = true;
        }
        info.compression = int(h.compression());
        const Imath::Box2i &d = h.displayWindow();
        const Imath::Box2i &w = h.dataWindow();
        int vals[8] = {d.min.x, d.min.y, d.max.x, d.max.y, w.min.x, w.min.y, w.max.x, w.max.y};
        for (int i = 0; i < 4; ++i)
        {
            info.display[i] = vals[i];
            info.data[i] = vals[4 + i];
        }
        info.tiled = h.hasTileDescription();
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool
readRow(const std::string &path, const std::string &channel, int y,
        std::vector<float> &values)
{
    try
    {
        Imf::InputFile in(path.c_str());
        const Imath::Box2i &dw = in.header().dataWindow();
        const int64_t w = int64_t(dw.max.x) - dw.min.x + 1;
        // valueAt gives no negative numbers for x and y from 0 up, so a -1 left over marks a
        // sample that was not filled.
        values.assign(size_t(w), -1.0f);
        Imf::FrameBuffer fb;
        uintptr_t base = reinterpret_cast<uintptr_t>(values.data());
        // Only x is shifted, because a y stride of 0 maps whatever row is asked for onto the one
        // buffer. For a window starting at x = 2 the shift is 8 bytes, and x = 2 lands in
        // values[0].
        base -= uintptr_t(int64_t(dw.min.x) * 4);
        fb.insert(channel, Imf::Slice(Imf::FLOAT, reinterpret_cast<char *>(base), 4, 0));
        in.setFrameBuffer(fb);
        // A y outside the data window makes the library throw, which ends in false.
        in.readPixels(y);
        return true;
    }
    catch (...)
    {
        return false;
    }
}
} // namespace exrtest
