#include "UT_ErrorManager.h"

#include <ostream>

bool
UTcheckOutStream(std::ostream &os, const char *operation, const char *path)
{
    (void)operation;
    (void)path;
    // Until error records exist, judge the stream's own state.
    return !os.fail();
}
