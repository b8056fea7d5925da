// The tracker packet parser, in text and binary mode (the first byte picks).

#include "TRACK_Channels.h"

#include <cstddef>
#include <cstdint>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    TRACK_Channels channels((data[0] & 1) != 0);
    int len = size - 1 > 4096 ? 4096 : (int)(size - 1);
    channels.parse((const char *)data + 1, len);
    channels.parse((const char *)data + 1, len); // over values already set
    return 0;
}
