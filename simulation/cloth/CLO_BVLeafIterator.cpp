/*
 * Presents the triangles of a geometry as leaves for a bounding volume, with vertices moved back
 * along their velocity to the start of the interval. The constructor looks up the attribute
 * offsets once; later reads go through them, and a negative offset means the attribute is missing.
 * Each move over the primitives ends in skipToTriangle, so the iterator rests on a triangle or at
 * the end. Vertex moves and reads share mySecondVisit, which picks the start or the current
 * position.
 */
#include "CLO_BVLeafIterator.h"

#include "GB_AttributeDict.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "SIM_Utils.h"

CLO_BVLeafIterator::CLO_BVLeafIterator(const GU_ConstDetailHandle &gdh, const UT_DMatrix4 &xform,
                                       const SIM_Time &interval, fpreal32 radius, bool startOnly)
    : GU_BVLeafIterator(gdh, xform), myInterval(interval), myStartOnly(startOnly),
      myRadius(radius), mySecondVisit(false), myIntOffset(-1), myFloatOffset(-1),
      myVelOffset(-1)
{
    if (const GU_Detail *gdp = getGdp())
    {
        const GB_AttributeDict &pd = gdp->primitiveAttribs();
        myIntOffset = pd.getOffset("noclothcloth", 4, GB_ATTRIB_INT);
        myFloatOffset = pd.getOffset("noclothcloth", 4, GB_ATTRIB_FLOAT);
        myVelOffset = gdp->pointAttribs().getOffset("v", 12, GB_ATTRIB_VECTOR);
        // The velocity may be stored under either type; both are read as the same 12 bytes.
        if (myVelOffset < 0)
            myVelOffset = gdp->pointAttribs().getOffset("v", 12, GB_ATTRIB_FLOAT);
    }
    skipToTriangle();
}

CLO_BVLeafIterator::~CLO_BVLeafIterator() {}

void
CLO_BVLeafIterator::skipToTriangle()
{
    while (const GEO_Primitive *prim = getOurPrimitive())
    {
        if (SIMisTri(*prim))
            return;
        // Calls the base step by name, since the virtual one would come back into this loop.
        GU_BVLeafIterator::advanceSubclass();
    }
}

void
CLO_BVLeafIterator::advanceSubclass()
{
    GU_BVLeafIterator::advanceSubclass();
    skipToTriangle();
}

void
CLO_BVLeafIterator::rewindSubclass()
{
    GU_BVLeafIterator::rewindSubclass();
    skipToTriangle();
}

UT_Vector3
CLO_BVLeafIterator::velocityOf(const GEO_Point *pt) const
{
    // rowVecMult3 leaves out the translation, which must not affect a velocity. Callers check
    // myVelOffset first.
    return rowVecMult3(*pt->castAttribData<UT_Vector3>(myVelOffset), getOurTransform());
}

UT_Vector3
CLO_BVLeafIterator::calcBarycenterSubclass() const
{
    UT_Vector3 c = GU_BVLeafIterator::calcBarycenterSubclass();
    const GEO_Primitive *prim = getOurPrimitive();
    if (myVelOffset < 0 || !prim || prim->getVertexCount() == 0)
        return c;
    const int nv = prim->getVertexCount();
    // Moves the centre by the mean vertex displacement, halved when both positions count: interval
    // 0.04 and speed 3 at each vertex give 0.12, or 0.06 over the motion.
    double s = -myInterval / nv;
    if (!myStartOnly)
        s *= 0.5;
    for (int k = 0; k < nv; ++k)
        c += (float)s * velocityOf(prim->getVertex(k).getPt());
    return c;
}

bool
CLO_BVLeafIterator::isDisabledSubclass() const
{
    const GEO_Primitive *prim = getOurPrimitive();
    if (!prim)
        return false;
    // An integer attribute wins over a float one, which disables from 0.5 up.
    if (myIntOffset >= 0)
        return *prim->castAttribData<int>(myIntOffset) != 0;
    if (myFloatOffset >= 0)
        return *prim->castAttribData<float>(myFloatOffset) >= 0.5f;
    return false;
}

void
CLO_BVLeafIterator::advanceVertexSubclass()
{
    // The first step only switches the same vertex to its second position, so a triangle yields
    // six positions over the motion.
    if (!myStartOnly && !mySecondVisit)
    {
        mySecondVisit = true;
        return;
    }
    GU_BVLeafIterator::advanceVertexSubclass();
    mySecondVisit = false;
}

void
CLO_BVLeafIterator::rewindVertexSubclass()
{
    GU_BVLeafIterator::rewindVertexSubclass();
    mySecondVisit = false;
}

UT_Vector4
CLO_BVLeafIterator::getVertexSubclass()
{
    UT_Vector4 p = GU_BVLeafIterator::getVertexSubclass();
    const GEO_Vertex *vtx = getOurVertex();
    if (!mySecondVisit && vtx && myVelOffset >= 0)
    {
        const UT_Vector3 d = (float)myInterval * velocityOf(vtx->getPt());
        p = UT_Vector4(p.x() - d.x(), p.y() - d.y(), p.z() - d.z(), p.w());
    }
    return p;
}
