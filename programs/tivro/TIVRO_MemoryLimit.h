#ifndef TIVRO_MEMORYLIMIT_H
#define TIVRO_MEMORYLIMIT_H

// The most bytes one incoming image (a render stream's planes, the frames
// on standard input) may take: the -m limit (2048 Mb when none was given);
// -U lifts it.

#include "SYS_Types.h"

class TIVRO_MemoryLimit
{
public:
    enum { DEFAULT_MB = 2048 };
    static int64 bytes();
};

#endif
