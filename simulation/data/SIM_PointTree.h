#ifndef SIM_POINTTREE_H
#define SIM_POINTTREE_H

// A search tree over the points of the geometry that holds it, made again
// whenever that geometry changes.  A cache: never saved.

#include "SIM_DataUtils.h"

#include <memory>

class GEO_PointTree;

class SIM_PointTree : public SIM_Data
{
public:
    // Built from the parent geometry's points, in its own space, when
    // needed; never null.
    const GEO_PointTree *getTree() const;

protected:
    explicit SIM_PointTree(const SIM_DataFactory *factory);
    ~SIM_PointTree() override;

    bool getIsAlternateRepresentationSubclass() const override { return true; }
    bool getCanBeSavedToDiskSubclass() const override { return false; }
    void initAlternateRepresentationSubclass(const SIM_Data &parent) override;

    SIM_DECLARE_DATATYPE(SIM_PointTree)

    std::unique_ptr<GEO_PointTree> myTree;
};

#endif
