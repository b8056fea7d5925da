/*
 * Moves number arrays to and from streams and FILEs in big-endian order, and adds helpers for
 * stream copies, command lines, temporary files and descriptor waits. The macro-made UTwrite,
 * UTfread and UTfwrite overloads pass their element size to three utPortable functions, which
 * convert multi-byte elements in chunks through a scratch block where needed. The FILE versions
 * count whole elements and stop at the first short transfer, whereas the stream version leaves a
 * failure in the stream's state. Between calls only the per-thread scratch and the atomic
 * temporary file counter are kept.
 */
#include "UT_OStream.h"

#include "UT_MakeDirectory.h"
#include "UT_Process.h"
#include "UT_String.h"
#include "UT_Swap.h"
#include "UT_WorkBuffer.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <ostream>
#include <istream>
#include <poll.h>
#include <unistd.h>

namespace
{

// ---------------------------------------------------------------------------
// Swap scratch: one block per thread, at most 64000 bytes.  Longer arrays
// are moved through it in pieces, which writes the same bytes as one call.
// ---------------------------------------------------------------------------

const size_t theScratchSize = 64000;   // divisible by 2, 4 and 8

// Owns one thread's block; the destructor runs when the thread ends, and free() accepts the null
// of a thread that never allocated.
struct SwapScratch
{
    char *myBlock = nullptr;
    ~SwapScratch() { std::free(myBlock); }
};

thread_local SwapScratch theScratch;

// The thread's scratch; when it cannot be had, the caller's small stack
// buffer is used instead (so values are always swapped).
inline char *
getScratch(char *fallback, size_t fallbackSize, size_t &size)
{
    SwapScratch &s = theScratch;
    // Allocated on first use; after a failed malloc the next call tries again.
    if (!s.myBlock)
        s.myBlock = static_cast<char *>(std::malloc(theScratchSize));
    if (s.myBlock)
    {
        size = theScratchSize;
        return s.myBlock;
    }
    size = fallbackSize;
    return fallback;
}

// 1024 bytes hold 128 elements of 8 bytes, so the fallback only means more and smaller chunks.
const size_t theFallbackSize = 1024;

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
const bool theHostIsBigEndian = true;
#else
const bool theHostIsBigEndian = false;
#endif

// dest = src with each size-byte element reversed; n fits the scratch.
inline void
swapElements(void *dest, const void *src, int64 n, int size)
{
    // Floating-point arrays come through here too: only the width matters, so they are swapped as
    // integers of the same size. The int casts hold because a full scratch has at most 32000
    // elements.
    switch (size)
    {
        case 2:
            UTswapBytes(static_cast<int16 *>(dest),
                        static_cast<const int16 *>(src), (int)n);
            break;
        case 4:
            UTswapBytes(static_cast<int32 *>(dest),
                        static_cast<const int32 *>(src), (int)n);
            break;
        // Callers have ruled out other sizes with isSwappedSize(), so this is the 8-byte case.
        default:
            UTswapBytes(static_cast<int64 *>(dest),
                        static_cast<const int64 *>(src), (int)n);
            break;
    }
}

inline bool
isSwappedSize(int size)
{
    return size == 2 || size == 4 || size == 8;
}

void
utPortableWrite(std::ostream &os, const void *data, int64 count, int size)
{
    if (count <= 0 || size <= 0)
        return;
    const char *src = static_cast<const char *>(data);
    // Bytes already in file order go out in a single write without the scratch.
    if (size == 1 || (theHostIsBigEndian && isSwappedSize(size)))
    {
        os.write(src, (std::streamsize)(count * size));
        return;
    }
    if (!isSwappedSize(size))
        return;

    char fallback[theFallbackSize];
    size_t bytes;
    char *scratch = getScratch(fallback, sizeof(fallback), bytes);
    // Whole elements per chunk: 64000 bytes hold 16000 four-byte values, so 40000 of them go out
    // as 16000, 16000 and 8000.
    const int64 chunk = (int64)(bytes / (size_t)size);
    while (count > 0)
    {
        const int64 n = count < chunk ? count : chunk;
        swapElements(scratch, src, n, size);
        // A failed write ends the loop, and the caller finds it in the state of os.
        if (!os.write(scratch, (std::streamsize)(n * size)))
            return;
        src += n * size;
        count -= n;
    }
}

int64
utPortableFRead(FILE *fp, void *data, int64 count, int size)
{
    if (!fp || count <= 0 || size <= 0)
        return 0;
    char *dest = static_cast<char *>(data);
    // Single bytes have no order and no partial element, so they are read straight into the
    // caller's array.
    if (size == 1)
        return (int64)std::fread(dest, (size_t)size, (size_t)count, fp);
    if (!isSwappedSize(size))
        return 0;

    // Read into the scratch so that a trailing partial element never
    // reaches the caller's array.
    char fallback[theFallbackSize];
    size_t bytes;
    char *scratch = getScratch(fallback, sizeof(fallback), bytes);
    const int64 chunk = (int64)(bytes / (size_t)size);
    int64 done = 0;
    while (done < count)
    {
        const int64 want = count - done < chunk ? count - done : chunk;
        // fread counts whole elements: with 10 bytes left and size 4 it returns 2, and the 2 odd
        // bytes stay in the scratch.
        const int64 got =
            (int64)std::fread(scratch, (size_t)size, (size_t)want, fp);
        if (theHostIsBigEndian)
            std::memcpy(dest + done * size, scratch, (size_t)(got * size));
        else
            swapElements(dest + done * size, scratch, got, size);
        done += got;
        // A short count means end of file or an error, so no further read is tried.
        if (got < want)
            break;
    }
    return done;
}

int64
utPortableFWrite(FILE *fp, const void *data, int64 count, int size)
{
    if (!fp || count <= 0 || size <= 0)
        return 0;
    const char *src = static_cast<const char *>(data);
    if (size == 1 || (theHostIsBigEndian && isSwappedSize(size)))
        return (int64)std::fwrite(src, (size_t)size, (size_t)count, fp);
    if (!isSwappedSize(size))
        return 0;

    char fallback[theFallbackSize];
    size_t bytes;
    char *scratch = getScratch(fallback, sizeof(fallback), bytes);
    const int64 chunk = (int64)(bytes / (size_t)size);
    int64 done = 0;
    while (done < count)
    {
        const int64 n = count - done < chunk ? count - done : chunk;
        swapElements(scratch, src + done * size, n, size);
        const int64 put =
            (int64)std::fwrite(scratch, (size_t)size, (size_t)n, fp);
        // Only elements that fwrite accepted are counted, so a short write gives a result below
        // count.
        done += put;
        if (put < n)
            break;
    }
    return done;
}

// ---------------------------------------------------------------------------
// Temporary files and directories
// ---------------------------------------------------------------------------

std::atomic<int> theTempFileCount(0);

// Attempts before giving up when every name tried already exists.
const int theTempFileTries = 65536;

void
appendEscapedBackslashes(UT_WorkBuffer &buf, int count)
{
    for (int i = 0; i < count; ++i)
        buf.append('\\');
}

} // namespace

// ===========================================================================
// Number arrays
// ===========================================================================

#define UT_OSTREAM_ARRAY_IO(TYPE)                                             \
    void UTwrite(std::ostream &os, const TYPE *data, int64 count)             \
    {                                                                         \
        utPortableWrite(os, data, count, (int)sizeof(TYPE));                  \
    }                                                                         \
    int64 UTfread(FILE *fp, TYPE *data, int64 count)                          \
    {                                                                         \
        return utPortableFRead(fp, data, count, (int)sizeof(TYPE));           \
    }                                                                         \
    int64 UTfwrite(FILE *fp, const TYPE *data, int64 count)                   \
    {                                                                         \
        return utPortableFWrite(fp, data, count, (int)sizeof(TYPE));          \
    }

// The element size comes from sizeof, so long is stored with the platform's width, 8 bytes on
// 64-bit Linux but 4 where long is 32 bits.
UT_OSTREAM_ARRAY_IO(char)
UT_OSTREAM_ARRAY_IO(unsigned char)
UT_OSTREAM_ARRAY_IO(short)
UT_OSTREAM_ARRAY_IO(unsigned short)
UT_OSTREAM_ARRAY_IO(int)
UT_OSTREAM_ARRAY_IO(unsigned int)
UT_OSTREAM_ARRAY_IO(long)
UT_OSTREAM_ARRAY_IO(unsigned long)
UT_OSTREAM_ARRAY_IO(long long)
UT_OSTREAM_ARRAY_IO(unsigned long long)
UT_OSTREAM_ARRAY_IO(float)
UT_OSTREAM_ARRAY_IO(double)

#undef UT_OSTREAM_ARRAY_IO

// ===========================================================================
// Strings and copies
// ===========================================================================

bool
UTcopyStreamToStream(std::istream &is, std::ostream &os, uint64 count)
{
    const uint64 theChunk = 65536;
    bool ok = true;
    if (count > 0 && is)
    {
        // The buffer is no larger than count, so a small copy does not allocate the full 64 KiB.
        const size_t size = (size_t)(count < theChunk ? count : theChunk);
        std::unique_ptr<char[]> buf(new char[size]);
        while (count > 0 && is)
        {
            const uint64 want = count < size ? count : size;
            is.read(buf.get(), (std::streamsize)want);
            // A read that meets the end sets failbit but may still have delivered bytes, so
            // gcount() decides here. Input shorter than count is not a failure.
            const std::streamsize got = is.gcount();
            if (got <= 0)
                break;
            os.write(buf.get(), got);
            count -= (uint64)got;
            if (!os)
            {
                ok = false;
                break;
            }
        }
    }
    // Runs even when nothing was copied, so an output stream that had already failed gives false.
    if (!os.flush())
        ok = false;
    return ok;
}

// ===========================================================================
// Command lines
// ===========================================================================

void
UTbuildDOSCommandLine(UT_WorkBuffer &buf, const char *const argv[])
{
    buf.clear();
    if (!argv || !argv[0])
        return;
    buf.append(argv[0]);
    for (int i = 1; argv[i]; ++i)
    {
        const char *arg = argv[i];
        buf.append(' ');
        if (!*arg)
        {
            buf.append("\"\"", 2);
            continue;
        }
        const bool quote = std::strpbrk(arg, " \t") != nullptr;
        if (quote)
            buf.append('"');
        int backslashes = 0;   // run of backslashes just written
        for (const char *p = arg; *p; ++p)
        {
            if (*p == '\\')
            {
                buf.append('\\');
                ++backslashes;
            }
            else if (*p == '"')
            {
                // The run already written is repeated and then the quote is escaped, so a\"b
                // becomes a\\\"b.
                appendEscapedBackslashes(buf, backslashes);
                buf.append("\\\"", 2);
                backslashes = 0;
            }
            else
            {
                buf.append(*p);
                backslashes = 0;
            }
        }
        if (quote)
        {
            // Backslashes before the closing quote are doubled too, so the
            // quote still ends the argument.
            appendEscapedBackslashes(buf, backslashes);
            buf.append('"');
        }
    }
}

int
UTbuildDOSCommandLine(char *dest, size_t destSize, const char *const argv[])
{
    UT_WorkBuffer buf;
    UTbuildDOSCommandLine(buf, argv);
    const size_t len = (size_t)buf.length();
    if (dest && destSize > 0)
    {
        // Room is left for the terminator: a 10-character line in an 8-byte dest keeps 7
        // characters. The full length is returned either way, so a result of destSize or more
        // means the line was cut.
        const size_t n = len < destSize ? len : destSize - 1;
        std::memcpy(dest, buf.buffer(), n);
        dest[n] = '\0';
    }
    return (int)len;
}

// ===========================================================================
// Files
// ===========================================================================

bool
UTcreateTempFileName(UT_String &result, const char *modelName)
{
    UT_WorkBuffer base;
    const char *dir = UTgetTmpDir();
    base.append(dir);
    base.append('/');
    const int baseLen = base.length();

    // Extension part of the model: from the first '.' of its last component.
    const char *ext = nullptr;
    if (modelName)
    {
        const char *slash = std::strrchr(modelName, '/');
        // Searching after the last slash keeps dots in directory names out: /a.b/scene.geo.gz
        // gives .geo.gz, and /a.b/scene gives no extension.
        ext = std::strchr(slash ? slash + 1 : modelName, '.');
    }

    const int pid = (int)::getpid();
    UT_WorkBuffer name;
    for (int attempt = 0; attempt < theTempFileTries; ++attempt)
    {
        // The name starts over on each try, so the number and extension of a failed try do not
        // pile up.
        name.strcpy(base.buffer(), baseLen);
        // The process id separates concurrent processes, and the atomic counter separates threads
        // and successive tries.
        name.appendSprintf("cfs%d-%d.tmp", pid, theTempFileCount++);
        if (ext)
            name.append(ext);

        // O_EXCL makes the check and the creation one step, so two processes cannot both obtain
        // the same name. The empty file stays behind after the close and keeps the name taken.
        const int fd = ::open(name.buffer(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            ::close(fd);
            result.harden(name.buffer());
            return true;
        }
        // Only a taken name or an interrupted call is worth another try; a missing directory, for
        // example, would fail with the next number too.
        if (errno != EEXIST && errno != EINTR)
            break;
    }
    result.harden("");
    return false;
}

bool
UTcreateDirectoryForFile(const char *path)
{
    if (!path || !*path)
        return true;
    const char *slash = std::strrchr(path, '/');
    if (!slash || slash == path)
        return true;   // no directory part, or the root
    // Everything before the last slash is the directory: out/geo/a.bin gives out/geo, and so does
    // out/geo/ itself.
    const size_t len = (size_t)(slash - path);
    std::unique_ptr<char[]> dir(new char[len + 1]);
    std::memcpy(dir.get(), path, len);
    dir[len] = '\0';
    return CorvaneMakeDirectory(dir.get(), 0777);
}

// ===========================================================================
// Descriptors
// ===========================================================================

bool
UTisDataAvailableOnFD(int fd)
{
    if (fd < 0)
        return false;
    struct pollfd p;
    p.fd = fd;
    p.events = POLLIN;
    p.revents = 0;
    // Readable, at end of file, invalid or failed: the caller should read.
    return ::poll(&p, 1, 0) != 0;
}

bool
UTisDataAvailableOnStdin()
{
    return UTisDataAvailableOnFD(::fileno(stdin));
}

bool
UTisStdinValid()
{
    return ::fileno(stdin) >= 0;
}

void
UTwaitForTimeoutOrDataOnFD(long timeout, int fd)
{
    // poll() ignores a negative descriptor and would sleep for the whole timeout, and a negative
    // timeout would make it block without limit.
    if (fd < 0 || timeout < 0)
        return;
    // Hundredths become seconds: 250 gives 2.5, split into 2 seconds and 500000 microseconds,
    // which make 2500 ms below.
    const float t = (float)timeout / 100.0f;
    const long seconds = (long)t;
    long micro = (long)((t - (float)seconds) * 1000000.0f);
    // A positive timeout never becomes a pure poll.
    if (timeout != 0 && seconds == 0 && micro == 0)
        micro = 1;

    // Waits too long for poll()'s int argument are clamped to INT_MAX, since a value that wrapped
    // to a negative one would wait forever.
    int64 ms = INT_MAX;
    if (seconds < INT_MAX / 1000)
    {
        // Rounded up to whole milliseconds, so 1 microsecond still waits 1 ms and does not turn
        // into a poll.
        ms = (int64)seconds * 1000 + (micro + 999) / 1000;
        if (ms > INT_MAX)
            ms = INT_MAX;
    }
    struct pollfd p;
    p.fd = fd;
    p.events = POLLIN;
    p.revents = 0;
    (void)::poll(&p, 1, (int)ms);
}

void
UTwaitForTimeoutOrDataOnStdin(long timeout)
{
    UTwaitForTimeoutOrDataOnFD(timeout, ::fileno(stdin));
}
