#ifndef RBD_SPHEREEDGE_H
#define RBD_SPHEREEDGE_H

// An edge of a sphere edge tree: two indices into the tree's point array,
// the smaller first.
struct rbd_sphereedge
{
    // The two end points, p0 < p1.
    int p0;
    int p1;
};

#endif
