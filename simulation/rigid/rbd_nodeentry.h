#ifndef RBD_NODEENTRY_H
#define RBD_NODEENTRY_H

// A sphere-tree node waiting in the volume collider's search, with the
// signed distance from its sphere to the other object's surface.

class RBD_SphereTreeNode;

struct rbd_nodeentry
{
    // The node waiting.
    const RBD_SphereTreeNode *node;
    // The signed distance (m) from its sphere to the surface; negative inside.
    float distance;
};

#endif
