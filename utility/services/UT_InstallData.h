#ifndef UT_INSTALLDATA_H
#define UT_INSTALLDATA_H

// Where an installed program finds the data installed with it: the prefix
// is the folder above the one holding the running program (DIR for
// DIR/bin/program), its data under DIR/share/corvane and its plug-ins
// under DIR/lib/corvane.  Searched after the general path and before the
// build's own folders.

#include "UT_WorkBuffer.h"

class UT_InstallData
{
public:
    // The file DIR/share/corvane/<relative> when it can be read: true with
    // its path.
    static bool findFile(const char *relative, UT_WorkBuffer &path);
    // The folder DIR/<relative> when it exists: true with its path.
    static bool findDir(const char *relative, UT_WorkBuffer &path);
};

#endif
