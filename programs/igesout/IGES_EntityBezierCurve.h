/*
 * Declares a write-side curve entity that keeps only a pointer to its Bezier source and computes
 * each answer from it on request.
 */
#ifndef IGES_ENTITYBEZIERCURVE_H
#define IGES_ENTITYBEZIERCURVE_H

#include "IGES_EntityCurve.h"

class GEO_Curve;

// A 3D Bezier curve primitive written as a B-spline curve.
class IGES_EntityBezierCurve : public IGES_EntityCurve
{
public:
    // The source must be non-null and outlive the entity.
    IGES_EntityBezierCurve(IGES_File *file, const GEO_Curve *src);

    int getNumVertices() const override;
    bool isClosed() const override;
    bool isRational() const override;
    bool isPeriodic() const override;
    int getOrder() const override;
    int getUpperIndex() const override;
    void writeKnots() override;
    void writeWeights() override;
    void writeControlPoints() override;
    void getParameterRange(fpreal32 &start, fpreal32 &end) const override;

private:
    const GEO_Curve *mySource;
};

#endif
