#ifndef RBD_NODEENTRYCOMPARE_H
#define RBD_NODEENTRYCOMPARE_H

// Orders the volume collider's node queue: the entry with the smallest
// distance is served first.

#include "rbd_nodeentry.h"

class rbd_nodeentryCompare
{
public:
    // True when a is served after b: a is the farther.
    bool isLess(const rbd_nodeentry *a, const rbd_nodeentry *b) const
    {
        return a->distance > b->distance;
    }
};

#endif
