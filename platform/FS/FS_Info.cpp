/*
 * Translates the class's mode bits into those of access() and asks about the path.
 */
#include "FS_Info.h"

#include <unistd.h>

bool
FS_Info::hasAccess(int mode) const
{
    if (myPath.empty())
        return false;
    int how = 0;
    if (mode & READ)
        how |= R_OK;
    if (mode & WRITE)
        how |= W_OK;
    if (mode & EXECUTE)
        how |= X_OK;
    return ::access(myPath.c_str(), how ? how : F_OK) == 0;
}
