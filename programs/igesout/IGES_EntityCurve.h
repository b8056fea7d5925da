#ifndef IGES_ENTITYCURVE_H
#define IGES_ENTITYCURVE_H

#include "IGES_Face.h"

// Every curve written goes out as a rational B-spline curve (type 126);
// the subclasses answer the numbers that go into the record.
class GEO_TPSurf;

class IGES_EntityCurve : public IGES_Face
{
public:
    // A curve in the unit square of this surface's parameter space is
    // written in the surface's knot domain.
    void setDomainSurface(const GEO_TPSurf *s) { myDomainSurface = s; }
    const GEO_TPSurf *getDomainSurface() const { return myDomainSurface; }

    explicit IGES_EntityCurve(IGES_File *file);

    void writeParameters() override { writeCurveParameters(); }
    bool canWrite() const override;
    void writeCurveParameters();

    virtual int getNumVertices() const = 0;
    virtual bool isClosed() const = 0;
    virtual bool isRational() const = 0;
    virtual bool isPeriodic() const = 0;
    virtual int getOrder() const = 0;
    virtual int getUpperIndex() const = 0;
    virtual void writeKnots() = 0;
    virtual void writeWeights() = 0;
    virtual void writeControlPoints() = 0;
    virtual void getParameterRange(fpreal32 &start, fpreal32 &end) const = 0;

private:
    const GEO_TPSurf *myDomainSurface = nullptr;
};

#endif
