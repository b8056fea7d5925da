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
    CLO_BVLeafIterator(const GU_ConstDetailHandle &gdh, const UT_DMatrix4 &xform,
                       const SIM_Time &interval, fpreal32 radius, bool startOnly);
    ~CLO_BVLeafIterator() override;

    fpreal32 getVertexRadius() const override { return myRadius; }
    fpreal32 getLeafRadius(int) const { return myRadius; }

protected:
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
