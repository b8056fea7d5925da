/*
 * Declares an entity with two separate sets of state: members filled from a record, used to build
 * geometry, and a source curve, used to answer the write-side queries. The constructor argument
 * decides which side is in use.
 */
#ifndef IGES_ENTITYBSPLINECURVE_H
#define IGES_ENTITYBSPLINECURVE_H

#include "IGES_EntityCurve.h"
#include "UT_Vector3.h"

#include <vector>

class GB_NUBBasis;
class GEO_Curve;

// Rational B-spline curve (type 126): read into a NURBS curve or a
// profile curve, and written from a NURBS curve primitive.
class IGES_EntityBSplineCurve : public IGES_EntityCurve
{
public:
    // Leave src null to read a record. A given curve is held by plain pointer and must outlive the
    // entity.
    IGES_EntityBSplineCurve(IGES_File *file, const GEO_Curve *src = nullptr);

    int readParameters(IGES_InText &in) override;
    int buildGeometry(GU_Detail *gdp) override;
    std::vector<GD_Face *> *buildProfiles(GD_Detail *gdp) override;
    int markForDeletion() override { return markPrimitiveForDeletion(); }
    fpreal32 getStartParam(int) const override { return myStartParam; }
    fpreal32 getEndParam(int) const override { return myEndParam; }

    // Static because the surface entity applies fixEndCondition to its u and v bases too.
    static bool fixBasisEndCondition(GB_NUBBasis *basis, bool periodic);
    // fixBasisEndCondition for a wrapped curve; an open one keeps its knots.
    static bool fixEndCondition(GB_NUBBasis *basis, bool periodic, bool wrapped);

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

    const std::vector<fpreal32> &getKnots() const { return myKnots; }
    const std::vector<fpreal32> &getWeights() const { return myWeights; }
    const std::vector<UT_Vector3> &getCVs() const { return myCVs; }

private:
    int builtVertexCount() const;
    bool wraps() const;

    int myNumCVs = 0;
    // Degree + 1, as the record stores the degree.
    int myOrder = 0;
    int myPlanar = 0;
    int myClosed = 0;
    // Nonzero means the weights are ignored and the result is not rational.
    int myPolynomial = 0;
    int myPeriodic = 0;
    // Holds myNumCVs + myOrder values after a successful read; the weights and points hold
    // myNumCVs each.
    std::vector<fpreal32> myKnots;
    std::vector<fpreal32> myWeights;
    std::vector<UT_Vector3> myCVs;
    fpreal32 myStartParam = 0;
    fpreal32 myEndParam = 1;
    fpreal32 myNormal[3] = {0, 0, 0};
    const GEO_Curve *mySource;
};

#endif
