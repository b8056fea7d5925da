// The host stand-in's command documents: the XML wrapper with its CDATA
// sections, and the words of the command lines inside.

#include "HOST_CommandPort.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text((const char *)data, size);
    std::string tag, body, error;
    if (HOST_CommandPort::parseDocument(text.c_str(), tag, body, error))
        HOST_CommandPort::splitWords(body.c_str());
    HOST_CommandPort::splitWords(text.c_str());
    return 0;
}
