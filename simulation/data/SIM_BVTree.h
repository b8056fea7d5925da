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
    explicit SIM_BVTree(const SIM_DataFactory *factory);
    ~SIM_BVTree() override;

    SIM_Guide *createGuideObjectSubclass() const override;
    void buildGuideGeometrySubclass(const SIM_RootData &root, const SIM_Options &options,
                                    const GU_DetailHandle &gdh, UT_DMatrix4 *xform,
                                    const SIM_Time &t) const override;
    bool getIsAlternateRepresentationSubclass() const override { return true; }
    void initAlternateRepresentationSubclass(const SIM_Data &parent) override;
    bool getCanBeSavedToDiskSubclass() const override { return false; }

    SIM_DECLARE_DATATYPE(SIM_BVTree)
};

#endif
