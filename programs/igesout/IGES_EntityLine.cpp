/*
 * Reads two end points and makes either a polygon in the main detail or a profile segment.
 * buildGeometry() keeps its primitive, while buildProfiles() makes a new segment on each call.
 */
#include "IGES_EntityLine.h"

#include "IGES_InText.h"

#include "GD_Detail.h"
#include "GD_PrimPoly.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_PrimPoly.h"

IGES_EntityLine::IGES_EntityLine(IGES_File *file) : IGES_Face(file), myStart(0, 0, 0), myEnd(0, 0, 0)
{
    myTypeNum = 110;
}

int
IGES_EntityLine::readParameters(IGES_InText &in)
{
    int type = 0;
    in.readInt(type, -1);
    for (int i = 0; i < 3; ++i)
        in.readReal(myStart(i), 0.0f);
    for (int i = 0; i < 3; ++i)
        in.readReal(myEnd(i), 0.0f);
    return finishParameters(in);
}

int
IGES_EntityLine::buildGeometry(GU_Detail *gdp)
{
    // A line that is already built also returns -1, so test getPrimitive() first, as
    // IGES_EntityGroup does.
    if (!isValid() || myPrimitive)
        return -1;
    GU_PrimPoly *poly = GU_PrimPoly::build(gdp, 2, 1, 1);
    if (!poly)
        return -1;
    poly->getVertex(0).getPt()->setPos(transformPoint(myStart));
    poly->getVertex(1).getPt()->setPos(transformPoint(myEnd));
    setPrimitive(poly);
    applyColor(gdp);
    return 0;
}

std::vector<GD_Face *> *
IGES_EntityLine::buildProfiles(GD_Detail *gdp)
{
    if (!isValid())
        return nullptr;
    GD_PrimPoly *poly = GD_PrimPoly::build(gdp, 2, 0, 1);
    if (!poly)
        return nullptr;
    // No transform is applied, since IGES_EntityCurveOnSurface maps these points from the knot
    // domain itself.
    poly->getVertex(0).getPt()->setPos(myStart.x(), myStart.y(), myStart.z());
    poly->getVertex(1).getPt()->setPos(myEnd.x(), myEnd.y(), myEnd.z());
    // The caller must delete the vector.
    return new std::vector<GD_Face *>(1, poly);
}
