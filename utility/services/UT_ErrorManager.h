#ifndef UT_ERRORMANAGER_H
#define UT_ERRORMANAGER_H

#include <iosfwd>

// Write check after saving to a stream: true when the last write can be taken as good.
// (Error records and the manager stack join this header with the error services.)
bool UTcheckOutStream(std::ostream &os, const char *operation, const char *path);

#endif
