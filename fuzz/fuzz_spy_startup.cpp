// Start-up files of arbitrary bytes loaded into a program that never
// started its terminal.  Includes are renamed so that no file is opened.
// The key map must stay within its codes and a reload must give the same
// bindings.

#include "SPY_App.h"

#include <UT_IStream.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static SPY_App *app = [] {
        SPY_App *a = new SPY_App;
        a->myExitOnQuit = false;
        a->myTerm.setupPlain(-1, -1, 24, 80);
        return a;
    }();
    std::string text((const char *)data, size);
    for (size_t i = text.find("include"); i != std::string::npos;
         i = text.find("include", i + 1))
        text[i + 6] = 'x';
    int first[SPY_MAX_KEYS];
    for (int round = 0; round < 2; round++)
    {
        UT_IStream is(text.data(), (int64)text.size(), UT_ISTREAM_ASCII);
        int n = app->myConfig.loadStream(is, "fuzz");
        if (n < 0)
            std::abort();
        for (int k = 0; k < SPY_MAX_KEYS; k++)
        {
            int f = app->myCommands.function(k);
            if (!(f == SPY_Commands::F_NONE || f == SPY_Commands::F_REPEAT ||
                  (f >= 0 && f < SPY_Commands::F_ROWS)))
                std::abort();
            if (f != SPY_Commands::F_NONE && app->myConfig.unixBinding(k).set)
                std::abort();   // a key is bound one way only
            if (round == 0)
                first[k] = f;
            else if (first[k] != f)
                std::abort();
        }
    }
    return 0;
}
