// Interface scripts (the framework's own language) parsed from arbitrary
// bytes: a parse either keeps statements with names and values, or fails
// with a line number within the text and keeps nothing.

#include "AP_UIScript.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    AP_UIScript script;
    const char *text = reinterpret_cast<const char *>(data);
    int lines = 1;
    for (size_t i = 0; i < size; ++i)
        lines += data[i] == '\n';
    if (script.parse(text, size))
    {
        for (const AP_UIScript::Assignment &a : script.getAssignments())
            if (a.name.empty() || a.line < 1 || a.line > lines)
                std::abort();
    }
    else if (!script.getAssignments().empty() || script.getErrorLine() > lines ||
             script.getError().empty())
        std::abort();
    return 0;
}
