/*
 * Converts channel tables between streams and malloc'd arrays of row pointers, in a binary and a
 * text form. Both readers build a table row by row, set the caller's counts only on success, and
 * on failure free what they had gathered, set errno and return null. The text reader is a small
 * state machine because keyed and plain tables are told apart by their first data line. The
 * writers take a table they do not own and leave flushing and closing the stream to the caller.
 * ChanFreeTable releases what either reader returned.
 */
#include "ChanFile.h"

#include "UT_IStream.h"
#include "UT_Messages.h"
#include "UT_PtrArray.h"
#include "UT_SplitWords.h"
#include "UT_WorkBuffer.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

const int32_t theMagic = 0x6e616863;
const int theHeaderSize = 64;
const int theMaxWords = 4096;

// Works on the unsigned type so that the right shifts bring in zeros; 0x11223344 becomes
// 0x44332211.
uint32_t
swap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}

uint16_t
swap16(uint16_t v)
{
    return (uint16_t)((v >> 8) | (v << 8));
}

// Copies through memcpy so that p needs no alignment, and swaps while the value is still unsigned,
// so the sign bit is taken only from the final byte order.
int16_t
getInt16(const unsigned char *p, bool swap)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    if (swap)
        v = swap16(v);
    int16_t s;
    std::memcpy(&s, &v, 2);
    return s;
}

// A row of n floats; never a null pointer for n == 0.
float *
newRow(int n)
{
    return (float *)std::malloc(n > 0 ? (size_t)n * sizeof(float) : 1);
}

// Parses as double first, so a value such as 1e39 is still finite and can be compared before
// narrowing. A word with no leading number gives 0, and a NaN fails both comparisons and is passed
// on by the cast.
float
toFloat(const char *word)
{
    // Beyond half a unit above the largest float the value rounds to
    // infinity; the conversion itself would be undefined there.
    const double overflow = 0x1.ffffffp+127;
    double d = std::strtod(word, nullptr);
    if (d >= overflow)
        return HUGE_VALF;
    if (d <= -overflow)
        return -HUGE_VALF;
    return (float)d;
}

bool
writeAll(FILE *fp, const void *data, size_t n)
{
    return std::fwrite(data, 1, n, fp) == n;
}

// The first character that is not a blank or a tab, or 0.
char
firstSignificant(const char *text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    return *text;
}

} // namespace

// Pass the number of rows actually filled in, not the number planned: entries past it in a partly
// read table are uninitialised pointers. A null table is accepted.
void
ChanFreeTable(float **table, int rows)
{
    if (!table)
        return;
    for (int i = 0; i < rows; ++i)
        std::free(table[i]);
    std::free(table);
}

float **
ChanReadBin(UT_IStream &is, int &columns, int &rows)
{
    unsigned char header[theHeaderSize];
    if (is.bread((char *)header, theHeaderSize) != theHeaderSize)
    {
        errno = EIO;
        return nullptr;
    }
    int32_t magic;
    std::memcpy(&magic, header, 4);
    bool swap = false;
    if (magic != theMagic)
    {
        // Tries the other byte order before giving up; the outcome fixes how both counts and every
        // value are decoded below.
        if ((int32_t)swap32((uint32_t)magic) != theMagic)
        {
            reportMessage("Libarray (ChanReadBin): invalid magic number\n");
            errno = EIO;
            return nullptr;
        }
        swap = true;
    }
    int ncols = getInt16(header + 8, swap);
    int nrows = getInt16(header + 10, swap);
    if (ncols < 0 || nrows < 0)
    {
        reportMessage("Libarray (ChanReadBin): negative row or column count\n");
        errno = EIO;
        return nullptr;
    }

    // Rows are allocated only once their bytes have arrived, so a header
    // that promises more than the file holds costs no memory.
    float **table = (float **)std::malloc(nrows > 0 ? (size_t)nrows * sizeof(float *) : 1);
    if (!table)
    {
        reportMessage("Libarray (ChanReadBin): can't allocate space\n");
        errno = ENOMEM;
        return nullptr;
    }
    const int64 rowbytes = (int64)ncols * 4;
    for (int r = 0; r < nrows; ++r)
    {
        float *row = newRow(ncols);
        if (!row)
        {
            // Only rows 0 to r-1 have been stored so far, so r is the count to free. The same
            // holds after a short read, where the current row is freed separately because it is
            // not in the table yet.
            ChanFreeTable(table, r);
            reportMessage("Libarray (ChanReadBin): can't allocate space\n");
            errno = ENOMEM;
            return nullptr;
        }
        if (is.bread((char *)row, rowbytes) != rowbytes)
        {
            std::free(row);
            ChanFreeTable(table, r);
            errno = EIO;
            return nullptr;
        }
        if (swap)
        {
            for (int c = 0; c < ncols; ++c)
            {
                // Swaps the raw bits as an integer, since a byte-reversed pattern should not pass
                // through a float variable.
                uint32_t v;
                std::memcpy(&v, row + c, 4);
                v = swap32(v);
                std::memcpy(row + c, &v, 4);
            }
        }
        table[r] = row;
    }
    columns = ncols;
    rows = nrows;
    return table;
}

// FIRST decides whether the table is keyed and, for a plain one, takes the column count from that
// line. HEADING skips up to the rule, RULE_SEEN waits for the first keyed row and takes the counts
// from it, and DATA collects the rest with the width fixed. Later rows are cut or padded with
// zeros to that width.
float **
ChanReadAscii(UT_IStream &is, int &columns, int &rows, bool &keyed)
{
    enum State { FIRST, HEADING, RULE_SEEN, DATA };
    State state = FIRST;
    int ncols = 0;  // values per row (a keyed row's key included)
    int nvalues = 0; // words taken as values, before any key
    keyed = false;

    UT_PtrArray<float *> collected;
    UT_WorkBuffer line;
    char *words[theMaxWords];
    bool failed = false;

    while (!failed && is.getLine(line))
    {
        char *text = line.lock();
        if (text[0] == '#')
        {
            line.release();
            continue;
        }
        // Cuts a trailing comment before any test below, so a line holding only blanks and a
        // comment counts as empty.
        if (char *hash = std::strchr(text, '#'))
            *hash = '\0';

        if (state == HEADING)
        {
            if (firstSignificant(text) == '-')
                state = RULE_SEEN;
            line.release();
            continue;
        }

        int n = splitWords(text, words, theMaxWords);
        // A negative count means the line has more words than fit. On the first line the column
        // count would then be unknown, so the read fails; on later lines the words that did fit
        // are counted up to the null entry.
        if (n < 0)
        {
            if (state == FIRST)
            {
                line.release();
                reportMessage("Libarray (ChanReadAscii): can't allocate space\n");
                failed = true;
                break;
            }
            // Only the leading words of a row are used.
            n = 0;
            while (words[n])
                ++n;
        }
        // Between the rule and the first keyed row, a line starting with "|" is still decoration.
        // Once in DATA such a line would be taken as a row.
        if (n == 0 || (state == RULE_SEEN && std::strcmp(words[0], "|") == 0))
        {
            line.release();
            continue;
        }
        if (state == FIRST)
        {
            if (std::strcmp(words[0], "|") == 0)
            {
                keyed = true;
                state = HEADING;
                line.release();
                continue;
            }
            ncols = n;
            nvalues = n;
            state = DATA;
        }
        else if (state == RULE_SEEN)
        {
            // The first two words are the key and the separator, and the second is skipped without
            // being checked. "1 | 0.5 1.5" has n = 4, so nvalues is 2 and ncols 3; a lone key
            // gives 0 values and 1 column.
            nvalues = n > 2 ? n - 2 : 0;
            ncols = nvalues + 1;
            state = DATA;
        }

        if ((int)collected.entries() >= CHAN_MAX_COUNT)
        {
            line.release();
            reportMessage("Libarray (ChanReadAscii): more than %d rows\n", CHAN_MAX_COUNT);
            failed = true;
            break;
        }
        float *row = newRow(ncols);
        if (!row)
        {
            line.release();
            reportMessage("Libarray (ChanReadAscii): can't allocate space\n");
            failed = true;
            break;
        }
        // Values missing from a short row read as 0.
        const int first = keyed ? 2 : 0;
        for (int i = 0; i < nvalues; ++i)
            row[i] = (first + i < n) ? toFloat(words[first + i]) : 0.0f;
        // The key goes last so that data columns keep indexes 0 to nvalues-1, as in a plain table.
        if (keyed)
            row[nvalues] = toFloat(words[0]);
        collected.append(row);
        line.release();
    }

    const int nrows = (int)collected.entries();
    // DATA is entered in the same pass that appends a row, so beyond this test a successful read
    // has at least one row and the allocation size below is not zero.
    if (!failed && state != DATA)
    {
        reportMessage("Libarray (ChanReadAscii): EOF reached\n");
        errno = EIO;
        return nullptr;
    }
    // A failed read skips the allocation and shares the cleanup below, so all failures found in
    // the loop end with ENOMEM, the row limit included.
    float **table = failed ? nullptr : (float **)std::malloc((size_t)nrows * sizeof(float *));
    if (!table)
    {
        if (!failed)
            reportMessage("Libarray (ChanReadAscii): can't allocate space\n");
        for (int i = 0; i < nrows; ++i)
            std::free(collected(i));
        errno = ENOMEM;
        return nullptr;
    }
    for (int i = 0; i < nrows; ++i)
        table[i] = collected(i);
    columns = ncols;
    rows = nrows;
    return table;
}

// Each value is preceded by a tab, so a line starts with one. Fifteen significant digits exceed
// the nine a float needs to read back unchanged. A result of 0 covers only errors the stream has
// met so far: buffered bytes can still fail when the caller flushes or closes.
int
ChanWriteAscii(FILE *fp, float *const *table, int columns, int rows)
{
    // Stops at the first row that could not be written.
    for (int r = 0; r < rows && !std::ferror(fp); ++r)
    {
        for (int c = 0; c < columns; ++c)
            std::fprintf(fp, "\t%.15g", (double)table[r][c]);
        std::fputc('\n', fp);
    }
    if (std::ferror(fp))
    {
        errno = EIO;
        return -1;
    }
    return 0;
}

int
ChanWriteBin(FILE *fp, float *const *table, int columns, int rows)
{
    // Checked before the first byte goes out, so a refused table leaves the stream untouched, and
    // the narrowing casts below lose nothing.
    if (columns < 0 || rows < 0 || columns > CHAN_MAX_BINARY_COUNT ||
        rows > CHAN_MAX_BINARY_COUNT)
    {
        reportMessage("Libarray (ChanWriteBin): %d columns and %d rows do not "
                      "fit a binary channel file (at most %d each)\n",
                      columns, rows, CHAN_MAX_BINARY_COUNT);
        errno = EINVAL;
        return -1;
    }
    const int32_t magic = theMagic;
    const int32_t zero = 0;
    const int16_t ncols = (int16_t)columns;
    const int16_t nrows = (int16_t)rows;
    const char pad[52] = {};
    // The pieces add up to 4 + 4 + 2 + 2 + 52 = 64 bytes, the size the reader expects. The chain
    // stops at the first failed write.
    bool ok = writeAll(fp, &magic, 4) && writeAll(fp, &zero, 4) &&
              writeAll(fp, &ncols, 2) && writeAll(fp, &nrows, 2) &&
              writeAll(fp, pad, sizeof(pad));
    for (int r = 0; ok && r < rows; ++r)
        for (int c = 0; ok && c < columns; ++c)
            ok = writeAll(fp, &table[r][c], 4);
    if (!ok)
    {
        errno = EIO;
        return -1;
    }
    return 0;
}
