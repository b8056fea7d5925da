/*
 * Appends a mesh, sizes it, and then optionally gives each vertex a new point.
 */
#include "GU_PrimMesh.h"

#include "GU_Detail.h"

GU_PrimMesh *
GU_PrimMesh::build(GU_Detail *gdp, int rows, int cols, GEO_SurfaceType type, int wrapu, int wrapv,
                   int append_pts)
{
    // Multiplying in 64 bits tests the limit before rows * cols is formed as an int below.
    if (!gdp || rows < 1 || cols < 1 || int64(rows) * cols > (int64(1) << 30))
        return nullptr;
    GU_PrimMesh *m = static_cast<GU_PrimMesh *>(gdp->appendPrimitive(GEOPRIMMESH));
    m->setSize(rows, cols);
    m->setSurfaceType(type);
    m->setWrapU(wrapu != 0);
    m->setWrapV(wrapv != 0);
    if (append_pts)
        for (int i = 0, n = rows * cols; i < n; ++i)
            m->getVertex(i).setPt(gdp->insertPoint());
    return m;
}
