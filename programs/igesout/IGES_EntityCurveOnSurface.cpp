/*
 * Attaches a curve to a surface as profile curves, and writes the record that links the two.
 * Building finds the surface through surfaceOf(), which builds it first if needed, lets the curve
 * make its profiles there and then maps their points into the unit square. Writing uses the two
 * entities passed to the constructor and none of the numbers that were read.
 */
#include "IGES_EntityCurveOnSurface.h"

#include "IGES_Face.h"
#include "IGES_File.h"
#include "IGES_InText.h"
#include "IGES_ParmOutText.h"

#include "GB_Basis.h"
#include "GEO_Point.h"
#include "GEO_PrimTypeCompat.h"
#include "GEO_Profiles.h"
#include "GEO_TPSurf.h"
#include "GU_Detail.h"

IGES_EntityCurveOnSurface::IGES_EntityCurveOnSurface(IGES_File *file, IGES_Entity *curve,
                                                     IGES_Entity *surface)
    : IGES_Entity(file), myCurve(curve), mySurface(surface)
{
    myTypeNum = 142;
    myForm = 0;
}

IGES_EntityCurveOnSurface::~IGES_EntityCurveOnSurface()
{
    // Frees only the vector; the faces in it were built inside the surface's profiles.
    delete myProfiles;
}

int
IGES_EntityCurveOnSurface::readParameters(IGES_InText &in)
{
    int type = 0;
    in.readInt(type, -1);
    // The array follows the field order of the record, so reordering it would put numbers into the
    // wrong members.
    int *f[] = {&myCRTN, &mySPTR, &myBPTR, &myCPTR, &myPREF};
    for (int *p : f)
        in.readInt(*p, -1);
    return finishParameters(in);
}

GEO_TPSurf *
IGES_EntityCurveOnSurface::surfaceOf(IGES_File *file, int de, GU_Detail *gdp)
{
    IGES_Entity *s = file ? file->getEntity(de) : nullptr;
    // Only a B-spline surface entity stands for a surface.
    if (!s || s->getTypeNum() != 128)
        return nullptr;
    if (!s->getPrimitive())
    {
        if (!file->enterBuild())
            return nullptr;
        const int r = s->buildGeometry(gdp);
        file->leaveBuild();
        if (r != 0)
            return nullptr;
    }
    GEO_Primitive *prim = s->getPrimitive();
    // The type bits are what justify the static_cast below.
    if (!prim || !(prim->getPrimitiveId() & (GEOPRIMNURBSURF | GEOPRIMBEZSURF)))
        return nullptr;
    return static_cast<GEO_TPSurf *>(prim);
}

static IGES_Face *
curveEntity(IGES_File *file, int de)
{
    IGES_Entity *e = file ? file->getEntity(de) : nullptr;
    return e && e->isCurve() ? static_cast<IGES_Face *>(e) : nullptr;
}

int
IGES_EntityCurveOnSurface::buildGeometry(GU_Detail *gdp)
{
    if (!isValid())
        return -1;
    // A second pass would add the same curve to the surface again.
    if (myProfiles)
        return 0;
    IGES_Face *b = curveEntity(myFile, myBPTR);
    IGES_Face *c = curveEntity(myFile, myCPTR);
    IGES_Entity *s = myFile->getEntity(mySPTR);
    // beginBuild() is tested last, so it is not entered when an earlier check fails. Each return
    // after this point must call endBuild().
    if (!s || (!b && !c) || !beginBuild())
        return -1;
    GEO_TPSurf *surf = surfaceOf(myFile, mySPTR, gdp);
    // Having only c passes the check above, but profiles come from b alone, so that case ends
    // here.
    if (!surf || !b)
    {
        endBuild();
        return -1;
    }
    GEO_Profiles *prof = surf->profiles(!surf->hasProfiles() ? 1 : 0);
    if (!prof)
        prof = surf->profiles(1);
    if (myFile->enterBuild())
    {
        myProfiles = b->buildProfiles(prof);
        myFile->leaveBuild();
    }
    // Curves on a surface are given in its knot domain; profiles and trim
    // regions work in its unit square.
    if (myProfiles)
        for (GD_Face *f : *myProfiles)
            for (int i = 0; i < f->getVertexCount(); ++i)
                if (GEO_Point *pt = f->getVertex(i).getPt())
                {
                    // x runs along u and y along v, so each coordinate goes through the basis of
                    // its own direction, while z passes unchanged.
                    const UT_Vector4 &p = pt->getPos();
                    pt->setPos(surf->getUBasis()->realToUnit(p.x()),
                               surf->getVBasis()->realToUnit(p.y()), p.z());
                }
    // The profiles now represent the curve, so geometry that b or c made in the main detail is
    // marked for deletion.
    b->markForDeletion();
    if (c)
        c->markForDeletion();
    endBuild();
    return 0;
}

fpreal32
IGES_EntityCurveOnSurface::getCurveStartParam(int piece) const
{
    IGES_Face *b = curveEntity(myFile, myBPTR);
    // Without a curve entity the range falls back to 0 to 1.
    return b ? b->getStartParam(piece) : 0.0f;
}

fpreal32
IGES_EntityCurveOnSurface::getCurveEndParam(int piece) const
{
    IGES_Face *b = curveEntity(myFile, myBPTR);
    return b ? b->getEndParam(piece) : 1.0f;
}

void
IGES_EntityCurveOnSurface::writeParameters()
{
    IGES_ParmOutText &out = *myParmText;
    out.writeInt(142);
    out.writeInt(0);
    // A null surface or curve is written as entity number 0.
    out.writeInt(mySurface ? mySurface->getDENumber() : 0);
    out.writeInt(myCurve ? myCurve->getDENumber() : 0);
    out.writeInt(0);
    out.writeInt(1, true);
    out.flushLine();
}
