#ifndef CLO_BVLEAFITERATOR_H
#define CLO_BVLEAFITERATOR_H

// The triangles of a cloth geometry as bounding-volume leaves.  Every
// vertex is given at its start position (moved back by the interval times
// its "v") and, for trees over the motion, once more where it stands.
// Triangles with "noclothcloth" set are disabled.

#include "GU_BVLeafIterator.h"
#include "SIM_Time.h"

class GEO_Point;

class CLO_BVLeafIterator : public GU_BVLeafIterator
{
public:
    // The triangles of gdh under xform, each vertex moved back by interval (s) times its
    // velocity and given radius (m); with startOnly the vertices are given once, at the start.
    CLO_BVLeafIterator(const GU_ConstDetailHandle &gdh, const UT_DMatrix4 &xform,
                       const SIM_Time &interval, fpreal32 radius, bool startOnly);
    // Nothing to release: the geometry belongs to the handle.
    ~CLO_BVLeafIterator() override;

    // The radius (m) around every vertex and every leaf.
    fpreal32 getVertexRadius() const override { return myRadius; }
    fpreal32 getLeafRadius(int) const { return myRadius; }

protected:
    // GU_BVLeafIterator's steps over the triangles and their vertices (twice each over the
    // motion unless startOnly); disabled are the triangles with "noclothcloth" set.
    void advanceSubclass() override;
    void rewindSubclass() override;
    UT_Vector3 calcBarycenterSubclass() const override;
    bool isDisabledSubclass() const override;
    void advanceVertexSubclass() override;
    void rewindVertexSubclass() override;
    UT_Vector4 getVertexSubclass() override;

private:
    void skipToTriangle();
    UT_Vector3 velocityOf(const GEO_Point *pt) const;

    double myInterval;
    bool myStartOnly;
    fpreal32 myRadius;
    bool mySecondVisit;
    int myIntOffset;
    int myFloatOffset;
    int myVelOffset;
};

#endif
