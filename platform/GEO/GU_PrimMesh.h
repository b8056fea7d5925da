#ifndef GU_PRIMMESH_H
#define GU_PRIMMESH_H

#include "GEO_PrimMesh.h"

class GU_Detail;

// The mesh kind a GU_Detail makes.
class GU_PrimMesh : public GEO_PrimMesh
{
public:
    explicit GU_PrimMesh(GEO_Detail *parent) : GEO_PrimMesh(parent) {}

    // A rows x cols mesh; with append_pts each vertex gets a new point at
    // the origin (in vertex order).  Null for no detail or a bad size.
    static GU_PrimMesh *build(GU_Detail *gdp, int rows, int cols,
                              GEO_SurfaceType type = GEO_PATCH_QUADS, int wrapu = 0,
                              int wrapv = 0, int append_pts = 1);
};

#endif
