/*
 * Gathers scanlines into the chunks of a single-part EXR scanline file, codes each chunk and
 * writes the chunks in increasing order. create opens the file and writes the header; writeRow
 * then copies one row at a time into the current Slot, and a full slot goes to compress, on a pool
 * thread when there is a Group, otherwise on the calling thread. The slots form a ring: chunk k
 * lives in slot k modulo their number, and writeReady, on the calling thread, sends them to the
 * file from the oldest on. A failed chunk sets myFailed, which stops later writing. finish writes
 * out what remains and closes the file; the destructor only waits and releases.
 */
#include "IMG_EXRioChunkWriter.h"

#include "IMG_EXRioTask.h"

#include <OpenEXR/IlmThreadPool.h>
#include <OpenEXR/ImfHuf.h>
#include <OpenEXR/ImfWav.h>
#include <OpenEXR/openexr.h>

#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// One chunk's lines and what they compress to.  Its fields are the
// caller's while it is not pending, the compressing task's while it is.
struct IMG_EXRioChunkWriter::Slot
{
    ~Slot()
    {
        if (deflater)
            libdeflate_free_compressor(deflater);
    }

    // In the file's layout; piz: each channel's lines together, in the
    // channels' order.
    std::vector<unsigned char> lines;
    std::vector<unsigned char> split;   // zip: bytes reordered, then predicted
    std::vector<unsigned char> packed;  // zip, piz: compressed
    // Allocated at the slot's first zip chunk and kept for its later ones. A libdeflate compressor
    // must not be used by two threads at once, hence one per slot.
    libdeflate_compressor *deflater = nullptr;
    std::vector<unsigned char> used;    // piz: which 16-bit values occur
    std::vector<uint16> lut;            // piz: their ranks
    std::vector<uint16> words;          // piz: ranks, then wavelet-coded
    int64 chunk = -1;
    int64 rows = 0;
    // Points into lines or packed of the same slot, so it holds only until the slot is filled
    // again.
    const unsigned char *data = nullptr; // what goes to the file
    uint64 size = 0;
    // Set and tested under myMutex; it decides which thread may touch the other fields.
    bool pending = false;
    bool ok = false;
};

struct IMG_EXRioChunkWriter::Group
{
    IlmThread::TaskGroup tasks;
};

namespace
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
const bool theHostIsLittleEndian = true;
#else
const bool theHostIsLittleEndian = false;
#endif

void
quiet(exr_const_context_t, exr_result_t, const char *)
{
}

// Writes to the file opened for the context; -1 when the bytes did not
// all go out.
int64_t
writeFile(exr_const_context_t, void *user, const void *buffer, uint64_t size, uint64_t offset,
          exr_stream_error_func_ptr_t)
{
    // pwrite may write only part of the bytes, so the loop goes on from done; a signal before
    // anything was written just repeats the call. A result of 0 counts as failure, since repeating
    // it could loop forever.
    const int fd = *static_cast<const int *>(user);
    const char *from = static_cast<const char *>(buffer);
    uint64_t done = 0;
    while (done < size)
    {
        const ssize_t put = ::pwrite(fd, from + done, size_t(size - done), off_t(offset + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return -1;
        done += uint64_t(put);
    }
    return int64_t(done);
}

// Zip's byte order: the even bytes of in to the first half of t, the odd
// ones to the second half.
void
splitHalves(const unsigned char *in, size_t n, unsigned char *t)
{
    // For odd n the first half is one byte longer: with n = 5, t becomes in[0], in[2], in[4],
    // in[1], in[3].
    unsigned char *t1 = t, *t2 = t + (n + 1) / 2;
    const size_t pairs = n / 2;
    size_t i = 0;
#if defined(__SSE2__)
    // _mm_packus_epi16 clamps to 0..255. Masking the low bytes and shifting the high ones down
    // keeps each 16-bit lane in that range, so no value is changed by the packing.
    const __m128i low = _mm_set1_epi16(0x00ff);
    for (; i + 16 <= pairs; i += 16)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 2 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 2 * i + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(t1 + i),
                         _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(t2 + i),
                         _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
    }
#endif
    for (; i < pairs; ++i)
    {
        t1[i] = in[2 * i];
        t2[i] = in[2 * i + 1];
    }
    if (n % 2)
        t1[pairs] = in[n - 1];
}

// Zip's predictor in place: each byte but the first becomes its
// difference from the one before, plus 128; done from the end.
void
predict(unsigned char *t, size_t n)
{
    // Going from the end keeps the byte before unchanged until it has been used: 10, 12, 11
    // becomes 10, 130, 127. Forwards, the third difference would be taken from 130 instead of 12.
    size_t i = n;
#if defined(__SSE2__)
    const __m128i bias = _mm_set1_epi8(char(0x80));
    // At least 17 bytes must remain because the block is also read from one byte earlier; t[0] is
    // thus never overwritten. Both loads come before the store, so the overlap does no harm, and
    // flipping the top bit equals adding 128 modulo 256.
    while (i >= 17)
    {
        i -= 16;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i - 1));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(t + i),
                         _mm_xor_si128(_mm_sub_epi8(v, before), bias));
    }
#endif
    for (; i > 1; --i)
        t[i - 1] = (unsigned char)(t[i - 1] - t[i - 2] + 128);
}

// Pixels of n values (3 or 4) split into n channels' runs.
template <typename T>
void
splitValues(const unsigned char *from, int n, int64 width, unsigned char *const to[4])
{
    // memcpy through locals, because neither the caller's pixels nor the channel runs need be
    // aligned for T.
    T a, b, c, d;
    const size_t s = sizeof(T);
    for (int64 x = 0; x < width; ++x, from += size_t(n) * s)
    {
        std::memcpy(&a, from, s);
        std::memcpy(&b, from + s, s);
        std::memcpy(&c, from + 2 * s, s);
        std::memcpy(to[0] + size_t(x) * s, &a, s);
        std::memcpy(to[1] + size_t(x) * s, &b, s);
        std::memcpy(to[2] + size_t(x) * s, &c, s);
        if (n == 4)
        {
            std::memcpy(&d, from + 3 * s, s);
            std::memcpy(to[3] + size_t(x) * s, &d, s);
        }
    }
}

} // namespace

IMG_EXRioChunkWriter::IMG_EXRioChunkWriter()
    : myContext(nullptr), myFd(-1), myWidth(0), myHeight(0), myY1(0), myLineBytes(0), myRowsPerChunk(1),
      myCompression(0), myLevel(4), myRow(0), myNextWrite(0), myNextFill(0), myFailed(false),
      myFinished(false)
{
}

// The order matters: tasks use this object and its slots, so they end first; the context writes
// through myFd, so it is finished before the descriptor is closed. After finish both are already
// cleared and skipped here.
IMG_EXRioChunkWriter::~IMG_EXRioChunkWriter()
{
    settle();
    myGroup.reset();
    exr_context_t context = static_cast<exr_context_t>(myContext);
    if (context)
        exr_finish(&context);
    if (myFd >= 0)
        ::close(myFd);
}

// Samples are copied into the chunk as they lie in memory, and EXR stores them little-endian, so a
// big-endian host is turned down whatever the compression.
bool
IMG_EXRioChunkWriter::takes(int compression)
{
    return theHostIsLittleEndian &&
           (compression == EXR_COMPRESSION_NONE || compression == EXR_COMPRESSION_ZIPS ||
            compression == EXR_COMPRESSION_ZIP || compression == EXR_COMPRESSION_PIZ);
}

IMG_EXRioChunkWriter *
IMG_EXRioChunkWriter::create(const char *filename, const Header &header,
                             const std::vector<Channel> &channels, int threads)
{
    // Tested before the open below, which truncates: a header that cannot be written leaves an
    // existing file as it was.
    if (!takes(header.compression) || channels.empty() || header.x2 < header.x1 ||
        header.y2 < header.y1)
        return nullptr;
    // Names longer than 31 characters need the long-name flag.
    bool longNames = false;
    for (const Channel &c : channels)
        longNames = longNames || c.name.size() > 31;
    std::unique_ptr<IMG_EXRioChunkWriter> w(new IMG_EXRioChunkWriter);
    w->myFd = ::open(filename, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (w->myFd < 0)
        return nullptr;
    exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
    init.error_handler_fn = quiet;
    // The context keeps this address for writeFile, so the writer must stay where it was
    // allocated.
    init.user_data = &w->myFd;
    init.write_fn = writeFile;
    exr_context_t context = nullptr;
    if (exr_start_write(&context, filename, EXR_WRITE_FILE_DIRECTLY, &init) != EXR_ERR_SUCCESS)
    {
        // Not yet owned by w, so its destructor would not finish it; once myContext is set, the
        // early returns below leave the cleanup to the destructor.
        if (context)
            exr_finish(&context);
        return nullptr;
    }
    w->myContext = context;
    if (longNames && exr_set_longname_support(context, 1) != EXR_ERR_SUCCESS)
        return nullptr;
    int part = -1;
    exr_attr_box2i_t display{}, data{};
    // Box corners are inclusive: a width of 1920 gives 0 to 1919. The data window may lie anywhere
    // relative to this one.
    display.max.x = header.width - 1;
    display.max.y = header.height - 1;
    data.min.x = header.x1;
    data.min.y = header.y1;
    data.max.x = header.x2;
    data.max.y = header.y2;
    exr_attr_v2f_t centre{};
    if (exr_add_part(context, nullptr, EXR_STORAGE_SCANLINE, &part) != EXR_ERR_SUCCESS ||
        part != 0 ||
        exr_initialize_required_attr(context, 0, &display, &data, header.aspect, &centre, 1.0f,
                                     EXR_LINEORDER_INCREASING_Y,
                                     exr_compression_t(header.compression)) != EXR_ERR_SUCCESS)
        return nullptr;
    // The library keeps channels sorted by name; lines follow that order.
    std::vector<const Channel *> sorted;
    for (const Channel &c : channels)
        sorted.push_back(&c);
    // Byte order, so capitals come before small letters: R, G, B, A is laid out as A, B, G, R.
    // Only pointers are sorted; the caller's vector keeps its order.
    std::sort(sorted.begin(), sorted.end(), [](const Channel *a, const Channel *b) {
        return std::strcmp(a->name.c_str(), b->name.c_str()) < 0;
    });
    const int64 width = int64(header.x2) - header.x1 + 1;
    for (const Channel *c : sorted)
    {
        const exr_pixel_type_t type = c->kind == 0   ? EXR_PIXEL_UINT
                                      : c->kind == 1 ? EXR_PIXEL_HALF
                                                     : EXR_PIXEL_FLOAT;
        if (exr_add_channel(context, 0, c->name.c_str(), type, EXR_PERCEPTUALLY_LOGARITHMIC, 1,
                            1) != EXR_ERR_SUCCESS)
            return nullptr;
        const int size = c->kind == 1 ? 2 : 4;
        // lineOffset is the sum of the runs before this channel. Four half channels of width 100
        // get 0, 200, 400 and 600, and myLineBytes ends at 800.
        w->mySources.push_back({c->offset, c->xStride, w->myLineBytes, size});
        w->myLineBytes += width * size;
    }
    const exr_attr_chlist_t *list = nullptr;
    if (exr_get_channels(context, 0, &list) != EXR_ERR_SUCCESS || !list ||
        list->num_channels != int(sorted.size()))
        return nullptr;
    // The offsets above are only right if the library lists the channels in the same order; a
    // mismatch would put samples under the wrong names.
    for (int i = 0; i < list->num_channels; ++i)
        if (!list->entries[i].name.str || sorted[size_t(i)]->name != list->entries[i].name.str)
            return nullptr;
    // Attributes are part of the header, so they have to be set before exr_write_header.
    if ((header.comment &&
         exr_attr_set_string(context, 0, "comment", header.comment) != EXR_ERR_SUCCESS) ||
        exr_attr_set_string(context, 0, "order", header.order ? header.order : "") !=
            EXR_ERR_SUCCESS)
        return nullptr;
    int32_t rowsPerChunk = 0;
    if (exr_write_header(context) != EXR_ERR_SUCCESS ||
        exr_get_scanlines_per_chunk(context, 0, &rowsPerChunk) != EXR_ERR_SUCCESS ||
        rowsPerChunk < 1)
        return nullptr;
    w->myWidth = width;
    w->myHeight = int64(header.y2) - header.y1 + 1;
    w->myY1 = header.y1;
    w->myRowsPerChunk = rowsPerChunk;
    w->myCompression = header.compression;
    // Uncompressed chunks need no coding: a task apiece would cost more
    // than the copy.
    if (header.compression == EXR_COMPRESSION_NONE)
        threads = 1;
    const int64 slots = IMG_EXRioTask::slotsFor(threads, rowsPerChunk);
    // Without a group writeRow compresses on the calling thread, and no slot ever becomes pending.
    if (threads > 1)
        w->myGroup.reset(new Group);
    for (int64 i = 0; i < slots; ++i)
        w->mySlots.emplace_back(new Slot);
    return w.release();
}

bool
IMG_EXRioChunkWriter::compress(Slot &s)
{
    const size_t n = size_t(s.rows * myLineBytes);
    // The raw lines are the default result; the zip path replaces it only when its output is
    // smaller.
    s.data = s.lines.data();
    s.size = n;
    if (myCompression == EXR_COMPRESSION_NONE)
        return true;
    if (myCompression == EXR_COMPRESSION_PIZ)
        return compressPiz(s);
    if (!s.deflater && !(s.deflater = libdeflate_alloc_compressor(myLevel)))
        return false;
    if (s.split.size() < n)
        s.split.resize(n);
    if (s.packed.size() < n)
        s.packed.resize(n);
    splitHalves(s.lines.data(), n, s.split.data());
    predict(s.split.data(), n);
    // Kept only when smaller than the lines, which are stored otherwise.
    const size_t packed = n > 1 ? libdeflate_zlib_compress(s.deflater, s.split.data(), n,
                                                           s.packed.data(), n - 1)
                                : 0;
    // 0 means the result did not fit in n - 1 bytes, so the raw lines stay. A reader recognises a
    // stored chunk by its full size, which is why a result of exactly n bytes must not be kept.
    if (packed > 0)
    {
        s.data = s.packed.data();
        s.size = packed;
    }
    return true;
}

// Replaces the 16-bit values by their ranks among those that occur, wavelet-codes each channel and
// Huffman-codes the whole. Expects lines grouped by channel, as writeRow lays them out for piz;
// falling back to stored data therefore goes through storePlanes.
bool
IMG_EXRioChunkWriter::compressPiz(Slot &s)
{
    const size_t n = size_t(s.rows * myLineBytes);
    // Samples are 2 or 4 bytes, so n is even and no byte is left over.
    const size_t count = n / 2;
    // Within the library's Huffman coder's sizes; stored otherwise.
    if (count > size_t(INT_MAX / 2 - 65536))
        return storePlanes(s);
    // The values' set: a bitmap of the nonzero ones and their ranks.
    if (s.used.size() < 65536)
        s.used.resize(65536);
    if (s.lut.size() < 65536)
        s.lut.resize(65536);
    if (s.words.size() < count)
        s.words.resize(count);
    std::memset(s.used.data(), 0, 65536);
    const unsigned char *in = s.lines.data();
    unsigned char *used = s.used.data();
    for (size_t i = 0; i < count; ++i)
    {
        uint16 v;
        std::memcpy(&v, in + 2 * i, 2);
        used[v] = 1;
    }
    unsigned char bitmap[8192];
    std::memset(bitmap, 0, sizeof(bitmap));
    // Starts at 1 because zero is implied and never recorded. Value 19 sets bit 3 of byte 2.
    for (size_t i = 1; i < 65536; ++i)
        bitmap[i >> 3] = (unsigned char)(bitmap[i >> 3] | (used[i] << (i & 7)));
    // If only zeros occur, low stays above high, and that pair tells the reader that no bitmap
    // bytes follow.
    int low = 8191, high = 0;
    for (int i = 0; i < 8192; ++i)
        if (bitmap[i])
        {
            low = std::min(low, i);
            high = i;
        }
    uint16 *lut = s.lut.data();
    uint16 k = 0;
    // Zero has rank 0 whether it occurs or not. With 0, 5 and 9 present the ranks are 0, 1 and 2,
    // and maxValue is 2.
    lut[0] = k++;
    for (size_t i = 1; i < 65536; ++i)
        lut[i] = used[i] ? k++ : 0;
    // When all 65536 values occur, k has wrapped to 0, and the 16-bit subtraction still yields
    // 65535.
    const uint16 maxValue = uint16(k - 1);
    uint16 *words = s.words.data();
    for (size_t i = 0; i < count; ++i)
    {
        uint16 v;
        std::memcpy(&v, in + 2 * i, 2);
        words[i] = lut[v];
    }
    // The range of the bitmap, the bitmap's bytes in it, the coded length
    // and the code.
    const size_t room = 12 + sizeof(bitmap) + n + 65536;
    if (s.packed.size() < room)
        s.packed.resize(room);
    unsigned char *out = s.packed.data();
    const uint16 range[2] = {uint16(low), uint16(high)};
    std::memcpy(out, range, 4);
    out += 4;
    if (low <= high)
    {
        std::memcpy(out, bitmap + low, size_t(high - low + 1));
        out += high - low + 1;
    }
    int coded = -1;
    try
    {
        // Each channel's plane, each 16-bit part of its values on its own.
        for (const Source &c : mySources)
        {
            const int parts = c.size / 2;
            // lineOffset counts bytes in one row; times the rows it is the start of the channel's
            // plane, halved to count words. Offset 200 with 32 rows gives word 3200.
            uint16 *plane = words + size_t(s.rows) * size_t(c.lineOffset) / 2;
            // A 4-byte sample is two interleaved planes: at width 100 they start at words 0 and 1,
            // with a step of 2 between pixels and 200 between rows.
            for (int j = 0; j < parts; ++j)
                Imf::wav2Encode(plane + j, int(myWidth), parts, int(s.rows),
                                int(myWidth) * parts, maxValue);
        }
        // Coded 4 bytes further on, leaving room for the length, which is known only afterwards.
        coded = Imf::hufCompress(words, int(count), reinterpret_cast<char *>(out + 4));
    }
    catch (...)
    {
        return false;
    }
    // Kept only when it worked and is smaller than the lines, which are
    // stored otherwise.
    if (coded < 0)
        return storePlanes(s);
    const int32 length = coded;
    std::memcpy(out, &length, 4);
    const size_t size = size_t(out + 4 + coded - s.packed.data());
    if (size >= n)
        return storePlanes(s);
    s.data = s.packed.data();
    s.size = size;
    return true;
}

// Puts the channel-grouped lines back into scanline order, the layout a stored chunk must have.
bool
IMG_EXRioChunkWriter::storePlanes(Slot &s)
{
    const size_t n = size_t(s.rows * myLineBytes);
    if (s.packed.size() < n)
        s.packed.resize(n);
    for (const Source &c : mySources)
    {
        const size_t run = size_t(myWidth * c.size);
        // With 2 rows, width 100, half samples, lineOffset 200 and myLineBytes 800, the runs at
        // 400 and 600 go to 200 and 1000.
        const unsigned char *from = s.lines.data() + size_t(s.rows) * size_t(c.lineOffset);
        unsigned char *to = s.packed.data() + c.lineOffset;
        for (int64 y = 0; y < s.rows; ++y, from += run, to += myLineBytes)
            std::memcpy(to, from, run);
    }
    s.data = s.packed.data();
    s.size = n;
    return true;
}

// Without wait, writes finished chunks until it meets one still being compressed. With wait,
// blocks for the oldest chunk and writes just that one, so callers loop. Chunks never overtake
// each other, as the header's increasing line order demands.
bool
IMG_EXRioChunkWriter::writeReady(bool wait)
{
    exr_context_t context = static_cast<exr_context_t>(myContext);
    while (myNextWrite < myNextFill && !myFailed)
    {
        Slot &s = *mySlots[size_t(myNextWrite % int64(mySlots.size()))];
        {
            std::unique_lock<std::mutex> lock(myMutex);
            if (s.pending && !wait)
                return true;
            // Once pending is seen false under the lock, the task's results are visible and the
            // slot can be read unlocked.
            myDone.wait(lock, [&s] { return !s.pending; });
        }
        // The chunk's first row in file coordinates: with myY1 = -10 and 16 rows per chunk, chunk
        // 2 starts at 22.
        const int64 y = myY1 + s.chunk * myRowsPerChunk;
        if (!s.ok || y > INT_MAX ||
            exr_write_scanline_chunk(context, 0, int(y), s.data, s.size) != EXR_ERR_SUCCESS)
            myFailed = true;
        ++myNextWrite;
        // One chunk at a time when waiting for a free slot.
        if (wait && myNextWrite + int64(mySlots.size()) > myNextFill)
            break;
    }
    return !myFailed;
}

// Takes the rows from the top down and copies each, so the buffer is free again on return. True
// does not mean the row is in the file: a failed chunk may show only at a later call or in finish.
bool
IMG_EXRioChunkWriter::writeRow(const void *row)
{
    if (myFailed || myFinished || myRow >= myHeight)
        return false;
    const int64 n = int64(mySlots.size());
    const int64 line = myRow - myNextFill * myRowsPerChunk;
    Slot &s = *mySlots[size_t(myNextFill % n)];
    if (line == 0)
    {
        // The slot's last chunk must be out first.
        while (myNextWrite + n <= myNextFill && !myFailed)
            writeReady(true);
        if (myFailed)
            return false;
        s.chunk = myNextFill;
        // The last chunk may be shorter: 1080 rows in chunks of 16 leave 8 for chunk 67.
        s.rows = std::min(myRowsPerChunk, myHeight - myNextFill * myRowsPerChunk);
        if (s.lines.size() < size_t(s.rows * myLineBytes))
            s.lines.resize(size_t(s.rows * myLineBytes));
    }
    // Where channel c's values of this row go.
    const bool planes = myCompression == EXR_COMPRESSION_PIZ;
    auto to = [&](const Source &c) {
        return s.lines.data() + (planes ? c.lineOffset * s.rows + line * myWidth * c.size
                                        : line * myLineBytes + c.lineOffset);
    };
    const unsigned char *from = static_cast<const unsigned char *>(row);
    for (size_t i = 0; i < mySources.size(); ++i)
    {
        const Source &c = mySources[i];
        // The components of an interleaved pixel of 3 or 4 values that
        // follow each other in the channel list: split in one pass.
        const int64 n = c.xStride / c.size;
        if ((n == 3 || n == 4) && c.xStride == n * c.size && i + size_t(n) <= mySources.size())
        {
            // Channels come sorted by name, so the first one need not be the pixel's first
            // component. A, B, G, R from RGBA halves have offsets 6, 4, 2, 0: base is 0 and j runs
            // 3, 2, 1, 0.
            int64 base = c.offset;
            for (int64 k = 1; k < n; ++k)
                base = std::min(base, mySources[i + size_t(k)].offset);
            unsigned char *lines[4] = {nullptr, nullptr, nullptr, nullptr};
            unsigned seen = 0;
            bool together = true;
            for (int64 k = 0; k < n && together; ++k)
            {
                const Source &m = mySources[i + size_t(k)];
                const int64 j = (m.offset - base) / c.size;
                // Each of the n channels must take a different component of the same pixel. Two
                // channels reading one component would leave an entry of lines null, so they are
                // copied singly below.
                together = m.size == c.size && m.xStride == c.xStride &&
                           (m.offset - base) % c.size == 0 && j >= 0 && j < n &&
                           !(seen & (1u << j));
                if (together)
                {
                    seen |= 1u << j;
                    lines[j] = to(m);
                }
            }
            if (together)
            {
                if (c.size == 2)
                    splitValues<uint16>(from + base, int(n), myWidth, lines);
                else
                    splitValues<uint32>(from + base, int(n), myWidth, lines);
                // The loop's own increment adds the last one.
                i += size_t(n) - 1;
                continue;
            }
        }
        unsigned char *at = to(c);
        const unsigned char *src = from + c.offset;
        if (c.xStride == c.size)
            std::memcpy(at, src, size_t(myWidth * c.size));
        else if (c.size == 2)
            for (int64 x = 0; x < myWidth; ++x)
                std::memcpy(at + 2 * x, src + x * c.xStride, 2);
        else
            for (int64 x = 0; x < myWidth; ++x)
                std::memcpy(at + 4 * x, src + x * c.xStride, 4);
    }
    ++myRow;
    if (line + 1 < s.rows)
        return true;
    // A full chunk: compressed meanwhile with threads, here without.
    ++myNextFill;
    if (myGroup)
    {
        {
            // Set before the task starts; otherwise writeReady could take the slot for finished
            // and write it uncompressed or half done.
            std::lock_guard<std::mutex> lock(myMutex);
            s.pending = true;
        }
        Slot *slot = &s;
        IMG_EXRioTask::start(&myGroup->tasks, myMutex, myDone, s.ok, s.pending, nullptr,
                             [this, slot] { return compress(*slot); });
    }
    else
        s.ok = compress(s);
    // Does not wait: it picks up whatever is ready. Without threads that is the chunk just
    // compressed.
    return writeReady(false);
}

// Only waits, writing nothing; afterwards no task uses a slot, even when a failure left chunks
// unwritten.
void
IMG_EXRioChunkWriter::settle()
{
    if (myGroup)
    {
        std::unique_lock<std::mutex> lock(myMutex);
        myDone.wait(lock, [this] {
            for (const std::unique_ptr<Slot> &s : mySlots)
                if (s->pending)
                    return false;
            return true;
        });
    }
}

bool
IMG_EXRioChunkWriter::finish()
{
    if (myFinished)
        return !myFailed;
    myFinished = true;
    while (myNextWrite < myNextFill && !myFailed)
        writeReady(true);
    settle();
    exr_context_t context = static_cast<exr_context_t>(myContext);
    // Cleared so that the destructor does not finish the context a second time.
    myContext = nullptr;
    if (exr_finish(&context) != EXR_ERR_SUCCESS)
        myFailed = true;
    // close can report a write error that was held back until then, so its result counts too.
    if (::close(myFd) != 0)
        myFailed = true;
    myFd = -1;
    // Missing rows are a failure even if every write succeeded; a chunk only partly filled has not
    // been written.
    return !myFailed && myRow == myHeight;
}
