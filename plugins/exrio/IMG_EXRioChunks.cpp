/*
 * Reads a single-part scanline EXR file row by row through the library's core interface. open
 * checks that the file fits, lays out the channels within a decoded line and makes a ring of
 * slots, chunk c going to slot c modulo their number. readRow turns a row into a chunk number, has
 * fetch supply the slot holding that chunk's lines, and copies the wanted channels out of them.
 * decode fills a slot on the calling thread, or in a pool task when schedule handed it out, with
 * inflateChunk and unpizChunk plugged into the library's pipeline for zip and piz. A slot changes
 * hands through its pending flag, which together with the count of pending tasks is guarded by
 * myMutex and signalled through myDone.
 */
#include "IMG_EXRioChunks.h"

#include "IMG_EXRioStream.h"

#include "IMG_EXRioTask.h"

#include <OpenEXR/IlmThreadPool.h>
#include <OpenEXR/ImfHuf.h>
#include <OpenEXR/ImfWav.h>
#include <OpenEXR/openexr.h>

#include <libdeflate.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A slot of one decoded chunk.  Its fields are the caller's while it is not
// pending, the decoding task's while it is.
struct IMG_EXRioChunks::Slot
{
    ~Slot()
    {
        // The pipeline is destroyed through the context it was made with, so a slot must go before
        // that context is finished.
        if (initialized)
            exr_decoding_destroy(static_cast<exr_const_context_t>(context), &decode);
        if (inflater)
            libdeflate_free_decompressor(inflater);
    }

    void *context = nullptr;
    exr_decode_pipeline_t decode{};
    bool initialized = false;
    libdeflate_decompressor *inflater = nullptr;
    // The slot's vectors grow when a chunk needs more and keep their size afterwards, so they may
    // be longer than the chunk held.
    std::vector<unsigned char> inflated; // zip: the inflated bytes
    std::vector<unsigned char> own;      // zip, piz: the chunk's lines
    std::vector<uint16> words;           // piz: the decoded values' ranks
    std::vector<uint16> values;          // piz: the value of each rank
    bool ownLines = false;               // the lines are in own
    // Points into own or into one of the pipeline's buffers, so it holds good until the slot's
    // next decode.
    const unsigned char *lines = nullptr;
    int64 chunk = -1; // the chunk held or being decoded, -1: none
    bool pending = false;
    bool ok = false;
};

namespace
{
// The channel files of this reader are little-endian, as the rows are.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
const bool theHostIsLittleEndian = true;
#else
const bool theHostIsLittleEndian = false;
#endif

int64_t
readFile(exr_const_context_t, void *user, void *buffer, uint64_t size, uint64_t offset,
         exr_stream_error_func_ptr_t)
{
    // The stream takes a signed size, so one that would turn negative is refused here.
    if (size > uint64_t(INT64_MAX))
        return -1;
    return static_cast<const IMG_EXRioStream *>(user)->readAt(static_cast<char *>(buffer),
                                                              int64(size), offset);
}

int64_t
fileSize(exr_const_context_t, void *user)
{
    return static_cast<const IMG_EXRioStream *>(user)->size();
}

// Failures come back as results; nothing is printed.
void
quiet(exr_const_context_t, exr_result_t, const char *)
{
}

// Zip's predictor undone in place: each byte is the one before plus its
// difference (stored with 128 added).
void
undoPredictor(unsigned char *t, size_t n)
{
    // The first byte is stored as it is, so fewer than two bytes leave nothing to undo. For
    // example 10, 130, 127 becomes 10, then 10 + 130 - 128 = 12, then 12 + 127 - 128 = 11.
    if (n < 2)
        return;
    size_t i = 1;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a running sum within the vector, then the
    // last byte before it added to every byte.
    unsigned char last = t[0];
    // Flipping the top bit of a byte is the same as subtracting 128 modulo 256, so one exclusive
    // or takes the bias off all sixteen differences.
    const __m128i bias = _mm_set1_epi8(char(0x80));
    for (; i + 16 <= n; i += 16)
    {
        __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i)), bias);
        // Each shift and add doubles the reach of the sum: after shifts by 1, 2, 4 and 8 bytes a
        // byte holds the sum of itself and up to 1, 3, 7 and 15 bytes before it, which is the
        // whole running sum within the vector.
        v = _mm_add_epi8(v, _mm_slli_si128(v, 1));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 2));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
        v = _mm_add_epi8(v, _mm_set1_epi8(char(last)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(t + i), v);
        last = t[i + 15];
    }
#endif
    // Takes the bytes left after the last full vector, or the whole run without SSE2; t[i - 1] is
    // already restored at this point.
    for (; i < n; ++i)
        t[i] = (unsigned char)(t[i - 1] + t[i] - 128);
}

// Zip's byte order undone: the first half of t holds the even bytes of
// out, the second half the odd ones.
void
interleaveHalves(const unsigned char *t, size_t n, unsigned char *out)
{
    // With an odd n the first half is one byte longer. For n = 5, t2 starts at t + 3 and the
    // output is t[0], t[3], t[1], t[4], t[2], the last one written after the pairs.
    const unsigned char *t1 = t, *t2 = t + (n + 1) / 2;
    size_t i = 0;
    const size_t pairs = n / 2;
#if defined(__SSE2__)
    for (; i + 16 <= pairs; i += 16)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t1 + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t2 + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 2 * i), _mm_unpacklo_epi8(a, b));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 2 * i + 16), _mm_unpackhi_epi8(a, b));
    }
#endif
    for (; i < pairs; ++i)
    {
        out[2 * i] = t1[i];
        out[2 * i + 1] = t2[i];
    }
    if (n % 2)
        out[n - 1] = t1[pairs];
}

// The decompress step for zip and zips: libdeflate, then the predictor
// and byte order undone, into the slot's own lines.  A chunk no smaller
// than its lines is stored as it stands.
exr_result_t
inflateChunk(exr_decode_pipeline_t *decode)
{
    IMG_EXRioChunks::Slot &s = *static_cast<IMG_EXRioChunks::Slot *>(decode->decoding_user_data);
    const uint64_t n = decode->chunk.unpacked_size, packed = decode->chunk.packed_size;
    // Nothing is written and ownLines stays false, which makes decode look for the lines in the
    // pipeline's buffers instead.
    if (packed >= n)
        return EXR_ERR_SUCCESS;
    // Made at the slot's first zip chunk and kept for later ones. Each slot has its own because a
    // libdeflate decompressor must not be used by two threads at once.
    if (!s.inflater && !(s.inflater = libdeflate_alloc_decompressor()))
        return EXR_ERR_OUT_OF_MEMORY;
    if (s.inflated.size() < n)
        s.inflated.resize(size_t(n));
    if (s.own.size() < n)
        s.own.resize(size_t(n));
    size_t got = 0;
    // A stream that inflates cleanly but to fewer bytes than the chunk's lines is refused too,
    // since the steps below work on exactly n bytes.
    if (libdeflate_zlib_decompress(s.inflater, decode->packed_buffer, size_t(packed),
                                   s.inflated.data(), size_t(n), &got) != LIBDEFLATE_SUCCESS ||
        got != n)
        return EXR_ERR_CORRUPT_CHUNK;
    undoPredictor(s.inflated.data(), size_t(n));
    interleaveHalves(s.inflated.data(), size_t(n), s.own.data());
    s.ownLines = true;
    return EXR_ERR_SUCCESS;
}

// The decompress step for piz: the bitmap of the values that occur, the
// Huffman code (the library's decoder) and each channel's wavelet (the
// library's), then every value put back in one pass into the slot's own
// lines.  A chunk no smaller than its lines is stored as it stands.
exr_result_t
unpizChunk(exr_decode_pipeline_t *decode)
{
    IMG_EXRioChunks::Slot &s = *static_cast<IMG_EXRioChunks::Slot *>(decode->decoding_user_data);
    const uint64_t n = decode->chunk.unpacked_size, packed = decode->chunk.packed_size;
    if (packed >= n)
        return EXR_ERR_SUCCESS;
    const int64 width = decode->chunk.width, rows = decode->chunk.height;
    int64 lineBytes = 0;
    // Sums the bytes of one line over the channels, so that the check below can prove that the
    // planes fill the n bytes exactly; the loops further down rely on that to stay within words
    // and own.
    for (int c = 0; c < decode->channel_count; ++c)
        lineBytes += width * decode->channels[c].bytes_per_element;
    // Piz works on 16-bit words: a half is one word and a 4-byte value two. The count must fit an
    // int because the Huffman decoder takes one.
    const uint64_t count = n / 2;
    if (width < 1 || rows < 1 || uint64_t(lineBytes * rows) != n || n % 2 ||
        count > uint64_t(INT_MAX) || !decode->packed_buffer)
        return EXR_ERR_CORRUPT_CHUNK;
    const unsigned char *in = static_cast<const unsigned char *>(decode->packed_buffer);
    const unsigned char *end = in + packed;
    if (end - in < 4)
        return EXR_ERR_CORRUPT_CHUNK;
    uint16 range[2];
    std::memcpy(range, in, 4);
    in += 4;
    unsigned char bitmap[8192];
    std::memset(bitmap, 0, sizeof(bitmap));
    // The two numbers are the first and last byte of the bitmap that are stored; the others are
    // zero. With 1 and 3, three bytes follow and cover the values 8 to 31. A first number above
    // the last means that no bitmap bytes follow.
    if (range[0] <= range[1])
    {
        const int64 bytes = int64(range[1]) - range[0] + 1;
        if (range[1] >= 8192 || end - in < bytes)
            return EXR_ERR_CORRUPT_CHUNK;
        std::memcpy(bitmap + range[0], in, size_t(bytes));
        in += bytes;
    }
    // The values in rank order; zero is always rank 0.
    if (s.values.size() < 65536)
        s.values.resize(65536);
    uint16 *values = s.values.data();
    size_t k = 0;
    values[k++] = 0;
    // Bit v of the bitmap says that value v occurs. With the bits of 5 and 300 set, the table
    // starts 0, 5, 300, so k is 3 and maxValue, the highest rank, is 2.
    for (size_t v = 1; v < 65536; ++v)
        if (bitmap[v >> 3] & (1u << (v & 7)))
            values[k++] = uint16(v);
    const uint16 maxValue = uint16(k - 1);
    // The table spans every 16-bit index, so whatever word a damaged chunk decodes to, the lookup
    // stays inside it. Clearing the tail makes such ranks give zero rather than a value from the
    // slot's previous chunk.
    std::fill(values + k, values + 65536, uint16(0));
    int32 length;
    if (end - in < 4)
        return EXR_ERR_CORRUPT_CHUNK;
    std::memcpy(&length, in, 4);
    in += 4;
    // The length comes from the file, so it is held against the bytes that remain before the
    // decoder gets it.
    if (length < 0 || end - in < length)
        return EXR_ERR_CORRUPT_CHUNK;
    if (s.words.size() < count)
        s.words.resize(size_t(count));
    uint16 *words = s.words.data();
    try
    {
        Imf::hufUncompress(reinterpret_cast<const char *>(in), length, words, int(count));
        size_t start = 0;
        for (int c = 0; c < decode->channel_count; ++c)
        {
            // A 4-byte value is two words side by side, and each half is its own wavelet plane: it
            // starts at word j, steps by parts within a row and by width * parts between rows.
            const int parts = decode->channels[c].bytes_per_element / 2;
            for (int j = 0; j < parts; ++j)
                Imf::wav2Decode(words + start + size_t(j), int(width), parts, int(rows),
                                int(width) * parts, maxValue);
            start += size_t(width * rows * parts);
        }
    }
    catch (...)
    {
        // The library's C++ coders throw on bad data, while this function is called from its C
        // pipeline, so the exception has to end here as a result code.
        return EXR_ERR_CORRUPT_CHUNK;
    }
    if (s.own.size() < n)
        s.own.resize(size_t(n));
    // Each channel's plane back into its place in the lines.
    const uint16 *from = words;
    // The words hold one whole channel after another, the lines hold all channels of a row
    // together. For a width of 100 with a half and then a float channel, lineBytes is 600, the
    // runs are 100 and 200 words, and the second channel starts at byte 200 of each line.
    int64 lineOffset = 0;
    for (int c = 0; c < decode->channel_count; ++c)
    {
        const int64 run = width * decode->channels[c].bytes_per_element / 2;
        for (int64 y = 0; y < rows; ++y, from += run)
        {
            unsigned char *to = s.own.data() + y * lineBytes + lineOffset;
            for (int64 x = 0; x < run; ++x)
            {
                const uint16 v = values[from[x]];
                std::memcpy(to + 2 * x, &v, 2);
            }
        }
        lineOffset += 2 * run;
    }
    s.ownLines = true;
    return EXR_ERR_SUCCESS;
}

} // namespace

// Defined here so that the class's header needs nothing of the thread pool's.
struct IMG_EXRioChunks::Group
{
    IlmThread::TaskGroup tasks;
};

namespace
{
// Values of n channels (3 or 4) interleaved into pixels of n values.
template <typename T>
void
interleaveValues(const unsigned char *const from[4], int n, int64 width, unsigned char *to)
{
    // T matters by its size alone: the bits are copied unchanged, so uint32 serves for float as
    // well. Going through memcpy lets the source and the row lie at any alignment.
    T a, b, c, d;
    const size_t s = sizeof(T);
    for (int64 x = 0; x < width; ++x, to += size_t(n) * s)
    {
        std::memcpy(&a, from[0] + size_t(x) * s, s);
        std::memcpy(&b, from[1] + size_t(x) * s, s);
        std::memcpy(&c, from[2] + size_t(x) * s, s);
        std::memcpy(to, &a, s);
        std::memcpy(to + s, &b, s);
        std::memcpy(to + 2 * s, &c, s);
        if (n == 4)
        {
            std::memcpy(&d, from[3] + size_t(x) * s, s);
            std::memcpy(to + 3 * s, &d, s);
        }
    }
}

} // namespace

IMG_EXRioChunks::IMG_EXRioChunks()
    : myContext(nullptr), myX1(0), myY1(0), myX2(0), myY2(0), myWidth(0), myLineBytes(0),
      myRowsPerChunk(1), myChunks(0), myCompression(0), myThreads(1), myLastRow(-1),
      myLastChunk(-1), myPending(0)
{
}

IMG_EXRioChunks::~IMG_EXRioChunks()
{
    stop();
    // The group waits until its tasks are gone.
    myGroup.reset();
    // The slots' destructors use the context, so they have to run before it is finished below.
    mySlots.clear();
    exr_context_t context = static_cast<exr_context_t>(myContext);
    if (context)
        exr_finish(&context);
}

IMG_EXRioChunks *
IMG_EXRioChunks::open(const IMG_EXRioStream &stream, int threads)
{
    // Values are copied from the file's lines into the rows without swapping bytes, so another
    // host order cannot be served.
    if (!theHostIsLittleEndian)
        return nullptr;
    exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
    init.error_handler_fn = quiet;
    // The callbacks get this pointer back and use it as const. The context keeps it, which is why
    // the stream must outlive the reader.
    init.user_data = const_cast<IMG_EXRioStream *>(&stream);
    init.read_fn = readFile;
    init.size_fn = fileSize;
    exr_context_t context = nullptr;
    if (exr_start_read(&context, stream.fileName(), &init) != EXR_ERR_SUCCESS)
    {
        if (context)
            exr_finish(&context);
        return nullptr;
    }
    std::unique_ptr<IMG_EXRioChunks> r(new IMG_EXRioChunks);
    // From here the reader owns the context, so each early return below also releases it, through
    // the destructor.
    r->myContext = context;
    int parts = 0;
    exr_storage_t storage;
    exr_compression_t compression;
    exr_attr_box2i_t box;
    int32_t rowsPerChunk = 0, chunks = 0;
    const exr_attr_chlist_t *list = nullptr;
    if (exr_get_count(context, &parts) != EXR_ERR_SUCCESS || parts != 1 ||
        exr_get_storage(context, 0, &storage) != EXR_ERR_SUCCESS ||
        storage != EXR_STORAGE_SCANLINE ||
        exr_get_compression(context, 0, &compression) != EXR_ERR_SUCCESS ||
        exr_get_data_window(context, 0, &box) != EXR_ERR_SUCCESS ||
        exr_get_scanlines_per_chunk(context, 0, &rowsPerChunk) != EXR_ERR_SUCCESS ||
        exr_get_chunk_count(context, 0, &chunks) != EXR_ERR_SUCCESS ||
        exr_get_channels(context, 0, &list) != EXR_ERR_SUCCESS || !list)
        return nullptr;
    switch (compression)
    {
    case EXR_COMPRESSION_NONE:
    case EXR_COMPRESSION_RLE:
    case EXR_COMPRESSION_ZIPS:
    case EXR_COMPRESSION_ZIP:
    case EXR_COMPRESSION_PIZ: break;
    default: return nullptr;
    }
    const int64 width = int64(box.max.x) - box.min.x + 1;
    const int64 height = int64(box.max.y) - box.min.y + 1;
    // The chunk count must be the height divided by the rows per chunk, rounded up: 100 rows in
    // chunks of 16 make 7. This lets a row's chunk be found by a plain division.
    if (width < 1 || height < 1 || rowsPerChunk < 1 || list->num_channels < 1 ||
        chunks != (height + rowsPerChunk - 1) / rowsPerChunk)
        return nullptr;
    int64 lineBytes = 0;
    for (int i = 0; i < list->num_channels; ++i)
    {
        const exr_attr_chlist_entry_t &e = list->entries[i];
        // A subsampled channel has fewer values than the line has pixels, which would break the
        // fixed offsets worked out here.
        if (e.x_sampling != 1 || e.y_sampling != 1 || !e.name.str)
            return nullptr;
        Channel c;
        c.name.assign(e.name.str, size_t(std::max(0, e.name.length)));
        c.kind = e.pixel_type == EXR_PIXEL_UINT ? 0 : e.pixel_type == EXR_PIXEL_HALF ? 1 : 2;
        if (e.pixel_type != EXR_PIXEL_UINT && e.pixel_type != EXR_PIXEL_HALF &&
            e.pixel_type != EXR_PIXEL_FLOAT)
            return nullptr;
        c.size = c.kind == 1 ? 2 : 4;
        // Channels lie one after another in a line, in list order. At a width of 100, a half
        // channel followed by a float channel gets offsets 0 and 200, and the line is 600 bytes
        // long.
        c.lineOffset = lineBytes;
        lineBytes += width * c.size;
        r->myChannels.push_back(c);
    }
    // The chunk table is read here, once, before any task looks it up.
    exr_chunk_info_t first;
    if (exr_read_scanline_chunk_info(context, 0, box.min.y, &first) != EXR_ERR_SUCCESS)
        return nullptr;
    r->myX1 = box.min.x;
    r->myY1 = box.min.y;
    r->myX2 = box.max.x;
    r->myY2 = box.max.y;
    r->myWidth = width;
    r->myLineBytes = lineBytes;
    r->myRowsPerChunk = rowsPerChunk;
    r->myChunks = chunks;
    r->myCompression = int(compression);
    r->myThreads = std::max(1, threads);
    const int64 slots = IMG_EXRioTask::slotsFor(r->myThreads, rowsPerChunk);
    for (int64 i = 0; i < slots; ++i)
    {
        r->mySlots.emplace_back(new Slot);
        r->mySlots.back()->context = context;
    }
    // Without a group fetch schedules nothing, and each chunk is decoded on the calling thread.
    if (r->myThreads > 1)
        r->myGroup.reset(new Group);
    return r.release();
}

void
IMG_EXRioChunks::dataWindow(int &x1, int &y1, int &x2, int &y2) const
{
    x1 = myX1;
    y1 = myY1;
    x2 = myX2;
    y2 = myY2;
}

void
IMG_EXRioChunks::stop()
{
    // Tasks already handed out are waited for, not cancelled.
    std::unique_lock<std::mutex> lock(myMutex);
    myDone.wait(lock, [this] { return myPending == 0; });
}

bool
IMG_EXRioChunks::decode(Slot &s)
{
    exr_const_context_t context = static_cast<exr_const_context_t>(myContext);
    // With a window from -10 to 29 and 16 rows per chunk, chunk 2 starts at 22 and has 8 rows, the
    // last chunk being cut short by the window's end.
    const int64 y = myY1 + s.chunk * myRowsPerChunk;
    const int64 rows = std::min(myRowsPerChunk, int64(myY2) - y + 1);
    s.lines = nullptr;
    // Must be cleared for each chunk: own still holds the lines of an earlier one, and a chunk
    // stored as it stands would otherwise be read from there.
    s.ownLines = false;
    exr_chunk_info_t info;
    if (y > INT_MAX || exr_read_scanline_chunk_info(context, 0, int(y), &info) != EXR_ERR_SUCCESS)
        return false;
    // readRow finds rows by multiplying line sizes, so a chunk whose place or size differs from
    // what the header implies is refused.
    const uint64_t bytes = uint64_t(rows * myLineBytes);
    if (info.start_y != y || info.height != rows || info.unpacked_size != bytes)
        return false;
    exr_decode_pipeline_t &d = s.decode;
    if (!s.initialized)
    {
        if (exr_decoding_initialize(context, 0, &info, &d) != EXR_ERR_SUCCESS)
        {
            // Zeroing the pipeline after a failure lets the next attempt start afresh.
            exr_decoding_destroy(context, &d);
            d = exr_decode_pipeline_t{};
            return false;
        }
        // Set before the routines are chosen, so that the destructor releases the pipeline even if
        // that fails. Later chunks update the same pipeline instead of making a new one.
        s.initialized = true;
        if (exr_decoding_choose_default_routines(context, 0, &d) != EXR_ERR_SUCCESS)
            return false;
    }
    else if (exr_decoding_update(context, 0, &info, &d) != EXR_ERR_SUCCESS)
        return false;
    // Decoded lines stay in the file's layout; rows are copied from there.
    d.unpack_and_convert_fn = nullptr;
    // Gives the decompress steps their way back to the slot. It is set on each run, together with
    // the steps themselves; none and rle keep the library's routine.
    d.decoding_user_data = &s;
    if (myCompression == EXR_COMPRESSION_ZIP || myCompression == EXR_COMPRESSION_ZIPS)
        d.decompress_fn = inflateChunk;
    else if (myCompression == EXR_COMPRESSION_PIZ)
        d.decompress_fn = unpizChunk;
    if (exr_decoding_run(context, 0, &d) != EXR_ERR_SUCCESS)
        return false;
    // The lines are in own when a step here unpacked them, otherwise in the library's unpacked
    // buffer. The packed bytes serve as lines when they are at least a whole chunk long, so that
    // row offsets stay inside them.
    if (s.ownLines)
        s.lines = s.own.data();
    else if (d.unpacked_buffer && d.unpacked_buffer != d.packed_buffer)
        s.lines = static_cast<const unsigned char *>(d.unpacked_buffer);
    else if (d.packed_buffer && d.chunk.packed_size >= bytes)
        s.lines = static_cast<const unsigned char *>(d.packed_buffer);
    return s.lines != nullptr;
}

void
IMG_EXRioChunks::schedule(Slot &s, int64 chunk)
{
    {
        // Marked and counted before the task exists, so that neither fetch nor stop can miss a
        // task that has just started.
        std::lock_guard<std::mutex> lock(myMutex);
        s.chunk = chunk;
        s.pending = true;
        ++myPending;
    }
    Slot *slot = &s;
    // The task keeps a bare pointer to the slot and to this reader; both stay put because the
    // destructor waits for the tasks before it lets the slots go.
    IMG_EXRioTask::start(&myGroup->tasks, myMutex, myDone, s.ok, s.pending, &myPending,
                         [this, slot] { return decode(*slot); });
}

IMG_EXRioChunks::Slot *
IMG_EXRioChunks::fetch(int64 chunk, bool forward)
{
    const int64 n = int64(mySlots.size());
    // With 4 slots, chunk 5 lives in slot 1. Once its pending flag is down, the slot is the
    // caller's until schedule hands it out again.
    Slot &s = *mySlots[size_t(chunk % n)];
    {
        std::unique_lock<std::mutex> lock(myMutex);
        myDone.wait(lock, [&s] { return !s.pending; });
    }
    // Covers a chunk that was not decoded ahead and one whose task failed; the latter gets a
    // second attempt on this thread.
    if (s.chunk != chunk || !s.ok)
    {
        s.chunk = chunk;
        s.ok = decode(s);
    }
    if (!s.ok)
    {
        // Tried again when asked for again.
        s.chunk = -1;
        return nullptr;
    }
    // Going down the image: the chunks after this one are decoded
    // meanwhile, each in its own slot.
    if (forward && myGroup && chunk != myLastChunk)
        for (int64 j = chunk + 1; j < std::min(chunk + n, myChunks); ++j)
        {
            Slot &t = *mySlots[size_t(j % n)];
            // Can be read without the lock, because chunk is written by the calling thread alone.
            if (t.chunk == j)
                continue; // decoded or being decoded
            bool busy;
            {
                std::lock_guard<std::mutex> lock(myMutex);
                busy = t.pending;
            }
            if (busy)
                break; // still decoding a chunk left behind
            schedule(t, j);
        }
    myLastChunk = chunk;
    return &s;
}

bool
IMG_EXRioChunks::readRow(int64 y, const std::vector<Target> &targets, void *row)
{
    if (y < 0 || y > int64(myY2) - myY1)
        return false;
    const int64 chunk = y / myRowsPerChunk;
    // A row counts as moving down when it follows the last one read; as myLastRow starts at -1,
    // row 0 does too.
    const Slot *s = fetch(chunk, y == myLastRow + 1);
    if (!s)
        return false;
    // Kept as it was when a row fails, so asking for the same row again still counts as moving
    // forward.
    myLastRow = y;
    const unsigned char *line = s->lines + (y - chunk * myRowsPerChunk) * myLineBytes;
    unsigned char *out = static_cast<unsigned char *>(row);
    for (size_t i = 0; i < targets.size(); ++i)
    {
        const Target &t = targets[i];
        unsigned char *to = out + t.offset;
        // The components of an interleaved pixel of 3 or 4 values, all
        // with channels: interleaved in one pass.
        const int64 n = t.size > 0 ? t.xStride / t.size : 0;
        // Half values 8 bytes apart give n = 4, float values 12 bytes apart n = 3. The last test
        // keeps the group within the list of targets.
        if ((n == 3 || n == 4) && t.xStride == n * t.size && i + size_t(n) <= targets.size())
        {
            bool together = true;
            const unsigned char *from[4] = {nullptr, nullptr, nullptr, nullptr};
            for (int64 k = 0; k < n && together; ++k)
            {
                const Target &c = targets[i + size_t(k)];
                // The next targets must sit side by side in the pixel, in order and with the same
                // size and step. One that is to be zeros breaks the group, and its members are
                // then handled one at a time.
                together = c.channel >= 0 && c.size == t.size && c.xStride == t.xStride &&
                           c.offset == t.offset + k * t.size;
                if (together)
                    from[k] = line + myChannels[size_t(c.channel)].lineOffset;
            }
            if (together)
            {
                if (t.size == 2)
                    interleaveValues<uint16>(from, int(n), myWidth, to);
                else
                    interleaveValues<uint32>(from, int(n), myWidth, to);
                // Skips the group's other targets; the loop's own increment adds the last step.
                i += size_t(n) - 1;
                continue;
            }
        }
        const size_t size = size_t(t.size);
        if (t.channel < 0)
        {
            // When the values are not adjacent, the bytes between them are left alone, since other
            // components may lie there.
            if (t.xStride == t.size)
                std::memset(to, 0, size * size_t(myWidth));
            else
                for (int64 x = 0; x < myWidth; ++x)
                    std::memset(to + x * t.xStride, 0, size);
            continue;
        }
        const unsigned char *from = line + myChannels[size_t(t.channel)].lineOffset;
        if (t.xStride == t.size)
            std::memcpy(to, from, size * size_t(myWidth));
        else if (size == 2)
            for (int64 x = 0; x < myWidth; ++x)
                std::memcpy(to + x * t.xStride, from + 2 * x, 2);
        else
            for (int64 x = 0; x < myWidth; ++x)
                std::memcpy(to + x * t.xStride, from + 4 * x, 4);
    }
    return true;
}
