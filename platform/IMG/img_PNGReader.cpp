/*
 * Decodes non-interlaced PNG images of 8 or 16 bits without a palette. open() reads the whole
 * file, checks its chunks against the size and layout the caller expects, and joins the compressed
 * data in place. decode() must come after it: it inflates the image in one call, undoes the row
 * filters and puts 16-bit samples into the machine's byte order. Either returns false for a file
 * outside these limits, which leaves the caller free to read it by other means. The buffers come
 * from a small pool that readers on different threads share under a lock.
 */
#include "img_PNGReader.h"

#include <libdeflate.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Bytes a reader holds between frames: the file and its rows, taken from a
// few spare blocks so that playing a sequence touches no fresh pages.
struct img_PNGReader::Block
{
    std::unique_ptr<uint8[]> bytes;
    // Zero whenever bytes is null, so comparing capacity also tells whether an allocation worked.
    size_t capacity = 0;
};

namespace
{
// The limits are 2 GiB for the file and 4 GiB for the inflated image.
const size_t theMaxFileBytes = size_t(1) << 31;
const int64 theMaxImageBytes = int64(1) << 32;
const size_t theMaxSpares = 4;

// Guards theSpares and the list behind it. The list is made by the first giveBlock() and never
// deleted, so a reader destroyed late in the program's exit still finds it.
std::mutex theSpareLock;
std::vector<img_PNGReader::Block *> *theSpares = nullptr;

uint32
be32(const uint8 *p)
{
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would
    // shift into the sign bit.
    return uint32(p[0]) << 24 | uint32(p[1]) << 16 | uint32(p[2]) << 8 | uint32(p[3]);
}

bool
isType(const uint8 *p, const char *type)
{
    return std::memcmp(p, type, 4) == 0;
}

struct Decompressor
{
    libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    ~Decompressor() { libdeflate_free_decompressor(d); }
};

libdeflate_decompressor *
decompressor()
{
    // One decompressor for each thread, since two threads may not use the same one at once. It is
    // freed when the thread ends, and is null if it could not be allocated, which decode() checks.
    thread_local Decompressor theOne;
    return theOne.d;
}

// Unfiltering, one row of n bytes over the row above it (zeros for the top
// row), bpp bytes a pixel.
void
unfilterSub(uint8 *cur, size_t n, int bpp)
{
    // The first pixel has no left neighbour and is stored as it is. Sums wrap at 256: 250 followed
    // by 10 gives 4.
    for (size_t i = size_t(bpp); i < n; ++i)
        cur[i] = uint8(cur[i] + cur[i - size_t(bpp)]);
}

void
unfilterUp(uint8 *cur, const uint8 *prev, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        cur[i] = uint8(cur[i] + prev[i]);
}

void
unfilterAverage(uint8 *cur, const uint8 *prev, size_t n, int bpp)
{
    const size_t b = size_t(bpp);
    // The left neighbour of the first pixel counts as 0, which leaves half of the byte above.
    for (size_t i = 0; i < b; ++i)
        cur[i] = uint8(cur[i] + (prev[i] >> 1));
    // The sum needs nine bits: 200 and 100 must give 150, while a sum cut to a byte would give 22.
    for (size_t i = b; i < n; ++i)
        cur[i] = uint8(cur[i] + ((unsigned(cur[i - b]) + prev[i]) >> 1));
}

inline uint8
paeth(int a, int b, int c)
{
    // a is the left byte, b the one above and c the one above left; the distances are those of a +
    // b - c from each. For a = 10, b = 20, c = 12 they are 8, 2 and 6, so b is chosen. Ties go to
    // a, then b, and the order must stay so, as the encoder used the same rule.
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return uint8(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

void
unfilterPaeth(uint8 *cur, const uint8 *prev, size_t n, int bpp)
{
    const size_t b = size_t(bpp);
    // With a and c both 0 the predictor always comes out as b, so the first pixel needs no call to
    // paeth.
    for (size_t i = 0; i < b; ++i)
        cur[i] = uint8(cur[i] + prev[i]);
    for (size_t i = b; i < n; ++i)
        cur[i] = uint8(cur[i] + paeth(cur[i - b], prev[i], prev[i - b]));
}

#ifdef __SSE2__
// Pixels of 3, 4, 6 or 8 bytes, one pixel at a time in 16-bit lanes.
template <int BPP>
inline __m128i
loadPixel(const uint8 *p)
{
    uint64 v = 0;
    // Copies exactly BPP bytes, so the last pixel of a row does not read past it; the unused lanes
    // stay zero.
    std::memcpy(&v, p, BPP);
    return _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64(v)), _mm_setzero_si128());
}

template <int BPP>
inline void
storePixel(uint8 *p, __m128i v)
{
    // The packing clamps to 0..255 instead of wrapping, so callers must mask their lanes with 0xff
    // first. Writing only BPP bytes keeps the next pixel, not yet decoded, intact.
    const uint64 w = uint64(_mm_cvtsi128_si64(_mm_packus_epi16(v, v)));
    std::memcpy(p, &w, BPP);
}

inline __m128i
abs16(__m128i x)
{
    return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}

inline __m128i
select16(__m128i mask, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

template <int BPP>
void
unfilterSubPixels(uint8 *cur, size_t n)
{
    // a carries the decoded left pixel from step to step and starts as zero for the first one. A
    // row is a whole number of pixels, so the loop ends exactly at n.
    __m128i a = _mm_setzero_si128();
    for (size_t i = 0; i < n; i += BPP)
    {
        a = _mm_add_epi16(a, loadPixel<BPP>(cur + i));
        a = _mm_and_si128(a, _mm_set1_epi16(0xff));
        storePixel<BPP>(cur + i, a);
    }
}

template <int BPP>
void
unfilterAveragePixels(uint8 *cur, const uint8 *prev, size_t n)
{
    __m128i a = _mm_setzero_si128();
    for (size_t i = 0; i < n; i += BPP)
    {
        const __m128i b = loadPixel<BPP>(prev + i);
        // The lanes are 16 bits wide, so a sum of up to 510 keeps its top bit before the halving.
        const __m128i avg = _mm_srli_epi16(_mm_add_epi16(a, b), 1);
        a = _mm_and_si128(_mm_add_epi16(loadPixel<BPP>(cur + i), avg), _mm_set1_epi16(0xff));
        storePixel<BPP>(cur + i, a);
    }
}

template <int BPP>
void
unfilterPaethPixels(uint8 *cur, const uint8 *prev, size_t n)
{
    __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
    for (size_t i = 0; i < n; i += BPP)
    {
        const __m128i b = loadPixel<BPP>(prev + i);
        __m128i pa = _mm_sub_epi16(b, c), pb = _mm_sub_epi16(a, c);
        // Must be computed before pa and pb lose their signs: (b - c) + (a - c) is the a + b - 2c
        // that paeth uses.
        __m128i pc = abs16(_mm_add_epi16(pa, pb));
        pa = abs16(pa);
        pb = abs16(pb);
        const __m128i least = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
        // Testing pa first and pb second gives the same order on ties as paeth: a, then b, then c.
        const __m128i nearest = select16(_mm_cmpeq_epi16(pa, least), a,
                                         select16(_mm_cmpeq_epi16(pb, least), b, c));
        a = _mm_and_si128(_mm_add_epi16(loadPixel<BPP>(cur + i), nearest), _mm_set1_epi16(0xff));
        storePixel<BPP>(cur + i, a);
        // The pixel above is the one above left for the next pixel.
        c = b;
    }
}

template <int BPP>
void
unfilterPixels(int type, uint8 *cur, const uint8 *prev, size_t n)
{
    switch (type)
    {
    case 1: unfilterSubPixels<BPP>(cur, n); break;
    // No byte here depends on another in the same row, so the plain loop serves for every pixel
    // size.
    case 2: unfilterUp(cur, prev, n); break;
    case 3: unfilterAveragePixels<BPP>(cur, prev, n); break;
    case 4: unfilterPaethPixels<BPP>(cur, prev, n); break;
    default: break;
    }
}
#endif

void
unfilterRow(int type, uint8 *cur, const uint8 *prev, size_t n, int bpp)
{
#ifdef __SSE2__
    // Pixels of 1 or 2 bytes, and builds without SSE2, use the byte loops below.
    switch (bpp)
    {
    case 3: unfilterPixels<3>(type, cur, prev, n); return;
    case 4: unfilterPixels<4>(type, cur, prev, n); return;
    case 6: unfilterPixels<6>(type, cur, prev, n); return;
    case 8: unfilterPixels<8>(type, cur, prev, n); return;
    default: break;
    }
#endif
    switch (type)
    {
    case 1: unfilterSub(cur, n, bpp); break;
    case 2: unfilterUp(cur, prev, n); break;
    case 3: unfilterAverage(cur, prev, n, bpp); break;
    case 4: unfilterPaeth(cur, prev, n, bpp); break;
    // Type 0 rows are stored unfiltered. decode() refuses types above 4 before they get here.
    default: break;
    }
}

img_PNGReader::Block *
takeBlock(img_PNGReader::Block *held, size_t bytes)
{
    // A block the reader already holds is reused and grown if need be; the pool is asked only when
    // there is none.
    if (!held)
    {
        std::lock_guard<std::mutex> lock(theSpareLock);
        if (theSpares && !theSpares->empty())
        {
            // The smallest spare that holds the bytes, else the largest.
            std::vector<img_PNGReader::Block *> &k = *theSpares;
            size_t best = 0;
            for (size_t i = 1; i < k.size(); ++i)
            {
                const bool fits = k[i]->capacity >= bytes, bestFits = k[best]->capacity >= bytes;
                // With spares of 10, 40 and 20 MB and 15 wanted, best moves from 10 to 40, which
                // fits, and then to 20, which fits more closely.
                if (fits ? !bestFits || k[i]->capacity < k[best]->capacity
                         : !bestFits && k[i]->capacity > k[best]->capacity)
                    best = i;
            }
            held = (*theSpares)[best];
            theSpares->erase(theSpares->begin() + long(best));
        }
    }
    if (!held)
        held = new img_PNGReader::Block;
    if (held->capacity < bytes)
    {
        // The old memory goes first so that both are never held at once; the contents are not
        // kept. If the allocation fails, capacity stays 0, and callers must compare it with what
        // they asked for.
        held->bytes.reset();
        held->capacity = 0;
        held->bytes.reset(new (std::nothrow) uint8[bytes]);
        if (held->bytes)
            held->capacity = bytes;
    }
    return held;
}

void
giveBlock(img_PNGReader::Block *block)
{
    if (!block)
        return;
    {
        std::lock_guard<std::mutex> lock(theSpareLock);
        if (!theSpares)
            theSpares = new std::vector<img_PNGReader::Block *>;
        // A block without memory is not worth a place in the pool, and beyond four spares the
        // memory is freed. The delete below runs after the lock is released.
        if (block->capacity > 0 && theSpares->size() < theMaxSpares)
        {
            theSpares->push_back(block);
            return;
        }
    }
    delete block;
}

// The whole file into the block; false unless every byte came.
bool
readWhole(const char *filename, img_PNGReader::Block *&block, size_t &size)
{
    // O_NONBLOCK keeps the open from hanging on a named pipe with no writer; the S_ISREG test then
    // turns such a file away.
    const int fd = ::open(filename, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
              size_t(st.st_size) <= theMaxFileBytes;
    size = ok ? size_t(st.st_size) : 0;
    if (ok)
    {
        // block belongs to the reader, so it stays there for the next open even if the reading
        // fails.
        block = takeBlock(block, size);
        ok = block->capacity >= size;
    }
    for (size_t got = 0; ok && got < size;)
    {
        const ssize_t n = ::read(fd, block->bytes.get() + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 before size bytes have come means the file became shorter after fstat.
        if (n <= 0)
            ok = false;
        else
            got += size_t(n);
    }
    ::close(fd);
    return ok;
}
} // namespace

img_PNGReader::img_PNGReader()
    : myFile(nullptr), myImage(nullptr)
{
}

img_PNGReader::~img_PNGReader()
{
    giveBlock(myFile);
    giveBlock(myImage);
}

bool
img_PNGReader::open(const char *filename, int width, int height, int channels, int sampleBytes)
{
    // A second open() on the same reader starts over; if it fails, myData stays null and decode()
    // returns false.
    myDecoded = false;
    myData = nullptr;
    if (!filename || width < 1 || height < 1 || (sampleBytes != 1 && sampleBytes != 2))
        return false;
    size_t size = 0;
    if (!readWhole(filename, myFile, size))
        return false;
    uint8 *bytes = myFile->bytes.get();
    static const uint8 theSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 25 is the whole IHDR chunk: 4 bytes of length, 4 of type, 13 of body and 4 of CRC.
    if (size < 8 + 25 || std::memcmp(bytes, theSignature, 8) != 0)
        return false;

    // IHDR first; image data in one run; IEND right after it.
    size_t at = 8, joined = 0, dataStart = 0;
    bool header = false, data = false, end = false;
    while (!end)
    {
        // 12 is the length, type and CRC around each body. at never passes size, so the
        // subtraction cannot wrap.
        if (size - at < 12)
            return false;
        const uint32 length = be32(bytes + at);
        const uint8 *type = bytes + at + 4;
        // Comparing with what is left, rather than adding to at, leaves no sum that could
        // overflow.
        if (length > 0x7fffffffu || size - at - 12 < length)
            return false;
        // The CRC covers the type and the body, hence length + 4, and is stored right after the
        // body.
        if (libdeflate_crc32(0, type, size_t(length) + 4) != be32(type + 4 + length))
            return false;
        const uint8 *body = type + 4;
        if (!header)
        {
            if (!isType(type, "IHDR") || length != 13)
                return false;
            // 8 or 16 bits, no palette, deflate, standard filters, not interlaced.
            const int depth = body[8], colour = body[9];
            // The samples of a pixel by colour type: grey 1, RGB 3, grey with alpha 2, RGBA 4.
            // Palette images and unknown types give 0, which matches no real channel count.
            const int samples = colour == 0 ? 1 : colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 0;
            if (be32(body) != uint32(width) || be32(body + 4) != uint32(height) ||
                depth != 8 * sampleBytes || samples != channels || body[10] != 0 ||
                body[11] != 0 || body[12] != 0)
                return false;
            header = true;
        }
        else if (isType(type, "IDAT"))
        {
            // The later ones join the first one's bytes in place.
            if (!data)
                dataStart = at + 8;
            else
                std::memmove(bytes + dataStart + joined, body, length);
            data = true;
            // The joined run always ends before the next body, as each later chunk gives up its 12
            // framing bytes. With a first IDAT at 33 holding 100 bytes, the data runs from 41 to
            // 141 and the next body moves from 153 down to 141.
            joined += length;
        }
        else if (data)
        {
            // Only the end follows the image data.
            if (!isType(type, "IEND") || length != 0)
                return false;
            end = true;
        }
        else if ((type[0] & 0x20) == 0 || isType(type, "tRNS") || isType(type, "sBIT"))
        {
            // Chunks that change the library's pixels, or that it refuses.
            return false;
        }
        at += size_t(length) + 12;
    }

    // A zlib stream with a 32K window (the library's inflate refuses a
    // distance past a smaller declared window).
    if (joined < 2 || bytes[dataStart] != 0x78)
        return false;
    myPixelBytes = channels * sampleBytes;
    mySampleBytes = sampleBytes;
    // Widened before the multiplication so that a large width does not overflow an int.
    myRowBytes = int64(width) * myPixelBytes;
    myHeight = height;
    // Deflate makes at most 1032 bytes of two bits: data that cannot fill
    // the image is no reason to take its memory.
    const int64 total = int64(height) * (myRowBytes + 1);
    // Each row has one filter byte besides its pixels. 1920 x 1080 in 8-bit RGBA is 1080 * 7681 =
    // 8295480 bytes, so fewer than 7976 compressed bytes are refused.
    if (total > theMaxImageBytes || total > int64(joined) * 1040 + 1024)
        return false;
    // Set last, since decode() takes a non-null myData to mean that every check passed. It points
    // into myFile and lasts as long as that block's contents.
    myData = bytes + dataStart;
    myDataSize = joined;
    return true;
}

bool
img_PNGReader::decode()
{
    if (myDecoded)
        return true;
    if (!myData)
        return false;
    const size_t total = size_t(myHeight) * size_t(myRowBytes + 1);
    myImage = takeBlock(myImage, total);
    libdeflate_decompressor *d = decompressor();
    if (!d || myImage->capacity < total)
        return false;
    size_t in = 0, out = 0;
    // Success alone is not enough: the stream may end early or leave input over. Both counts must
    // match, or some rows would hold old bytes from the pooled block.
    if (libdeflate_zlib_decompress_ex(d, myData, myDataSize, myImage->bytes.get(), total, &in,
                                      &out) != LIBDEFLATE_SUCCESS ||
        in != myDataSize || out != total)
        return false;
    uint8 *rows = myImage->bytes.get();
    const size_t n = size_t(myRowBytes);
    // Stands in for the row above the first one, which the PNG filters take as all zeros.
    std::vector<uint8> zeros(n, 0);
    const uint8 *prev = zeros.data();
    for (int y = 0; y < myHeight; ++y)
    {
        // Rows are n + 1 bytes apart: the filter type first, then the pixels. Unfiltering works in
        // place and top down, since each row needs the decoded one above it.
        uint8 *r = rows + size_t(y) * (n + 1);
        if (r[0] > 4)
            return false;
        unfilterRow(r[0], r + 1, prev, n, myPixelBytes);
        prev = r + 1;
    }
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // PNG stores the high byte first. The swap waits until every row is unfiltered, because the
    // filters predict from bytes in the file's order: 0x12 0x34 loads as 0x3412 and becomes
    // 0x1234.
    if (mySampleBytes == 2)
        for (int y = 0; y < myHeight; ++y)
        {
            uint8 *r = rows + size_t(y) * (n + 1) + 1;
            for (size_t i = 0; i + 1 < n; i += 2)
            {
                uint16 v;
                std::memcpy(&v, r + i, 2);
                v = uint16(v << 8 | v >> 8);
                std::memcpy(r + i, &v, 2);
            }
        }
#endif
    // The filter bytes stay in place, so the pixels of row y begin at y * (myRowBytes + 1) + 1.
    // Setting this last keeps a failed decode from passing for a finished one.
    myPixels = rows;
    myDecoded = true;
    return true;
}
