/*
 * Checks the EXR plug-in from outside: files made by the helpers, by the EXR library or by the
 * plug-in's own writer are read back and compared by value or byte for byte. Many test values are
 * computed from plane, component, column and row, so that one landing in the wrong place shows.
 * Several tests repeat with the library's thread count at 0 and at 3, and with rows in runs and
 * interleaved. That count is global to the process, so LibraryThreads puts it back when a test or
 * loop pass ends.
 */
#include "IMG_EXRio.h"
#include "IMG_EXRioFormat.h"
#include "IMG_File.h"
#include "IMG_FileOption.h"
#include "IMG_FileOptionList.h"
#include "IMG_FileParms.h"
#include "IMG_Format.h"
#include "IMG_Plane.h"
#include "IMG_Stat.h"
#include "SmallDisk.h"
#include "exr_TestFiles.h"
#include "fpreal16.h"

#include <gtest/gtest.h>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfCompression.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfThreading.h>
#include <Imath/half.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using exrtest::ChannelSpec;

namespace
{
const int H = 1, F = 2, U = 0; // EXR pixel types

// Opened with buffers of runs (the format's own layout) or, interleaved,
// of each plane's components pixel by pixel.
std::unique_ptr<IMG_File>
openNative(const std::string &path, bool interleaved = false)
{
    IMG_FileParms parms;
    parms.setInterleaved(interleaved);
    // The pointer is null when the file is refused, which the tests of damaged files rely on.
    return std::unique_ptr<IMG_File>(
        IMG_File::open(path.c_str(), &parms, exrtest::format()));
}

// "name type comps c0 c1 ..." for every plane, in order.
std::string
describe(const IMG_Stat &stat)
{
    // A half file with R, G, B and A gives "C half 3 r g b | A half 1 -". A component without a
    // name prints as "-", so a plane of one unnamed component can be told from one that has a
    // named component.
    std::string out;
    for (int i = 0; i < stat.getNumPlanes(); ++i)
    {
        const IMG_Plane *p = stat.getPlane(i);
        if (i)
            out += " | ";
        out += std::string(p->getName()) + " " + IMGdataTypeName(p->getDataType()) +
               " " + std::to_string(p->getComponentCount());
        for (int c = 0; c < p->getComponentCount(); ++c)
            out += std::string(" ") + (p->getComponentName(c) ? p->getComponentName(c) : "-");
    }
    return out;
}

// Finds one value in a row and gives it as float. With width 16 and a half plane of three
// components, component 1 at x 5 has index 1 * 16 + 5 = 21 in runs, which is byte 42 of the plane,
// and 5 * 3 + 1 = 16 interleaved, which is byte 32. The values are copied out with memcpy because
// a plane's offset need not suit the alignment of its type.
float
valueOf(const IMG_Stat &stat, const std::vector<unsigned char> &row, int plane,
        int comp, int x, bool interleaved = false)
{
    const IMG_Plane *p = stat.getPlane(plane);
    const int s = IMGbytesPerValue(p->getDataType());
    const int64_t index = interleaved ? int64_t(x) * p->getComponentCount() + comp
                                      : int64_t(comp) * stat.getDataWidth() + x;
    const unsigned char *at = row.data() + stat.planeOffset(plane) + index * s;
    if (p->getDataType() == IMG_FLOAT)
    {
        float f;
        std::memcpy(&f, at, 4);
        return f;
    }
    if (p->getDataType() == IMG_UINT)
    {
        unsigned u;
        std::memcpy(&u, at, 4);
        return float(u);
    }
    uint16 h;
    std::memcpy(&h, at, 2);
    return fpreal16::bitsToFloat(h);
}
} // namespace

// Pins the answers the format gives about itself and the two entry points a host calls. A change
// to the option table, the menus or the type flags in the format class has to be matched here.
TEST(IMG_EXRioFormat, DescriptionAndEntryPoints)
{
    const IMG_Format *f = exrtest::format();
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->getFormatName(), "OpenEXR");
    EXPECT_STREQ(f->getFormatDescription(), "OpenEXR (ILM) v1.2.2");
    EXPECT_STREQ(f->getDefaultExtension(), "exr");
    // The extension is compared without regard to case and must stand at the end of the name.
    EXPECT_TRUE(f->checkExtension("a/b.EXR"));
    EXPECT_FALSE(f->checkExtension("b.exr.png"));
    // The first two words are the same four bytes in either order, and both are taken. The last
    // differs from the first in its lowest bit only, which shows that the whole word is compared.
    struct { unsigned word; bool ok; } magic[] = {
        {0x01312F76u, true}, {0x762F3101u, true}, {0u, false}, {0x01312F77u, false}};
    for (auto &m : magic)
        EXPECT_EQ(f->checkMagic(m.word), m.ok) << std::hex << m.word;
    // 28 is 4 + 8 + 16, one bit for each of the three pixel types, and 15 is 1 + 2 + 4 + 8, one
    // for each of the four colour models.
    EXPECT_EQ(f->getSupportedTypes(), 28);
    EXPECT_EQ(f->getSupportedColorModels(), 15);
    unsigned mx = 0, my = 0;
    f->getMaxResolution(mx, my);
    EXPECT_EQ(mx, 2147483647u);
    EXPECT_EQ(my, 2147483647u);
    EXPECT_TRUE(f->isReadRandomAccess());
    EXPECT_FALSE(f->isWriteRandomAccess());
    EXPECT_FALSE(f->isDataInterleaved());
    EXPECT_TRUE(f->isDeepRasterSupported());
    EXPECT_EQ(f->getDeepRasterRGBASupport(), 2);

    const IMG_FileOptionList *options = f->getOptions();
    // The table holds six entries, but the last one has a null token that ends the list and is not
    // counted. The compression menu below counts the same way: seven tags, six choices.
    ASSERT_EQ(options->entries(), 5);
    const char *tokens[] = {"comment", "storage", "tilex", "tiley", "compression"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(options->getOption(i)->getToken(), tokens[i]);
    const IMG_FileOption *comp = options->findOption("compression");
    EXPECT_STREQ(comp->getDefault(), "piz");
    EXPECT_EQ(comp->getMenu().entries(), 6);
    EXPECT_TRUE(comp->isValid("pix"));
    EXPECT_FALSE(comp->isValid("lzw"));
    EXPECT_TRUE(options->findOption("tilex")->isValid("2048"));
    // The tile size options run from 2 to 2048 with both ends allowed, so 2048 passes and 4096
    // does not.
    EXPECT_FALSE(options->findOption("tilex")->isValid("4096"));

    // A model value is a set of bits. 8 stands for four components and 4 for three, 0x14 is 4 with
    // a further bit set and still gives three, and 3 has the bits of two models at once, which
    // gives 0.
    struct { int model; int size; } sizes[] = {{8, 4}, {4, 3}, {0x14, 3}, {3, 0}};
    for (auto &s : sizes)
        EXPECT_EQ(IMGvectorSize(IMG_ColorModel(s.model)), s.size) << s.model;

    const char *version = nullptr;
    CorvaneDSOVersion(&version);
    EXPECT_STREQ(version, "9.0");
    // registerFormat() must not add a second format when one is there already, so the count stays.
    // newIMGFormat() makes a new format object on each call, so the count then goes up by one.
    const int before = IMG_Format::getNFormats();
    IMG_EXRio::registerFormat();
    EXPECT_EQ(IMG_Format::getNFormats(), before);
    newIMGFormat();
    EXPECT_EQ(IMG_Format::getNFormats(), before + 1);
}

// Checks the two static mappings without a file. Short and long colour names in upper or lower
// case become r, g or b; other names come back as they were, "A" in its own case and "reds"
// because a name has to match as a whole.
TEST(IMG_EXRio, AliasesAndTypes)
{
    struct { const char *in, *out; } aliases[] = {
        {"R", "r"}, {"red", "r"}, {"RD", "r"}, {"Green", "g"}, {"gr", "g"},
        {"BLUE", "b"}, {"bl", "b"}, {"A", "A"}, {"x", "x"}, {"reds", "reds"}};
    for (auto &a : aliases)
        EXPECT_STREQ(IMG_EXRio::getRGBAliases(a.in), a.out) << a.in;
    EXPECT_EQ(IMG_EXRio::mapEXRTypeToIMG(U), IMG_UINT);
    EXPECT_EQ(IMG_EXRio::mapEXRTypeToIMG(H), IMG_HALF);
    EXPECT_EQ(IMG_EXRio::mapEXRTypeToIMG(F), IMG_FLOAT);
}

// Channels to planes: the grouping table, with every component checked to
// read the channel the plane lists for it.
TEST(IMG_EXRio, ChannelGrouping)
{
    // One row of the grouping table: the channels written to the file, and the planes expected
    // from them in the form that describe() prints.
    struct Case
    {
        std::vector<ChannelSpec> channels;
        const char *planes;
    };
    // The rows show the grouping rules. Channels with a common prefix make one plane of up to four
    // components, so the fifth of P starts P1. A channel of another type leaves the plane, so the
    // float N.z becomes N1. Digits and an underscore before a name are dropped, so "01_spec" gives
    // "spec". Colours come out as r, g, b whatever their order in the file, and with only R and G
    // the plane C still has its b.
    const Case cases[] = {
        {{{"R", H}, {"G", H}, {"B", H}, {"A", H}}, "C half 3 r g b | A half 1 -"},
        {{{"diffuse.b", H}, {"diffuse.g", H}, {"diffuse.r", H}}, "diffuse half 3 r g b"},
        {{{"N.x", H}, {"N.y", H}, {"N.z", H}}, "N half 3 x y z"},
        {{{"N.x", H}, {"N.y", H}, {"N.z", F}}, "N half 2 x y | N1 float 1 z"},
        {{{"P.a", F}, {"P.b", F}, {"P.c", F}, {"P.d", F}, {"P.e", F}},
         "P float 4 a b c d | P1 float 1 e"},
        {{{"Z", F}}, "Pz float 1 -"},
        {{{"depth", F}}, "depth float 1 -"},
        {{{"01_spec.r", H}, {"01_spec.g", H}, {"01_spec.b", H}}, "spec half 3 r g b"},
        {{{"R", H}, {"G", H}}, "C half 3 r g b"},
        {{{"R", H}, {"r", H}, {"G", H}, {"B", H}}, "C half 3 r g b"},
        {{{"id", U}, {"B", F}, {"R", F}, {"G", F}}, "C float 3 r g b | id uint 1 -"},
        {{{"X.b", H}, {"X.g", H}, {"X.r", H}, {"X.u", H}}, "X half 4 r g b u"},
        // Names the colour planes or "Pz" take are not given twice.
        {{{"Pz", F}, {"Z", F}}, "Pz float 1 - | Pz1 float 1 -"},
        {{{"C", F}, {"R", F}, {"G", F}, {"B", F}}, "C float 3 r g b | C1 float 1 -"},
    };
    // Counts runs, two for each case. n++ / 2 gives both layouts of a case the same file name,
    // group0 for runs 0 and 1. After the increment (n + 1) / 2 is the case's number from one, so
    // 10 below means the tenth row of the table, the one with both R and r.
    int n = 0;
    for (const Case &c : cases)
        for (bool interleaved : {false, true})
        {
            const std::string path =
                exrtest::tempPath(("group" + std::to_string(n++ / 2) + ".exr").c_str());
            ASSERT_TRUE(exrtest::writeFile(path, c.channels, 16, 4));
            auto file = openNative(path, interleaved);
            ASSERT_TRUE(file) << c.planes;
            const IMG_Stat &stat = file->getStat();
            EXPECT_EQ(describe(stat), c.planes);
            // The list of channels behind a plane is a member of IMG_EXRio and not of the general
            // file class, hence the cast.
            const IMG_EXRio *exr = dynamic_cast<const IMG_EXRio *>(file.get());
            ASSERT_NE(exr, nullptr);
            std::vector<unsigned char> row(size_t(stat.bytesPerScanline()));
            std::vector<unsigned char> rows;
            for (int y = 0; y < 4; ++y)
            {
                ASSERT_TRUE(file->readIntoBuffer(y, row.data()));
                rows.insert(rows.end(), row.begin(), row.end());
                for (int p = 0; p < stat.getNumPlanes(); ++p)
                    for (int k = 0; k < stat.getPlane(p)->getComponentCount(); ++k)
                    {
                        const char *channel = (*exr->getPlaneChannels(p))(k).buffer();
                        // Stays -1 when the plane's component has no channel among those written,
                        // like the b of a file with R and G only; the value expected is then 0.
                        // Otherwise the index says which channel's values to expect, so a
                        // component that reads another channel than the one it names is caught.
                        int index = -1;
                        for (size_t j = 0; j < c.channels.size(); ++j)
                            if (c.channels[j].name == channel)
                                index = int(j);
                        for (int x = 0; x < 16; x += 5)
                        {
                            float want = index < 0 ? 0.0f : exrtest::valueAt(index, x, y);
                            EXPECT_EQ(valueOf(stat, row, p, k, x, interleaved), want)
                                << c.planes << " plane " << p << " comp " << k
                                << (interleaved ? " interleaved" : "");
                        }
                    }
            }
            // The whole picture in one read: the same rows, absent
            // components zero in every row.
            std::vector<unsigned char> whole(rows.size(), 0xab);
            // The buffer starts out as 0xab bytes, so a row or an absent component that the read
            // leaves alone differs from the rows collected above.
            ASSERT_TRUE(file->readImage(whole.data()));
            EXPECT_TRUE(whole == rows) << c.planes << (interleaved ? " interleaved" : "");
            // Both R and r: the later one in list order (r) is read.
            if ((n + 1) / 2 == 10)
            {
                EXPECT_STREQ((*exr->getPlaneChannels(0))(0).buffer(), "r");
            }
        }
}

// The data window here lies partly outside the display window, whose corner is not at the origin.
// Both shifts have to be taken into account when a scanline number is turned into a row of the
// file.
TEST(IMG_EXRio, ShiftedDataWindow)
{
    const std::string path = exrtest::tempPath("shifted.exr");
    // Display window from (-3, 7); data window moved by (10, 5).
    ASSERT_TRUE(exrtest::writeFile(path, {{"R", H}, {"G", H}, {"B", H}}, 20, 12, 10, 5, -3, 7));
    for (bool interleaved : {false, true})
    {
        SCOPED_TRACE(interleaved);
        auto file = openNative(path, interleaved);
        ASSERT_TRUE(file);
        const IMG_Stat &stat = file->getStat();
        // The resolution is the size of the display window and does not grow with the data window,
        // although columns 20 to 29 and rows 12 to 16 lie outside it.
        EXPECT_EQ(stat.getXres(), 20u);
        EXPECT_EQ(stat.getYres(), 12u);
        ASSERT_TRUE(stat.hasDataWindow());
        int x1, y1, x2, y2;
        // The window is given from the display window's corner, not in the file's coordinates. It
        // spans x 10 to 10 + 20 - 1 = 29 and y 5 to 5 + 12 - 1 = 16, while in the file the same
        // pixels are columns 7 to 26 and rows 12 to 23.
        stat.getDataWindow(x1, y1, x2, y2);
        EXPECT_EQ(x1, 10);
        EXPECT_EQ(y1, 5);
        EXPECT_EQ(x2, 29);
        EXPECT_EQ(y2, 16);
        std::vector<unsigned char> row(size_t(stat.bytesPerScanline()));
        // Scanline 3 is EXR row 7 + 5 + 3, the data window's fourth row.
        ASSERT_TRUE(file->readIntoBuffer(3, row.data()));
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(valueOf(stat, row, 0, 1, x, interleaved), exrtest::valueAt(1, x, 3));
        // The whole window in one read, rows in the same places.
        const size_t rowBytes = row.size();
        std::vector<unsigned char> whole(rowBytes * 12);
        ASSERT_TRUE(file->readImage(whole.data()));
        // The first, an inner and the last row; a buffer base that is off by the window's shift
        // would move all three.
        for (int y : {0, 3, 11})
        {
            const std::vector<unsigned char> at(whole.begin() + long(y * rowBytes),
                                                whole.begin() + long((y + 1) * rowBytes));
            for (int x = 0; x < 20; ++x)
                EXPECT_EQ(valueOf(stat, at, 0, 1, x, interleaved), exrtest::valueAt(1, x, y));
        }
    }
}

namespace
{
// Files of many blocks: R, G and B half hold row * 4 + k, Z float holds
// row * 1000 + x (rows and columns of the data window, which starts 7 rows
// down), so that every row differs.
const int theTallWidth = 24, theTallHeight = 300, theTallShift = 7;

// Writes the tall file with the library alone, so that the reader is tested against a file the
// plug-in had no part in. The answer is false when the library throws.
bool
writeTallFile(const std::string &path, Imf::Compression comp)
{
    try
    {
        // The display window is 24 by 307 and the data window its rows 7 to 306, so that a reader
        // row y is row y + 7 of the file.
        const Imath::Box2i disp(Imath::V2i(0, 0),
                                Imath::V2i(theTallWidth - 1, theTallHeight + theTallShift - 1));
        const Imath::Box2i dw(Imath::V2i(0, theTallShift), disp.max);
        Imf::Header header(disp, dw);
        header.compression() = comp;
        const size_t count = size_t(theTallWidth) * theTallHeight;
        std::vector<half> rgb(count * 3);
        std::vector<float> z(count);
        for (int y = 0; y < theTallHeight; ++y)
            for (int x = 0; x < theTallWidth; ++x)
            {
                const size_t i = size_t(y) * theTallWidth + size_t(x);
                // The values stay exact in their types. The largest half is 299 * 4 + 2 = 1198,
                // below the 2048 up to which a half holds every whole number, and the largest
                // float is 299023, far below 2^24.
                for (int k = 0; k < 3; ++k)
                    rgb[i * 3 + size_t(k)] = half(float(y * 4 + k));
                z[i] = float(y * 1000 + x);
            }
        Imf::FrameBuffer fb;
        const char *names[3] = {"R", "G", "B"};
        // The library finds a pixel at base + y * row stride, with y counted in the file's
        // coordinates. The base is therefore set back by 7 * 24 = 168 pixels, which is 1008 bytes
        // for three interleaved halves, so that file row 7 falls on the first row of the vector.
        const size_t shift = size_t(theTallShift) * theTallWidth;
        for (int k = 0; k < 3; ++k)
        {
            header.channels().insert(names[k], Imf::Channel(Imf::HALF));
            fb.insert(names[k], Imf::Slice(Imf::HALF,
                                           reinterpret_cast<char *>(rgb.data() + k) -
                                               shift * 3 * sizeof(half),
                                           3 * sizeof(half), 3 * sizeof(half) * theTallWidth));
        }
        header.channels().insert("Z", Imf::Channel(Imf::FLOAT));
        fb.insert("Z", Imf::Slice(Imf::FLOAT,
                                  reinterpret_cast<char *>(z.data()) - shift * sizeof(float),
                                  sizeof(float), sizeof(float) * theTallWidth));
        Imf::OutputFile out(path.c_str(), header);
        out.setFrameBuffer(fb);
        out.writePixels(theTallHeight);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// Whether a row read holds file row y: colour plane 0, Pz plane 1.
::testing::AssertionResult
tallRow(const IMG_Stat &stat, const std::vector<unsigned char> &row, int y, bool interleaved)
{
    // The first, an inner and the last column show a row that is shifted or cut short without
    // comparing each value.
    for (int x : {0, 11, theTallWidth - 1})
    {
        for (int k = 0; k < 3; ++k)
            if (valueOf(stat, row, 0, k, x, interleaved) != float(y * 4 + k))
                return ::testing::AssertionFailure() << "row " << y << " colour " << k;
        // Depth has a single component, for which both layouts are the same, so the layout need
        // not be passed on.
        if (valueOf(stat, row, 1, 0, x) != float(y * 1000 + x))
            return ::testing::AssertionFailure() << "row " << y << " depth at " << x;
    }
    return ::testing::AssertionSuccess();
}

// The library's thread count for a test (blocks of 96 short rows at 3).
struct LibraryThreads
{
    int saved;
    // The old count is read before the new one is set. Objects can be nested: where a test holds 3
    // and a loop pass sets 0, the end of the pass brings back 3.
    explicit LibraryThreads(int n) : saved(Imf::globalThreadCount())
    {
        Imf::setGlobalThreadCount(n);
    }
    ~LibraryThreads() { Imf::setGlobalThreadCount(saved); }
};

// Where each chunk of a scanline file starts, from its offset table.
std::vector<uint64_t>
chunkOffsets(const std::string &bytes, int chunks)
{
    // The magic number and the version take the first 8 bytes. The attributes follow, each a name
    // and a type that end in a zero byte, a size of four bytes with the lowest first, and the
    // data.
    size_t at = 8;
    for (;;)
    {
        const size_t name = bytes.find('\0', at);
        // An empty name, a zero byte where a name would start, ends the header. The offset table
        // begins on the next byte, hence the at + 1 below.
        if (name == at)
            break;
        const size_t type = bytes.find('\0', name + 1);
        uint32_t size = 0;
        for (int b = 0; b < 4; ++b)
            size |= uint32_t((unsigned char)bytes[type + 1 + size_t(b)]) << (8 * b);
        // Steps over the type's zero byte, the four size bytes and the data. For "compression" of
        // type "compression" starting at 8, the name ends at 19, the type at 31, and one byte of
        // data puts the next attribute at 31 + 5 + 1 = 37.
        at = type + 5 + size;
    }
    std::vector<uint64_t> offsets;
    for (int c = 0; c < chunks; ++c)
    {
        uint64_t v = 0;
        for (int b = 0; b < 8; ++b)
            v |= uint64_t((unsigned char)bytes[at + 1 + size_t(c) * 8 + size_t(b)]) << (8 * b);
        offsets.push_back(v);
    }
    return offsets;
}
} // namespace

// Rows read one at a time come from decoded chunks, the next ones decoded
// meanwhile on threads: in order, out of order, through the last short
// chunk, into alternating buffers, converted and by plane, every row is
// the file's, byte for byte the whole-picture read.
TEST(IMG_EXRio, ReadAheadRows)
{
    // This count holds while the files are written and for the converted reads after the inner
    // loops; in between, each pass sets its own 3 or 0.
    LibraryThreads threads(3);
    struct Case
    {
        Imf::Compression comp;
        const char *name;
    };
    for (const Case &c : {Case{Imf::ZIP_COMPRESSION, "zip"}, Case{Imf::PIZ_COMPRESSION, "piz"},
                          Case{Imf::NO_COMPRESSION, "none"}})
    {
        const std::string path = exrtest::tempPath((std::string("tall_") + c.name + ".exr").c_str());
        ASSERT_TRUE(writeTallFile(path, c.comp));
        // At 0 the library has no pool threads, so the same rows have to come out without any
        // decoding ahead.
        for (int n : {3, 0})
        for (bool interleaved : {false, true})
        {
            LibraryThreads count(n);
            SCOPED_TRACE(std::string(c.name) + (interleaved ? " interleaved" : " planar") +
                         (n ? " threads" : " one thread"));
            // The reference comes from a file object of its own that is closed again, so the rows
            // read below start from a reader that has decoded nothing yet.
            std::vector<unsigned char> whole;
            {
                auto file = openNative(path, interleaved);
                ASSERT_TRUE(file);
                ASSERT_EQ(file->getStat().getDataHeight(), unsigned(theTallHeight));
                whole.assign(size_t(file->getStat().bytesPerScanline()) * theTallHeight, 0xab);
                ASSERT_TRUE(file->readImage(whole.data()));
            }
            auto file = openNative(path, interleaved);
            ASSERT_TRUE(file);
            const IMG_Stat &stat = file->getStat();
            const size_t rowBytes = size_t(stat.bytesPerScanline());
            std::vector<unsigned char> rows[2] = {std::vector<unsigned char>(rowBytes),
                                                  std::vector<unsigned char>(rowBytes)};
            int calls = 0;
            auto check = [&](int y) {
                // The buffer changes after every three calls: calls 0 to 2 use the first, 3 to 5
                // the second, 6 to 8 the first again. A reader that went on writing to the buffer
                // of an earlier call would fail here.
                std::vector<unsigned char> &row = rows[(calls++ / 3) % 2];
                // Bytes left over from the row before could pass for a correct read, so the buffer
                // is overwritten each time.
                std::fill(row.begin(), row.end(), 0xcd);
                ASSERT_TRUE(file->readIntoBuffer(y, row.data())) << "row " << y;
                EXPECT_TRUE(tallRow(stat, row, y, interleaved));
                EXPECT_EQ(std::memcmp(row.data(), whole.data() + size_t(y) * rowBytes, rowBytes), 0)
                    << "row " << y;
            };
            for (int y = 0; y < theTallHeight; ++y)
                check(y);
            for (int y = theTallHeight - 1; y >= 0; --y)
                check(y);
            // Jumps into blocks being read ahead, behind them and past them,
            // and forward runs through the last short block.
            for (int y : {5, 6, 7, 200, 201, 150, 151, 152, 153, 290, 291, 299, 298, 0, 1, 2, 96,
                          95, 97, 98})
                check(y);
            // 97 and 300 have no common factor, so i * 97 modulo 300 visits each row once: 0, 97,
            // 194, 291, 88 and so on. Nearly every step lands in another chunk than the last one.
            for (int i = 0; i < theTallHeight; ++i)
                check((i * 97) % theTallHeight);
            EXPECT_FALSE(file->hasError());
        }
        // Converted rows and single planes come straight from the blocks.
        IMG_FileParms parms;
        // The half colours are now converted to float. The layout is left at the default of the
        // parameters, which is interleaved, as the true given to tallRow() says.
        parms.setDataType(IMG_FLOAT);
        std::unique_ptr<IMG_File> file(IMG_File::open(path.c_str(), &parms, exrtest::format()));
        ASSERT_TRUE(file);
        const IMG_Stat &stat = file->getStat();
        std::vector<unsigned char> row(size_t(stat.bytesPerScanline()));
        std::vector<unsigned char> depth(size_t(stat.bytesPerPlaneScan(1)));
        for (int y = 0; y < theTallHeight; ++y)
        {
            ASSERT_TRUE(file->readIntoBuffer(y, row.data()));
            EXPECT_TRUE(tallRow(stat, row, y, true)) << c.name;
            // Whole rows go down from 0 while single depth rows come up from 299, so two distant
            // places of one open file are read in turn until they pass each other in the middle.
            const int p = theTallHeight - 1 - y;
            ASSERT_TRUE(file->readIntoBuffer(p, depth.data(), stat.getPlane(1)));
            float v;
            // Byte 4 * 5 is the float at column 5, so the value wanted is p * 1000 + 5.
            std::memcpy(&v, depth.data() + 4 * 5, 4);
            EXPECT_EQ(v, float(p * 1000 + 5)) << c.name << " row " << p;
        }
    }
}

// Rows read one at a time hold, byte for byte, what the library itself
// decodes from the file, for every compression (the ones the chunk reader
// takes and one it leaves to the library), with noise rows whose chunks
// are stored as they stand beside smooth ones that compress, an odd width,
// a shifted data window, all three pixel types and planes of one, three
// and four components, on one thread and on three, in runs and
// interleaved, going down, up and jumping.
TEST(IMG_EXRio, RowsMatchTheLibrary)
{
    // 70 rows are four chunks of 16 and 6 rows more for zip, and two chunks of 32 and 6 more for
    // piz, so both end in a short chunk. With 37 columns the half channels hold an odd number of
    // values a row.
    const int w = 37, h = 70, dx = 3, dy = 5;
    struct Chan
    {
        // A channel, its type, and the plane and component in which the reader is to put it. The
        // channels of L are listed from a to r but belong to components 3 to 0, as a plane gives
        // r, g, b and a in that order.
        const char *name;
        Imf::PixelType type;
        const char *plane;
        int comp;
    };
    const Chan chans[] = {{"R", Imf::HALF, "C", 0},   {"G", Imf::HALF, "C", 1},
                          {"B", Imf::HALF, "C", 2},   {"A", Imf::HALF, "A", 0},
                          {"N.x", Imf::FLOAT, "N", 0}, {"N.y", Imf::FLOAT, "N", 1},
                          {"N.z", Imf::FLOAT, "N", 2}, {"Z", Imf::FLOAT, "Pz", 0},
                          {"id", Imf::UINT, "id", 0},  {"L.a", Imf::HALF, "L", 3},
                          {"L.b", Imf::HALF, "L", 2},  {"L.g", Imf::HALF, "L", 1},
                          {"L.r", Imf::HALF, "L", 0}};
    const size_t count = size_t(w) * h;
    // Rows 0-15 and 40-47 are noise; the others change slowly.
    std::vector<std::vector<unsigned char>> values;
    // The seed is fixed, so each run makes the same file. The generator's upper 32 bits are used,
    // because the low bits of such a generator repeat after short periods.
    uint64_t seed = 12345;
    for (const Chan &c : chans)
    {
        const int s = c.type == Imf::HALF ? 2 : 4;
        std::vector<unsigned char> v(count * size_t(s));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                seed = seed * 6364136223846793005ull + 1442695040888963407ull;
                const bool noise = y < 16 || (y >= 40 && y < 48);
                uint32_t bits = noise ? uint32_t(seed >> 32) : uint32_t(x / 4 + y / 8);
                // Noise is kept to finite numbers. 0x7bff clears a half's sign and the lowest bit
                // of its exponent, and 0x7f7fffff does the same for a float. The exponent can then
                // not be all ones, which would mean infinity or NaN. The smooth values are small
                // numbers that hold for four columns at a time.
                if (c.type == Imf::HALF)
                    bits = noise ? (bits & 0x7bff) : uint32_t(half(float(x / 4 + y)).bits());
                else if (c.type == Imf::FLOAT && !noise)
                {
                    const float f = float(x / 4) * 0.5f + float(y);
                    std::memcpy(&bits, &f, 4);
                }
                else if (c.type == Imf::FLOAT)
                    bits &= 0x7f7fffff;
                // Copies the first s bytes of bits; for a half these are its low 16 bits on a
                // little-endian machine.
                std::memcpy(&v[(size_t(y) * w + size_t(x)) * size_t(s)], &bits, size_t(s));
            }
        values.push_back(v);
    }
    struct Case
    {
        Imf::Compression comp;
        const char *name;
    };
    for (const Case &k : {Case{Imf::NO_COMPRESSION, "none"}, Case{Imf::RLE_COMPRESSION, "rle"},
                          Case{Imf::ZIPS_COMPRESSION, "zips"}, Case{Imf::ZIP_COMPRESSION, "zip"},
                          Case{Imf::PIZ_COMPRESSION, "piz"}, Case{Imf::PXR24_COMPRESSION, "pxr24"}})
    {
        SCOPED_TRACE(k.name);
        const std::string path = exrtest::tempPath((std::string("noise_") + k.name + ".exr").c_str());
        const Imath::Box2i disp(Imath::V2i(0, 0), Imath::V2i(w + dx + 1, h + dy + 2));
        const Imath::Box2i dw(Imath::V2i(dx, dy), Imath::V2i(dx + w - 1, dy + h - 1));
        // The library's own decode of the file is what the rows must hold.
        std::vector<std::vector<unsigned char>> expected(values.size());
        try
        {
            Imf::Header header(disp, dw);
            header.compression() = k.comp;
            Imf::FrameBuffer fb;
            for (size_t i = 0; i < values.size(); ++i)
            {
                // The base is set back by 5 rows of 37 values and 3 columns, 188 values or 376
                // bytes for a half, so that the data window's corner (3, 5) falls on the first
                // value.
                const size_t s = chans[i].type == Imf::HALF ? 2 : 4;
                header.channels().insert(chans[i].name, Imf::Channel(chans[i].type));
                fb.insert(chans[i].name,
                          Imf::Slice(chans[i].type,
                                     reinterpret_cast<char *>(values[i].data()) -
                                         (size_t(dy) * w + dx) * s,
                                     s, s * w));
            }
            {
                // The writer has to be gone before the file is opened again, as the library
                // completes the chunk offset table when the object is destroyed.
                Imf::OutputFile out(path.c_str(), header);
                out.setFrameBuffer(fb);
                out.writePixels(h);
            }
            Imf::InputFile in(path.c_str());
            Imf::FrameBuffer back;
            for (size_t i = 0; i < values.size(); ++i)
            {
                const size_t s = chans[i].type == Imf::HALF ? 2 : 4;
                expected[i].assign(values[i].size(), 0);
                back.insert(chans[i].name,
                            Imf::Slice(chans[i].type,
                                       reinterpret_cast<char *>(expected[i].data()) -
                                           (size_t(dy) * w + dx) * s,
                                       s, s * w));
            }
            in.setFrameBuffer(back);
            in.readPixels(dw.min.y, dw.max.y);
        }
        catch (...)
        {
            FAIL() << "the library could not write or read " << path;
        }
        // The five other compressions give back the exact bits, which also shows that the
        // reference is sound. PXR24 drops low bits of float values, so there only the library's
        // own decode can serve as the reference.
        if (k.comp != Imf::PXR24_COMPRESSION)
        {
            for (size_t i = 0; i < values.size(); ++i)
                ASSERT_EQ(expected[i], values[i]) << chans[i].name;
        }
        for (int n : {0, 3})
            for (bool interleaved : {false, true})
            {
                LibraryThreads threads(n);
                SCOPED_TRACE(std::string(interleaved ? "interleaved" : "runs") +
                             (n ? ", three threads" : ", one thread"));
                auto file = openNative(path, interleaved);
                ASSERT_TRUE(file);
                const IMG_Stat &stat = file->getStat();
                ASSERT_EQ(stat.getDataWidth(), unsigned(w));
                std::vector<unsigned char> row(size_t(stat.bytesPerScanline()));
                auto check = [&](int y) {
                    std::fill(row.begin(), row.end(), 0xcd);
                    ASSERT_TRUE(file->readIntoBuffer(y, row.data())) << "row " << y;
                    for (size_t i = 0; i < values.size(); ++i)
                    {
                        // Planes are looked up by name, since their order comes from the grouping
                        // and not from the table above.
                        const int p = stat.getPlaneIndex(chans[i].plane);
                        ASSERT_GE(p, 0) << chans[i].plane;
                        const IMG_Plane *plane = stat.getPlane(p);
                        const int s = IMGbytesPerValue(plane->getDataType());
                        const int nc = plane->getComponentCount();
                        for (int x = 0; x < w; ++x)
                        {
                            // The byte of one value in the row. For N.y at x 2 the index is 2 * 3
                            // + 1 = 7 interleaved and 1 * 37 + 2 = 39 in runs, so bytes 28 and 156
                            // after the start of the plane.
                            const int64_t at = stat.planeOffset(p) +
                                               (interleaved ? int64_t(x) * nc + chans[i].comp
                                                            : int64_t(chans[i].comp) * w + x) *
                                                   s;
                            // Bytes are compared rather than numbers, so that a changed bit counts
                            // even where the two values would compare equal, as 0 and -0 do.
                            ASSERT_EQ(std::memcmp(row.data() + at,
                                                  &expected[i][(size_t(y) * w + size_t(x)) *
                                                               size_t(s)],
                                                  size_t(s)),
                                      0)
                                << chans[i].name << " at " << x << ", " << y;
                        }
                    }
                };
                for (int y = 0; y < h; ++y)
                    check(y);
                for (int y = h - 1; y >= 0; --y)
                    check(y);
                // 31 and 70 have no common factor, so this order takes each row once: 0, 31, 62,
                // 23 and so on, away from the neighbouring rows that reading ahead favours.
                for (int i = 0; i < h; ++i)
                    check((i * 31) % h);
                EXPECT_FALSE(file->hasError());
            }
    }
}

// A component without a channel reads as zeros in every row, also when
// the caller wrote over its buffer between rows.
TEST(IMG_EXRio, AbsentComponentsZeroEveryRow)
{
    const std::string path = exrtest::tempPath("absent.exr");
    ASSERT_TRUE(exrtest::writeFile(path, {{"R", H}, {"G", H}}, 16, 4));
    for (int n : {0, 3})
        for (bool interleaved : {false, true})
        {
            LibraryThreads threads(n);
            auto file = openNative(path, interleaved);
            ASSERT_TRUE(file);
            const IMG_Stat &stat = file->getStat();
            // The plane must have its third component although no B channel is in the file;
            // otherwise the zeros looked for below would have no place in the row.
            ASSERT_EQ(describe(stat), "C half 3 r g b");
            std::vector<unsigned char> row(size_t(stat.bytesPerScanline()));
            for (int y = 0; y < 4; ++y)
            {
                // A component the reader leaves alone would keep these bytes, and 0x3c3c read as a
                // half is about 1.06, not 0.
                std::fill(row.begin(), row.end(), 0x3c);
                ASSERT_TRUE(file->readIntoBuffer(y, row.data()));
                for (int x = 0; x < 16; ++x)
                {
                    EXPECT_EQ(valueOf(stat, row, 0, 1, x, interleaved), exrtest::valueAt(1, x, y));
                    EXPECT_EQ(valueOf(stat, row, 0, 2, x, interleaved), 0.0f)
                        << "row " << y << " threads " << n;
                }
            }
        }
}

// A file cut short: a block that fails, read ahead or not, fails the row
// that needs it with the usual error, and rows of sound blocks still read.
TEST(IMG_EXRio, ReadAheadFailingBlock)
{
    LibraryThreads threads(3);
    const std::string good = exrtest::tempPath("tall_cut_source.exr");
    ASSERT_TRUE(writeTallFile(good, Imf::ZIP_COMPRESSION));
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Zip chunks hold 16 rows: the file ends inside the one of rows
    // 192-207, the first of the third block.
    const std::vector<uint64_t> offsets = chunkOffsets(bytes, (theTallHeight + 15) / 16);
    // Chunk 12 starts with row 12 * 16 = 192. Keeping 10 bytes of it leaves its row number and
    // size, 8 bytes in all, and only 2 bytes of data, so the chunk is announced but cannot be
    // read. The whole file has (300 + 15) / 16 = 19 chunks, the last with 12 rows.
    ASSERT_LT(offsets[12] + 10, bytes.size());
    const std::string path = exrtest::tempPath("tall_cut.exr");
    std::ofstream(path, std::ios::binary) << bytes.substr(0, size_t(offsets[12] + 10));
    std::vector<float> direct;
    // The library itself is asked first: row 191 reads and row 192 does not, which proves that the
    // cut is where the test needs it. Its rows count from the file's origin, hence the shift of 7.
    ASSERT_TRUE(exrtest::readRow(path, "Z", 191 + theTallShift, direct));
    ASSERT_FALSE(exrtest::readRow(path, "Z", 192 + theTallShift, direct));

    auto file = openNative(path);
    ASSERT_TRUE(file);
    const IMG_Stat &stat = file->getStat();
    std::vector<unsigned char> row(size_t(stat.bytesPerScanline()));
    for (int y = 0; y < theTallHeight; ++y)
    {
        const bool ok = file->readIntoBuffer(y, row.data());
        // The rows after 207 fail as well, since their chunks lie beyond the cut. The rows before
        // 192 must read even though the chunks decoded ahead of them may already have failed.
        EXPECT_EQ(ok, y < 192) << "row " << y;
        if (ok)
            EXPECT_TRUE(tallRow(stat, row, y, false));
        else if (y == 192)
        {
            EXPECT_TRUE(file->hasError());
            EXPECT_STREQ(file->getErrorMessage(), "Unable to read scanline");
        }
    }

    // Out of order.  Each chunk is read on its own: the chunks decoded
    // ahead past the end of the file fail without touching the others, and
    // every whole chunk still reads after a read ran into the end.
    struct Step
    {
        int first, last;
        bool ok;
    };
    file = openNative(path);
    ASSERT_TRUE(file);
    const IMG_Stat &again = file->getStat();
    // After a failed step the next ones go back to whole chunks: 192 fails and 106 reads, then 207
    // and 208 fail on both sides of a chunk border and row 1 still reads. An error has to stay
    // with its chunk and must not stop the reader.
    for (const Step &s : {Step{10, 105, true}, // chunks ahead past 191 fail
                          Step{0, 0, true}, Step{192, 192, false}, Step{106, 106, true},
                          Step{5, 5, true}, Step{150, 191, true}, Step{207, 208, false},
                          Step{1, 1, true}})
        for (int y = s.first; y <= s.last; ++y)
        {
            const bool ok = file->readIntoBuffer(y, row.data());
            EXPECT_EQ(ok, s.ok) << "row " << y;
            if (ok)
            {
                EXPECT_TRUE(tallRow(again, row, y, false));
            }
        }
    // Failed reads are recorded on the file, but they do not make closing a file that was only
    // read fail.
    EXPECT_TRUE(file->close());
}

namespace
{
// Replaces the four ints of a box2i attribute in a file's header.
bool
patchBox(const std::string &path, const char *attribute, const int box[4])
{
    // The file is rewritten at the same length, so the chunk offsets in it stay right. The answer
    // is false when the header has no such attribute or the file cannot be written.
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Name and type, each with its zero byte, are searched for together, so the name alone
    // occurring elsewhere is not taken for the attribute.
    std::string key = std::string(attribute) + '\0' + "box2i" + '\0';
    size_t at = bytes.find(key);
    if (at == std::string::npos)
        return false;
    at += key.size() + 4; // the size field
    // The corners are stored as min x, min y, max x, max y, four bytes each with the lowest first;
    // INT_MAX becomes ff ff ff 7f.
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[at + size_t(i * 4 + b)] = char((unsigned(box[i]) >> (8 * b)) & 0xff);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return bool(out);
}
} // namespace

// Windows whose sizes or corners do not fit 32 bits are refused.
// A piz chunk whose fields are damaged: rows it cannot give fail and are
// recorded, the chunk after it reads as the library reads it, nothing is
// read or written outside the buffers.
TEST(IMG_EXRio, DamagedPizChunksFail)
{
    // With 40 rows a piz file has two chunks, rows 0 to 31 and rows 32 to 39. The damage goes into
    // the first, and the second shows whether it spread.
    const int w = 40, h = 40;
    const std::string good = exrtest::tempPath("piz_good.exr");
    std::vector<uint16> halves(size_t(w) * h);
    std::vector<float> floats(halves.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            halves[size_t(y * w + x)] = half(float(x / 3 + y) * 0.25f).bits();
            floats[size_t(y * w + x)] = float(x / 4 + y) * 0.5f;
        }
    try
    {
        Imf::Header header(w, h, 1.0f, Imath::V2f(0, 0), 1.0f, Imf::INCREASING_Y,
                           Imf::PIZ_COMPRESSION);
        header.channels().insert("mask", Imf::Channel(Imf::HALF));
        header.channels().insert("depth", Imf::Channel(Imf::FLOAT));
        Imf::OutputFile out(good.c_str(), header);
        Imf::FrameBuffer fb;
        fb.insert("mask", Imf::Slice(Imf::HALF, reinterpret_cast<char *>(halves.data()), 2,
                                     2 * size_t(w)));
        fb.insert("depth", Imf::Slice(Imf::FLOAT, reinterpret_cast<char *>(floats.data()), 4,
                                      4 * size_t(w)));
        out.setFrameBuffer(fb);
        out.writePixels(h);
    }
    catch (const std::exception &e)
    {
        FAIL() << e.what();
    }
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The header's attributes, then the table of two chunk offsets.
    size_t at = 8;
    while (at < bytes.size() && bytes[at] != '\0')
    {
        // Goes past the zero bytes that end the name and the type, to the attribute's size.
        at = bytes.find('\0', bytes.find('\0', at) + 1) + 1;
        int32_t size;
        std::memcpy(&size, bytes.data() + at, 4);
        at += 4 + size_t(size);
    }
    uint64_t first;
    // The table starts after the zero byte that ends the header, and its first entry is the place
    // of the first chunk.
    std::memcpy(&first, bytes.data() + at + 1, 8);
    // The chunk's y and size, then its data: the bitmap's range, the
    // bitmap, the code's length and the code.
    const size_t data = size_t(first) + 8;
    ASSERT_LT(data + 40, bytes.size());
    int32_t coded;
    std::memcpy(&coded, bytes.data() + first + 4, 4);
    // Raw, the chunk would be 32 rows of 40 pixels of 6 bytes, 7680 in all. The library stores a
    // chunk raw when coding does not make it smaller, and a raw chunk has none of the fields
    // damaged below.
    ASSERT_LT(coded, 32 * w * 6); // coded, not stored
    uint16_t range[2];
    std::memcpy(range, bytes.data() + data, 4);
    ASSERT_LE(range[0], range[1]);
    // The bitmap's range gives its first and last stored byte, both included. A range of 0 to 3
    // means 4 bytes, which puts the code's length at data + 8.
    const size_t length = data + 4 + range[1] - range[0] + 1;
    struct Damage
    {
        const char *what;
        size_t at;
        std::string put;
        bool fails;
    };
    // The bitmap has one bit for each 16 bit value, 8192 bytes, so its last index is 0x1fff. A
    // last byte of 0xffff lies past it, while 0 to 0x1fff is valid but longer than the chunk. The
    // strings are given with their lengths because they contain zero bytes. In the last two cases
    // the damaged code may still decode to something, so failure is not demanded.
    const Damage damages[] = {
        {"bitmap past its end", data + 2, std::string("\xff\xff", 2), true},
        {"bitmap past the chunk", data, std::string("\x00\x00\xff\x1f", 4), true},
        {"code longer than the chunk", length, std::string("\xff\xff\xff\x7f", 4), true},
        {"negative code length", length, std::string("\x00\x00\x00\x80", 4), true},
        {"code cut short", length, std::string("\x08\x00\x00\x00", 4), true},
        {"chunk smaller than its fields", size_t(first) + 4, std::string("\x03\x00\x00\x00", 4),
         true},
        {"code table damaged", length + 4, std::string("\xff\xff\xff\xff", 4), false},
        {"code damaged", length + 30, std::string("\x5a\xa5", 2), false},
    };
    for (const Damage &d : damages)
    {
        SCOPED_TRACE(d.what);
        std::string v = bytes;
        v.replace(d.at, d.put.size(), d.put);
        const std::string path = exrtest::tempPath("piz_damaged.exr");
        std::ofstream(path, std::ios::binary) << v;
        // Each damage is tried with and without pool threads, as a failure has to reach the caller
        // both ways.
        for (int n : {0, 3})
        {
            LibraryThreads threads(n);
            auto file = openNative(path);
            ASSERT_TRUE(file);
            const IMG_Stat &stat = file->getStat();
            const int mask = stat.getPlaneIndex("mask"), depth = stat.getPlaneIndex("depth");
            ASSERT_TRUE(mask >= 0 && depth >= 0);
            std::vector<unsigned char> row(size_t(stat.bytesPerScanline()));
            bool firstChunk = true;
            for (int y = 0; y < h; ++y)
            {
                const bool ok = file->readIntoBuffer(y, row.data());
                // Rows of the damaged chunk may read or fail; only whether all of them read is
                // remembered. The rows from 32 on must read and match the pixels written.
                if (y < 32)
                {
                    firstChunk = firstChunk && ok;
                    continue;
                }
                ASSERT_TRUE(ok) << "row " << y;
                EXPECT_EQ(std::memcmp(row.data() + stat.planeOffset(mask),
                                      &halves[size_t(y * w)], 2 * size_t(w)),
                          0)
                    << "row " << y;
                EXPECT_EQ(std::memcmp(row.data() + stat.planeOffset(depth),
                                      &floats[size_t(y * w)], 4 * size_t(w)),
                          0)
                    << "row " << y;
            }
            if (d.fails)
            {
                EXPECT_FALSE(firstChunk);
            }
            // Holds for each kind of damage: the file has an error exactly when some row was
            // refused, so a failed row cannot go unrecorded.
            EXPECT_EQ(firstChunk, !file->hasError());
        }
    }
}

// Damages only the windows in the header of a small file and expects the open to fail, so that no
// size or offset computed from them is used later.
TEST(IMG_EXRio, OverflowingWindowsRefused)
{
    struct Case
    {
        const char *attribute;
        int box[4];
    };
    // The first window is 2^32 columns wide and the third 2^32 - 4 rows high. In the second the
    // sizes are small, but the data window's corner counted from the display window is -1073741816
    // - 2147483632 = -3221225448, which is below INT_MIN.
    const Case cases[] = {
        {"displayWindow", {INT_MIN, 0, INT_MAX, 3}},
        {"displayWindow", {INT_MAX - 15, 0, INT_MAX, 3}}, // data window far to its left
        {"displayWindow", {0, INT_MIN + 2, 15, INT_MAX - 2}},
    };
    int n = 0;
    for (const Case &c : cases)
    {
        const std::string path = exrtest::tempPath(("overflow" + std::to_string(n++) + ".exr").c_str());
        // The data window starts far to the left.
        const int dx = -(1 << 30) + 8;
        ASSERT_TRUE(exrtest::writeFile(path, {{"R", F}}, 16, 4, 0, 0, dx, 0));
        int dw[4] = {dx, 0, dx + 15, 3};
        ASSERT_TRUE(patchBox(path, "dataWindow", dw));
        ASSERT_TRUE(patchBox(path, c.attribute, c.box));
        EXPECT_FALSE(openNative(path)) << n;
    }
    // The same file unpatched opens and reads: its slice bases lie 2^32
    // bytes before the buffer.
    const std::string ok = exrtest::tempPath("farleft.exr");
    ASSERT_TRUE(exrtest::writeFile(ok, {{"R", F}}, 16, 4, 0, 0, -(1 << 30) + 8, 0));
    auto file = openNative(ok);
    ASSERT_TRUE(file);
    std::vector<unsigned char> row(size_t(file->getStat().bytesPerScanline()));
    ASSERT_TRUE(file->readIntoBuffer(2, row.data()));
    // Column 15 is the last of the row, farthest from the slice's shifted base.
    EXPECT_EQ(valueOf(file->getStat(), row, 0, 0, 15), exrtest::valueAt(0, 15, 2));
}

// Corrupt and truncated files fail to open or to read; nothing crashes.
TEST(IMG_EXRio, CorruptFilesFail)
{
    const std::string good = exrtest::tempPath("good.exr");
    ASSERT_TRUE(exrtest::writeFile(good, {{"R", H}, {"G", H}, {"B", H}, {"Z", F}}, 64, 40));
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 400u);
    std::vector<std::string> variants;
    // Cuts at nothing at all, inside the magic number, right after it, at two places near the
    // start, in the middle and one byte before the end.
    for (size_t len : {size_t(0), size_t(3), size_t(4), size_t(40), size_t(200),
                       bytes.size() / 2, bytes.size() - 1})
        variants.push_back(bytes.substr(0, len));
    // One byte has all its bits turned over. Byte 4 is the first of the version field, the others
    // are spread over the file, and the last lies 20 bytes before its end.
    for (size_t at : {size_t(4), size_t(12), size_t(60), size_t(150), size_t(330),
                      bytes.size() - 20})
    {
        std::string v = bytes;
        v[at] = char(~v[at]);
        variants.push_back(v);
    }
    // An attribute claiming more bytes than the file holds (the library
    // would allocate the claim before reading).
    {
        const std::string key = std::string("channels") + '\0' + "chlist" + '\0';
        size_t at = bytes.find(key);
        ASSERT_NE(at, std::string::npos);
        std::string v = bytes;
        // The size field becomes 0x7ffffff0, almost 2 GB, with its lowest byte first.
        const char huge[4] = {char(0xf0), char(0xff), char(0xff), char(0x7f)};
        v.replace(at + key.size(), 4, huge, 4);
        variants.push_back(v);
        // A channel list shorter than its content: the reader would take
        // the rest as attributes of its own.
        v = bytes;
        // A channel with a name of one letter takes 18 bytes: 2 for the name and its zero byte,
        // and 16 for the type, the flags and the sampling. Four of them and the closing zero byte
        // make 73, so the size now says 55, one channel too few.
        v[at + key.size()] = char(v[at + key.size()] - 18);
        variants.push_back(v);
    }
    int opened = 0;
    for (size_t i = 0; i < variants.size(); ++i)
    {
        const std::string path = exrtest::tempPath(("bad" + std::to_string(i) + ".exr").c_str());
        std::ofstream(path, std::ios::binary) << variants[i];
        auto file = openNative(path);
        if (!file)
            continue;
        ++opened;
        std::vector<unsigned char> row(size_t(file->getStat().bytesPerScanline()));
        // The read stands before && so that it is made for each row, also after one has failed.
        // Whether a damaged file reads is left open, but a failed row and the error flag have to
        // agree.
        bool all = true;
        for (unsigned y = 0; y < file->getStat().getDataHeight(); ++y)
            all = file->readIntoBuffer(int(y), row.data()) && all;
        EXPECT_EQ(all, !file->hasError());
    }
    // A preview attribute ahead of the others: width times height may pass
    // 64 bits or the stated size (refused), or match it (opens).
    struct Preview
    {
        uint32_t size, side;
        bool opens;
    };
    // A preview takes 8 bytes for its sides and 4 for each pixel. With sides of 0x80000000 that is
    // 2^31 * 2^31 * 4 = 2^64, which wraps to 0 in 64 bits and would seem to fit the stated 8. The
    // last one is right: 8 + 2 * 2 * 4 = 24.
    for (const Preview &p : {Preview{8, 0xFFFFFFFFu, false}, Preview{8, 0xC0000000u, false},
                             Preview{8, 0x80000000u, false}, Preview{24, 0x80000000u, false},
                             Preview{24, 2, true}})
    {
        SCOPED_TRACE(p.side);
        std::string attr = std::string("preview") + '\0' + "preview" + '\0';
        // Writes the attribute's size, then the width and the height, which are both side, each
        // with the lowest byte first.
        for (uint32_t f : {p.size, p.side, p.side})
            for (int b = 0; b < 4; ++b)
                attr += char((f >> (8 * b)) & 0xff);
        attr += std::string(p.size - 8, char(0x7f));
        const std::string path = exrtest::tempPath("preview.exr");
        // The attribute goes in right after the magic number and the version. The chunk offsets
        // are not moved along with the pixels, so only the opening is checked here and no row is
        // read.
        std::ofstream(path, std::ios::binary) << bytes.substr(0, 8) + attr + bytes.substr(8);
        EXPECT_EQ(bool(openNative(path)), p.opens);
    }
    // Truncations cut the header or the pixels: the header-cut ones never open.
    EXPECT_LT(opened, int(variants.size()));
    EXPECT_FALSE(openNative(exrtest::tempPath("missing.exr")));
}

namespace
{
// Writes a description with every plane's component k, pixel x, row y set
// to plane * 100 + k * 10 + (x + y) % 8, from rows of runs or (interleaved)
// of pixels.
bool
writeThrough(const std::string &path, const IMG_Stat &stat, IMG_FileParms *parms = nullptr,
             bool interleaved = false)
{
    IMG_FileParms own;
    if (!parms)
        parms = &own;
    // The layout is set in the caller's own parameters too, and stays so after the call.
    parms->setInterleaved(interleaved);
    std::unique_ptr<IMG_File> out(IMG_File::create(path.c_str(), stat, parms, exrtest::format()));
    if (!out)
        return false;
    // The rows are laid out by the description the new file holds, not by the one passed in, since
    // that is what write() takes its rows to be.
    const IMG_Stat &s = out->getStat();
    std::vector<unsigned char> row(size_t(s.bytesPerScanline()));
    for (unsigned y = 0; y < s.getDataHeight(); ++y)
    {
        for (int p = 0; p < s.getNumPlanes(); ++p)
        {
            const IMG_Plane *pl = s.getPlane(p);
            for (int k = 0; k < pl->getComponentCount(); ++k)
                for (unsigned x = 0; x < s.getDataWidth(); ++x)
                {
                    // Plane 2, component 1 at x 5, y 3 gets 200 + 10 + 8 % 8 = 210. The last term
                    // goes from 0 to 7 along a row and starts one higher on the next, so shifts by
                    // one column or row show, while the whole number stays exact in a half.
                    float v = float(p * 100 + k * 10 + int(x + y) % 8);
                    const int64_t index =
                        interleaved ? int64_t(x) * pl->getComponentCount() + k
                                    : int64_t(k) * s.getDataWidth() + x;
                    unsigned char *at = row.data() + s.planeOffset(p) +
                                        index * IMGbytesPerValue(pl->getDataType());
                    if (pl->getDataType() == IMG_HALF)
                    {
                        uint16 h = fpreal16::floatToBits(v);
                        std::memcpy(at, &h, 2);
                    }
                    else if (pl->getDataType() == IMG_UINT)
                    {
                        unsigned u = unsigned(v);
                        std::memcpy(at, &u, 4);
                    }
                    else
                        std::memcpy(at, &v, 4);
                }
        }
        if (!out->write(int(y), row.data()))
            return false;
    }
    // The result of closing counts as well, because rows can still be held until then and be
    // written by close().
    return out->close();
}
} // namespace

// Follows planes through the writer to channel names and back through the reader. The header
// carries the order of the planes as a text, since the library keeps channels sorted by name and
// the order would otherwise be lost.
TEST(IMG_EXRio, WriterChannelsAndOrder)
{
    IMG_Stat stat(32, 8, IMG_HALF, IMG_RGBA);
    stat.getPlane(0)->setComponentName(0, "r");
    stat.getPlane(0)->setComponentName(1, "g");
    stat.getPlane(0)->setComponentName(2, "b");
    stat.getPlane(0)->setComponentName(3, "a");
    stat.addPlane("N", IMG_FLOAT, IMG_RGB, "x", "y", "z");
    stat.addPlane("Pz", IMG_FLOAT, IMG_1CHAN);
    stat.addPlane("depth", IMG_FLOAT, IMG_1CHAN);
    stat.addPlane("uv", IMG_HALF, IMG_2CHAN, "u", "v");
    stat.addPlane("id", IMG_UINT, IMG_1CHAN);
    for (bool interleaved : {false, true})
    {
        SCOPED_TRACE(interleaved);
        const std::string path = exrtest::tempPath("planes.exr");
        ASSERT_TRUE(writeThrough(path, stat, nullptr, interleaved));
        exrtest::FileInfo info;
        ASSERT_TRUE(exrtest::readInfo(path, info));
        // The names are in byte order, capitals before small letters. The colour plane gives plain
        // R, G, B and A, Pz becomes Z, a plane of one unnamed component gives its own name, and
        // the others join plane and component with a dot.
        const std::vector<std::string> channels = {"A", "B", "G", "N.x", "N.y", "N.z", "R",
                                                   "Z", "depth", "id", "uv.u", "uv.v"};
        EXPECT_EQ(info.channels, channels);
        EXPECT_EQ(info.order, "C { r g b a } N { x y z } Pz depth uv { u v } id");
        EXPECT_FALSE(info.hasComment);
        EXPECT_EQ(info.compression, int(Imf::PIZ_COMPRESSION));
        EXPECT_FALSE(info.tiled);

        // Read back: the order is restored, C and A split (the order text
        // does not name A, so it comes last).
        auto file = openNative(path);
        ASSERT_TRUE(file);
        EXPECT_EQ(describe(file->getStat()),
                  "C half 3 r g b | N float 3 x y z | Pz float 1 - | "
                  "depth float 1 - | uv half 2 u v | id uint 1 - | A half 1 -");
        std::vector<float> values;
        ASSERT_TRUE(exrtest::readRow(path, "N.y", 3, values));
        // N is plane 1 and y its component 1, so the value at x 5, row 3 is 100 + 10 + 8 % 8 =
        // 110.
        EXPECT_EQ(values[5], float(100 + 10 + (5 + 3) % 8));
        ASSERT_TRUE(exrtest::readRow(path, "A", 3, values));
        // A was component 3 of plane 0 when written, so its values start from 30 even though it
        // reads back as a plane of its own.
        EXPECT_EQ(values[2], float(30 + 5));
        ASSERT_TRUE(exrtest::readRow(path, "uv.v", 6, values));
        EXPECT_EQ(values[31], float(400 + 10 + (31 + 6) % 8));
    }
}

// Planes whose channel names would meet are renamed, never dropped.
TEST(IMG_EXRio, WriterRenamesCollidingPlanes)
{
    IMG_Stat stat(16, 4, IMG_FLOAT, IMG_RGBA);
    stat.addPlane("A", IMG_FLOAT, IMG_1CHAN);
    stat.addPlane("R", IMG_FLOAT, IMG_1CHAN);
    stat.addPlane("Z", IMG_FLOAT, IMG_1CHAN);
    stat.addPlane("Pz", IMG_FLOAT, IMG_1CHAN);
    stat.addPlane("N", IMG_FLOAT, IMG_2CHAN, "x", "x");
    stat.addPlane("N.x", IMG_FLOAT, IMG_1CHAN);
    // "C" given later still takes R, G, B and A.
    stat.reorderPlane(stat.getPlane(0), 3);
    const std::string path = exrtest::tempPath("collide.exr");
    ASSERT_TRUE(writeThrough(path, stat));
    exrtest::FileInfo info;
    ASSERT_TRUE(exrtest::readInfo(path, info));
    // C owns R, G, B and A, so the planes named A and R become A1 and R1 although they come first.
    // Pz owns Z, so the plane Z becomes Z1. The second x of N becomes N.x1, which leaves N.x2 for
    // the plane called N.x.
    const std::vector<std::string> channels = {"A", "A1", "B", "G", "N.x", "N.x1", "N.x2",
                                               "R", "R1", "Z", "Z1"};
    EXPECT_EQ(info.channels, channels);
    EXPECT_EQ(info.order, "A1 R1 Z1 C { r g b a } Pz N { x x1 } N.x2");
    // Every plane's values are in the file: plane index p is in each value.
    struct { const char *channel; int plane; } where[] = {
        {"A1", 0}, {"R1", 1}, {"Z1", 2}, {"A", 3}, {"Z", 4}, {"N.x1", 5}, {"N.x2", 6}};
    for (auto &w : where)
    {
        std::vector<float> values;
        ASSERT_TRUE(exrtest::readRow(path, w.channel, 0, values)) << w.channel;
        // A is component 3 of C and N.x1 component 1 of N, which add 30 and 10; the other channels
        // are first components. The 1 added below is (x 1 + row 0) % 8, so A holds 300 + 30 + 1 =
        // 331 and N.x1 holds 511.
        float k = std::string(w.channel) == "A" ? 30.0f : std::string(w.channel) == "N.x1" ? 10.0f : 0.0f;
        EXPECT_EQ(values[1], float(w.plane * 100) + k + 1) << w.channel;
    }
}

// Writes one small file for each compression choice and reads back the header: compression,
// comment, both windows and the kind of storage.
TEST(IMG_EXRio, WriterOptionsAndDataWindow)
{
    // "pix" is the menu's name for PXR24. A name that is not in the menu and a missing one both
    // end at the default, piz.
    struct { const char *compression; int expected; } cases[] = {
        {"none", Imf::NO_COMPRESSION}, {"rle", Imf::RLE_COMPRESSION},
        {"zips", Imf::ZIPS_COMPRESSION}, {"zip", Imf::ZIP_COMPRESSION},
        {"piz", Imf::PIZ_COMPRESSION}, {"pix", Imf::PXR24_COMPRESSION},
        {"lzw", Imf::PIZ_COMPRESSION}, {nullptr, Imf::PIZ_COMPRESSION}};
    IMG_Stat stat(128, 64, IMG_HALF, IMG_RGB);
    // Columns 4 to 99 and rows 2 to 50 leave a data window of 96 by 49 inside the 128 by 64
    // picture; only these rows are handed to the writer.
    ASSERT_TRUE(stat.setDataWindow(4, 2, 99, 50));
    int n = 0;
    for (auto &c : cases)
    {
        IMG_FileParms parms;
        parms.setOption("compression", c.compression);
        parms.setOption("storage", "tile");
        parms.setOption("comment", "made by a test");
        const std::string path = exrtest::tempPath(("opts" + std::to_string(n++) + ".exr").c_str());
        ASSERT_TRUE(writeThrough(path, stat, &parms));
        exrtest::FileInfo info;
        ASSERT_TRUE(exrtest::readInfo(path, info));
        EXPECT_EQ(info.compression, c.expected) << (c.compression ? c.compression : "unset");
        // The pixels are in scanlines even though "tile" was asked for.
        EXPECT_FALSE(info.tiled);
        EXPECT_EQ(info.comment, "made by a test");
        const int display[4] = {0, 0, 127, 63}, data[4] = {4, 2, 99, 50};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(info.display[i], display[i]);
            EXPECT_EQ(info.data[i], data[i]);
        }
        // Column 4 holds each row's first value.
        std::vector<float> values;
        ASSERT_TRUE(exrtest::readRow(path, "G", 7, values));
        // Row 7 of the file is the sixth row of the data window, y 5 when it was written, and G is
        // component 1, so the value is 10 + (0 + 5) % 8 = 15.
        EXPECT_EQ(values[0], float(10 + (0 + 5) % 8));
    }
    // The first case's file is opened with the plug-in's reader: the comment comes back both as an
    // option and in the text of additional information.
    auto file = openNative(exrtest::tempPath("opts0.exr"));
    ASSERT_TRUE(file);
    EXPECT_STREQ(file->getOption("comment"), "made by a test");
    UT_String extra;
    file->getAdditionalInfo(extra);
    EXPECT_STREQ(extra.buffer(), "Comment:   made by a test");
}

// Files written row by row hold every value, byte for byte, when the
// library itself reads them: noise rows (chunks stored as they stand) and
// smooth rows (chunks that compress), all three pixel types, planes of
// one, three and four components, a long channel name, a shifted data
// window and an odd width, for the compressions written through the
// chunks, on one thread and on three, from runs and from interleaved rows;
// piz chunks are also the library writer's bytes.
TEST(IMG_EXRio, WrittenRowsReadInTheLibrary)
{
    // 75 rows are 4 * 16 + 11 and 2 * 32 + 11, so zip and piz both end in a chunk of 11 rows. The
    // data window covers columns 2 to 42 and rows 3 to 77.
    const int w = 41, h = 75, dx = 2, dy = 3;
    IMG_Stat stat(w + 5, h + 4, IMG_HALF, IMG_RGB);
    ASSERT_TRUE(stat.setDataWindow(dx, dy, dx + w - 1, dy + h - 1));
    stat.addPlane("A", IMG_HALF, IMG_1CHAN);
    stat.addPlane("N", IMG_FLOAT, IMG_RGB, "x", "y", "z");
    stat.addPlane("Pz", IMG_FLOAT, IMG_1CHAN);
    stat.addPlane("id", IMG_UINT, IMG_1CHAN);
    // A name longer than 31 characters needs the file's long-name flag.
    stat.addPlane("a_plane_name_longer_than_31_chars", IMG_HALF, IMG_1CHAN);
    stat.addPlane("L", IMG_HALF, IMG_RGBA, "r", "g", "b", "a");
    struct Chan
    {
        // The plane is given here by its index in the description above, counted from 0 for the
        // colour plane up to 6 for L.
        const char *name;
        Imf::PixelType type;
        int plane, comp;
    };
    const Chan chans[] = {{"R", Imf::HALF, 0, 0},   {"G", Imf::HALF, 0, 1},
                          {"B", Imf::HALF, 0, 2},   {"A", Imf::HALF, 1, 0},
                          {"N.x", Imf::FLOAT, 2, 0}, {"N.y", Imf::FLOAT, 2, 1},
                          {"N.z", Imf::FLOAT, 2, 2}, {"Z", Imf::FLOAT, 3, 0},
                          {"id", Imf::UINT, 4, 0},
                          {"a_plane_name_longer_than_31_chars", Imf::HALF, 5, 0},
                          {"L.r", Imf::HALF, 6, 0},  {"L.g", Imf::HALF, 6, 1},
                          {"L.b", Imf::HALF, 6, 2},  {"L.a", Imf::HALF, 6, 3}};
    struct Case
    {
        const char *option;
        int expected;
    };
    for (const Case &k : {Case{"none", Imf::NO_COMPRESSION}, Case{"zips", Imf::ZIPS_COMPRESSION},
                          Case{"zip", Imf::ZIP_COMPRESSION}, Case{"piz", Imf::PIZ_COMPRESSION}})
        for (int n : {0, 3})
            for (bool interleaved : {false, true})
            {
                LibraryThreads threads(n);
                SCOPED_TRACE(std::string(k.option) + (interleaved ? " interleaved" : " runs") +
                             (n ? ", three threads" : ", one thread"));
                IMG_FileParms parms;
                parms.setInterleaved(interleaved);
                parms.setOption("compression", k.option);
                const std::string path = exrtest::tempPath(
                    (std::string("written_") + k.option + std::to_string(n) +
                     (interleaved ? "i" : "r") + ".exr")
                        .c_str());
                std::unique_ptr<IMG_File> out(
                    IMG_File::create(path.c_str(), stat, &parms, exrtest::format()));
                ASSERT_TRUE(out);
                const IMG_Stat &os = out->getStat();
                ASSERT_EQ(os.getDataWidth(), unsigned(w));
                // Where channel i's value at x lies in a row.
                auto at = [&](size_t i, int x) {
                    const IMG_Plane *p = os.getPlane(chans[i].plane);
                    const int s = IMGbytesPerValue(p->getDataType());
                    const int nc = p->getComponentCount();
                    // The byte offset within a row, by the same rule as valueOf() uses. The plane
                    // offsets come from the file's own description, so the lambda fits the row
                    // buffer made from it below.
                    return size_t(os.planeOffset(chans[i].plane) +
                                  (interleaved ? int64_t(x) * nc + chans[i].comp
                                               : int64_t(chans[i].comp) * w + x) *
                                      s);
                };
                // Rows 0-15 and 48-63 are noise, rows from 64 noise of every
                // bit (which no compression makes smaller); the others
                // change slowly.
                std::vector<std::vector<unsigned char>> values(std::size(chans));
                std::vector<unsigned char> row(size_t(os.bytesPerScanline()));
                uint64_t seed = 777;
                for (int y = 0; y < h; ++y)
                {
                    for (size_t i = 0; i < values.size(); ++i)
                    {
                        const size_t s = chans[i].type == Imf::HALF ? 2 : 4;
                        // Grows the channel's store at row 0; for the later rows the size is
                        // already right and the values stay.
                        values[i].resize(size_t(w) * h * s);
                        for (int x = 0; x < w; ++x)
                        {
                            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
                            const bool noise = y < 16 || (y >= 48 && y < 64);
                            // The mask clears three bits in each 16, so the middle noise has
                            // something left for compression to find, while the rows from 64 on
                            // use all 32 bits. The smooth rows hold small whole numbers as bit
                            // patterns, whatever the channel's type.
                            uint32_t bits = y >= 64 ? uint32_t(seed >> 32)
                                            : noise ? uint32_t(seed >> 32) & 0x3bff3bff
                                                    : uint32_t(x / 5 + y + int(i));
                            unsigned char *v = &values[i][(size_t(y) * w + size_t(x)) * s];
                            std::memcpy(v, &bits, s);
                            // The same bytes go into the row for the writer and into the
                            // reference, so no conversion stands between them.
                            std::memcpy(row.data() + at(i, x), v, s);
                        }
                    }
                    ASSERT_TRUE(out->write(y, row.data())) << "row " << y;
                }
                ASSERT_TRUE(out->close());
                exrtest::FileInfo info;
                ASSERT_TRUE(exrtest::readInfo(path, info));
                EXPECT_EQ(info.compression, k.expected);
                EXPECT_EQ(info.data[0], dx);
                EXPECT_EQ(info.data[3], dy + h - 1);
                try
                {
                    Imf::InputFile in(path.c_str());
                    Imf::FrameBuffer fb;
                    std::vector<std::vector<unsigned char>> back(values.size());
                    for (size_t i = 0; i < values.size(); ++i)
                    {
                        const size_t s = chans[i].type == Imf::HALF ? 2 : 4;
                        ASSERT_TRUE(in.header().channels().findChannel(chans[i].name))
                            << chans[i].name;
                        EXPECT_EQ(in.header().channels().findChannel(chans[i].name)->type,
                                  chans[i].type);
                        // Values the library does not deliver stay 0xee and then differ from the
                        // reference.
                        back[i].assign(values[i].size(), 0xee);
                        fb.insert(chans[i].name,
                                  Imf::Slice(chans[i].type,
                                             reinterpret_cast<char *>(back[i].data()) -
                                                 (size_t(dy) * w + dx) * s,
                                             s, s * w));
                    }
                    in.setFrameBuffer(fb);
                    in.readPixels(dy, dy + h - 1);
                    // The vectors hold bytes, so this comparison also works for the noise that
                    // happens to be a NaN, which as a number would not equal itself.
                    for (size_t i = 0; i < values.size(); ++i)
                        EXPECT_TRUE(back[i] == values[i]) << chans[i].name;
                    // The other compressions are done at this point, and the loop goes on with the
                    // next layout.
                    if (k.expected != Imf::PIZ_COMPRESSION)
                        continue;
                    // piz chunks are coded here: byte for byte as the
                    // library's writer codes the same pixels.
                    const std::string theirs = path + ".library.exr";
                    {
                        // The library's file gets the header of ours and its pixels from the frame
                        // buffer just read. Channels, windows and compression are thus the same,
                        // and a difference can come only from the coding of the chunks. The block
                        // closes the file before it is opened again.
                        Imf::Header header(in.header());
                        Imf::OutputFile lib(theirs.c_str(), header);
                        lib.setFrameBuffer(fb);
                        lib.writePixels(h);
                    }
                    Imf::InputFile other(theirs.c_str());
                    // A piz chunk holds 32 rows counted from the data window's first, so y takes
                    // 3, 35 and 67.
                    for (int y = dy; y < dy + h; y += 32)
                    {
                        const char *ours = nullptr, *lib = nullptr;
                        int ourSize = 0, libSize = 0;
                        in.rawPixelData(y, ours, ourSize);
                        // The pointer refers to memory of the reading object, so the bytes are
                        // copied before anything more is read.
                        const std::vector<char> kept(ours, ours + ourSize);
                        other.rawPixelData(y, lib, libSize);
                        EXPECT_TRUE(kept == std::vector<char>(lib, lib + libSize))
                            << "chunk at row " << y;
                    }
                    std::remove(theirs.c_str());
                }
                catch (const std::exception &e)
                {
                    FAIL() << e.what();
                }
            }
}

// Rows go out in blocks: more rows than one block and a partial last
// block, in a shifted data window, land on their own rows.
TEST(IMG_EXRio, WriterBlocksKeepRows)
{
    // The data window has 40 columns and 150 rows. 150 is 9 * 16 + 6 and 4 * 32 + 22, so the last
    // chunk is short for both zip and piz.
    IMG_Stat stat(50, 160, IMG_HALF, IMG_RGB);
    stat.addPlane("Pz", IMG_FLOAT, IMG_1CHAN);
    ASSERT_TRUE(stat.setDataWindow(3, 5, 42, 154));
    for (const char *compression : {"none", "zip", "piz"})
    {
        IMG_FileParms parms;
        parms.setInterleaved(false);
        parms.setOption("compression", compression);
        const std::string path =
            exrtest::tempPath((std::string("blocks_") + compression + ".exr").c_str());
        std::unique_ptr<IMG_File> out(IMG_File::create(path.c_str(), stat, &parms,
                                                       exrtest::format()));
        ASSERT_TRUE(out);
        const IMG_Stat &s = out->getStat();
        const int w = int(s.getDataWidth()), h = int(s.getDataHeight());
        std::vector<unsigned char> row(size_t(s.bytesPerScanline()));
        for (int y = 0; y < h; ++y)
        {
            for (int k = 0; k < 3; ++k)
                for (int x = 0; x < w; ++x)
                {
                    // Whole numbers up to 149 * 4 + 2 = 598 are exact in a half, and each row and
                    // colour has its own value.
                    uint16 bits = fpreal16::floatToBits(float(y * 4 + k));
                    std::memcpy(row.data() + s.planeOffset(0) + (int64_t(k) * w + x) * 2,
                                &bits, 2);
                }
            for (int x = 0; x < w; ++x)
            {
                float v = float(y * 1000 + x);
                std::memcpy(row.data() + s.planeOffset(1) + int64_t(x) * 4, &v, 4);
            }
            ASSERT_TRUE(out->write(y, row.data()));
        }
        ASSERT_TRUE(out->close());
        for (int y = 0; y < h; ++y)
        {
            std::vector<float> r, b, z;
            // The library counts rows from the file's origin, so row y of the writer is row y + 5
            // there.
            ASSERT_TRUE(exrtest::readRow(path, "R", y + 5, r));
            ASSERT_TRUE(exrtest::readRow(path, "B", y + 5, b));
            ASSERT_TRUE(exrtest::readRow(path, "Z", y + 5, z));
            ASSERT_EQ(r.size(), size_t(w));
            EXPECT_EQ(r[0], float(y * 4)) << compression << " row " << y;
            // The last column is checked for B and depth, because an error in the length of a run
            // would show at its end.
            EXPECT_EQ(b[size_t(w - 1)], float(y * 4 + 2)) << compression << " row " << y;
            EXPECT_EQ(z[size_t(w - 1)], float(y * 1000 + w - 1)) << compression << " row " << y;
        }
    }
}

// Goes through the ways a write can fail: no file can be created, rows come in the wrong order, or
// the device is full. In each case the caller has to learn of it from create(), write() or
// close().
TEST(IMG_EXRio, WriterFailures)
{
    IMG_Stat stat(8, 8, IMG_FLOAT, IMG_RGB);
    EXPECT_EQ(IMG_File::create("/nonexistent-dir/x.exr", stat, nullptr, exrtest::format()), nullptr);
    EXPECT_EQ(IMG_File::create("", stat, nullptr, exrtest::format()), nullptr);
    // Rows out of order are refused; the file still closes.
    std::unique_ptr<IMG_File> out(IMG_File::create(exrtest::tempPath("order.exr").c_str(), stat,
                                                   nullptr, exrtest::format()));
    ASSERT_TRUE(out);
    std::vector<unsigned char> row(size_t(out->getStat().bytesPerScanline()));
    // Starting at row 1 is taken, but going back to row 0 is not. The refused row leaves an error
    // on the file, and close() then answers false.
    EXPECT_TRUE(out->write(1, row.data()));
    EXPECT_FALSE(out->write(0, row.data()));
    EXPECT_TRUE(out->hasError());
    EXPECT_FALSE(out->close());

    // A device that takes no bytes: the library's write errors become
    // failed writes, and closing still releases the file.
    if (FILE *full = std::fopen("/dev/full", "wb"))
    {
        std::fclose(full);
        IMG_Stat big(512, 64, IMG_FLOAT, IMG_RGB);
        IMG_FileParms parms;
        // Uncompressed, a row of zeros keeps its 512 * 3 * 4 = 6144 bytes, so 64 rows are far more
        // than the stream's buffer takes and the error shows before the last row.
        parms.setOption("compression", "none");
        std::unique_ptr<IMG_File> dev(IMG_File::create("/dev/full", big, &parms,
                                                       exrtest::format()));
        ASSERT_TRUE(dev); // the header waits in the stream's buffer
        std::vector<unsigned char> zeros(size_t(dev->getStat().bytesPerScanline()));
        bool all = true;
        for (int y = 0; y < 64 && all; ++y)
            all = dev->write(y, zeros.data());
        EXPECT_FALSE(all);
        EXPECT_TRUE(dev->hasError());
        EXPECT_FALSE(dev->close());

        // Fewer rows than a block: the writes are taken, and the failed
        // write of the last block at close is a failed close.
        IMG_Stat few(512, 8, IMG_FLOAT, IMG_RGB);
        {
            LibraryThreads threads(3);
            std::unique_ptr<IMG_File> tail(IMG_File::create("/dev/full", few, &parms,
                                                            exrtest::format()));
            ASSERT_TRUE(tail);
            // The zeros from above fit here too, as this picture has the same width, type and
            // components.
            for (int y = 0; y < 8; ++y)
                EXPECT_TRUE(tail->write(y, zeros.data()));
            EXPECT_FALSE(tail->close());
            EXPECT_TRUE(tail->hasError());
        }
        // On one thread rows go out as they come: a row fails.
        LibraryThreads one(0);
        std::unique_ptr<IMG_File> rows(IMG_File::create("/dev/full", few, &parms,
                                                        exrtest::format()));
        ASSERT_TRUE(rows);
        bool every = true;
        // Stops at the first row refused, so the error that close() meets afterwards is the one
        // already recorded.
        for (int y = 0; y < 8 && every; ++y)
            every = rows->write(y, zeros.data());
        EXPECT_FALSE(every);
        EXPECT_FALSE(rows->close());
        EXPECT_TRUE(rows->hasError());
    }
}

// At 3 threads blocks after the first 64 rows hold 96 and are written on a
// thread while the caller fills the next (on one thread each row goes to
// the library as it comes): every row lands in its place, and a disk that
// fills during a block written behind fails a later write or the close,
// and leaves no file.
TEST(IMG_EXRio, WriterBlocksBehind)
{
    LibraryThreads threads(3);
    // At 3 threads 400 rows make one block of 64, three of 96 and a last one of 48, so full blocks
    // and a partial one are both written.
    IMG_Stat stat(50, 400, IMG_HALF, IMG_RGB);
    stat.addPlane("Pz", IMG_FLOAT, IMG_1CHAN);
    auto fill = [](const IMG_Stat &s, std::vector<unsigned char> &row, int y) {
        const int w = int(s.getDataWidth());
        for (int k = 0; k < 3; ++k)
            for (int x = 0; x < w; ++x)
            {
                // The largest colour is 399 * 4 + 2 = 1598, still exact in a half.
                uint16 bits = fpreal16::floatToBits(float(y * 4 + k));
                std::memcpy(row.data() + s.planeOffset(0) + (int64_t(k) * w + x) * 2, &bits, 2);
            }
        for (int x = 0; x < w; ++x)
        {
            float v = float(y * 1000 + x);
            std::memcpy(row.data() + s.planeOffset(1) + int64_t(x) * 4, &v, 4);
        }
    };
    for (int n : {3, 0})
    for (const char *compression : {"none", "zip", "piz"})
    {
        // Replaces the count set at the top of the test for this pass only; the disk test further
        // down runs at 3 again.
        LibraryThreads count(n);
        IMG_FileParms parms;
        parms.setInterleaved(false);
        parms.setOption("compression", compression);
        const std::string path =
            exrtest::tempPath((std::string("behind_") + compression + ".exr").c_str());
        std::unique_ptr<IMG_File> out(IMG_File::create(path.c_str(), stat, &parms,
                                                       exrtest::format()));
        ASSERT_TRUE(out);
        const IMG_Stat &s = out->getStat();
        std::vector<unsigned char> row(size_t(s.bytesPerScanline()));
        for (int y = 0; y < 400; ++y)
        {
            fill(s, row, y);
            ASSERT_TRUE(out->write(y, row.data()));
        }
        ASSERT_TRUE(out->close());
        for (int y = 0; y < 400; ++y)
        {
            std::vector<float> g, z;
            ASSERT_TRUE(exrtest::readRow(path, "G", y, g));
            ASSERT_TRUE(exrtest::readRow(path, "Z", y, z));
            ASSERT_EQ(g.size(), 50u);
            // G is component 1 of the colour plane, so its value is y * 4 + 1 in each column,
            // while depth is checked at the last column, 49.
            EXPECT_EQ(g[7], float(y * 4 + 1)) << compression << " row " << y << " threads " << n;
            EXPECT_EQ(z[49], float(y * 1000 + 49)) << compression << " row " << y << " threads " << n;
        }
    }

    // 600 rows of 6 KB of noise (which piz stores as it stands) on a 1 MB
    // disk: the first block of 64 rows fits.
    progtest::SmallDisk disk(1024);
    // Skipping leaves the test at once, but the rows above have been checked by then.
    if (!disk.ok())
        GTEST_SKIP() << "needs root to mount a small disk";
    for (const char *compression : {"none", "piz"})
    {
        SCOPED_TRACE(compression);
        // A row is 512 * 3 * 4 = 6144 bytes. The first 64 rows come to 384 KB and fit on the disk,
        // while all 600 would need about 3.5 MB, so the disk has to fill on the way.
        IMG_Stat big(512, 600, IMG_FLOAT, IMG_RGB);
        IMG_FileParms parms;
        parms.setOption("compression", compression);
        const std::string target = disk.file("full.exr");
        std::unique_ptr<IMG_File> out(IMG_File::create(target.c_str(), big, &parms,
                                                       exrtest::format()));
        ASSERT_TRUE(out);
        std::vector<unsigned char> row(size_t(out->getStat().bytesPerScanline()));
        uint64_t seed = 99;
        int taken = 0;
        bool written = true;
        while (taken < 600 && written)
        {
            for (size_t i = 0; i + 4 <= row.size(); i += 4)
            {
                // Noise from a fixed seed, which goes on from row to row; zeros would shrink under
                // piz and might all fit.
                seed = seed * 6364136223846793005ull + 1442695040888963407ull;
                const uint32_t bits = uint32_t(seed >> 32);
                std::memcpy(row.data() + i, &bits, 4);
            }
            written = out->write(taken, row.data());
            // Adds one only when the row was taken, so taken is also the number of the next row to
            // write.
            taken += written;
        }
        // The first block fits, so the rows in it must be taken; an error can show only after
        // them.
        EXPECT_GE(taken, 64);
        const bool closed = out->close();
        // A block written behind the caller may fail after its rows were accepted. All 600 rows
        // taken is therefore allowed, but not together with a close that reports success.
        EXPECT_FALSE(taken == 600 && closed);
        EXPECT_TRUE(out->hasError());
        // The file object is destroyed before the disk is looked at, so whatever it removes at its
        // end is gone too.
        out.reset();
        EXPECT_FALSE(std::filesystem::exists(target));
        // The disk must be empty, so a partial file left under another name also counts as a
        // failure.
        EXPECT_TRUE(std::filesystem::is_empty(disk.path()));
    }
}
