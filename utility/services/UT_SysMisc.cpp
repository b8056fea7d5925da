/*
 * Thin wrappers around system calls for the process's stack limit and the machine's host name.
 */
#include "UT_SysMisc.h"

#include "UT_String.h"

#include <sys/resource.h>
#include <unistd.h>

void
raiseStackLimit()
{
    static bool theDone = false;
    if (theDone)
        return;
    // Set before the attempt, so a failed call is not repeated later.
    theDone = true;

    const rlim_t want = 67108864; // 64 MiB
    struct rlimit lim;
    if (::getrlimit(RLIMIT_STACK, &lim) != 0)
        return;
    if (lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur < want)
    {
        lim.rlim_cur = want;
        (void)::setrlimit(RLIMIT_STACK, &lim);
    }
}

int
UTgetHostName(UT_String &name)
{
    char buf[1024];
    int result = ::gethostname(buf, sizeof(buf));
    // gethostname need not terminate a name it cut.
    buf[sizeof(buf) - 1] = '\0';
    // On failure name keeps its previous value.
    if (result == 0)
        name.harden(buf);
    return result;
}
