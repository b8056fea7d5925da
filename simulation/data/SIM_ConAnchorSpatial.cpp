/*
 * Supplies what positional anchors share: one-time initialisation from a world position, a zero
 * default velocity, the constraint filters and the guide shape. Concrete types provide the
 * position and the conversion of a world position into their own options. Initialisation is driven
 * by the option "useworldspacepos", which is both the request and the record that it is still
 * pending.
 */
#include "SIM_ConAnchorSpatial.h"

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "SIM_Options.h"
#include "SIM_Utils.h"

SIM_ConAnchorSpatial::SIM_ConAnchorSpatial(const SIM_DataFactory *factory)
    : SIM_ConAnchor(factory)
{
}

SIM_ConAnchorSpatial::~SIM_ConAnchorSpatial() {}

bool
SIM_ConAnchorSpatial::getNeedsInitSubclass() const
{
    return getOptions().getOptionB("useworldspacepos");
}

void
SIM_ConAnchorSpatial::initAnchorSubclass(const SIM_Object *object)
{
    if (!getOptions().getOptionB("useworldspacepos"))
        return;
    initParmsFromWorldSpacePosition(getOptions().getOptionV3("worldspacepos"), object);
    // Cleared only after the conversion, so getNeedsInitSubclass turns false and a later call
    // cannot overwrite the anchor's parameters with the old world position.
    getOptions().setOptionB("useworldspacepos", false);
}

UT_Vector3
SIM_ConAnchorSpatial::getVelocitySubclass(const SIM_Time &) const
{
    return UT_Vector3(0, 0, 0);
}

void
SIM_ConAnchorSpatial::getConDOFFilter(UT_Matrix3 &filter, const SIM_Time &) const
{
    UT_Matrix3 other;
    // The direction is used as it is, without an orientation, unlike in the rotational anchor.
    // Both projections are computed and the free one is dropped.
    getConDOFFilters(getNumConDOFs(), getConDir(), filter, other);
}

void
SIM_ConAnchorSpatial::getUnconDOFFilter(UT_Matrix3 &filter, const SIM_Time &) const
{
    UT_Matrix3 other;
    getConDOFFilters(getNumConDOFs(), getConDir(), other, filter);
}

void
SIM_ConAnchorSpatial::buildAnchorGuideGeometrySubclass(const SIM_Options &options,
                                                       const GU_DetailHandle &gdh,
                                                       const SIM_Relationship &rel,
                                                       const SIM_Time &t) const
{
    if (gdh.isNull())
        return;
    GU_Detail *gdp = gdh.writeLock();
    if (!gdp)
        return;
    static const UT_Vector3 thePlaneScale(1, 1, 0.2f);
    static const UT_Vector3 theLineScale(0.2f, 0.2f, 1);
    const fpreal32 r = guideRadius(options);
    const UT_Vector3 color = guideColor(options);
    const UT_Vector3 dir = getOptions().getOptionV3("condir");
    UT_Matrix3 shape;
    // orient() turns the shape's z axis onto "condir", so the scales flatten it along that
    // direction for a plane and stretch it for a line. With r = 0.5 and one constrained degree the
    // factors are 0.5 across and 0.1 along. Three degrees give a full sphere; any other count
    // gives a small one.
    switch (getNumConDOFs())
    {
    case 1:
        shape.orient(dir, 1.0f, &thePlaneScale);
        break;
    case 2:
        shape.orient(dir, 1.0f, &theLineScale);
        break;
    case 3:
        shape.identity();
        break;
    default:
        shape = UT_Matrix3(0.2f);
        break;
    }
    shape *= r;
    const UT_Vector3 pos = getPosition(t);
    // The radius is already in the 3x3 part, so the position added here is not scaled by it.
    UT_Matrix4 xform(shape);
    xform.translate(pos);
    const int cd = gdp->addDiffuseAttribute(GEO_PRIMITIVE_DICT);
    GEO_Point *pt = gdp->insertPoint();
    pt->setPos(pos);
    simCreateSphere(gdp, pt, xform, cd, color);
    if (const SIM_Object *object = getReferencedObject(t))
        SIMbuildAnchorGuideObjectLink(gdp, pt, *object, options, rel);
    gdh.unlock(gdp);
}

SIM_IMPLEMENT_CLASSTYPE(SIM_ConAnchorSpatial, SIM_ConAnchor)
