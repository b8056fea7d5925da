#include "UT_OutStreamCheck.h"

#include <atomic>
#include <ostream>

namespace
{

// Constant-initialised: set before any writer of a static initialiser runs.
std::atomic<UT_OutStreamCheck> theCheck(nullptr);

} // namespace

UT_OutStreamCheck
UTsetOutStreamCheck(UT_OutStreamCheck check)
{
    return theCheck.exchange(check, std::memory_order_acq_rel);
}

bool
UTrunOutStreamCheck(std::ostream &os, const char *operation, const char *path)
{
    if (UT_OutStreamCheck check = theCheck.load(std::memory_order_acquire))
        return check(os, operation, path);
    return !os.fail();
}
