/*
 * Flattens a geometry into plain arrays of positions, triangle corners and densities, and answers
 * lookups from them. getUpToDate fetches or creates the representation attached to a geometry and
 * runs init, which leads to initAlternateRepresentationSubclass, where the arrays are refilled
 * from a converted copy. Of the queries, getBaryCenter calls init itself, while the others read
 * the arrays as they stand.
 */
#include "SIM_TriangulatedGeometry.h"

#include "GU_ConvertParms.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "SIM_Geometry.h"
#include "SIM_Utils.h"

SIM_TriangulatedGeometry::SIM_TriangulatedGeometry(const SIM_DataFactory *factory)
    : SIM_Data(factory)
{
}

SIM_TriangulatedGeometry::~SIM_TriangulatedGeometry() {}

int
SIM_TriangulatedGeometry::getPointId(int tri, int corner) const
{
    // Corners lie three in a row per triangle, so triangle 2, corner 1 is entry 7.
    const unsigned i = 3u * (unsigned)tri + (unsigned)corner;
    if (tri < 0 || corner < 0 || i >= myCorners.entries())
        return 0;
    return myCorners(i);
}

fpreal32
SIM_TriangulatedGeometry::getPointDensity(int ptnum) const
{
    if (myDensities.entries() == 0)
        return 1.0f;
    // The cast turns a negative number into a huge one, so this single test rejects both ends of
    // the range.
    if ((unsigned)ptnum >= myDensities.entries())
        return 0.0f;
    return myDensities((unsigned)ptnum);
}

fpreal32
SIM_TriangulatedGeometry::getPointDensity(int tri, int corner) const
{
    if (myDensities.entries() == 0)
        return 1.0f;
    return getPointDensity(getPointId(tri, corner));
}

UT_Vector3
SIM_TriangulatedGeometry::getBaryCenter(int tri) const
{
    init();
    fpreal32 d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = getPointDensity(tri, k);
    // Zero total weight would divide by zero, so the plain average is used instead. Densities 1,
    // 1, 2 give (p0 + p1 + 2 * p2) / 4.
    if (d[0] + d[1] + d[2] == 0)
        d[0] = d[1] = d[2] = 1;
    UT_Vector3 sum(0, 0, 0);
    for (int k = 0; k < 3; ++k)
    {
        const UT_Vector4 &p = getPointPos(tri, k);
        sum += UT_Vector3(p.x(), p.y(), p.z()) * d[k];
    }
    return sum / (d[0] + d[1] + d[2]);
}

void
SIM_TriangulatedGeometry::initAlternateRepresentationSubclass(const SIM_Data &parent)
{
    GU_DetailHandle gdh;
    if (!SIM_Geometry::castWithGeometry(&parent, gdh))
        return;
    const GU_Detail *src = gdh.readLock();
    if (src)
    {
        GU_Detail tmp;
        // Conversion rewrites the detail, and the source is only locked for reading, so the work
        // happens on a copy.
        tmp.duplicate(*src, 0);
        GU_ConvertParms parms;
        parms.setFromType(0xFFFFFFFFu);
        parms.setToType(GEOPRIMPOLY);
        parms.lodU = 2.0f;
        parms.lodV = 2.0f;
        parms.preserveGroups = 0;
        tmp.convert(parms);
        // Splits larger polygons to three vertices at most; a quad becomes two triangles.
        tmp.convex(3, nullptr);

        myPoints.entries(0);
        myCorners.entries(0);
        myDensities.entries(0);
        const GEO_PointList &pts = tmp.points();
        for (int i = 0; i < pts.entries(); ++i)
            myPoints.append(pts(i)->getPos());
        // Without the attribute myDensities stays empty, which getPointDensity takes as 1
        // everywhere.
        const int off = tmp.pointAttribs().getOffset("density", 4, GB_ATTRIB_FLOAT);
        if (off >= 0)
            for (int i = 0; i < pts.entries(); ++i)
                myDensities.append(*pts(i)->castAttribData<fpreal32>(off));
        const GEO_PrimList &prims = tmp.primitives();
        for (int i = 0; i < prims.entries(); ++i)
        {
            const GEO_Primitive *prim = prims(i);
            if (!prim || !SIMisTri(*prim))
                continue;
            for (int k = 0; k < 3; ++k)
            {
                const GEO_Point *pt = prim->getVertex(k).getPt();
                // A corner is stored even without a point, because getPrimitiveCount and
                // getPointId rely on exactly three entries per triangle.
                myCorners.append(pt ? pt->getNum() : 0);
            }
        }
    }
    gdh.unlock(src);
}

int64
SIM_TriangulatedGeometry::getMemorySizeSubclass() const
{
    // A position is four 4-byte floats; capacity also counts reserved but unused room.
    return SIM_Data::getMemorySizeSubclass() + 16 * (int64)myPoints.capacity() +
           4 * (int64)myCorners.capacity() + 4 * (int64)myDensities.capacity();
}

const SIM_TriangulatedGeometry *
SIM_TriangulatedGeometry::getUpToDate(const SIM_Data &geometry)
{
    const SIM_TriangulatedGeometry *tri =
        static_cast<const SIM_TriangulatedGeometry *>(SIM_Data::castConstPointerToType(
            geometry.getOrCreateAlternateRepresentation("TriangulatedGeometry",
                                                        "SIM_TriangulatedGeometry"),
            "SIM_TriangulatedGeometry"));
    if (tri)
        tri->init();
    return tri;
}

SIM_IMPLEMENT_DATATYPE(SIM_TriangulatedGeometry, SIM_Data, "TriangulatedGeometry",
                       SIM_Data::getEmptyDopDescription())
