#ifndef UT_OSTREAM_H
#define UT_OSTREAM_H

// Output routines: big-endian number arrays to standard streams and FILEs,
// the length-prefixed binary string form (written by the core's
// UT_StringBinaryIO), bounded stream copies, temporary file names, command
// lines and descriptor waits.
//
// Multi-byte numbers are written big-endian whatever the host; the
// caller's arrays are never modified (swapping goes through a per-thread
// scratch of at most 64000 bytes).  Writers check the stream afterwards
// (UTcheckOutStream).

#include "SYS_Types.h"
#include "UT_StringBinaryIO.h"

#include <cstdio>
#include <iosfwd>

class UT_IStream;
class UT_String;
class UT_WorkBuffer;

// ---- number arrays ----------------------------------------------------------
// UTwrite: count elements to the stream.  UTfread / UTfwrite: return the
// number of whole elements transferred, as fread / fwrite count them.  A
// count below 1 transfers nothing.  UTfread stores only whole elements:
// slots past the last complete one are left untouched.
void UTwrite(std::ostream &os, const char *data, int64 count);
void UTwrite(std::ostream &os, const unsigned char *data, int64 count);
void UTwrite(std::ostream &os, const short *data, int64 count);
void UTwrite(std::ostream &os, const unsigned short *data, int64 count);
void UTwrite(std::ostream &os, const int *data, int64 count);
void UTwrite(std::ostream &os, const unsigned int *data, int64 count);
void UTwrite(std::ostream &os, const long *data, int64 count);
void UTwrite(std::ostream &os, const unsigned long *data, int64 count);
void UTwrite(std::ostream &os, const long long *data, int64 count);
void UTwrite(std::ostream &os, const unsigned long long *data, int64 count);
void UTwrite(std::ostream &os, const float *data, int64 count);
void UTwrite(std::ostream &os, const double *data, int64 count);

int64 UTfread(FILE *fp, char *data, int64 count);
int64 UTfread(FILE *fp, unsigned char *data, int64 count);
int64 UTfread(FILE *fp, short *data, int64 count);
int64 UTfread(FILE *fp, unsigned short *data, int64 count);
int64 UTfread(FILE *fp, int *data, int64 count);
int64 UTfread(FILE *fp, unsigned int *data, int64 count);
int64 UTfread(FILE *fp, long *data, int64 count);
int64 UTfread(FILE *fp, unsigned long *data, int64 count);
int64 UTfread(FILE *fp, long long *data, int64 count);
int64 UTfread(FILE *fp, unsigned long long *data, int64 count);
int64 UTfread(FILE *fp, float *data, int64 count);
int64 UTfread(FILE *fp, double *data, int64 count);

int64 UTfwrite(FILE *fp, const char *data, int64 count);
int64 UTfwrite(FILE *fp, const unsigned char *data, int64 count);
int64 UTfwrite(FILE *fp, const short *data, int64 count);
int64 UTfwrite(FILE *fp, const unsigned short *data, int64 count);
int64 UTfwrite(FILE *fp, const int *data, int64 count);
int64 UTfwrite(FILE *fp, const unsigned int *data, int64 count);
int64 UTfwrite(FILE *fp, const long *data, int64 count);
int64 UTfwrite(FILE *fp, const unsigned long *data, int64 count);
int64 UTfwrite(FILE *fp, const long long *data, int64 count);
int64 UTfwrite(FILE *fp, const unsigned long long *data, int64 count);
int64 UTfwrite(FILE *fp, const float *data, int64 count);
int64 UTfwrite(FILE *fp, const double *data, int64 count);

// ---- copies -----------------------------------------------------------------
// Copies up to count bytes, 64 KiB at a time, while the input is usable;
// flushes the output.  False when writing (or the flush) failed.
bool UTcopyStreamToStream(std::istream &is, std::ostream &os, uint64 count);
// The same from an input stream, read in binary mode while copying.
bool UTcopyStreamToStream(UT_IStream &is, std::ostream &os, uint64 count);

// ---- command lines ----------------------------------------------------------
// Joins a null-terminated argument list into one command line for the
// Windows argument rules: arguments with blanks or tabs are quoted, empty
// ones become "", quotes are escaped and backslashes doubled where they
// precede a quote (also the closing one).
void UTbuildDOSCommandLine(UT_WorkBuffer &buf, const char *const argv[]);
// The same into dest of destSize bytes, always terminated when destSize > 0
// and cut short when too small.  Returns the full length of the line.
int UTbuildDOSCommandLine(char *dest, size_t destSize,
                          const char *const argv[]);

// ---- files ------------------------------------------------------------------
// Makes a new temporary file "<tmpdir>/cfs<pid>-<n>.tmp" followed by the
// extension part of modelName (from the first '.' of its last component),
// created empty with mode 0600 and exclusively: a name that already exists
// is skipped for the next number.  Returns true with the name in result;
// false (result empty) when no file could be created.  The temporary
// directory is CORVANE_TEMP_DIR without a trailing '/', else "/tmp".
bool UTcreateTempFileName(UT_String &result, const char *modelName = nullptr);

// Creates the directory part of path with its missing parents (mode 0777).
// A null or empty path, or one without '/', gives true.
bool UTcreateDirectoryForFile(const char *path);

// ---- descriptors ------------------------------------------------------------
// True when fd has input (or end of file, or an error) waiting right now.
// A negative fd gives false.
bool UTisDataAvailableOnFD(int fd);
bool UTisDataAvailableOnStdin();
// True when stdin has a descriptor.
bool UTisStdinValid();

// Waits until fd is readable or timeout (hundredths of a second) passed.
// Timeout 0 polls; a negative fd or timeout returns at once.
void UTwaitForTimeoutOrDataOnFD(long timeout, int fd);
void UTwaitForTimeoutOrDataOnStdin(long timeout);

#endif
