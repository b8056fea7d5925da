#ifndef RBD_SPHERETREE_H
#define RBD_SPHERETREE_H

// Base of the sphere trees over a geometry's surface (points or edges),
// kept below the geometry as an alternate representation.  A saved state
// keeps which kind of tree the geometry had and its parameters, never the
// tree: a loaded one is built again from the geometry on first use.

#include "RBD_SphereTreeNode.h"
#include "SIM_DataUtils.h"

class PRM_Template;

class RBD_SphereTree : public SIM_Data
{
public:
    // Rebuilds the tree when its geometry changed; null when none could be
    // built.
    virtual const RBD_SphereTreeNode *getRoot() const = 0;
    // The box (m, the geometry's space) around every point the searches read: the points of a
    // point tree, the end points of an edge tree's edges.  False without a root or items.
    bool getItemBounds(UT_Vector3 &lo, UT_Vector3 &hi) const;

protected:
    // Made and destroyed by the data factory of a kind of tree only.
    explicit RBD_SphereTree(const SIM_DataFactory *factory);
    ~RBD_SphereTree() override;

    // The parameters both kinds of tree take: polyconvert, triangulate,
    // polylod and addbarycenter.
    static const PRM_Template *getSphereTreeTemplates();

    // The kind and the parameters are saved, so that a load builds the same
    // tree as the scene gave rather than the default point tree.
    bool getCanBeSavedToDiskSubclass() const override { return true; }
    // The tree was built again or emptied: its item bounds are found anew.
    void forgetItemBounds() { myBoundsKnown = false; }
    // Widens lo .. hi by every point the searches read of node's own items (any: one was
    // seen).
    virtual void addNodeItems(const RBD_SphereTreeNode &node, UT_Vector3 &lo, UT_Vector3 &hi,
                              bool &any) const = 0;

    // Reads the parameters, then marks the tree as to be built from its geometry.
    bool loadSubclass(UT_IStream &is) override;

    // The type name casts compare.
    SIM_DECLARE_CLASSTYPE(RBD_SphereTree)

private:
    mutable bool myBoundsKnown = false;
    mutable bool myBoundsFound = false;
    mutable UT_Vector3 myLo, myHi;
};

#endif
