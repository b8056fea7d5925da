#ifndef CHANARRAY_H
#define CHANARRAY_H

// The process-wide list of channel arrays: two-dimensional float tables
// identified by small ids, loaded from and saved to channel files (see
// ChanFile.h).  Failures return -1 (or null) with errno set; messages go
// through reportMessage with the label "Libarray".  One thread.

const int ARRAY_TYPE_BCHAN = 512;
const int ARRAY_TYPE_CHAN = 768;
const int ARRAY_FLAG_KEYED = 1;

struct ArrayNode
{
    int id;
    int type;       // ARRAY_TYPE_CHAN or ARRAY_TYPE_BCHAN
    int flags;      // ARRAY_FLAG_KEYED: each row's key follows its columns
    float columns;  // data columns (a key column is not counted)
    float rows;
    float **table;
    ArrayNode *prev;
    ArrayNode *next;
};

class UT_IStream;

// A name starting with "stdin" reads standard input.  The form comes from
// the suffix (".chan", ".bchan"); without one the first significant
// character decides.  Returns the new array's id.
int ArrayLoad(const char *name);
// Reads a table of the given type (512 or 768) into a new array.
ArrayNode *ArrayRead(UT_IStream &is, int type);
// A name starting with "stdout" writes standard output; a name without a
// known suffix is written in default_type (0 or 768: ASCII, 512: binary).
int ArraySave(int id, const char *name, int default_type);
// A new ASCII-type array with every value 0.
int ArrayAllocate(int rows, int columns);

ArrayNode *ArrayFind(int id);
int ArrayGetType(int id);
float **ArrayGetArray(int id);
float ArrayGetColumns(int id);
float ArrayGetRows(int id);
// Column and row are clamped into the table.
float ArrayGetValue(int id, int column, int row);
float ArraySetValue(int id, int column, int row, float value);
// Bilinear value at a fractional column and row position.
float ArrayInterpolate(int id, float column, float row);
int ArrayGetKey(int id, int row);
float ArrayFindKey(int id, int key);
int ArrayFree(int id);

#endif
