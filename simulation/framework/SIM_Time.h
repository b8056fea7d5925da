#ifndef SIM_TIME_H
#define SIM_TIME_H

// A simulation time in seconds.  Two times count as equal when their
// difference, narrowed to single precision, is at most 1e-5.

#include "SYS_Types.h"

#include <cmath>

// A time or a time span, in seconds.
typedef fpreal64 SIM_Time;

// The largest difference (s) of two times that count as equal.
static constexpr fpreal32 SIM_TIME_TOLERANCE = 1e-5f;

// Whether a and b (s) are within SIM_TIME_TOLERANCE of each other.
inline bool
SIMtimesEqual(const SIM_Time &a, const SIM_Time &b)
{
    return (fpreal32)std::fabs(a - b) <= SIM_TIME_TOLERANCE;
}

#endif
