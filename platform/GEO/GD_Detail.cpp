/*
 * Makes the primitives of a profile detail and manages the trim regions it owns. Trim faces hold
 * plain pointers to primitives of their detail, so regions are dropped before the primitives are,
 * and a copy has to aim each face at its own primitives.
 */
#include "GD_Detail.h"

#include "GD_PrimNURBCurve.h"
#include "GD_PrimPoly.h"
#include "GD_TrimFace.h"
#include "GD_TrimRegion.h"
#include "GEO_Point.h"
#include "GEO_PrimBezCurve.h"

GD_Detail::~GD_Detail()
{
    clearTrimRegions();
}

GEO_Primitive *
GD_Detail::newPrimitive(unsigned type)
{
    switch (type)
    {
    case GEOPRIMPOLY:
        return makePrimitive<GD_PrimPoly>();
    case GEOPRIMNURBCURVE:
        return makePrimitive<GD_PrimNURBCurve>();
    case GEOPRIMBEZCURVE:
        return makePrimitive<GEO_PrimBezCurve>();
    default:
        return nullptr;
    }
}

GD_TrimRegion *
GD_Detail::appendTrimRegion(int flags)
{
    myRegions.push_back(new GD_TrimRegion(flags));
    return myRegions.back();
}

GD_TrimRegion *
GD_Detail::appendOuterLoop(fpreal32 offset, int flags)
{
    GD_PrimPoly *rect = GD_PrimPoly::build(this, 4);
    const fpreal32 lo = offset, hi = 1 - offset;
    const fpreal32 corner[4][2] = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
    for (int i = 0; i < 4; ++i)
        rect->getVertex(i).getPt()->setPos(corner[i][0], corner[i][1], 1);
    GD_TrimRegion *region = appendTrimRegion(flags);
    // A closed polygon of 4 corners has one parameter unit per edge, so 0 to 4 covers the whole
    // outline. Offset 0.1 puts the corners at 0.1 and 0.9.
    region->append(new GD_TrimFace(rect, 0, 4));
    return region;
}

void
GD_Detail::clearTrimRegions()
{
    for (GD_TrimRegion *r : myRegions)
        delete r;
    myRegions.clear();
}

void
GD_Detail::copyProfiles(const GD_Detail &src)
{
    // Copying onto itself would clear the source before it is read.
    if (&src == this)
        return;
    clearTrimRegions();
    clearAndDestroy();
    merge(src);
    for (const GD_TrimRegion *r : src.myRegions)
    {
        GD_TrimRegion *mine = appendTrimRegion(r->getFlags());
        for (UT_LinkNode *n = r->head(); n; n = n->next())
        {
            const GD_TrimFace *tf = static_cast<const GD_TrimFace *>(n);
            // The matching face is found by primitive number, which relies on the merge into an
            // emptied detail keeping the source's numbering.
            GD_Face *face =
                tf->getFace() ? static_cast<GD_Face *>(primitives()(tf->getFace()->getNum()))
                              : nullptr;
            mine->append(new GD_TrimFace(face, tf->getStart(), tf->getEnd()));
        }
    }
}
