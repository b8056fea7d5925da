/*
 * Gives K-DOP trees a polymorphic heap copy and debug polygons, for the four values of K
 * instantiated at the end.
 */
#include "GU_KDOPTree.h"

#include "bv_KDOP.h"
#include "gu_BVDebug.h"

template <int K>
BV_Tree *GU_KDOPTree<K>::copy() const
{
    return new GU_KDOPTree(*this);
}

template <int K>
void GU_KDOPTree<K>::createDebugTree(GU_Detail &gdp, int depth, int prim) const
{
    guAppendDebugTree(this->impl(), gdp, depth, prim);
}

// The member bodies are visible only here, so another K needs its own line.
template class GU_KDOPTree<6>;
template class GU_KDOPTree<14>;
template class GU_KDOPTree<18>;
template class GU_KDOPTree<26>;
