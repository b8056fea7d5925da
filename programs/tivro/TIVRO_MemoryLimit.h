#ifndef TIVRO_MEMORYLIMIT_H
#define TIVRO_MEMORYLIMIT_H

// The most bytes one incoming image (a render stream's planes, the frames
// on standard input, an audio clip) may take: the -m limit of the settings
// record (2048 Mb when none was given); -U lifts it.

#include "SYS_Types.h"

struct TIVRO_SettingsRecord;

class TIVRO_MemoryLimit
{
public:
    enum { DEFAULT_MB = 2048 };
    static int64 bytes(const TIVRO_SettingsRecord &s);
};

#endif
