#ifndef RBD_SPHEREPOINTTREE_H
#define RBD_SPHEREPOINTTREE_H

// A sphere tree over sample points of its parent geometry (its points and
// the barycentres of its convex polygons), in the geometry's frame.  Built
// on first use and rebuilt when the geometry changes; a saved state keeps
// its kind and parameters, not the tree.

#include "RBD_SpherePointTreeNode.h"
#include "RBD_SphereTree.h"
#include "SIM_OptionsUser.h"

class RBD_SpherePointTree : public RBD_SphereTree, public SIM_OptionsUser
{
public:
    // The root of the tree over the points, brought up to date first; null without points.
    const RBD_SphereTreeNode *getRoot() const override;
    // Replaces the tree by one over the points.
    void buildSpherePointTree(const UT_Vector3Array &points);

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getSpherePointTreeDopDescription();

protected:
    // Made and destroyed by the data factory only.
    explicit RBD_SpherePointTree(const SIM_DataFactory *factory);
    ~RBD_SpherePointTree() override;

    // The data hooks: reset to the defaults, the memory the tree holds (bytes), and the
    // build from the parent geometry as an alternate representation.
    void initializeSubclass() override;
    int64 getMemorySizeSubclass() const override;
    bool getIsAlternateRepresentationSubclass() const override { return true; }
    void addNodeItems(const RBD_SphereTreeNode &node, UT_Vector3 &lo, UT_Vector3 &hi,
                      bool &any) const override;
    void initAlternateRepresentationSubclass(const SIM_Data &parent) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(RBD_SpherePointTree)

    RBD_SpherePointTreeNode *myRoot;
};

#endif
