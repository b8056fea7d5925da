// Paths of opdef URLs through the channel's parsing and quoting: the host
// command it builds splits, by the host's rules, into exactly the
// command, its option, the file and the two parts of the URL.

#include "HOST_CommandPort.h"
#include "OpdefChannel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string path((const char *)data, size);
    if (path.find('\0') != std::string::npos)
        return 0;
    std::string op, section;
    if (!OpdefChannel::parsePath(path, op, section))
        return 0;
    const std::string file = "/tmp/opdef\\dir/section";
    const std::string command = OpdefChannel::buildCommand(file, op, section);
    const std::vector<std::string> words = HOST_CommandPort::splitWords(command.c_str());
    if (words.size() != 5 || words[0] != "otcontentsave" || words[1] != "-o"
        || words[2] != file || words[3] != op || words[4] != section)
        abort();
    return 0;
}
