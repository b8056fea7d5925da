/*
 * Keeps float tables in a circular doubly linked list and hands them out by integer id. ArrayLoad
 * settles the type from the file name or the first characters, ArrayRead parses the stream into a
 * table, and appendNode links it in; ArrayAllocate adds a zeroed table the same way. The other
 * calls look the id up with ArrayFind before they read, change, save or free the table. A node
 * owns its table until ArrayFree. Loading, saving and allocating report failure through the return
 * value and errno.
 */
#include "ChanArray.h"

#include "ChanFile.h"

#include "UT_FileReplacer.h"
#include "UT_FileType.h"
#include "UT_IStream.h"
#include "UT_Messages.h"

#include <cctype>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// Head and tail are both null or both set. When set, theTail->next is theHead and theHead->prev is
// theTail.
ArrayNode *theHead = nullptr;
ArrayNode *theTail = nullptr;
ArrayNode *theCurrent = nullptr;
// Grows with each append and is not lowered when a node is freed, so an old id isn't given to
// another table while the list holds any node. After ids 1, 2, 3 and freeing 3, the next is 4.
int theLastId = 0;

bool
isChannelType(int type)
{
    return type == ARRAY_TYPE_CHAN || type == ARRAY_TYPE_BCHAN;
}

// Nodes hold their dimensions as floats; loops and indexes need them as int.
int
count(float value)
{
    return (int)value;
}

// With n = 5, index 7 becomes 4 and -2 becomes 0. Callers must rule out n < 1 first, since 0 is
// returned then as well.
int
clampIndex(int i, int n)
{
    if (i > n - 1)
        i = n - 1;
    return i < 0 ? 0 : i;
}

// NaN fails both comparisons and comes back unchanged, so the caller has to filter it out
// beforehand.
float
clampPosition(float x, int n)
{
    if (x > (float)(n - 1))
        x = (float)(n - 1);
    return x < 0.0f ? 0.0f : x;
}

// Appends a node for the table; null (and the table left to the caller)
// when the node cannot be allocated.
ArrayNode *
appendNode(float **table, int type, int columns, int rows, bool keyed)
{
    // Zeroed memory matters: the flags are only or-ed into below.
    ArrayNode *node = (ArrayNode *)std::calloc(1, sizeof(ArrayNode));
    if (!node)
    {
        if (!theHead)
            reportMessage("Libarray (ArrayRead):  Can't allocate array node\n");
        else
            reportMessage("Libarray (ArrayRead):  Can't allocate Tail->next node\n");
        errno = ENOMEM;
        return nullptr;
    }
    if (!theHead)
    {
        // A lone node points at itself, which lets walks round the ring do without null checks and
        // lets ArrayFree recognise the last node.
        node->id = 1;
        node->prev = node->next = node;
        theHead = theTail = node;
    }
    else
    {
        node->id = theLastId + 1;
        node->prev = theTail;
        node->next = theHead;
        theTail->next = node;
        theHead->prev = node;
        theTail = node;
    }
    theLastId = node->id;
    node->type = type;
    node->table = table;
    node->columns = (float)columns;
    node->rows = (float)rows;
    // The key is the last column of each row and is hidden from the column count. A table 4 wide
    // is kept as 3 columns, with the key at index 3.
    if (keyed)
    {
        node->columns -= 1.0f;
        node->flags |= ARRAY_FLAG_KEYED;
    }
    theCurrent = node;
    return node;
}

// The hidden key sits just past the visible columns, so this index is valid only for nodes flagged
// as keyed. The row is not checked here.
float
keyOf(const ArrayNode *node, int row)
{
    return node->table[row][count(node->columns)];
}

float
valueAt(const ArrayNode *node, int column, int row)
{
    return node->table[row][column];
}

// Skips comments and white space up to the first significant character.
// Returns the type it announces, 0 at the end of input, -1 for anything
// else; the character is left in the stream.
int
detectType(UT_IStream &is)
{
    int c = is.getc();
    if (c < 0)
        return 0;
    // Only the very first byte can announce the binary type; a 'c' after white space or a comment
    // gives -1.
    if (c == 'c')
    {
        is.unwind(1);
        return ARRAY_TYPE_BCHAN;
    }
    for (; c >= 0; c = is.getc())
    {
        if (c == '#')
        {
            // Stops on the newline itself, and the loop's next getc steps past it. Input that ends
            // inside a comment counts as end of input.
            while (c >= 0 && c != '\n')
                c = is.getc();
            if (c < 0)
                break;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n')
            continue;
        if (c == '+' || c == '-' || c == '.' || c == '|' || std::isdigit(c))
        {
            // The character is the start of the data, so it goes back for the parser to read.
            is.unwind(1);
            return ARRAY_TYPE_CHAN;
        }
        return -1;
    }
    return 0;
}

} // namespace

// Parses by the given type only, without looking at the content first. On success the new node
// owns the table; on failure null is returned.
ArrayNode *
ArrayRead(UT_IStream &is, int type)
{
    int columns = 0, rows = 0;
    bool keyed = false;
    float **table = nullptr;
    if (type == ARRAY_TYPE_BCHAN)
        table = ChanReadBin(is, columns, rows);
    else if (type == ARRAY_TYPE_CHAN)
        table = ChanReadAscii(is, columns, rows, keyed);
    else
        errno = EINVAL;
    if (!table)
        return nullptr;
    // If linking fails, the table still belongs to this function and is freed here.
    ArrayNode *node = appendNode(table, type, columns, rows, keyed);
    if (!node)
        ChanFreeTable(table, rows);
    return node;
}

int
ArrayLoad(const char *name)
{
    if (!name || !*name)
    {
        errno = EINVAL;
        return -1;
    }
    // A type of -1 is let through, and the content decides further down.
    int type = fileTypeFromName(name);
    if (type != ARRAY_TYPE_CHAN && type != ARRAY_TYPE_BCHAN && type != -1)
    {
        reportMessage("Libarray (ArrayLoad):  Bad suffix on %s\n", name);
        errno = EINVAL;
        return -1;
    }

    // Only the first five characters are compared, so a longer name such as stdin.chan reads
    // standard input too.
    const bool use_stdin = std::strncmp(name, "stdin", 5) == 0;
    FILE *fp = use_stdin ? stdin : std::fopen(name, "rb");
    if (!fp)
    {
        // Saved first, because reporting may change errno.
        int err = errno;
        reportMessage("Libarray (ArrayLoad): Can't open %s: %s\n", name, std::strerror(err));
        errno = err;
        return -1;
    }
    UT_IStream *is = new UT_IStream(fp, type == ARRAY_TYPE_BCHAN ? UT_ISTREAM_BINARY : UT_ISTREAM_ASCII);

    ArrayNode *node = nullptr;
    if (type == -1)
    {
        type = detectType(*is);
        if (type == 0)
        {
            reportMessage("Libarray (ArrayLoad):  Premature EOF reached\n");
            errno = EIO;
        }
        else if (type < 0)
        {
            reportMessage("Libarray (ArrayLoad): invalid file format\n");
            errno = EIO;
        }
    }
    // After a failed detection type is 0 or negative, so nothing is read and node stays null.
    if (type > 0)
        node = ArrayRead(*is, type);

    // Deleting the stream and closing the file may change errno, so the reader's value is kept
    // across both. Standard input is left open for the rest of the program.
    int err = errno;
    delete is;
    if (!use_stdin)
        std::fclose(fp);
    errno = err;
    return node ? node->id : -1;
}

// Writes the table as binary for the BCHAN type and as text for CHAN and 0. default_type counts
// only when the name yields no type. A writer's nonzero result is passed on as it is, while the
// other failures return -1.
int
ArraySave(int id, const char *name, int default_type)
{
    if (!name)
    {
        reportMessage("Libarray (ArraySave):  null file name pointer\n");
        errno = EINVAL;
        return -1;
    }
    if (!*name)
    {
        reportMessage("Libarray (ArraySave):  null file name\n");
        errno = EINVAL;
        return -1;
    }
    int type = fileTypeFromName(name);
    if (type == -1)
        type = default_type;
    if (type != ARRAY_TYPE_CHAN && type != ARRAY_TYPE_BCHAN && type != 0)
    {
        reportMessage("Libarray (ArraySave):  Bad suffix on %s\n", name);
        errno = EINVAL;
        return -1;
    }

    const bool use_stdout = std::strncmp(name, "stdout", 6) == 0;
    // A file is replaced only by a table written whole: until then the new
    // one lives beside it, and a refused or failed write leaves it as it was.
    UT_FileReplacer out;
    if (!use_stdout && !out.open(name))
    {
        int err = out.getErrno();
        reportMessage("Libarray (ArraySave): Can't open %s: %s\n", name, std::strerror(err));
        errno = err;
        return -1;
    }
    FILE *fp = use_stdout ? stdout : out.getFile();
    // An unknown id is found out only here, after the output was opened, and ends with ENOMEM.
    ArrayNode *node = ArrayFind(id);
    if (!node || !fp)
    {
        errno = fp ? ENOMEM : out.getErrno();
        return -1;
    }

    int result;
    // The count passed leaves out the hidden key column: a keyed table 4 wide is handed over as 3
    // columns.
    if (type == ARRAY_TYPE_BCHAN)
        result = ChanWriteBin(fp, node->table, count(node->columns), count(node->rows));
    else
        result = ChanWriteAscii(fp, node->table, count(node->columns), count(node->rows));
    int err = errno;
    if (result != 0)
    {
        // An error recorded by the replacer takes precedence over the errno the writer left.
        if (out.getErrno() != 0)
        {
            err = out.getErrno();
            reportMessage("Libarray (ArraySave): Can't write %s: %s\n", name, std::strerror(err));
        }
        out.abandon();
        errno = err;
        return result;
    }
    // Buffered bytes may fail only when they are flushed.
    const bool written = use_stdout ? std::fflush(fp) == 0 && !std::ferror(fp) : out.commit();
    if (!written)
    {
        err = use_stdout ? errno : out.getErrno();
        reportMessage("Libarray (ArraySave): Can't write %s: %s\n", name, std::strerror(err));
        result = -1;
    }
    errno = err;
    return result;
}

// Creates an unkeyed table of zeros and returns its id. Both counts must lie between 1 and
// CHAN_MAX_COUNT.
int
ArrayAllocate(int rows, int columns)
{
    if (rows < 1 || columns < 1)
    {
        reportMessage("ArrayAllocate: rows and columns must be > 1\n");
        errno = EINVAL;
        return -1;
    }
    if (rows > CHAN_MAX_COUNT || columns > CHAN_MAX_COUNT)
    {
        reportMessage("ArrayAllocate: can't allocate space\n");
        errno = ENOMEM;
        return -1;
    }
    // calloc leaves the pointers of rows not reached yet null, so after a failure halfway the
    // cleanup over all rows meets no garbage pointers.
    float **table = (float **)std::calloc((size_t)rows, sizeof(float *));
    bool ok = table != nullptr;
    for (int r = 0; ok && r < rows; ++r)
        ok = (table[r] = (float *)std::calloc((size_t)columns, sizeof(float))) != nullptr;
    if (!ok)
    {
        ChanFreeTable(table, rows);
        reportMessage("ArrayAllocate: can't allocate space\n");
        errno = ENOMEM;
        return -1;
    }
    ArrayNode *node = appendNode(table, ARRAY_TYPE_CHAN, columns, rows, false);
    if (!node)
    {
        ChanFreeTable(table, rows);
        return -1;
    }
    return node->id;
}

// Walks the ring once from the head, so the cost grows with the number of tables. A search also
// moves theCurrent: to the match, or to the tail when there is none.
ArrayNode *
ArrayFind(int id)
{
    if (!theHead)
        return nullptr;
    ArrayNode *node = theHead;
    do
    {
        if (node->id == id)
        {
            theCurrent = node;
            return node;
        }
        node = node->next;
    } while (node != theHead);
    theCurrent = theTail;
    return nullptr;
}

int
ArrayGetType(int id)
{
    ArrayNode *node = ArrayFind(id);
    return node ? node->type : -1;
}

// Hands out the node's own table, indexed [row][column], not a copy. Writes through it change the
// stored data, and the pointer is dead after ArrayFree. Rows of a keyed table have one more float
// than ArrayGetColumns reports.
float **
ArrayGetArray(int id)
{
    ArrayNode *node = ArrayFind(id);
    if (!node)
        return nullptr;
    if (!isChannelType(node->type))
    {
        reportMessage("ArrayGetArray undefined for MED or SPLINE types\n");
        return nullptr;
    }
    return node->table;
}

float
ArrayGetColumns(int id)
{
    ArrayNode *node = ArrayFind(id);
    return node ? node->columns : -1.0f;
}

float
ArrayGetRows(int id)
{
    ArrayNode *node = ArrayFind(id);
    return node ? node->rows : -1.0f;
}

// Indexes outside the table read the nearest edge cell: with 3 columns, column 9 reads column 2,
// so the hidden key can't be reached this way. An unknown id or an empty table gives -1.
float
ArrayGetValue(int id, int column, int row)
{
    ArrayNode *node = ArrayFind(id);
    if (!node || !isChannelType(node->type) || count(node->columns) < 1 ||
        count(node->rows) < 1)
        return -1.0f;
    return valueAt(node, clampIndex(column, count(node->columns)),
                   clampIndex(row, count(node->rows)));
}

// An index outside the table is clamped like in ArrayGetValue, so the write lands on the edge
// cell. Returns the value on success.
float
ArraySetValue(int id, int column, int row, float value)
{
    ArrayNode *node = ArrayFind(id);
    if (!node)
        return -1.0f;
    if (!isChannelType(node->type))
    {
        reportMessage("illegal to write into MED or SPLINE type arrays\n");
        return -1.0f;
    }
    if (count(node->columns) < 1 || count(node->rows) < 1)
        return -1.0f;
    node->table[clampIndex(row, count(node->rows))][clampIndex(column, count(node->columns))] = value;
    return value;
}

// Bilinear lookup, with x counted in columns and y in rows, both clamped to the table. An unknown
// id gives 0.
float
ArrayInterpolate(int id, float x, float y)
{
    ArrayNode *node = ArrayFind(id);
    if (!node)
        return 0.0f;
    if (!isChannelType(node->type))
        return -1.0f;
    const int ncols = count(node->columns);
    const int nrows = count(node->rows);
    // x != x is true only for NaN, which must not reach the casts to int below.
    if (ncols < 1 || nrows < 1 || x != x || y != y)
        return 0.0f;
    x = clampPosition(x, ncols);
    y = clampPosition(y, nrows);
    const int i = (int)x, j = (int)y;
    const float fx = x - (float)i, fy = y - (float)j;
    // The zero-fraction cases are needed, not just quicker. At the last column or row the fraction
    // is 0 and there is no neighbour at i + 1 or j + 1 to read; in a keyed table i + 1 would be
    // the key.
    if (fx == 0.0f && fy == 0.0f)
        return valueAt(node, i, j);
    if (fy == 0.0f)
        return (1 - fx) * valueAt(node, i, j) + fx * valueAt(node, i + 1, j);
    if (fx == 0.0f)
        return (1 - fy) * valueAt(node, i, j) + fy * valueAt(node, i, j + 1);
    // Blends along x in both rows, then along y. With 0 and 10 above 20 and 30, fx = 0.5 and fy =
    // 0.25 give 0.75 * 5 + 0.25 * 25 = 10.
    return (1 - fy) * ((1 - fx) * valueAt(node, i, j) + fx * valueAt(node, i + 1, j)) +
           fy * ((1 - fx) * valueAt(node, i, j + 1) + fx * valueAt(node, i + 1, j + 1));
}

// Unlike the value lookups, a row outside the table is refused with -1, not clamped. A fractional
// key loses its fraction: 12.7 reads as 12.
int
ArrayGetKey(int id, int row)
{
    ArrayNode *node = ArrayFind(id);
    if (!node || !(node->flags & ARRAY_FLAG_KEYED) || row < 0 || row >= count(node->rows))
        return -1;
    // Keys come from files: out-of-range values saturate, NaN reads as 0.
    const float key = keyOf(node, row);
    if (key != key)
        return 0;
    // INT_MAX has no exact float, so the test uses 2^31, the first float too large for the cast.
    if (key >= 2147483648.0f)
        return INT_MAX;
    if (key <= -2147483648.0f)
        return INT_MIN;
    return (int)key;
}

// Turns a key into a fractional row and expects keys in ascending order, as the scan stops at the
// first key not below the one sought. A key before the first or after the last gives -1, as does a
// table without keys; an unknown id gives 0.
float
ArrayFindKey(int id, int key)
{
    ArrayNode *node = ArrayFind(id);
    if (!node)
        return 0.0f;
    if (!(node->flags & ARRAY_FLAG_KEYED))
        return -1.0f;
    const float k = (float)key;
    const int nrows = count(node->rows);
    for (int i = 0; i < nrows; ++i)
    {
        const float ki = keyOf(node, i);
        if (ki >= k)
        {
            if (ki == k)
                return (float)i;
            if (i == 0)
                return -1.0f;
            // The previous row failed the test above, so with ordinary numbers kp < k < ki and the
            // divisor is positive. For keys 10, 20, 40 and key 25, i is 2 and the result is 1 + 5
            // / 20 = 1.25.
            const float kp = keyOf(node, i - 1);
            return (float)(i - 1) + (k - kp) / (ki - kp);
        }
    }
    return -1.0f;
}

int
ArrayFree(int id)
{
    ArrayNode *node = ArrayFind(id);
    if (!node || !isChannelType(node->type))
        return -1;
    ChanFreeTable(node->table, count(node->rows));
    // The last node left. The list becomes empty and numbering starts again at 1.
    if (node->next == node)
    {
        theHead = theTail = nullptr;
        theLastId = 0;
    }
    else
    {
        // The neighbours are joined first, then head or tail moves off the node, which keeps the
        // ring closed before the memory is released.
        node->prev->next = node->next;
        node->next->prev = node->prev;
        if (theHead == node)
            theHead = node->next;
        if (theTail == node)
            theTail = node->prev;
    }
    std::free(node);
    theCurrent = theHead;
    return 0;
}
