#include "TIVRO_MemoryLimit.h"

#include "TIVRO_SettingsRecord.h"

#include <cstdint>

int64
TIVRO_MemoryLimit::bytes(const TIVRO_SettingsRecord &s)
{
    if (!s.limitMemory)
        return INT64_MAX;
    // The setting counts kilobytes (-m Mb times 1024).
    if (s.memoryBytes > 0)
        return int64(s.memoryBytes) * 1024;
    return int64(DEFAULT_MB) * 1024 * 1024;
}
