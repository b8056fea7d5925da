/*
 * Gives the oriented-box tree a polymorphic heap copy and its debug polygons.
 */
#include "GU_OBBTree.h"

#include "bv_OBB.h"
#include "gu_BVDebug.h"

BV_Tree *GU_OBBTree::copy() const
{
    return new GU_OBBTree(*this);
}

void GU_OBBTree::createDebugTree(GU_Detail &gdp, int depth, int prim) const
{
    guAppendDebugTree(impl(), gdp, depth, prim);
}
