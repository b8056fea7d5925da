#ifndef SPY_PICKMASK_H
#define SPY_PICKMASK_H

#include <string>
#include <time.h>
#include <vector>

// The picks of a directory that was left: kept by name together with the
// directory's modification time (nanoseconds), so that they come back only
// on the same names of an unchanged directory.
struct SPY_PickMask
{
    struct timespec time;
    int cursorIndex;
    std::string cursorName;
    std::vector<std::string> picked;   // sorted
};

#endif
