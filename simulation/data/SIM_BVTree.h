#ifndef SIM_BVTREE_H
#define SIM_BVTREE_H

// The working bounding-volume tree of a geometry data: an alternate
// representation that starts as a copy of the geometry's "BVStructure" and
// is built or refit by its user.  Never saved.

#include "SIM_BVTreeBase.h"

class BV_LeafIterator;

class SIM_BVTree : public SIM_BVTreeBase
{
public:
    // Null when no tree was ever created.
    BV_Tree *getTree();
    const BV_Tree *getTree() const;
    void createTree(simBVTreeType kind, BV_LeafIterator &it);
    // Refits the boxes, or rebuilds when the leaf count changed.
    void updateExtents(BV_LeafIterator &it);

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getBVTreeDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_BVTree(const SIM_DataFactory *factory);
    ~SIM_BVTree() override;

    // The guide: the tree's volumes at the "guidedepth" (or of the leaf "guideprim") in
    // "guidecolor", rebuilt at every time; nothing without a tree or either option.
    SIM_Guide *createGuideObjectSubclass() const override;
    void buildGuideGeometrySubclass(const SIM_RootData &root, const SIM_Options &options,
                                    const GU_DetailHandle &gdh, UT_DMatrix4 *xform,
                                    const SIM_Time &t) const override;
    // Derived from its geometry: shares the tree of the geometry's "BVStructure" when it has one
    // (nothing to redo when a tree is built), and is never written to a file.
    bool getIsAlternateRepresentationSubclass() const override { return true; }
    void initAlternateRepresentationSubclass(const SIM_Data &parent) override;
    bool getCanBeSavedToDiskSubclass() const override { return false; }

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_BVTree)
};

#endif
