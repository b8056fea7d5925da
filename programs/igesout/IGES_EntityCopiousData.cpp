/*
 * Turns point-list records into polygons and polygons into point-list records. With a source face
 * the entity is set up for writing, and writeParameters() walks that face's vertices. Otherwise
 * readParameters() fills myPoints, reducing three tuple layouts to plain 3D points, and
 * buildGeometry() makes one polygon from them.
 */
#include "IGES_EntityCopiousData.h"

#include "IGES_File.h"
#include "IGES_InText.h"
#include "IGES_ParmOutText.h"

#include "GEO_Face.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_PrimPoly.h"

#include <cmath>
#include <cstdio>

IGES_EntityCopiousData::IGES_EntityCopiousData(IGES_File *file, const GEO_Face *src)
    : IGES_Face(file), mySource(src)
{
    myTypeNum = 106;
    if (src)
    {
        myForm = 12;
        myPrimitive = const_cast<GEO_Face *>(src);
    }
}

int
IGES_EntityCopiousData::readParameters(IGES_InText &in)
{
    // Marked invalid first, so that each early return below leaves an entity that buildGeometry()
    // refuses.
    setValid(false);
    static const int theForms[] = {11, 12, 13, 63, -1};
    bool ok = false;
    for (int i = 0; theForms[i] >= 0; ++i)
        ok = ok || theForms[i] == myForm;
    if (!ok)
        return -1;
    int type = 0, ip = 0, n = 0;
    in.readInt(type, -1);
    if (type != 106 && myFile && myFile->getVerbose())
        std::fprintf(stderr, "WARNING: Expected entity type %d but got %d\n", 106, type);
    in.readInt(ip, -1);
    in.readInt(n, -1);
    if (n < 1 || ip < 1 || ip > 3)
        return -1;
    // Each tuple needs at least one character per value.
    const int per = ip == 1 ? 2 : (ip == 2 ? 3 : 6);
    // Tested before the allocation, so a huge count cannot ask for memory that the text could
    // never fill. The int64 product avoids overflow. With ip 2 and n 100, 300 is compared with the
    // remaining characters plus one, so at least 299 must be left.
    if (!in.checkCount(n) || int64(n) * per > in.remainingChars() + 1)
    {
        in.fail();
        return -1;
    }
    myPoints.assign(size_t(n), UT_Vector3(0, 0, 0));
    fpreal32 zt = 0;
    // With ip 1 a single z comes before the pairs and is shared by all points.
    if (ip == 1)
        in.readReal(zt, 0.0f);
    for (int i = 0; i < n; ++i)
    {
        UT_Vector3 &p = myPoints[size_t(i)];
        in.readReal(p(0), 0.0f);
        in.readReal(p(1), 0.0f);
        if (ip == 1)
            p(2) = zt;
        else
            in.readReal(p(2), 0.0f);
        if (ip == 3)
        {
            // The vector of each sextuple is read past and not kept.
            fpreal32 v = 0;
            for (int j = 0; j < 3; ++j)
                in.readReal(v, 0.0f);
        }
    }
    return finishParameters(in);
}

int
IGES_EntityCopiousData::buildGeometry(GU_Detail *gdp)
{
    if (!isValid() || myPoints.empty())
        return -1;
    if (myPrimitive)
        return 0;
    size_t n = myPoints.size();
    // Form 63 is closed as it stands and keeps all its points. Other forms close only when both
    // ends agree within 1e-5 on each axis, and the repeated last point is then dropped: 5 points
    // with equal ends become a closed polygon of 4 vertices.
    bool closed = myForm == 63;
    if (!closed && n > 1)
    {
        const UT_Vector3 &a = myPoints.front(), &b = myPoints.back();
        if (std::fabs(a.x() - b.x()) <= 1e-5f && std::fabs(a.y() - b.y()) <= 1e-5f &&
            std::fabs(a.z() - b.z()) <= 1e-5f)
        {
            closed = true;
            --n;
        }
    }
    GU_PrimPoly *poly = GU_PrimPoly::build(gdp, int(n), closed ? 0 : 1, 1);
    if (!poly)
        return -1;
    for (size_t i = 0; i < n; ++i)
        poly->getVertex(int(i)).getPt()->setPos(transformPoint(myPoints[i]));
    setPrimitive(poly);
    applyColor(gdp);
    return 0;
}

void
IGES_EntityCopiousData::writeParameters()
{
    const int n = mySource ? mySource->getVertexCount() : 0;
    // A closed face repeats its first vertex at the end, which is how buildGeometry() recognises
    // closure. Four vertices give 5 tuples, and i % n turns index 4 back into 0.
    const int c = mySource && mySource->isClosed() && n > 0 ? 1 : 0;
    IGES_ParmOutText &out = *myParmText;
    out.writeInt(106);
    out.writeInt(2);
    // A polygon without vertices writes an empty list.
    out.writeInt(n + c, n == 0);
    for (int i = 0; i < n + c; ++i)
    {
        const GEO_Point *pt = mySource->getVertex(i % n).getPt();
        const UT_Vector4 p = pt ? pt->getPos() : UT_Vector4(0, 0, 0, 1);
        out.writeReal(p.x());
        out.writeReal(p.y());
        out.writeReal(p.z(), i == n + c - 1);
    }
    out.flushLine();
}
