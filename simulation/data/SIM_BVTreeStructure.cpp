/*
 * Builds a tree and writes or reads it as part of the simulation data. saveSubclass and
 * loadSubclass must treat the same items in the same order: the base data, an option packet, the
 * kind, then the tree if there is one.
 */
#include "SIM_BVTreeStructure.h"

#include "BV_Tree.h"
#include "UT_IStream.h"
#include "UT_OStream.h"

SIM_BVTreeStructure::SIM_BVTreeStructure(const SIM_DataFactory *factory) : SIM_BVTreeBase(factory)
{
}

SIM_BVTreeStructure::~SIM_BVTreeStructure() {}

void
SIM_BVTreeStructure::createTree(simBVTreeType kind, BV_LeafIterator &it)
{
    createMyTree(kind);
    if (myTree)
        myTree->build(it);
}

void
SIM_BVTreeStructure::saveSubclass(std::ostream &os) const
{
    SIM_Data::saveSubclass(os);
    saveOptionPacket(os, "SIM_BVTreeStructure", nullptr);
    // The kind written follows the tree's presence: a kind set without a tree goes out as -1,
    // which tells the loader that no tree data follows.
    const int kind = myTree ? (int)myTreeType : -1;
    UTwrite(os, &kind, 1);
    if (myTree)
        myTree->save(os, true);
}

bool
SIM_BVTreeStructure::loadSubclass(UT_IStream &is)
{
    if (!SIM_Data::loadSubclass(is))
        return false;
    if (!loadOptionPacket(is, "SIM_BVTreeStructure", nullptr))
        return false;
    int kind = -1;
    if ((is.isBinary() ? is.bread(&kind, 1) : is.aread(&kind, 1)) != 1)
        return false;
    // A kind no tree exists for is refused rather than kept as no tree.
    if (kind >= 0 && !isKnownKind(kind))
        return false;
    if (kind >= 0)
    {
        createMyTree((simBVTreeType)kind);
        // The kind is 0 to 4 here and newTree has a case for each, so myTree is not null.
        if (!myTree->load(is, true))
            return false;
    }
    else
    {
        delete myTree;
        myTree = nullptr;
        myTreeType = SIM_BVTREE_NONE;
    }
    setNeedsInitialization(false);
    return true;
}

SIM_IMPLEMENT_DATATYPE(SIM_BVTreeStructure, SIM_BVTreeBase, "Bounding Volume Tree Structure",
                       SIM_Data::getEmptyDopDescription())
