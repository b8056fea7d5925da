#ifndef IGES_ENTITYTRIMPIECE_H
#define IGES_ENTITYTRIMPIECE_H

#include "IGES_EntityCurve.h"

class GD_TrimPiece;

// One piece of a flattened trim loop (a Bezier span in parameter space)
// written as a B-spline curve.
class IGES_EntityTrimPiece : public IGES_EntityCurve
{
public:
    IGES_EntityTrimPiece(IGES_File *file, const GD_TrimPiece *src);

    int getNumVertices() const override { return getOrder(); }
    bool isClosed() const override { return false; }
    bool isRational() const override { return true; }
    bool isPeriodic() const override { return false; }
    int getOrder() const override;
    int getUpperIndex() const override { return getOrder() - 1; }
    void writeKnots() override;
    void writeWeights() override;
    void writeControlPoints() override;
    void getParameterRange(fpreal32 &start, fpreal32 &end) const override;

private:
    const GD_TrimPiece *mySource;
};

#endif
