#ifndef RBD_SPHEREEDGETREE_H
#define RBD_SPHEREEDGETREE_H

// A sphere tree over the edges of its parent geometry (face and hull
// edges, and spokes from convex polygons' barycentres), in the geometry's
// frame.  Built on first use and rebuilt when the geometry changes; a
// saved state keeps its kind and parameters, not the tree.

#include "RBD_SphereEdgeTreeNode.h"
#include "RBD_SphereTree.h"
#include "SIM_OptionsUser.h"
#include "UT_Vector3Array.h"

class GEO_Point;
class SIM_Geometry;
class UT_HashTable;

class RBD_SphereEdgeTree : public RBD_SphereTree, public SIM_OptionsUser
{
public:
    // The root of the tree over the edges, brought up to date first; null without edges.
    const RBD_SphereTreeNode *getRoot() const override;
    // The point (m, the geometry's space) an edge index refers to (the origin for an index out of
    // range).
    UT_Vector3 getPoint(int index) const;
    // The point array as it stands, without bringing the tree up to date.
    const UT_Vector3Array &getPoints() const { return myPoints; }

    // Replaces the tree by one over the edges of geometry (may be null).
    void buildSphereEdgeTree(const SIM_Geometry *geometry);
    // Adds the edge {a, b} unless seen before; whether it was added.
    static bool addEdge(UT_RefArray<rbd_sphereedge> &edges, UT_HashTable &seen, int a, int b);
    // The point carries a non-zero integer or a float of at least 0.5 in
    // the attribute at either offset (negative: absent).
    bool isDisabled(const GEO_Point &point, int intOffset, int floatOffset) const;

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getSphereEdgeTreeDopDescription();

protected:
    // Made and destroyed by the data factory only.
    explicit RBD_SphereEdgeTree(const SIM_DataFactory *factory);
    ~RBD_SphereEdgeTree() override;

    // The data hooks: reset to the defaults, the memory the tree holds (bytes), and the
    // build from the parent geometry as an alternate representation.
    void initializeSubclass() override;
    int64 getMemorySizeSubclass() const override;
    bool getIsAlternateRepresentationSubclass() const override { return true; }
    void addNodeItems(const RBD_SphereTreeNode &node, UT_Vector3 &lo, UT_Vector3 &hi,
                      bool &any) const override;
    void initAlternateRepresentationSubclass(const SIM_Data &parent) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(RBD_SphereEdgeTree)

    RBD_SphereEdgeTreeNode *myRoot;
    UT_Vector3Array myPoints;
};

#endif
