/*
 * Declares the surface entity that either holds a record that was read or points to a source
 * surface to be written.
 */
#ifndef IGES_ENTITYBSPLINESURFACE_H
#define IGES_ENTITYBSPLINESURFACE_H

#include "IGES_Entity.h"
#include "UT_RefMatrix.h"
#include "UT_Vector3.h"

#include <vector>

class GEO_TPSurf;

// Rational B-spline surface (type 128): read into a NURBS surface and
// written from one.
class IGES_EntityBSplineSurface : public IGES_Entity
{
public:
    // src is held by plain pointer and must outlive the entity; leave it null for reading.
    IGES_EntityBSplineSurface(IGES_File *file, const GEO_TPSurf *src = nullptr);
    int readParameters(IGES_InText &in) override;
    int buildGeometry(GU_Detail *gdp) override;
    void applyColor(GU_Detail *gdp) override { applyOwnColor(gdp); }
    void writeParameters() override;
    bool canWrite() const override;

    int getUCount() const { return myUCount; }
    int getVCount() const { return myVCount; }
    const UT_RefMatrix<fpreal32> &getWeights() const { return myWeights; }

private:
    // closed must be the result of repeats, not the bare record flag, or distinct points would be
    // dropped.
    static int builtCount(int count, int order, int closed, int periodic);
    bool repeats(bool along_u) const;

    int myUCount = 0, myVCount = 0, myUOrder = 0, myVOrder = 0;
    int myUClosed = 0, myVClosed = 0, myPolynomial = 0, myUPeriodic = 0, myVPeriodic = 0;
    // Each holds count + order values after a successful read.
    std::vector<fpreal32> myUKnots, myVKnots;
    // Rows follow v and columns follow u, as in myCVs.
    UT_RefMatrix<fpreal32> myWeights;
    UT_RefMatrix<UT_Vector3> myCVs;
    fpreal32 myU0 = 0, myU1 = 1, myV0 = 0, myV1 = 1;
    const GEO_TPSurf *mySource;
    // Set on the first build attempt, whether or not it succeeds.
    bool myBuilt = false;
};

#endif
