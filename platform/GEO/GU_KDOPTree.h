#ifndef GU_KDOPTREE_H
#define GU_KDOPTREE_H

#include "BV_KDOPTree.h"

class GU_Detail;

// The K-DOP tree of the geometry library, with guide geometry.
template <int K>
class GU_KDOPTree : public BV_KDOPTree<K>
{
public:
    GU_KDOPTree() = default;
    GU_KDOPTree(const GU_KDOPTree &src) = default;

    BV_Tree *copy() const override;
    // Appends the axis boxes of the polytopes at the depth, or of those
    // holding the leaf prim, as polygons (gu_BVDebug.h).
    void createDebugTree(GU_Detail &gdp, int depth, int prim) const;
};

extern template class GU_KDOPTree<6>;
extern template class GU_KDOPTree<14>;
extern template class GU_KDOPTree<18>;
extern template class GU_KDOPTree<26>;

#endif
