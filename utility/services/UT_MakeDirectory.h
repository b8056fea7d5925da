#ifndef UT_MAKEDIRECTORY_H
#define UT_MAKEDIRECTORY_H

#include <sys/types.h>

// True when path is a directory afterwards: made with mkdir (mode) when it
// did not exist, or already a directory; when false, errno tells why
// (ENOTDIR for something else in its place).
bool makeDirectory(const char *path, mode_t mode);
// Makes path and every missing parent (mode for each). False for null or
// at the first level that cannot be made.
bool CorvaneMakeDirectory(const char *path, mode_t mode);

#endif
