/*
 * Presents a polygon to the curve writer as a linear curve, with the vertex count and closure
 * taken from the face.
 */
#ifndef IGES_ENTITYPOLYPROFILE_H
#define IGES_ENTITYPOLYPROFILE_H

#include "IGES_EntityCurve.h"

// A polygon profile curve written as a linear B-spline curve.
class IGES_EntityPolyProfile : public IGES_EntityCurve
{
public:
    // src must be non-null and outlive this entity, as the queries below read it directly.
    IGES_EntityPolyProfile(IGES_File *file, const GEO_Face *src);

    int getNumVertices() const override { return mySource->getVertexCount(); }
    bool isClosed() const override { return mySource->isClosed(); }
    bool isRational() const override { return true; }
    bool isPeriodic() const override { return false; }
    // Order 2 means degree 1, which gives straight segments between vertices.
    int getOrder() const override { return 2; }
    int getUpperIndex() const override;
    void writeKnots() override;
    void writeWeights() override;
    void writeControlPoints() override;
    void getParameterRange(fpreal32 &start, fpreal32 &end) const override;

private:
    const GEO_Face *mySource;
};

#endif
