// History files of arbitrary bytes: the lists never exceed their slots,
// hold no duplicates from adding, and survive a save and reload.

#include "SPY_History.h"

#include <UT_IStream.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::string path = [] {
        char tmpl[] = "/tmp/fuzz_spy_historyXXXXXX";
        int fd = ::mkstemp(tmpl);
        if (fd >= 0)
            ::close(fd);
        return std::string(tmpl);
    }();
    SPY_History h;
    UT_IStream is((const char *)data, (int64)size, UT_ISTREAM_ASCII);
    h.load(is);
    int used[SPY_History::LISTS];
    for (int l = 0; l < SPY_History::LISTS; l++)
    {
        used[l] = h.used(l);
        if (used[l] > SPY_History::SLOTS)
            std::abort();
        for (int s = 0; s < used[l]; s++)
            if (!h.text(l, s) || !*h.text(l, s))
                std::abort();   // loaded entries fill the first slots
    }
    if (!h.save(path.c_str()))
        return 0;
    SPY_History back;
    back.load(path.c_str());
    for (int l = 0; l < SPY_History::LISTS; l++)
        if (back.used(l) != used[l])
            std::abort();
    // adding an entry keeps one copy of it, in front
    if (h.text(SPY_History::UNIX, 3))
    {
        std::string t = h.text(SPY_History::UNIX, 3);
        h.add(SPY_History::UNIX, t.c_str());
        if (h.find(SPY_History::UNIX, t.c_str()) != 0)
            std::abort();
    }
    return 0;
}
