#ifndef SIM_BVTREESTRUCTURE_H
#define SIM_BVTREESTRUCTURE_H

// A bounding-volume tree saved and loaded with the simulation: the kind as
// one 32-bit integer (-1 without a tree), then the tree's own binary form.

#include "SIM_BVTreeBase.h"

class BV_LeafIterator;

class SIM_BVTreeStructure : public SIM_BVTreeBase
{
public:
    // Builds a tree of the kind over the leaves (none for SIM_BVTREE_NONE).
    void createTree(simBVTreeType kind, BV_LeafIterator &it);
    // The tree (null when none).
    const BV_Tree *getTree() const { return myTree; }

protected:
    // Made by the data factory only.
    explicit SIM_BVTreeStructure(const SIM_DataFactory *factory);
    ~SIM_BVTreeStructure() override;

    // The tree's kind (-1: none) and the tree itself saved and loaded; false on a bad stream or an
    // unknown kind.
    void saveSubclass(std::ostream &os) const override;
    bool loadSubclass(UT_IStream &is) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_BVTreeStructure)
};

#endif
