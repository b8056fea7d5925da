#include "RBD_SphereTreeNode.h"

#include <cmath>

RBD_SphereTreeNode::RBD_SphereTreeNode()
    : center(0, 0, 0), radius(0), child1(nullptr), child2(nullptr)
{
}

RBD_SphereTreeNode::~RBD_SphereTreeNode()
{
    delete child1;
    delete child2;
}

int
RBD_SphereTreeNode::splitAxis(const UT_Vector3 &e)
{
    const fpreal32 dx = std::fabs(e.x()), dy = std::fabs(e.y()), dz = std::fabs(e.z());
    if (dx >= dy)
        return dz >= dx ? 2 : 0;
    return dz >= dy ? 2 : 1;
}
