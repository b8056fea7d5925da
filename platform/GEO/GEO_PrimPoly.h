#ifndef GEO_PRIMPOLY_H
#define GEO_PRIMPOLY_H

#include "GEO_Face.h"
#include "GEO_PrimTypeCompat.h"

// A polygon (closed) or polyline (open).
class GEO_PrimPoly : public GEO_Face
{
public:
    explicit GEO_PrimPoly(GEO_Detail *parent) : GEO_Face(parent) {}

    unsigned getPrimitiveId() const override { return GEOPRIMPOLY; }

    // True when the polygon turns the same way at every vertex, within the
    // tolerance (fewer than 4 vertices are always convex).
    bool isConvex(fpreal32 tol = 1e-4f) const;

    // Triangles: p0 + u (p1 - p0) + v (p2 - p0); quadrilaterals: bilinear
    // over p0, p1, p2, p3; other polygons: along the chain.
    int evaluateInteriorPoint(UT_Vector4 &pos, fpreal32 u, fpreal32 v) const override;
};

#endif
