#ifndef RBD_SPHEREEDGE_H
#define RBD_SPHEREEDGE_H

// An edge of a sphere edge tree: two indices into the tree's point array,
// the smaller first.
struct rbd_sphereedge
{
    // The first end point, p0 < p1.
    int p0;
    // The other end point, p1 > p0.
    int p1;
};

#endif
