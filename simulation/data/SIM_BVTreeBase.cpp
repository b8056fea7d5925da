/*
 * Keeps the one owned tree in step with its kind. createMyTree swaps the tree, makeEqualSubclass
 * replaces it with a copy of the source's, and the destructor frees it. The tree that createMyTree
 * leaves is empty, so derived classes fill it afterwards.
 */
#include "SIM_BVTreeBase.h"

#include "GU_KDOPTree.h"
#include "GU_OBBTree.h"

SIM_BVTreeBase::SIM_BVTreeBase(const SIM_DataFactory *factory)
    : SIM_Data(factory), myTree(nullptr), myTreeType(SIM_BVTREE_NONE)
{
}

SIM_BVTreeBase::~SIM_BVTreeBase() { delete myTree; }

BV_Tree *
SIM_BVTreeBase::newTree(int kind)
{
    switch (kind)
    {
    case SIM_BVTREE_OBB:
        return new GU_OBBTree();
    case SIM_BVTREE_KDOP6:
        return new GU_KDOPTree<6>();
    case SIM_BVTREE_KDOP14:
        return new GU_KDOPTree<14>();
    case SIM_BVTREE_KDOP18:
        return new GU_KDOPTree<18>();
    case SIM_BVTREE_KDOP26:
        return new GU_KDOPTree<26>();
    default:
        return nullptr;
    }
}

void
SIM_BVTreeBase::createMyTree(simBVTreeType kind)
{
    // A tree of the same kind is kept with its contents, so the caller can build or refit it in
    // place.
    if (kind == myTreeType && myTree)
        return;
    delete myTree;
    myTreeType = kind;
    myTree = newTree(kind);
}

void
SIM_BVTreeBase::makeEqualSubclass(const SIM_Data *source)
{
    SIM_Data::makeEqualSubclass(source);
    delete myTree;
    myTree = nullptr;
    const SIM_BVTreeBase *src =
        static_cast<const SIM_BVTreeBase *>(castConstPointerToType(source, "SIM_BVTreeBase"));
    if (!src)
        return;
    myTreeType = src->myTreeType;
    // Both objects delete their tree when destroyed, so the pointer itself must not be shared.
    if (src->myTree)
        myTree = src->myTree->copy();
}

int64
SIM_BVTreeBase::getMemorySizeSubclass() const
{
    int64 size = SIM_Data::getMemorySizeSubclass();
    if (myTree)
        size += myTree->getMemoryUsage();
    return size;
}

SIM_IMPLEMENT_CLASSTYPE(SIM_BVTreeBase, SIM_Data)
