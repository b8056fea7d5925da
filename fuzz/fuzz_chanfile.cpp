// Channel-file readers: the first byte picks the ASCII reader, the binary
// reader or a whole load by content (no suffix); what reads back is written
// out again and must read back the same.

#include "ChanArray.h"
#include "ChanFile.h"

#include "UT_IStream.h"

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

bool
sameValue(float a, float b)
{
    // Two NaNs match whatever their bits. Other values must agree bit for bit, so 0.0 and -0.0
    // count as different.
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, 4) == 0;
}

std::string
written(float **table, int cols, int rows, bool binary)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *fp = ::open_memstream(&buf, &len);
    int rc = binary ? ChanWriteBin(fp, table, cols, rows) : ChanWriteAscii(fp, table, cols, rows);
    // Closing the stream flushes it and settles buf and len, so it has to come before either is
    // read. The buffer then belongs to this function until free.
    std::fclose(fp);
    std::string out = rc == 0 ? std::string(buf, len) : std::string();
    std::free(buf);
    return out;
}

// Writes the first cols columns and reads them back.
void
checkRoundTrip(float **table, int cols, int rows, bool binary)
{
    // The ASCII reader takes at most 4095 words a line.
    if (cols < 1 || rows < 1 || (!binary && cols > 4095) ||
        (binary && (cols > CHAN_MAX_BINARY_COUNT || rows > CHAN_MAX_BINARY_COUNT)))
        return;
    std::string out = written(table, cols, rows, binary);
    UT_IStream is(out.data(), (int64)out.size(), binary ? UT_ISTREAM_BINARY : UT_ISTREAM_ASCII);
    int c2 = 0, r2 = 0;
    bool keyed = false;
    float **back = binary ? ChanReadBin(is, c2, r2) : ChanReadAscii(is, c2, r2, keyed);
    // The null test comes first because the sizes mean nothing without a table. A key column is
    // never passed in for writing, so a reader that reports one has misread the text.
    if (!back || c2 != cols || r2 != rows || keyed)
        std::abort();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (!sameValue(back[r][c], table[r][c]))
                std::abort();
    ChanFreeTable(back, r2);
}

std::string
scratchFile()
{
    char name[] = "/tmp/fuzz_chanfile-XXXXXX";
    int fd = ::mkstemp(name);
    if (fd >= 0)
        ::close(fd);
    return name;
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The remainder gives 0 for ASCII, 1 for binary and 2 for the load from disk; a first byte of
    // 7 picks binary.
    const int mode = data[0] % 3;
    const char *body = (const char *)data + 1;
    const int64 n = (int64)size - 1;

    if (mode < 2)
    {
        UT_IStream is(body, n, mode == 0 ? UT_ISTREAM_ASCII : UT_ISTREAM_BINARY);
        int cols = 0, rows = 0;
        bool keyed = false;
        float **table = mode == 0 ? ChanReadAscii(is, cols, rows, keyed) : ChanReadBin(is, cols, rows);
        if (table)
        {
            // A keyed table's last column is left out: 5 columns are written as 4, and a lone key
            // column gives 0, which checkRoundTrip skips.
            checkRoundTrip(table, keyed ? cols - 1 : cols, rows, false);
            checkRoundTrip(table, keyed ? cols - 1 : cols, rows, true);
            ChanFreeTable(table, rows);
        }
        return 0;
    }

    // The name is made once per process and reused; each run recreates the file here and unlinks
    // it after loading.
    static const std::string path = scratchFile();
    FILE *fp = std::fopen(path.c_str(), "wb");
    if (!fp)
        return 0;
    std::fwrite(body, 1, (size_t)n, fp);
    std::fclose(fp);
    int id = ArrayLoad(path.c_str());
    ::unlink(path.c_str());
    if (id > 0)
    {
        // Results are ignored from here on, so this mode checks only that the calls survive
        // whatever was loaded.
        ArraySave(id, "/dev/null", 0);
        ArraySave(id, "/dev/null", ARRAY_TYPE_BCHAN);
        ArrayInterpolate(id, 0.5f, 1.5f);
        ArrayFindKey(id, 3);
        ArrayGetKey(id, 0);
        ArrayFree(id);
    }
    return 0;
}
