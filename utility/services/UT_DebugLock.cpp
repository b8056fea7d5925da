/*
 * The report runs in the derived destructor, while the base lock holding the count still exists.
 */
#include "UT_DebugLock.h"

#include <cstdio>

UT_DebugLock::~UT_DebugLock()
{
    fprintf(stderr, "Lock[%s]: %d collisions\n", myName ? myName : "", (int)getCollisions());
}
