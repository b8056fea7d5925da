#include "IMG_EXRio.h"

#include "IMG_EXRioChunkWriter.h"
#include "IMG_EXRioChunks.h"
#include "IMG_EXRioFormat.h"
#include "IMG_EXRioStream.h"
#include "IMG_EXRioWorker.h"
#include "IMG_Plane.h"
#include "UT_EnvControl.h"
#include "UT_WorkArgs.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfStringAttribute.h>
#include <OpenEXR/ImfThreading.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct IMG_EXRio::Handles
{
    Imf::InputFile *inputFile = nullptr;
    IMG_EXRioStream *inputStream = nullptr;
    Imf::OutputFile *outputFile = nullptr;
    // Writing none, zips, zip or piz: rows go to the chunk writer instead.
    IMG_EXRioChunkWriter *chunkWriter = nullptr;
    Imf::FrameBuffer *frameBuffer = nullptr;
    // Per plane and component, its slice in frameBuffer (null: no channel).
    std::vector<std::vector<Imf::Slice *>> slices;
    // Writing: plane names and component names as written.
    std::vector<std::string> planeNames;
    std::vector<std::vector<std::string>> componentNames;
    // Writing: scanlines wait in writeBlocks[writing] until it is full or
    // the file closes, then go out with one frame buffer and one
    // writePixels call.  With threads, the calls after the first run on the
    // thread behind while the caller fills the other block; a failed one
    // fails the write that fills the next block, or the close.
    std::vector<unsigned char> writeBlocks[2];
    int writing = 0;
    int64 rowBytes = 0;
    int blockRows = 0;
    int laterBlockRows = 0;
    int pendingRows = 0;
    int64 blocksWritten = 0;
    bool writeBehind = false;
    bool behindBusy = false; // a block is being written on the worker
    // One thread: each row goes straight to the library, which gathers its
    // own line buffers; the frame buffer points at writeAim (every row
    // there).
    const void *writeAim = nullptr;
    bool writeFailed = false;
    // Reading on several threads: rows come in blocks of readBlockRows
    // rows of the data window (0: not yet sized, 1: row by row into the
    // caller's buffer).  Rows are handed out from blocks[current]; while
    // the caller moves forward through it, the thread ahead reads the
    // rows after it into the other block.
    struct ReadBlock
    {
        std::vector<unsigned char> data;
        int64 first = 0;
        int64 rows = 0;             // 0: holds nothing
        std::vector<char> selected; // the planes read into it
    };
    ReadBlock blocks[2];
    int current = 0;
    // The thread ahead reads through a library file of its own on the same
    // open file, so that a block it fails to read leaves inputFile as it
    // was: the caller's row is then read again there and fails as it would
    // have.  Made at the first read ahead, dropped after a failed one.
    Imf::InputFile *aheadFile = nullptr;
    IMG_EXRioStream *aheadStream = nullptr;
    bool aheadTried = false;
    bool aheadBusy = false; // the worker reads blocks[1 - current]
    int64 aheadRows = 0;
    int64 lastRow = -2; // the row handed out last
    int64 readRowBytes = 0;
    int readBlockRows = 0;
    // Row by row: inputFile's frame buffer points at readAim (every row
    // there); null when it points elsewhere.  Not kept when components
    // without a channel are zeroed in every row read (readZeroes).
    const void *readAim = nullptr;
    bool readZeroes = false;
    // Row by row through the chunk reader, when the file is one it takes:
    // rows go from its decoded chunks straight into the caller's rows, as
    // targets (made for the planes in targetsSelected and the layout of
    // readInterleaved; empty: the library's file reads the rows) say.
    IMG_EXRioChunks *chunks = nullptr;
    bool chunksTried = false;
    bool targetsMade = false;
    std::vector<IMG_EXRioChunks::Target> targets;
    std::vector<char> targetsSelected;
    // The helper thread that reads ahead or writes behind.
    IMG_EXRioWorker worker;
    // Each plane's components interleaved per pixel, not in runs, in the
    // rows read and in the rows written.
    bool readInterleaved = false;
    bool writeInterleaved = false;
};

namespace
{
const char *const theAbsent = "---";
// Scanlines the writer gathers before handing them to the library.
const int64 theBlockRows = 64;
const int64 theBlockBytes = int64(1) << 20;
// With threads, a block holds this many rows per thread (the most any
// compression puts in one chunk), so that every thread has chunks to code.
const int64 theRowsPerThread = 32;
const int64 theThreadedBlockBytes = int64(64) << 20;

// OpenEXR's threads: one per processor, limited by CORVANE_MAXTHREADS, set
// before the first file unless the program already runs them; the count
// the library runs now.
int
libraryThreads()
{
    static const bool theSet = [] {
        int n = (int)std::thread::hardware_concurrency();
        const int limit = UT_EnvControl::getInt(ENV_CORVANE_MAXTHREADS);
        if (limit > 0 && n > limit)
            n = limit;
        try
        {
            if (Imf::globalThreadCount() == 0 && n > 1)
                Imf::setGlobalThreadCount(n);
        }
        catch (...)
        {
        }
        return true;
    }();
    (void)theSet;
    try
    {
        return std::max(1, Imf::globalThreadCount());
    }
    catch (...)
    {
        return 1;
    }
}

// Rows per block for rows of rowBytes: up to rows, within bytes, at least 1.
int
blockRowsFor(int64 rowBytes, int64 rows, int64 bytes)
{
    return int(std::max<int64>(1, std::min<int64>(rows, bytes / rowBytes)));
}

// f()'s answer; false when the library throws.
template <typename F>
bool
libraryCall(const F &f)
{
    try
    {
        return f();
    }
    catch (...)
    {
        return false;
    }
}

Imf::PixelType
exrType(IMG_DataType type)
{
    switch (type)
    {
    case IMG_HALF: return Imf::HALF;
    case IMG_UINT: return Imf::UINT;
    default: return Imf::FLOAT;
    }
}

int
exrStride(Imf::PixelType t)
{
    return t == Imf::HALF ? 2 : 4;
}

int
bytesPerComponent(IMG_DataType type)
{
    return IMGbytesPerValue(type);
}

bool
caseEqual(const char *a, const char *b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower((unsigned char)*a) != std::tolower((unsigned char)*b))
            return false;
    return *a == *b;
}

// Drops an ordering prefix: two digits and "_", or one digit and "_".
std::string
stripOrderPrefix(const std::string &name)
{
    if (name.size() > 3 && std::isdigit((unsigned char)name[0]) &&
        std::isdigit((unsigned char)name[1]) && name[2] == '_')
        return name.substr(3);
    if (name.size() > 2 && std::isdigit((unsigned char)name[0]) && name[1] == '_')
        return name.substr(2);
    return name;
}

std::string
stripComponentPrefix(const std::string &name)
{
    if (name.size() > 2 && std::isdigit((unsigned char)name[0]) && name[1] == '_')
        return name.substr(2);
    return name;
}

// A slice base so that EXR column originX lands on the first value:
// buffer + offset - originX * stride, in unsigned arithmetic (the address
// may lie outside the buffer; only columns of the data window are used).
char *
sliceBase(const void *buffer, int64 offset, int originX, int stride)
{
    uintptr_t base = reinterpret_cast<uintptr_t>(buffer);
    base += uintptr_t(offset);
    base -= uintptr_t(int64(originX) * stride);
    return reinterpret_cast<char *>(base);
}

// Header check.  The library's file reader allocates what an attribute
// claims before reading it, and reads some attributes by their content
// rather than their stated size.  A file passes when every attribute's
// content takes exactly its stated size and fits the file, so that the
// reader never goes astray.
struct HeaderReader
{
    FILE *file;
    int64 size;
    int64 at;

    bool bytes(void *out, int64 n)
    {
        if (n < 0 || n > size - at || std::fread(out, 1, size_t(n), file) != size_t(n))
            return false;
        at += n;
        return true;
    }
    bool skip(int64 n)
    {
        if (n < 0 || n > size - at || ::fseeko(file, n, SEEK_CUR))
            return false;
        at += n;
        return true;
    }
    bool int32le(int64 &value)
    {
        unsigned char b[4];
        if (!bytes(b, 4))
            return false;
        value = int32(uint32(b[0]) | uint32(b[1]) << 8 | uint32(b[2]) << 16 |
                      uint32(b[3]) << 24);
        return true;
    }
    // A name ended by a zero byte and at most max characters long.
    bool name(std::string &out, size_t max)
    {
        out.clear();
        for (;;)
        {
            char c;
            if (!bytes(&c, 1))
                return false;
            if (!c)
                return true;
            if (out.size() >= max)
                return false;
            out += c;
        }
    }
};

int64
fixedAttributeSize(const std::string &type)
{
    static const struct { const char *type; int size; } theSizes[] = {
        {"box2i", 16}, {"box2f", 16}, {"chromaticities", 32}, {"compression", 1},
        {"double", 8}, {"envmap", 1}, {"float", 4}, {"int", 4}, {"keycode", 28},
        {"lineOrder", 1}, {"m33f", 36}, {"m33d", 72}, {"m44f", 64}, {"m44d", 128},
        {"rational", 8}, {"tiledesc", 9}, {"timecode", 8}, {"v2i", 8}, {"v2f", 8},
        {"v2d", 16}, {"v3i", 12}, {"v3f", 12}, {"v3d", 24}, {"deepImageState", 1}};
    for (const auto &row : theSizes)
        if (type == row.type)
            return row.size;
    return -1;
}

bool
attributeFits(HeaderReader &in, const std::string &type, int64 claim)
{
    if (claim < 0 || claim > in.size - in.at)
        return false;
    const int64 end = in.at + claim;
    const int64 fixed = fixedAttributeSize(type);
    if (fixed >= 0)
        return claim == fixed && in.skip(claim);
    if (type == "chlist")
    {
        std::string channel;
        for (;;)
        {
            if (!in.name(channel, 255) || in.at > end)
                return false;
            if (channel.empty())
                return in.at == end;
            if (!in.skip(16) || in.at > end)
                return false;
        }
    }
    if (type == "preview")
    {
        int64 w, h;
        if (claim < 8 || !in.int32le(w) || !in.int32le(h))
            return false;
        // Width and height are checked against the room before they are
        // multiplied: their product may not fit 64 bits.
        const uint64 pw = uint32(w), ph = uint32(h), room = uint64(claim - 8) / 4;
        if (ph != 0 && pw > room / ph)
            return false;
        return 8 + int64(pw * ph) * 4 == claim && in.skip(claim - 8);
    }
    if (type == "stringvector")
    {
        while (in.at < end)
        {
            int64 length;
            if (!in.int32le(length) || length < 0 || length > end - in.at || !in.skip(length))
                return false;
        }
        return in.at == end;
    }
    // Strings, float vectors and attributes the reader keeps as bytes.
    return in.skip(claim);
}

bool
headerIsSound(const char *path)
{
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return true; // the library reports what is wrong with the file
    HeaderReader in{f, -1, 0};
    if (!::fseeko(f, 0, SEEK_END))
        in.size = int64(::ftello(f));
    bool ok = false;
    unsigned char head[8];
    if (in.size >= 8 && !::fseeko(f, 0, SEEK_SET) && in.bytes(head, 8))
    {
        const unsigned flags = unsigned(head[5]) | unsigned(head[6]) << 8 |
                               unsigned(head[7]) << 16;
        const bool multipart = (flags & 0x10) != 0;
        const size_t maxName = (flags & 0x4) ? 255 : 31;
        ok = true;
        std::string name, type;
        for (bool more = true; ok && more;)
        {
            bool any = false;
            for (;;)
            {
                int64 claim;
                if (!in.name(name, maxName))
                {
                    ok = false;
                    break;
                }
                if (name.empty())
                    break;
                any = true;
                if (!in.name(type, maxName) || !in.int32le(claim) ||
                    !attributeFits(in, type, claim))
                {
                    ok = false;
                    break;
                }
            }
            more = multipart && any;
        }
    }
    std::fclose(f);
    return ok;
}

struct Channel
{
    std::string name;
    Imf::PixelType type;
    bool taken;
};
} // namespace

IMG_EXRio::IMG_EXRio() : myHandles(new Handles), dataOriginX(0), dataOriginY(0)
{
}

IMG_EXRio::~IMG_EXRio()
{
    close();
    closeFile();
    clearPlaneChannels();
    delete myHandles;
}

void
IMG_EXRio::registerFormat()
{
    static IMG_EXRioFormat *theFormat = nullptr;
    if (!theFormat)
        theFormat = new IMG_EXRioFormat();
}

IMG_DataType
IMG_EXRio::mapEXRTypeToIMG(int type)
{
    if (type == Imf::UINT)
        return IMG_UINT;
    if (type == Imf::FLOAT)
        return IMG_FLOAT;
    return IMG_HALF;
}

const char *
IMG_EXRio::getRGBAliases(const char *name)
{
    if (!name)
        return name;
    if (!std::strcmp(name, "R") || !std::strcmp(name, "r") ||
        caseEqual(name, "rd") || caseEqual(name, "red"))
        return "r";
    if (!std::strcmp(name, "G") || !std::strcmp(name, "g") ||
        caseEqual(name, "gr") || caseEqual(name, "green"))
        return "g";
    if (!std::strcmp(name, "B") || !std::strcmp(name, "b") ||
        caseEqual(name, "bl") || caseEqual(name, "blue"))
        return "b";
    return name;
}

const UT_StringArray *
IMG_EXRio::getPlaneChannels(int i) const
{
    if (i < 0 || i >= (int)planeChannels.entries())
        return nullptr;
    return planeChannels(unsigned(i));
}

void
IMG_EXRio::getAdditionalInfo(UT_String &text)
{
    const char *comment = getOption("comment");
    if (comment && *comment)
        text.sprintf("Comment:   %s", comment);
}

void
IMG_EXRio::clearPlaneChannels()
{
    for (unsigned i = 0; i < planeChannels.entries(); ++i)
        delete planeChannels(i);
    planeChannels.resize(0);
}

void
IMG_EXRio::insertPlaneChannels(int index, UT_StringArray *names)
{
    if (index < 0 || index > (int)planeChannels.entries())
        index = (int)planeChannels.entries();
    planeChannels.insert(names, unsigned(index));
}

void
IMG_EXRio::movePlane(int from, int to)
{
    IMG_Plane *plane = myStat.getPlane(from);
    if (!plane || to < 0 || to >= myStat.getNumPlanes() || from == to)
        return;
    myStat.reorderPlane(plane, to);
    UT_StringArray *names = planeChannels(unsigned(from));
    planeChannels.removeAt(unsigned(from));
    planeChannels.insert(names, unsigned(to));
}

bool
IMG_EXRio::closeFile()
{
    bool ok = true;
    waitAhead();
    dropAhead();
    myHandles->aheadTried = false;
    delete myHandles->chunks;
    myHandles->chunks = nullptr;
    myHandles->chunksTried = false;
    myHandles->targetsMade = false;
    try
    {
        delete myHandles->inputFile;
    }
    catch (...)
    {
        ok = false;
    }
    myHandles->inputFile = nullptr;
    myHandles->readAim = nullptr;
    delete myHandles->inputStream;
    myHandles->inputStream = nullptr;
    myHandles->readBlockRows = 0;
    myHandles->lastRow = -2;
    for (Handles::ReadBlock &b : myHandles->blocks)
    {
        b.rows = 0;
        std::vector<unsigned char>().swap(b.data);
    }
    if (myHandles->chunkWriter)
    {
        if (!myHandles->chunkWriter->finish())
            ok = false;
        delete myHandles->chunkWriter;
        myHandles->chunkWriter = nullptr;
    }
    if (myHandles->outputFile && !flushBlock(true))
        ok = false;
    waitBehind();
    try
    {
        // Deleting the output file completes it on disk.
        delete myHandles->outputFile;
    }
    catch (...)
    {
        ok = false;
    }
    myHandles->outputFile = nullptr;
    delete myHandles->frameBuffer;
    myHandles->frameBuffer = nullptr;
    myHandles->slices.clear();
    for (std::vector<unsigned char> &b : myHandles->writeBlocks)
        std::vector<unsigned char>().swap(b);
    myHandles->pendingRows = 0;
    myHandles->writeFailed = false;
    myHandles->writeAim = nullptr;
    myHandles->worker.stop();
    return ok;
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

bool
IMG_EXRio::open()
{
    closeFile();
    clearPlaneChannels();
    myStat.removeAllPlanes();
    const bool ok = libraryCall([this] { return openHeader(); });
    if (!ok)
    {
        closeFile();
        clearPlaneChannels();
        myStat.removeAllPlanes();
    }
    return ok;
}

bool
IMG_EXRio::openHeader()
{
    const char *name = myStat.getFilename();
    if (!name || !*name || !headerIsSound(name))
        return false;
    libraryThreads(); // before the file, which takes its thread count
    myHandles->inputStream = IMG_EXRioStream::open(name);
    if (!myHandles->inputStream)
        return false;
    myHandles->inputFile = new Imf::InputFile(*myHandles->inputStream);
    const Imf::Header &header = myHandles->inputFile->header();

    // Windows, checked in 64 bits: every width, height and relative corner
    // must fit the image description's 32-bit fields.
    const Imath::Box2i &dw = header.dataWindow();
    const Imath::Box2i &disp = header.displayWindow();
    const int64 dataW = int64(dw.max.x) - dw.min.x + 1;
    const int64 dataH = int64(dw.max.y) - dw.min.y + 1;
    const int64 dispW = int64(disp.max.x) - disp.min.x + 1;
    const int64 dispH = int64(disp.max.y) - disp.min.y + 1;
    const int64 rx1 = int64(dw.min.x) - disp.min.x, ry1 = int64(dw.min.y) - disp.min.y;
    const int64 rx2 = int64(dw.max.x) - disp.min.x, ry2 = int64(dw.max.y) - disp.min.y;
    for (int64 v : {dataW, dataH, dispW, dispH})
        if (v < 1 || v > INT_MAX)
            return false;
    for (int64 v : {rx1, ry1, rx2, ry2})
        if (v < INT_MIN || v > INT_MAX)
            return false;
    dataOriginX = dw.min.x;
    dataOriginY = dw.min.y;
    if (dw != disp)
        myStat.setDataWindow(int(rx1), int(ry1), int(rx2), int(ry2));
    else
        myStat.clearDataWindow();
    myStat.setResolution(unsigned(dispW), unsigned(dispH));
    myStat.recomputeOffsets();
    float aspect = header.pixelAspectRatio();
    myStat.setAspectRatio(aspect > 0 && aspect < 1e30f ? aspect : 1.0f);

    if (const Imf::StringAttribute *comment =
            header.findTypedAttribute<Imf::StringAttribute>("comment"))
        setOption("comment", comment->value().c_str());
    std::string order;
    bool hasOrder = false;
    if (const Imf::StringAttribute *attr =
            header.findTypedAttribute<Imf::StringAttribute>("order"))
    {
        order = attr->value();
        hasOrder = true;
    }

    // Channels in the list's order (sorted by name).
    std::vector<Channel> channels;
    for (Imf::ChannelList::ConstIterator it = header.channels().begin();
         it != header.channels().end(); ++it)
        channels.push_back({it.name(), it.channel().type, false});
    int red = -1, green = -1, blue = -1, alpha = -1;
    for (size_t i = 0; i < channels.size(); ++i)
    {
        const std::string &n = channels[i].name;
        if (n == "R" || n == "r") red = int(i);
        else if (n == "G" || n == "g") green = int(i);
        else if (n == "B" || n == "b") blue = int(i);
        else if (n == "A" || n == "a") alpha = int(i);
    }
    const bool hasColour = red >= 0 || green >= 0 || blue >= 0;
    // A name is in use when a plane has it, or when it is "C" or "A" and
    // the top-level colour or alpha will take it.
    auto inUse = [&](const std::string &n) {
        return myStat.getPlaneIndex(n.c_str()) >= 0 ||
               (n == "C" && hasColour) || (n == "A" && alpha >= 0);
    };
    auto uniqueName = [&](std::string n) {
        if (!inUse(n))
            return n;
        for (int k = 1;; ++k)
        {
            std::string candidate = n + std::to_string(k);
            if (!inUse(candidate))
                return candidate;
        }
    };

    for (size_t i = 0; i < channels.size(); ++i)
    {
        if (channels[i].taken)
            continue;
        channels[i].taken = true;
        const std::string &cname = channels[i].name;
        const IMG_DataType type = mapEXRTypeToIMG(channels[i].type);
        size_t dot = cname.find('.');
        if (dot == std::string::npos)
        {
            if (int(i) == red || int(i) == green || int(i) == blue || int(i) == alpha)
                continue;
            if (cname == "R" || cname == "r" || cname == "G" || cname == "g" ||
                cname == "B" || cname == "b" || cname == "A" || cname == "a")
                continue; // replaced by a later channel of the same colour
            std::string plane = cname == "Z" ? "Pz" : cname;
            plane = stripOrderPrefix(uniqueName(plane));
            if (!myStat.addPlane(plane.c_str(), type, IMG_1CHAN))
                return false;
            UT_StringArray *names = new UT_StringArray;
            names->append(cname.c_str());
            planeChannels.append(names);
            continue;
        }
        // A plane of up to four components of one pixel type.
        const std::string prefix = cname.substr(0, dot + 1);
        std::vector<std::string> comps{getRGBAliases(cname.c_str() + dot + 1)};
        std::vector<std::string> chans{cname};
        for (size_t j = i + 1; j < channels.size() && comps.size() < 4; ++j)
        {
            if (channels[j].taken || channels[j].type != channels[i].type ||
                channels[j].name.compare(0, prefix.size(), prefix) != 0)
                continue;
            channels[j].taken = true;
            comps.push_back(channels[j].name.substr(prefix.size()));
            chans.push_back(channels[j].name);
        }
        if (comps.size() >= 3)
        {
            int at[4] = {-1, -1, -1, -1};
            const char *rgba[4] = {"r", "g", "b", "a"};
            for (int k = 0; k < 4; ++k)
                for (size_t c = 0; c < comps.size(); ++c)
                    if (comps[c] == rgba[k] && at[k] < 0)
                        at[k] = int(c);
            if (at[0] >= 0 && at[1] >= 0 && at[2] >= 0)
            {
                std::vector<size_t> pick{size_t(at[0]), size_t(at[1]), size_t(at[2])};
                if (comps.size() == 4)
                {
                    size_t fourth = at[3] >= 0 ? size_t(at[3]) : 0;
                    if (at[3] < 0)
                        for (size_t c = 0; c < 4; ++c)
                            if (int(c) != at[0] && int(c) != at[1] && int(c) != at[2])
                                fourth = c;
                    pick.push_back(fourth);
                }
                std::vector<std::string> nc, nch;
                for (size_t c : pick)
                {
                    nc.push_back(comps[c]);
                    nch.push_back(chans[c]);
                }
                comps.swap(nc);
                chans.swap(nch);
            }
        }
        for (std::string &c : comps)
            c = stripComponentPrefix(c);
        std::string plane = stripOrderPrefix(uniqueName(cname.substr(0, dot)));
        const char *cn[4] = {nullptr, nullptr, nullptr, nullptr};
        for (size_t c = 0; c < comps.size(); ++c)
            cn[c] = comps[c].c_str();
        if (!myStat.addPlane(plane.c_str(), type,
                             IMGcolorModelFromSize(int(comps.size())), cn[0],
                             cn[1], cn[2], cn[3]))
            return false;
        UT_StringArray *names = new UT_StringArray;
        for (const std::string &c : chans)
            names->append(c.c_str());
        planeChannels.append(names);
    }

    // The top-level colour and alpha planes lead.
    if (alpha >= 0)
    {
        myStat.insertPlane("A", mapEXRTypeToIMG(channels[size_t(alpha)].type),
                           IMG_1CHAN, 0);
        UT_StringArray *names = new UT_StringArray;
        names->append(channels[size_t(alpha)].name.c_str());
        insertPlaneChannels(0, names);
    }
    if (hasColour)
    {
        int first = red >= 0 ? red : green >= 0 ? green : blue;
        myStat.insertPlane("C", mapEXRTypeToIMG(channels[size_t(first)].type),
                           IMG_RGB, 0, "r", "g", "b");
        UT_StringArray *names = new UT_StringArray;
        for (int c : {red, green, blue})
            names->append(c >= 0 ? channels[size_t(c)].name.c_str() : theAbsent);
        insertPlaneChannels(0, names);
    }
    int c = myStat.getPlaneIndex("C");
    if (c > 0)
        movePlane(c, 0);
    int a = myStat.getPlaneIndex("A");
    if (a >= 0 && a != 1 && myStat.getNumPlanes() > 1)
        movePlane(a, 1);
    if (hasOrder)
        reorderPlanes(order.c_str());
    if (myStat.getNumPlanes() == 0)
        return false;
    myStat.recomputeOffsets();

    // Slices for the selected planes; their bases are set per scanline.
    selectPlanesToRead();
    myHandles->frameBuffer = new Imf::FrameBuffer;
    for (int i = 0; i < myStat.getNumPlanes(); ++i)
    {
        if (!isPlaneSelected(i))
            continue;
        const IMG_Plane *plane = myStat.getPlane(i);
        const UT_StringArray &names = *planeChannels(unsigned(i));
        Imf::PixelType t = exrType(plane->getDataType());
        for (int k = 0; k < plane->getComponentCount() && k < names.entries(); ++k)
            if (std::strcmp(names(k).buffer(), theAbsent))
                myHandles->frameBuffer->insert(
                    names(k).buffer(),
                    Imf::Slice(t, nullptr, size_t(exrStride(t)), 0, 1, 1, 0.0));
    }
    findSlices();
    return true;
}

void
IMG_EXRio::reorderPlanes(const char *order)
{
    if (!order)
        return;
    UT_String text(order, 1);
    UT_WorkArgs words;
    int n = text.tokenizeInPlace(words, " \t\n\r");
    int position = 0;
    IMG_Plane *current = nullptr;
    int next = 0;
    bool inGroup = false;
    for (int w = 0; w < n; ++w)
    {
        const char *word = words(w);
        if (!std::strcmp(word, "{"))
        {
            inGroup = true;
            next = 0;
            continue;
        }
        if (!std::strcmp(word, "}"))
        {
            inGroup = false;
            current = nullptr;
            next = 0;
            continue;
        }
        if (!inGroup)
        {
            if (caseEqual(word, "r") || caseEqual(word, "g") || caseEqual(word, "b"))
                continue;
            int index = myStat.getPlaneIndex(word);
            if (index < 0)
                continue;
            if (position < myStat.getNumPlanes())
                movePlane(index, position);
            current = myStat.getPlaneName(word);
            ++position;
            continue;
        }
        // A component of the current plane: bring its channel (and name)
        // to the group's next position.
        if (!current)
            continue;
        int comps = current->getComponentCount();
        int k = -1;
        for (int c = 0; c < comps; ++c)
            if (current->getComponentName(c) &&
                !std::strcmp(current->getComponentName(c), word))
            {
                k = c;
                break;
            }
        if (k < 0 || next >= comps)
            continue;
        if (k > next)
        {
            UT_StringArray &names = *planeChannels(unsigned(current->getPlaneIndex()));
            if (k < names.entries())
            {
                UT_String channel(UT_String::ALWAYS_DEEP, names(k).buffer());
                names.remove(k);
                names.insert(channel.buffer(), next);
            }
            UT_String moved(UT_String::ALWAYS_DEEP, current->getComponentName(k));
            for (int c = k; c > next; --c)
                current->setComponentName(c, current->getComponentName(c - 1));
            current->setComponentName(next, moved.buffer());
        }
        ++next;
    }
}

void
IMG_EXRio::findSlices()
{
    myHandles->slices.assign(size_t(myStat.getNumPlanes()), {});
    for (int i = 0; i < myStat.getNumPlanes(); ++i)
    {
        const UT_StringArray &names = *planeChannels(unsigned(i));
        for (int k = 0; k < names.entries(); ++k)
            myHandles->slices[size_t(i)].push_back(
                std::strcmp(names(k).buffer(), theAbsent)
                    ? myHandles->frameBuffer->findSlice(names(k).buffer())
                    : nullptr);
    }
}

bool
IMG_EXRio::setSliceBases(const void *buffer, int64 firstY, int64 yStride, int64 rows)
{
    const int64 width = myStat.getDataWidth();
    for (int i = 0; i < myStat.getNumPlanes(); ++i)
    {
        if (myHandles->inputFile && !isPlaneSelected(i))
            continue;
        const IMG_Plane *plane = myStat.getPlane(i);
        const int64 s = bytesPerComponent(plane->getDataType());
        const int64 offset = myStat.planeOffset(i);
        const UT_StringArray &names = *planeChannels(unsigned(i));
        const int n = plane->getComponentCount();
        // Runs of each component, or (reading interleaved) pixels of n.
        const bool interleaved =
            myHandles->inputFile ? myHandles->readInterleaved : myHandles->writeInterleaved;
        const int64 xStride = interleaved ? s * n : s;
        for (int k = 0; k < n && k < names.entries(); ++k)
        {
            const int64 run = offset + int64(k) * s * (interleaved ? 1 : width);
            if (!std::strcmp(names(k).buffer(), theAbsent))
            {
                // No channel: the component reads as zeros.
                for (int64 r = 0; r < rows; ++r)
                {
                    char *at = static_cast<char *>(const_cast<void *>(buffer)) + run + r * yStride;
                    if (!interleaved)
                        std::memset(at, 0, size_t(s * width));
                    else
                        for (int64 x = 0; x < width; ++x)
                            std::memset(at + x * xStride, 0, size_t(s));
                }
                continue;
            }
            Imf::Slice *slice = size_t(k) < myHandles->slices[size_t(i)].size()
                                    ? myHandles->slices[size_t(i)][size_t(k)]
                                    : nullptr;
            if (!slice)
                return false;
            slice->base = sliceBase(buffer, run - firstY * yStride, dataOriginX, int(xStride));
            slice->xStride = size_t(xStride);
            slice->yStride = size_t(yStride);
        }
    }
    return true;
}

bool
IMG_EXRio::setReadInterleaved(bool interleaved)
{
    if (!myHandles->inputFile)
        return false;
    // Rows read so far were laid out the other way.
    waitAhead();
    myHandles->readAim = nullptr;
    myHandles->readInterleaved = interleaved;
    myHandles->targetsMade = false;
    for (Handles::ReadBlock &b : myHandles->blocks)
        b.rows = 0;
    return true;
}

bool
IMG_EXRio::setWriteInterleaved(bool interleaved)
{
    if (myHandles->inputFile || myHandles->outputFile || myHandles->chunkWriter)
        return false;
    myHandles->writeInterleaved = interleaved;
    return true;
}

void
IMG_EXRio::sizeReadBlocks()
{
    Handles &h = *myHandles;
    if (h.readBlockRows)
        return;
    h.readRowBytes = myStat.bytesPerScanline();
    const int threads = libraryThreads();
    h.readBlockRows = threads > 1 && h.readRowBytes > 0
                          ? blockRowsFor(h.readRowBytes, threads * theRowsPerThread,
                                         theThreadedBlockBytes)
                          : 1;
    h.blocks[0].rows = h.blocks[1].rows = 0;
    h.lastRow = -2;
    h.readZeroes = false;
    for (int i = 0; i < myStat.getNumPlanes(); ++i)
    {
        const UT_StringArray &names = *planeChannels(unsigned(i));
        for (int k = 0; isPlaneSelected(i) && k < names.entries(); ++k)
            if (!std::strcmp(names(k).buffer(), theAbsent))
                h.readZeroes = true;
    }
}

bool
IMG_EXRio::waitAhead()
{
    Handles &h = *myHandles;
    if (!h.aheadBusy)
        return false;
    h.aheadBusy = false;
    return h.worker.wait();
}

bool
IMG_EXRio::openAhead()
{
    Handles &h = *myHandles;
    if (h.aheadFile || h.aheadTried)
        return h.aheadFile != nullptr;
    h.aheadTried = true;
    return libraryCall([&h] {
        std::unique_ptr<IMG_EXRioStream> stream(h.inputStream->duplicate());
        if (!stream)
            return false;
        std::unique_ptr<Imf::InputFile> file(new Imf::InputFile(*stream));
        // The same file, unless it changed in place since it was opened.
        const Imf::Header &a = h.inputFile->header(), &b = file->header();
        if (a.dataWindow() != b.dataWindow() || !(a.channels() == b.channels()))
            return false;
        h.aheadFile = file.release();
        h.aheadStream = stream.release();
        return true;
    });
}

void
IMG_EXRio::dropAhead()
{
    Handles &h = *myHandles;
    libraryCall([&h] {
        delete h.aheadFile;
        return true;
    });
    h.aheadFile = nullptr;
    delete h.aheadStream;
    h.aheadStream = nullptr;
}

bool
IMG_EXRio::aimBlock(void *file, int b, int64 y, int64 rows)
{
    Handles &h = *myHandles;
    Handles::ReadBlock &block = h.blocks[b];
    block.rows = 0;
    block.first = y;
    block.data.resize(size_t(h.readRowBytes * rows));
    const int64 first = y + dataOriginY;
    Imf::InputFile *in = static_cast<Imf::InputFile *>(file);
    if (in == h.inputFile)
        h.readAim = nullptr;
    return libraryCall([this, &h, &block, in, first, rows] {
        if (!setSliceBases(block.data.data(), first, h.readRowBytes, rows))
            return false;
        in->setFrameBuffer(*h.frameBuffer);
        return true;
    });
}

void
IMG_EXRio::readAhead()
{
    Handles &h = *myHandles;
    const Handles::ReadBlock &cur = h.blocks[h.current];
    const int b = 1 - h.current;
    const int64 y = cur.first + cur.rows;
    const int64 rows = std::min<int64>(h.readBlockRows, int64(myStat.getDataHeight()) - y);
    if (rows < 1 || h.aheadBusy || !openAhead())
        return;
    h.blocks[b].selected = cur.selected;
    if (!aimBlock(h.aheadFile, b, y, rows))
        return;
    h.aheadRows = rows;
    Imf::InputFile *in = h.aheadFile;
    const int first = int(y + dataOriginY), last = int(y + dataOriginY + rows - 1);
    // Without a thread the block is read when a row of it is asked for.
    h.aheadBusy = h.worker.start([in, first, last] {
        return libraryCall([in, first, last] {
            in->readPixels(first, last);
            return true;
        });
    });
}

bool
IMG_EXRio::blockRow(int y, const unsigned char *&row)
{
    Handles &h = *myHandles;
    const int64 height = myStat.getDataHeight();
    std::vector<char> selected(size_t(myStat.getNumPlanes()));
    for (int i = 0; i < myStat.getNumPlanes(); ++i)
        selected[size_t(i)] = isPlaneSelected(i) ? 1 : 0;
    auto holds = [y, &selected](const Handles::ReadBlock &b) {
        return b.rows > 0 && y >= b.first && y < b.first + b.rows && b.selected == selected;
    };
    if (!holds(h.blocks[h.current]) && h.aheadBusy)
    {
        Handles::ReadBlock &next = h.blocks[1 - h.current];
        // After a failed read ahead the row is read below, and fails (or
        // not) as it would have without one.
        if (waitAhead())
            next.rows = h.aheadRows;
        else
            dropAhead();
        if (holds(next))
            h.current = 1 - h.current;
    }
    Handles::ReadBlock &cur = h.blocks[h.current];
    if (!holds(cur))
    {
        // A row outside both blocks, or another choice of planes: the block
        // from this row on is read now.
        const int64 rows = std::min<int64>(h.readBlockRows, height - y);
        if (y < 0 || rows < 1)
            return false;
        if (!aimBlock(h.inputFile, h.current, y, rows) ||
            !libraryCall([&h, y, rows, this] {
                h.inputFile->readPixels(int(y + dataOriginY), int(y + dataOriginY + rows - 1));
                return true;
            }))
            return false;
        cur.rows = rows;
        cur.selected.swap(selected);
    }
    row = cur.data.data() + (y - cur.first) * h.readRowBytes;
    // A caller going forward row by row has the next block read meanwhile.
    const Handles::ReadBlock &other = h.blocks[1 - h.current];
    const bool nextHeld = other.rows > 0 && other.first == cur.first + cur.rows &&
                          other.selected == cur.selected;
    if (y == h.lastRow + 1 && !nextHeld && !h.aheadBusy)
        readAhead();
    h.lastRow = y;
    return true;
}

bool
IMG_EXRio::useChunks()
{
    Handles &h = *myHandles;
    if (!h.chunksTried)
    {
        h.chunksTried = true;
        h.chunks = IMG_EXRioChunks::open(*h.inputStream, libraryThreads());
        // The same file as the library's, unless it changed in place since.
        const Imf::Header &header = h.inputFile->header();
        const Imf::ChannelList &list = header.channels();
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0, n = 0;
        if (h.chunks)
            h.chunks->dataWindow(x1, y1, x2, y2);
        bool same = h.chunks && header.dataWindow() == Imath::Box2i(Imath::V2i(x1, y1),
                                                                    Imath::V2i(x2, y2));
        for (Imf::ChannelList::ConstIterator it = list.begin(); same && it != list.end();
             ++it, ++n)
            same = n < h.chunks->channelCount() && h.chunks->channelName(n) == it.name() &&
                   h.chunks->channelKind(n) == int(it.channel().type);
        if (!same || n != h.chunks->channelCount())
        {
            delete h.chunks;
            h.chunks = nullptr;
        }
    }
    if (!h.chunks)
        return false;
    std::vector<char> selected(size_t(myStat.getNumPlanes()));
    for (int i = 0; i < myStat.getNumPlanes(); ++i)
        selected[size_t(i)] = isPlaneSelected(i) ? 1 : 0;
    if (h.targetsMade && selected == h.targetsSelected)
        return !h.targets.empty();
    h.targetsMade = true;
    h.targetsSelected = selected;
    h.targets.clear();
    // Each selected component's place in the row, as setSliceBases puts
    // it; a channel of another type than its plane's is read by the
    // library, which converts it.
    const int64 width = myStat.getDataWidth();
    std::vector<IMG_EXRioChunks::Target> targets;
    for (int i = 0; i < myStat.getNumPlanes(); ++i)
    {
        if (!isPlaneSelected(i))
            continue;
        const IMG_Plane *plane = myStat.getPlane(i);
        const int s = bytesPerComponent(plane->getDataType());
        const int kind = int(exrType(plane->getDataType()));
        const int n = plane->getComponentCount();
        const UT_StringArray &names = *planeChannels(unsigned(i));
        const int64 xStride = h.readInterleaved ? int64(s) * n : s;
        for (int k = 0; k < n && k < names.entries(); ++k)
        {
            IMG_EXRioChunks::Target t;
            t.offset = myStat.planeOffset(i) + int64(k) * s * (h.readInterleaved ? 1 : width);
            t.xStride = xStride;
            t.size = s;
            t.channel = -1;
            if (std::strcmp(names(k).buffer(), theAbsent))
            {
                for (int c = 0; c < h.chunks->channelCount() && t.channel < 0; ++c)
                    if (h.chunks->channelName(c) == names(k).buffer())
                        t.channel = c;
                if (t.channel < 0 || h.chunks->channelKind(t.channel) != kind ||
                    h.chunks->channelSize(t.channel) != s)
                    return false;
            }
            targets.push_back(t);
        }
    }
    h.targets.swap(targets);
    return !h.targets.empty();
}

bool
IMG_EXRio::readScanline(int y, void *buffer)
{
    if (!myHandles->inputFile)
        return true;
    if (useChunks())
        return myHandles->chunks->readRow(y, myHandles->targets, buffer);
    sizeReadBlocks();
    if (myHandles->readBlockRows > 1)
    {
        const unsigned char *row;
        if (!blockRow(y, row))
            return false;
        std::memcpy(buffer, row, size_t(myHandles->readRowBytes));
        return true;
    }
    Handles &h = *myHandles;
    return libraryCall([this, &h, y, buffer] {
        if (h.readAim != buffer)
        {
            h.readAim = nullptr;
            if (!setSliceBases(buffer))
                return false;
            h.inputFile->setFrameBuffer(*h.frameBuffer);
            if (!h.readZeroes)
                h.readAim = buffer;
        }
        h.inputFile->readPixels(int(int64(y) + dataOriginY));
        return true;
    });
}

bool
IMG_EXRio::peekScanline(int y, const void *&row)
{
    row = nullptr;
    if (!myHandles->inputFile || useChunks())
        return true;
    sizeReadBlocks();
    if (myHandles->readBlockRows <= 1)
        return true;
    const unsigned char *at;
    if (!blockRow(y, at))
        return false;
    row = at;
    return true;
}

bool
IMG_EXRio::readScanlines(int y, int rows, void *buffer, int64 yStride)
{
    if (!myHandles->inputFile)
        return true;
    if (y < 0 || rows < 1 || int64(y) + rows > int64(myStat.getDataHeight()))
        return false;
    if (useChunks())
    {
        // Row by row from the chunks, decoded ahead with threads.
        unsigned char *out = static_cast<unsigned char *>(buffer);
        for (int i = 0; i < rows; ++i)
            if (!myHandles->chunks->readRow(int64(y) + i, myHandles->targets,
                                            out + int64(i) * yStride))
                return false;
        return true;
    }
    waitAhead();
    myHandles->readAim = nullptr;
    const int64 first = int64(y) + dataOriginY;
    return libraryCall([this, buffer, first, rows, yStride] {
        if (!setSliceBases(buffer, first, yStride, rows))
            return false;
        myHandles->inputFile->setFrameBuffer(*myHandles->frameBuffer);
        myHandles->inputFile->readPixels(int(first), int(first + rows - 1));
        return true;
    });
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

bool
IMG_EXRio::create(const IMG_Stat &stat)
{
    myStat.copy(stat);
    return writeHeader(myStat.getFilename());
}

void
IMG_EXRio::savePlaneOrder(UT_String &order) const
{
    std::string text;
    for (size_t i = 0; i < myHandles->planeNames.size(); ++i)
    {
        if (i)
            text += ' ';
        text += myHandles->planeNames[i];
        const std::vector<std::string> &comps = myHandles->componentNames[i];
        if (comps.size() > 1)
        {
            text += " { ";
            for (const std::string &c : comps)
                text += c + ' ';
            text += '}';
        }
    }
    order.harden(text.c_str());
}

bool
IMG_EXRio::writeHeader(const char *filename)
{
    if (!filename || !*filename)
        return false;
    closeFile();
    const bool ok = libraryCall([this, filename] { return buildWriter(filename); });
    if (!ok)
        closeFile();
    return ok && (myHandles->outputFile || myHandles->chunkWriter);
}

bool
IMG_EXRio::buildWriter(const char *filename)
{
    const char *comment = getOption("comment");
    const char *compression = getOption("compression");
    Imf::Compression comp = Imf::PIZ_COMPRESSION;
    if (compression)
    {
        if (!std::strcmp(compression, "none")) comp = Imf::NO_COMPRESSION;
        else if (!std::strcmp(compression, "rle")) comp = Imf::RLE_COMPRESSION;
        else if (!std::strcmp(compression, "zips")) comp = Imf::ZIPS_COMPRESSION;
        else if (!std::strcmp(compression, "zip")) comp = Imf::ZIP_COMPRESSION;
        else if (!std::strcmp(compression, "piz")) comp = Imf::PIZ_COMPRESSION;
        else if (!std::strcmp(compression, "pix")) comp = Imf::PXR24_COMPRESSION;
    }
    if (myStat.getXres() < 1 || myStat.getYres() < 1 ||
        myStat.getXres() > unsigned(INT_MAX) || myStat.getYres() > unsigned(INT_MAX))
        return false;
    int x1 = 0, y1 = 0, x2 = int(myStat.getXres()) - 1, y2 = int(myStat.getYres()) - 1;
    dataOriginX = dataOriginY = 0;
    if (myStat.hasDataWindow())
    {
        myStat.getDataWindow(x1, y1, x2, y2);
        dataOriginX = x1;
        dataOriginY = y1;
    }
    Imf::Header header(int(myStat.getXres()), int(myStat.getYres()),
                       Imath::Box2i(Imath::V2i(x1, y1), Imath::V2i(x2, y2)),
                       myStat.getAspectRatio(), Imath::V2f(0, 0), 1,
                       Imf::INCREASING_Y, comp);
    if (comment)
        header.insert("comment", Imf::StringAttribute(comment));

    // Channel names.  "C" and then "Pz" are named first so that their R, G,
    // B, A and Z win;
    // any later plane whose names are taken is renamed (its name with the
    // smallest free number) so that no channel is lost.
    const int n = myStat.getNumPlanes();
    myHandles->planeNames.assign(size_t(n), std::string());
    myHandles->componentNames.assign(size_t(n), {});
    std::vector<std::vector<std::string>> channelNames(static_cast<size_t>(n));
    std::set<std::string> taken;
    std::vector<int> order;
    const int colour = myStat.getPlaneIndex("C");
    const int depth = myStat.getPlaneIndex("Pz");
    for (int i : {colour, depth})
        if (i >= 0)
            order.push_back(i);
    for (int i = 0; i < n; ++i)
        if (i != colour && i != depth)
            order.push_back(i);
    static const char *const theDefaults[4] = {"r", "g", "b", "a"};
    static const char *const theColour[4] = {"R", "G", "B", "A"};
    for (int i : order)
    {
        const IMG_Plane *plane = myStat.getPlane(i);
        const int comps = plane->getComponentCount();
        const IMG_DataType type = plane->getDataType();
        if (type != IMG_HALF && type != IMG_FLOAT && type != IMG_UINT)
            return false;
        std::vector<std::string> cn;
        for (int k = 0; k < comps; ++k)
        {
            const char *c = plane->getComponentName(k);
            std::string name = c && *c ? c : theDefaults[k];
            // Component names of one plane must differ.
            std::string unique = name;
            for (int m = 1; std::find(cn.begin(), cn.end(), unique) != cn.end(); ++m)
                unique = name + std::to_string(m);
            cn.push_back(unique);
        }
        auto channelsFor = [&](const std::string &pname) {
            std::vector<std::string> out;
            for (int k = 0; k < comps; ++k)
            {
                if (pname == "C")
                    out.push_back(theColour[k]);
                else if (comps > 1)
                    out.push_back(pname + "." + cn[size_t(k)]);
                else if (pname == "A")
                    out.push_back("A");
                else if (pname == "Pz")
                    out.push_back("Z");
                else
                    out.push_back(pname);
            }
            return out;
        };
        auto collides = [&](const std::vector<std::string> &names) {
            for (const std::string &s : names)
                if (s.empty() || taken.count(s))
                    return true;
            return false;
        };
        std::string pname = plane->getName();
        std::vector<std::string> names = channelsFor(pname);
        for (int m = 1; collides(names); ++m)
        {
            if (m > 100000)
                return false;
            pname = std::string(plane->getName()) + std::to_string(m);
            names = channelsFor(pname);
        }
        for (const std::string &s : names)
            taken.insert(s);
        myHandles->planeNames[size_t(i)] = pname;
        myHandles->componentNames[size_t(i)] = cn;
        channelNames[size_t(i)] = names;
    }
    UT_String orderText;
    savePlaneOrder(orderText);
    header.insert("order", Imf::StringAttribute(orderText.nonNullBuffer()));

    clearPlaneChannels();
    myHandles->frameBuffer = new Imf::FrameBuffer;
    for (int i = 0; i < n; ++i)
    {
        const IMG_Plane *plane = myStat.getPlane(i);
        const Imf::PixelType t = exrType(plane->getDataType());
        UT_StringArray *names = new UT_StringArray;
        planeChannels.append(names);
        for (const std::string &s : channelNames[size_t(i)])
        {
            myHandles->frameBuffer->insert(
                s, Imf::Slice(t, nullptr, size_t(exrStride(t)), 0, 1, 1, 0.0));
            header.channels().insert(s, Imf::Channel(t, 1, 1));
            names->append(s.c_str());
        }
    }
    findSlices();
    libraryThreads();
    if (IMG_EXRioChunkWriter::takes(int(comp)))
    {
        // Each channel's values where writeScanline's rows hold them.
        const int64 width = int64(x2) - x1 + 1;
        std::vector<IMG_EXRioChunkWriter::Channel> channels;
        for (int i = 0; i < n; ++i)
        {
            const IMG_Plane *plane = myStat.getPlane(i);
            const int64 s = bytesPerComponent(plane->getDataType());
            const std::vector<std::string> &names = channelNames[size_t(i)];
            const bool interleaved = myHandles->writeInterleaved;
            for (size_t k = 0; k < names.size(); ++k)
                channels.push_back({names[k], int(exrType(plane->getDataType())),
                                    myStat.planeOffset(i) +
                                        int64(k) * s * (interleaved ? 1 : width),
                                    interleaved ? s * int64(names.size()) : s});
        }
        const IMG_EXRioChunkWriter::Header fields = {
            int(myStat.getXres()), int(myStat.getYres()), x1, y1, x2, y2,
            myStat.getAspectRatio(), int(comp), comment, orderText.nonNullBuffer()};
        myHandles->chunkWriter =
            IMG_EXRioChunkWriter::create(filename, fields, channels, libraryThreads());
        if (myHandles->chunkWriter)
            return true;
    }
    myHandles->outputFile = new Imf::OutputFile(filename, header);

    // Rows per block (with threads): up to theBlockRows, within
    // theBlockBytes.
    const int64 rowBytes = myStat.bytesPerScanline();
    if (rowBytes < 1)
        return false;
    myHandles->rowBytes = rowBytes;
    // With threads, blocks after the first grow so that every thread has
    // chunks to code; the first stays small, so that a file that takes no
    // bytes fails early.
    const int threads = libraryThreads();
    myHandles->blockRows = blockRowsFor(rowBytes, theBlockRows, theBlockBytes);
    myHandles->laterBlockRows =
        threads > 1 ? std::max(myHandles->blockRows,
                               blockRowsFor(rowBytes, threads * theRowsPerThread,
                                            theThreadedBlockBytes))
                    : myHandles->blockRows;
    myHandles->writing = 0;
    if (threads > 1)
        myHandles->writeBlocks[0].resize(size_t(rowBytes * myHandles->blockRows));
    myHandles->pendingRows = 0;
    myHandles->blocksWritten = 0;
    myHandles->writeBehind = threads > 1;
    myHandles->writeFailed = false;
    return true;
}

bool
IMG_EXRio::writeScanline(int, const void *buffer)
{
    Handles &h = *myHandles;
    if (h.chunkWriter && !h.writeFailed)
    {
        // The file's state is unknown after a failed write: take no more rows.
        if (!h.chunkWriter->writeRow(buffer))
            h.writeFailed = true;
        return !h.writeFailed;
    }
    if (!h.outputFile || h.writeFailed)
        return false;
    if (!h.writeBehind)
    {
        Imf::OutputFile *out = h.outputFile;
        const bool ok = libraryCall([this, &h, out, buffer] {
            if (h.writeAim != buffer)
            {
                h.writeAim = nullptr;
                if (!setSliceBases(buffer))
                    return false;
                out->setFrameBuffer(*h.frameBuffer);
                h.writeAim = buffer;
            }
            out->writePixels(1);
            return true;
        });
        // The file's state is unknown after a failed write: take no more rows.
        if (!ok)
            h.writeFailed = true;
        return ok;
    }
    std::memcpy(h.writeBlocks[h.writing].data() + size_t(int64(h.pendingRows) * h.rowBytes),
                buffer, size_t(h.rowBytes));
    ++h.pendingRows;
    return h.pendingRows < h.blockRows || flushBlock(false);
}

bool
IMG_EXRio::waitBehind()
{
    Handles &h = *myHandles;
    if (!h.behindBusy)
        return true;
    h.behindBusy = false;
    return h.worker.wait();
}

bool
IMG_EXRio::flushBlock(bool last)
{
    Handles &h = *myHandles;
    if (!waitBehind())
        h.writeFailed = true;
    if (h.writeFailed)
        return false;
    if (!h.pendingRows)
        return true;
    const int rows = h.pendingRows;
    h.pendingRows = 0;
    Imf::OutputFile *out = h.outputFile;
    std::vector<unsigned char> &block = h.writeBlocks[h.writing];
    bool ok = libraryCall([this, &h, &block, out] {
        if (!setSliceBases(block.data(), out->currentScanLine(), h.rowBytes))
            return false;
        out->setFrameBuffer(*h.frameBuffer);
        return true;
    });
    const bool first = h.blocksWritten++ == 0;
    if (ok && h.writeBehind && !first && !last)
    {
        // The caller fills the other block meanwhile; without a thread the
        // block is written here.
        h.behindBusy = h.worker.start([out, rows] {
            return libraryCall([out, rows] {
                out->writePixels(rows);
                return true;
            });
        });
        if (h.behindBusy)
        {
            h.writing = 1 - h.writing;
            h.writeBlocks[h.writing].resize(block.size());
            return true;
        }
    }
    ok = ok && libraryCall([out, rows] {
        out->writePixels(rows);
        return true;
    });
    // The file's state is unknown after a failed write: take no more rows.
    if (!ok)
        h.writeFailed = true;
    else if (h.blockRows < h.laterBlockRows)
    {
        h.blockRows = h.laterBlockRows;
        block.resize(size_t(h.rowBytes * h.blockRows));
    }
    return ok;
}
