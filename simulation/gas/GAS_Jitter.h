#ifndef GAS_JITTER_H
#define GAS_JITTER_H

// The jitter of the seeding operators: a 32-bit hashed linear congruence
// that starts at state 1 on every call, one fraction in [-0.5, 0.5) per
// draw.

#include "SYS_Types.h"

class GAS_Jitter
{
public:
    // A stream at state 1.
    GAS_Jitter() : myState(1) {}
    // The next fraction in [-0.5, 0.5).
    float next();

private:
    uint32 myState;
};

#endif
