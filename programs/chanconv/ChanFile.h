#ifndef CHANFILE_H
#define CHANFILE_H

// Channel-file bodies: a table is an array of rows, each an array of floats,
// all from malloc.  Readers return the new table (free it with
// ChanFreeTable) or null with errno set and a "Libarray" message reported.
//
// Binary form (".bchan"), numbers in the writer's byte order:
//   0  int32 magic 0x6e616863    4  int32 0 (ignored)
//   8  int16 columns            10  int16 rows
//  12  52 zero bytes            64  rows x columns float32, row after row
// A reader takes the magic in its own order, else byte-swapped, in which
// case every later field is swapped.
//
// ASCII form (".chan"): one row per line, words split at blanks, "#" starts
// a comment.  A table whose first data line starts with the word "|" is
// keyed: after its heading, up to the first line starting with "-", every
// data line is "key | v1 .. vN" and its row holds v1 .. vN followed by the
// key.

#include <cstdio>

class UT_IStream;

// Largest row or column count a binary file holds.
const int CHAN_MAX_BINARY_COUNT = 32767;
// Counts are kept as floats: beyond this they would not stay exact.
const int CHAN_MAX_COUNT = 1 << 24;

// Reads an ASCII table; keyed is set when the table carries keys (its
// column count then includes the key column).
float **ChanReadAscii(UT_IStream &is, int &columns, int &rows, bool &keyed);
float **ChanReadBin(UT_IStream &is, int &columns, int &rows);

// 0, or -1 with errno set when a write fails (or, for the binary form, the
// counts do not fit its 16-bit fields).
int ChanWriteAscii(FILE *fp, float *const *table, int columns, int rows);
int ChanWriteBin(FILE *fp, float *const *table, int columns, int rows);

void ChanFreeTable(float **table, int rows);

#endif
