/*
 * Turns the boundaries of an IGES trimmed surface into trim regions on the built surface, and
 * writes such an entity from loops handed to it. On reading, readParameters stores directory
 * pointers and buildGeometry resolves them later through the file. Each boundary goes through
 * buildTrimRegion, which has the curve on surface build its profile curves if it has none yet.
 * Writing uses mySurface and the loop pointers instead, so the two sets of members do not mix.
 */
#include "IGES_EntityTrimmedSurf.h"

#include "IGES_EntityCurveOnSurface.h"
#include "IGES_File.h"
#include "IGES_InText.h"
#include "IGES_ParmOutText.h"

#include "GB_Basis.h"
#include "GD_TrimFace.h"
#include "GD_TrimLoop.h"
#include "GD_TrimRegion.h"
#include "GEO_Profiles.h"
#include "GEO_TPSurf.h"
#include "GU_Detail.h"
#include "UT_BoundingRect.h"

#include <cstdio>

IGES_EntityTrimmedSurf::IGES_EntityTrimmedSurf(IGES_File *file, IGES_Entity *surface)
    : IGES_Entity(file), mySurface(surface)
{
    myTypeNum = 144;
    myForm = 0;
}

int
IGES_EntityTrimmedSurf::readParameters(IGES_InText &in)
{
    int type = 0;
    in.readInt(type, -1);
    in.readInt(myPTS, -1);
    in.readInt(myN1, -1);
    in.readInt(myN2, -1);
    in.readInt(myPTO, -1);
    if (!readPointerList(in, myN2, myPTI))
        return -1;
    return finishParameters(in);
}

GD_TrimRegion *
IGES_EntityTrimmedSurf::buildTrimRegion(GU_Detail *gdp, IGES_Entity *boundary, GD_Detail *prof,
                                        bool reverse)
{
    // A boundary must be a curve on surface.
    if (!boundary || !boundary->isValid() || boundary->getTypeNum() != 142)
        return nullptr;
    IGES_EntityCurveOnSurface *cos = static_cast<IGES_EntityCurveOnSurface *>(boundary);
    if (!cos->getProfiles())
        cos->buildGeometry(gdp);
    const std::vector<GD_Face *> *faces = cos->getProfiles();
    if (!faces)
        return nullptr;
    GD_TrimRegion *region = prof->appendTrimRegion(0);
    // The piece index ties each face to its parameter range in the boundary, so faces and ranges
    // must keep the same order.
    for (size_t i = 0; i < faces->size(); ++i)
        region->append(new GD_TrimFace((*faces)[i], cos->getCurveStartParam(int(i)),
                                       cos->getCurveEndParam(int(i))));
    if (reverse)
        region->reverse();
    return region;
}

int
IGES_EntityTrimmedSurf::buildGeometry(GU_Detail *gdp)
{
    if (!isValid() || !beginBuild())
        return -1;
    GEO_TPSurf *surf = IGES_EntityCurveOnSurface::surfaceOf(myFile, myPTS, gdp);
    if (!surf)
    {
        endBuild();
        return -1;
    }
    GEO_Profiles *prof = surf->profiles(1);
    const bool reverse = myFile->getReverseLoops();
    if (myPTO != 0)
    {
        if (GD_TrimRegion *region =
                buildTrimRegion(gdp, myFile->getEntity(myPTO), prof, false))
        {
            fpreal32 u0 = 0, u1 = 1, v0 = 0, v1 = 1;
            surf->getUBasis()->getValidInterval(u0, u1);
            surf->getVBasis()->getValidInterval(v0, v1);
            const UT_BoundingRect rect(surf->getUBasis()->realToUnit(u0),
                                       surf->getVBasis()->realToUnit(v0),
                                       surf->getUBasis()->realToUnit(u1),
                                       surf->getVBasis()->realToUnit(v1));
            // The outer region is probed as a loop over the surface's valid interval in unit
            // parameters; if its direction makes it a hole, the region is turned round. The loop
            // is a temporary that must be deleted here.
            if (GD_TrimLoop *loop = region->getLoop(rect, 0.0001f, 1))
            {
                loop->findDirection();
                if (loop->getFlags() & GD_TrimLoop::HOLE)
                    region->reverse();
                delete loop;
            }
        }
        myPTO = 0;
    }
    else if (myN1 == 0 && myN2 != 0)
        prof->appendOuterLoop(0.0f, 1);
    for (int de : myPTI)
        buildTrimRegion(gdp, myFile->getEntity(de), prof, reverse);
    // With pointers and count cleared, a second call adds no region twice and no implicit outer
    // loop.
    myPTI.clear();
    myN2 = 0;
    endBuild();
    return 0;
}

void
IGES_EntityTrimmedSurf::applyColor(GU_Detail *gdp)
{
    if (!myFile || myFile->getIgnoreColors())
        return;
    IGES_Entity *s = myFile->getEntity(myPTS);
    if (s && s->getTypeNum() == 128)
        s->applyColor(gdp);
}

void
IGES_EntityTrimmedSurf::writeParameters()
{
    IGES_ParmOutText &out = *myParmText;
    const int n2 = int(myInnerLoops.size());
    if (!myOuterLoop && myFile && myFile->getVerbose())
        std::fprintf(stderr, "WARNING: Writing a trimmed surface without an outerloop.\n");
    out.writeInt(144);
    out.writeInt(mySurface ? mySurface->getDENumber() : 0);
    out.writeInt(1);
    out.writeInt(n2);
    // The second argument marks the last value of the record: this pointer when there are no inner
    // loops, otherwise the final inner pointer.
    out.writeInt(myOuterLoop ? myOuterLoop->getDENumber() : 0, n2 == 0);
    for (int i = 0; i < n2; ++i)
        out.writeInt(myInnerLoops[size_t(i)]->getDENumber(), i == n2 - 1);
    out.flushLine();
}
