/*
 * Steps the state, scrambles it with shifts and adds, then makes a float in [1, 2) from 23 of its
 * bits and subtracts 1.5.
 */
#include "GAS_Jitter.h"

#include <cstring>

float
GAS_Jitter::next()
{
    myState = myState * 1664525u + 1013904223u;
    uint32 h = ~(myState << 16) + myState;
    h ^= h >> 5;
    h *= 9u;
    h ^= h >> 13;
    h += ~(h << 9);
    h ^= h >> 17;
    const uint32 bits = (h & 0x7FFFFFu) | 0x3F800000u;
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f - 1.5f;
}
