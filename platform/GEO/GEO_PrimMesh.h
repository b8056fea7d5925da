#ifndef GEO_PRIMMESH_H
#define GEO_PRIMMESH_H

#include "GEO_Hull.h"
#include "GEO_PrimTypeCompat.h"

// A polygonal mesh: a hull whose cells are bilinear patches.
class GEO_PrimMesh : public GEO_Hull
{
public:
    explicit GEO_PrimMesh(GEO_Detail *parent) : GEO_Hull(parent) {}

    unsigned getPrimitiveId() const override { return GEOPRIMMESH; }

    // u runs along the columns, v along the rows, each over the whole grid
    // (including the closing span when wrapped).
    int evaluatePoint(UT_Vector4 &pos, fpreal32 u, fpreal32 v = 0) const override;
};

#endif
