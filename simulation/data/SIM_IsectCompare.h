#ifndef SIM_ISECTCOMPARE_H
#define SIM_ISECTCOMPARE_H

// Orders intersection records in a UT_PriorityQueue: the record with the
// smaller depth (the deeper contact) is served first.

#include "SIM_Isect.h"

class SIM_IsectCompare
{
public:
    // Queue order: the deepest event (most negative depth) comes out first.
    bool isLess(const SIM_Isect *a, const SIM_Isect *b) const { return a->depth > b->depth; }
};

#endif
