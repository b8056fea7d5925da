// PNG files built here chunk by chunk (zlib deflates the rows) and read
// both through the image library and through OpenImageIO directly: they
// must agree to the byte, and give back the pixels that went in.

#include "IMG_File.h"
#include "IMG_FileParms.h"
#include "IMG_Plane.h"
#include "IMG_Stat.h"
#include "img_PNGReader.h"
#include "img_TestHelpers.h"

#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// Leak checking, where the build has it.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
typedef std::vector<uint8_t> Bytes;

// OpenImageIO's PNG reader reports a read error with png_error, whose
// longjmp skips the destructor of the message it built: a leak in the
// library, left unchecked while it reads a damaged file.
struct LibraryLeaksUnchecked
{
    LibraryLeaksUnchecked()
    {
        if (__lsan_disable)
            __lsan_disable();
    }
    ~LibraryLeaksUnchecked()
    {
        if (__lsan_enable)
            __lsan_enable();
    }
};

void
put32(Bytes &b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(uint8_t(v >> s));
}

Bytes
chunk(const char *type, const Bytes &body)
{
    // Sized up front: length, type, body, CRC.
    Bytes c(body.size() + 12);
    const uint32_t n = uint32_t(body.size());
    for (int i = 0; i < 4; ++i)
        c[i] = uint8_t(n >> (24 - 8 * i));
    std::copy(type, type + 4, c.begin() + 4);
    std::copy(body.begin(), body.end(), c.begin() + 8);
    const uint32_t crc = uint32_t(crc32(0, c.data() + 4, uInt(body.size() + 4)));
    for (int i = 0; i < 4; ++i)
        c[body.size() + 8 + i] = uint8_t(crc >> (24 - 8 * i));
    return c;
}

Bytes
text(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

// How a test file is made.
struct Recipe
{
    int width = 13, height = 9;
    int depth = 8;  // 8 or 16
    int colour = 6; // 0 grey, 2 RGB, 4 grey-alpha, 6 RGBA
    int filter = -1; // 0-4 for every row, -1 cycling through them
    int windowBits = 15;
    size_t idatSize = 0; // bytes an image data chunk at most, 0 one chunk
    std::vector<Bytes> before; // chunks after the header
    std::vector<Bytes> after;  // chunks after the image data, before the end
};

int
samplesOf(int colour)
{
    return colour == 0 ? 1 : colour == 2 ? 3 : colour == 4 ? 2 : 4;
}

// The pixels of a recipe, big-endian samples as in the file.
Bytes
pixelsOf(const Recipe &s)
{
    const size_t n = size_t(s.width) * s.height * samplesOf(s.colour) * (s.depth / 8);
    Bytes p(n);
    uint32_t r = 12345u + uint32_t(s.colour * 7 + s.depth);
    for (size_t i = 0; i < n; ++i)
    {
        // A ramp with noise over a few levels, so that every filter has
        // work and the Paeth predictor meets ties.
        r = r * 1103515245u + 12345u;
        p[i] = uint8_t(i % 3 ? (i * 7) / 5 + ((r >> 16) & 15) : ((r >> 16) % 3) * 120);
    }
    return p;
}

uint8_t
paethOf(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Each row filtered with its filter byte in front.
Bytes
filtered(const Recipe &s, const Bytes &pixels)
{
    const size_t bpp = size_t(samplesOf(s.colour) * (s.depth / 8));
    const size_t rowBytes = size_t(s.width) * bpp;
    Bytes out;
    for (int y = 0; y < s.height; ++y)
    {
        const int f = s.filter >= 0 ? s.filter : y % 5;
        out.push_back(uint8_t(f));
        const uint8_t *cur = pixels.data() + size_t(y) * rowBytes;
        const uint8_t *up = y > 0 ? cur - rowBytes : nullptr;
        for (size_t i = 0; i < rowBytes; ++i)
        {
            const int a = i >= bpp ? cur[i - bpp] : 0, b = up ? up[i] : 0,
                      c = up && i >= bpp ? up[i - bpp] : 0;
            const int pred = f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : f == 4 ? paethOf(a, b, c) : 0;
            out.push_back(uint8_t(cur[i] - pred));
        }
    }
    return out;
}

Bytes
deflated(const Bytes &data, int windowBits)
{
    z_stream z;
    std::memset(&z, 0, sizeof(z));
    deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, uLong(data.size())) + 16);
    z.next_in = const_cast<Bytef *>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

Bytes
ihdr(const Recipe &s)
{
    Bytes b;
    put32(b, uint32_t(s.width));
    put32(b, uint32_t(s.height));
    b.insert(b.end(), {uint8_t(s.depth), uint8_t(s.colour), 0, 0, 0});
    return chunk("IHDR", b);
}

// The file, with the deflated data given (or made from the recipe).
Bytes
pngFile(const Recipe &s, const Bytes *zdata = nullptr)
{
    const Bytes z = zdata ? *zdata : deflated(filtered(s, pixelsOf(s)), s.windowBits);
    Bytes f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto add = [&f](const Bytes &c) { f.insert(f.end(), c.begin(), c.end()); };
    add(ihdr(s));
    for (const Bytes &c : s.before)
        add(c);
    const size_t step = s.idatSize ? s.idatSize : z.size();
    for (size_t at = 0; at < z.size(); at += step)
        add(chunk("IDAT", Bytes(z.begin() + long(at), z.begin() + long(std::min(z.size(), at + step)))));
    for (const Bytes &c : s.after)
        add(c);
    add(chunk("IEND", {}));
    return f;
}

std::string
save(const Bytes &file, const std::string &name)
{
    const std::string path = imgtest::tempPath(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(file.data()), long(file.size()));
    return path;
}

// What a reader made of a file.
struct Outcome
{
    bool opened = false;
    bool read = false;
    int channels = 0;
    Bytes pixels;
};

Outcome
throughLibrary(const std::string &path)
{
    Outcome o;
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto in = OIIO::ImageInput::open(path, &config);
    if (!in)
    {
        OIIO::geterror();
        return o;
    }
    o.opened = true;
    const OIIO::ImageSpec &header = in->spec();
    o.channels = header.nchannels;
    o.pixels.resize(header.image_bytes());
    o.read = in->read_image(0, 0, 0, header.nchannels, header.format, o.pixels.data());
    if (!o.read)
        in->geterror();
    in->close();
    return o;
}

Outcome
throughImageFile(const std::string &path)
{
    Outcome o;
    std::unique_ptr<IMG_File> in(IMG_File::open(path.c_str()));
    if (!in)
        return o;
    o.opened = true;
    const IMG_Stat &stat = in->getStat();
    o.channels = stat.getNumPlanes() ? stat.getPlane(0)->getComponentCount() : 0;
    o.pixels.resize(size_t(stat.bytesPerImage()));
    o.read = in->readImage(o.pixels.data());
    in->close();
    return o;
}

// The recipe's pixels as the readers give them: samples in native order.
Bytes
nativePixels(const Recipe &s)
{
    Bytes p = pixelsOf(s);
    const uint16_t one = 1;
    uint8_t little;
    std::memcpy(&little, &one, 1);
    if (s.depth == 16 && little)
        for (size_t i = 0; i + 1 < p.size(); i += 2)
            std::swap(p[i], p[i + 1]);
    return p;
}

// The reader's verdict on a file: whether it decodes it itself.
bool
decodesItself(const std::string &path, const Recipe &s, Bytes *rows = nullptr)
{
    img_PNGReader r;
    if (!r.open(path.c_str(), s.width, s.height, samplesOf(s.colour), s.depth / 8) || !r.decode())
        return false;
    if (rows)
        for (int y = 0; y < s.height; ++y)
            rows->insert(rows->end(), r.row(y), r.row(y) + r.rowBytes());
    return true;
}
} // namespace

// Every colour type and depth it takes, each filter alone and all mixed,
// data in one chunk or many: the reader decodes them itself, and the image
// file gives what OpenImageIO gives, the pixels written.
TEST(img_PNGReader, DecodesWhatTheLibraryDecodes)
{
    for (int colour : {0, 2, 4, 6})
        for (int depth : {8, 16})
            for (int filter = -1; filter <= 4; ++filter)
                for (size_t idat : {size_t(0), size_t(7)})
                {
                    Recipe s;
                    s.colour = colour;
                    s.depth = depth;
                    s.filter = filter;
                    s.idatSize = idat;
                    const std::string what = "colour " + std::to_string(colour) + " depth " +
                                             std::to_string(depth) + " filter " +
                                             std::to_string(filter) + " chunk " + std::to_string(idat);
                    const std::string path = save(pngFile(s), "decodes.png");
                    const Bytes expect = nativePixels(s);
                    Bytes rows;
                    EXPECT_TRUE(decodesItself(path, s, &rows)) << what;
                    EXPECT_EQ(rows, expect) << what;
                    const Outcome lib = throughLibrary(path), ours = throughImageFile(path);
                    ASSERT_TRUE(lib.read) << what;
                    EXPECT_EQ(lib.pixels, expect) << what;
                    ASSERT_TRUE(ours.read) << what;
                    EXPECT_EQ(ours.channels, samplesOf(colour)) << what;
                    EXPECT_EQ(ours.pixels, expect) << what;
                }
}

// Chunks that tell about the picture but leave its pixels alone are read
// past; those that change what the library delivers hand the file to it.
TEST(img_PNGReader, ChunksBesideTheImage)
{
    Bytes gamma, srgb = {0}, chrm(32, 1), phys, time = {7, 0xea, 12, 19, 14, 5, 9}, bkgd;
    put32(gamma, 45455);
    put32(phys, 2835);
    put32(phys, 5670);
    phys.push_back(1);
    bkgd = {0, 10, 0, 20, 0, 30};
    Bytes desc = text("Description");
    desc.push_back(0);
    const Bytes words = text("a comment");
    desc.insert(desc.end(), words.begin(), words.end());
    struct Case
    {
        const char *what;
        int colour;
        std::vector<Bytes> before, after;
        bool itself;
    };
    const Case cases[] = {
        {"gamma", 6, {chunk("gAMA", gamma)}, {}, true},
        {"sRGB", 6, {chunk("sRGB", srgb)}, {}, true},
        {"chromaticities", 2, {chunk("cHRM", chrm)}, {}, true},
        {"pixel size", 6, {chunk("pHYs", phys)}, {}, true},
        {"time", 6, {chunk("tIME", time)}, {}, true},
        {"background", 2, {chunk("bKGD", bkgd)}, {}, true},
        {"text", 6, {chunk("tEXt", desc)}, {}, true},
        {"private chunk", 6, {chunk("prVt", text("anything"))}, {}, true},
        {"transparency", 2, {chunk("tRNS", {0, 1, 0, 2, 0, 3})}, {}, false},
        {"significant bits", 6, {chunk("sBIT", {5, 6, 5, 8})}, {}, false},
        {"suggested palette", 2, {chunk("PLTE", {1, 2, 3})}, {}, false},
        {"text after the data", 6, {}, {chunk("tEXt", desc)}, false},
    };
    for (const Case &c : cases)
    {
        Recipe s;
        s.colour = c.colour;
        s.before = c.before;
        s.after = c.after;
        const std::string path = save(pngFile(s), "chunks.png");
        EXPECT_EQ(decodesItself(path, s), c.itself) << c.what;
        const Outcome lib = throughLibrary(path), ours = throughImageFile(path);
        EXPECT_EQ(ours.opened, lib.opened) << c.what;
        EXPECT_EQ(ours.read, lib.read) << c.what;
        EXPECT_EQ(ours.channels, lib.channels) << c.what;
        EXPECT_EQ(ours.pixels, lib.pixels) << c.what;
        if (c.itself)
        {
            EXPECT_EQ(ours.pixels, nativePixels(s)) << c.what;
        }
    }
}

// Damaged, cut and odd files: the reader refuses each, and the image file
// then does what the library does with it.
TEST(img_PNGReader, FaultsGoToTheLibrary)
{
    Recipe s;
    s.idatSize = 64;
    const Bytes good = pngFile(s);
    const Bytes rows = filtered(s, pixelsOf(s));
    const Bytes z = deflated(rows, 15);
    // Offsets: the header chunk ends at 33, the first data chunk's bytes
    // start at 41.
    auto flip = [&good](size_t at) {
        Bytes b = good;
        b[at] ^= 0x10;
        return b;
    };
    auto cut = [&good](size_t keep) { return Bytes(good.begin(), good.begin() + long(keep)); };
    Bytes badAdler = z;
    ASSERT_GT(badAdler.size(), 4u);
    badAdler[badAdler.size() - 1] ^= 1;
    Bytes extra = z;
    extra.insert(extra.end(), {1, 2, 3});
    const Bytes shortStream = deflated(Bytes(rows.begin(), rows.end() - 10), 15);
    Bytes badFilter = rows;
    badFilter[size_t(3) * (size_t(s.width) * 4 + 1)] = 5;
    badFilter = deflated(badFilter, 15);
    Recipe small = s;
    small.windowBits = 9;
    Bytes trailing = good;
    trailing.insert(trailing.end(), {'j', 'u', 'n', 'k'});
    struct Case
    {
        const char *what;
        Bytes file;
        bool itself;
    };
    const Case cases[] = {
        {"data byte changed", flip(60), false},
        {"data CRC changed", flip(41 + 64 + 1), false},
        {"header CRC changed", flip(30), false},
        {"end CRC changed", flip(good.size() - 2), false},
        {"adler32 wrong", pngFile(s, &badAdler), false},
        {"bytes after the stream", pngFile(s, &extra), false},
        {"stream ends early", pngFile(s, &shortStream), false},
        {"filter type 5", pngFile(s, &badFilter), false},
        {"256-byte window", pngFile(small), false},
        {"cut in the header", cut(20), false},
        {"cut in the data", cut(good.size() / 2), false},
        {"cut before the end", cut(good.size() - 12), false},
        {"cut in the end", cut(good.size() - 3), false},
        {"bytes after the end", trailing, true},
    };
    for (const Case &c : cases)
    {
        const std::string path = save(c.file, "fault.png");
        EXPECT_EQ(decodesItself(path, s), c.itself) << c.what;
        Outcome lib, ours;
        {
            LibraryLeaksUnchecked unchecked;
            lib = throughLibrary(path);
            ours = throughImageFile(path);
        }
        EXPECT_EQ(ours.opened, lib.opened) << c.what;
        EXPECT_EQ(ours.read, lib.read) << c.what;
        if (ours.read && lib.read)
        {
            EXPECT_EQ(ours.pixels, lib.pixels) << c.what;
        }
    }
}

// A header far larger than its data could fill is refused before the
// reader takes memory for it.
TEST(img_PNGReader, RefusesAnImageItsDataCannotFill)
{
    Recipe s;
    const Bytes z = deflated(filtered(s, pixelsOf(s)), 15);
    Recipe huge = s;
    huge.width = huge.height = 60000;
    huge.colour = 0;
    const std::string path = save(pngFile(huge, &z), "huge.png");
    img_PNGReader r;
    EXPECT_FALSE(r.open(path.c_str(), huge.width, huge.height, 1, 1));
    // The same data under its own header is taken.
    EXPECT_TRUE(r.open(save(pngFile(s, &z), "fits.png").c_str(), s.width, s.height, 4, 1));
}

// Rows read one at a time in any order and converted on the way (the
// reader's rows are used in place) come out as written.
TEST(img_PNGReader, RowsInAnyOrderAndConverted)
{
    Recipe s;
    s.colour = 2;
    s.depth = 16;
    const std::string path = save(pngFile(s), "rows.png");
    const Bytes expect = nativePixels(s);
    IMG_FileParms parms;
    parms.setDataType(IMG_FLOAT);
    std::unique_ptr<IMG_File> in(IMG_File::open(path.c_str(), &parms));
    ASSERT_TRUE(in);
    const size_t rowSamples = size_t(s.width) * 3;
    std::vector<float> row(rowSamples);
    for (int y : {8, 0, 4, 4, 1, 7})
    {
        ASSERT_TRUE(in->readIntoBuffer(y, row.data())) << y;
        for (size_t i = 0; i < rowSamples; ++i)
        {
            uint16_t v;
            std::memcpy(&v, &expect[(size_t(y) * rowSamples + i) * 2], 2);
            ASSERT_FLOAT_EQ(row[i], float(v) / 65535.0f) << y << " " << i;
        }
    }
}
