// The render lock file's text: "pid port" with a process id of 1 up to the
// system's largest, else refused ("abc", "-1 5", "0 5", 2^31).

#include "TIVRO_SourceSocket.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int pid = 0, port = 0;
    if (TIVRO_SourceSocket::parseLockText(reinterpret_cast<const char *>(data), size, pid, port) &&
        pid < 1)
        std::abort();
    return 0;
}
