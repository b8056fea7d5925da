#ifndef SIM_POINTTREE_H
#define SIM_POINTTREE_H

// A search tree over the points of the geometry that holds it, in the
// space its geometry transform maps to; made again whenever that geometry
// changes.  Never saved.

#include "SIM_DataUtils.h"

class GEO_PointTree;

class SIM_PointTree : public SIM_Data
{
public:
    // Built first when needed; null only when never built from a parent.
    const GEO_PointTree *getTree() const;

protected:
    // Made by the data factory only.
    explicit SIM_PointTree(const SIM_DataFactory *factory);
    ~SIM_PointTree() override;

    // SIM_Data's hooks: no tree; derived from its geometry (never written to a file): the tree of
    // its points placed by the geometry's transform; the bytes held with the tree's.
    void initializeSubclass() override;
    bool getIsAlternateRepresentationSubclass() const override { return true; }
    bool getCanBeSavedToDiskSubclass() const override { return false; }
    void initAlternateRepresentationSubclass(const SIM_Data &parent) override;
    int64 getMemorySizeSubclass() const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_PointTree)

    // The tree (owned; null: none).
    GEO_PointTree *myTree;
};

#endif
