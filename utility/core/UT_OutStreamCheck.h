#ifndef UT_OUTSTREAMCHECK_H
#define UT_OUTSTREAMCHECK_H

// The check the utility core makes after writing to a stream (a string's
// save).  The core reports no errors itself: the utility services install
// their write check (UTcheckOutStream, which records a failed write with the
// current error manager) when the process starts.  Until one is installed a
// write is good when the stream has not failed.

#include <iosfwd>

// True when the last write to os can be taken as good.  operation and path
// (either may be null) name the write in a report.
typedef bool (*UT_OutStreamCheck)(std::ostream &os, const char *operation,
                                  const char *path);

// Installs the check (null goes back to the stream-state test) and returns
// the one it replaces.
UT_OutStreamCheck UTsetOutStreamCheck(UT_OutStreamCheck check);

// Runs the installed check.
bool UTrunOutStreamCheck(std::ostream &os, const char *operation, const char *path);

#endif
