#ifndef GU_OBBTREE_H
#define GU_OBBTREE_H

#include "BV_OBBTree.h"

class GU_Detail;

// The oriented-box tree of the geometry library, with guide geometry.
class GU_OBBTree : public BV_OBBTree
{
public:
    GU_OBBTree() = default;
    GU_OBBTree(const GU_OBBTree &src) = default;

    BV_Tree *copy() const override;
    // Appends the boxes at the depth, or those holding the leaf prim, as
    // polygons (gu_BVDebug.h).
    void createDebugTree(GU_Detail &gdp, int depth, int prim) const;
};

#endif
