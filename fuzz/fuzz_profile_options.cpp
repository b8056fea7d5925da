// A viewer profile's command line from arbitrary text, as the settings
// dialog's save reads it: taken apart by the viewer's option string and
// written again, then the dialog's options cut out word by word.
// Byte 0 picks the letter and the value count of one more cut; the rest
// is the text.

#include "TIVRO_Settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
// What is left is what stood before the cut and what stood after it.
void
checkCut(const std::string &text, const std::string &left)
{
    if (left.size() > text.size())
        std::abort();
    size_t same = 0;
    while (same < left.size() && left[same] == text[same])
        ++same;
    if (text.compare(text.size() - (left.size() - same), left.size() - same, left, same,
                     left.size() - same) != 0)
        std::abort();
}
} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    const char letter = char(data[0] & 0x7f);
    const int count = (data[0] >> 7) ? 3 : 1;

    checkCut(text, TIVRO_Settings::removeOption(text, letter, count));
    std::string line = TIVRO_Settings::normalizeCommandLine(text);
    static const struct
    {
        char letter;
        int count;
    } cuts[] = {{'r', 1}, {'R', 0}, {'P', 1}, {'c', 0}, {'M', 1}, {'N', 0}, {'L', 1}, {'l', 3}};
    for (const auto &c : cuts)
    {
        const std::string left = TIVRO_Settings::removeOption(line, c.letter, c.count);
        checkCut(line, left);
        line = left;
    }
    TIVRO_Settings::normalizeCommandLine(line);
    return 0;
}
