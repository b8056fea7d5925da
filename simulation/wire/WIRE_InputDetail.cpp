/*
 * Turns a wire's input geometry and parameters into its rest state. The constructor sets fallback
 * values, overrides them from the object's parameter data, finds the scaling attributes, lays out
 * the per-vertex arrays and then fills in lengths and rotations segment by segment. computeMasses
 * comes last because it needs the rest lengths as well as the width and density lookups. A segment
 * is identified by its primitive and the vertex where it starts.
 */
#include "WIRE_InputDetail.h"

#include "GB_AttribType.h"
#include "GEO_Face.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GEO_PrimTypeCompat.h"
#include "GU_Detail.h"
#include "SIM_Object.h"
#include "SIM_Utils.h"
#include "UT_Matrix3.h"
#include "UT_Vector4.h"
#include "WIRE_ForceModel.h"
#include "WIRE_PhysicalParms.h"

#include <limits>

namespace
{
const fpreal64 thePi = 3.141592653589793;

// Writes x, y, z, w into four consecutive slots, the order in which rotation() reads them back.
// The slots must already exist.
void
setRotation(UT_FloatArray &a, int i, const UT_Quaternion &q)
{
    for (int c = 0; c < 4; ++c)
        a(unsigned(i + c)) = q(c);
}

// Takes a copy because conjugate() works in place. For the unit quaternions used here the
// conjugate is the inverse rotation.
UT_Quaternion
conj(UT_Quaternion q)
{
    q.conjugate();
    return q;
}
} // namespace

// Finds the rotation r that leads from a to b, halves it and applies it to a. Adding 1 to w adds
// the identity, and normalizing that sum gives half the angle: for 90 degrees about z, (0, 0,
// 0.707, 0.707) becomes (0, 0, 0.707, 1.707) and then (0, 0, 0.383, 0.924), which is 45 degrees.
// Both inputs must be unit quaternions.
UT_Quaternion
wireGetHalfRotation(const UT_Quaternion &a, const UT_Quaternion &b)
{
    UT_Quaternion r = b * conj(a);
    // q and -q are the same rotation; the one with w >= 0 takes the shorter way round. It also
    // keeps the w of s at 1 or more, so the length below cannot be zero.
    if (r.w() < 0)
        r = -r;
    UT_Quaternion s(r.x(), r.y(), r.z(), r.w() + 1.0f);
    const fpreal32 l2 = s.length2();
    if (l2 != 1.0f)
        s *= 1.0f / std::sqrt(l2);
    return s * a;
}

// The first class that has the attribute wins, so a vertex attribute hides a point attribute of
// the same name. Without a match, or without geometry, class and offset stay -1.
WIRE_InputDetail::AttribLookup
WIRE_InputDetail::findAttribute(const GU_Detail *gdp, const char *name, int size, int type)
{
    AttribLookup a;
    if (!gdp)
        return a;
    const GB_AttribType t = GB_AttribType(type);
    const struct
    {
        const GB_AttributeDict *dict;
        int cls;
    } order[4] = {{&gdp->vertexAttribs(), CLASS_VERTEX},
                  {&gdp->pointAttribs(), CLASS_POINT},
                  {&gdp->primitiveAttribs(), CLASS_PRIMITIVE},
                  {&gdp->attribs(), CLASS_DETAIL}};
    for (const auto &o : order)
    {
        const int off = o.dict->getOffset(name, size, t);
        if (off >= 0)
        {
            a.myClass = o.cls;
            a.myOffset = off;
            return a;
        }
    }
    return a;
}

// The vertex index matters just for the vertex and point classes. An unset lookup, class -1, falls
// to the default case and gives null.
const void *
WIRE_InputDetail::attribData(const GU_Detail *gdp, const AttribLookup &a, int prim, int vertex)
{
    const char *base = nullptr;
    switch (a.myClass)
    {
    case CLASS_VERTEX:
        base = static_cast<const char *>(
            gdp->primitives()(prim)->getVertex(vertex).getAttribData());
        break;
    case CLASS_POINT:
        base = static_cast<const char *>(
            gdp->primitives()(prim)->getVertex(vertex).getPt()->getAttribData());
        break;
    case CLASS_PRIMITIVE:
        base = static_cast<const char *>(gdp->primitives()(prim)->getAttribData());
        break;
    case CLASS_DETAIL:
        base = static_cast<const char *>(gdp->getDetailAttribData());
        break;
    default:
        return nullptr;
    }
    return base ? base + a.myOffset : nullptr;
}

// The attribute multiplies the option and does not replace it: a width option of 0.01 with an
// attribute of 2 gives 0.02. The data is read as one float, so the lookup must have asked for a
// 4-byte float attribute.
fpreal32
WIRE_InputDetail::scaledValue(const GU_Detail *gdp, const ScalableValue &v, int prim, int vertex)
{
    if (v.myAttrib.myOffset < 0)
        return v.myBase;
    const void *d = attribData(gdp, v.myAttrib, prim, vertex);
    return d ? v.myBase * *static_cast<const fpreal32 *>(d) : v.myBase;
}

WIRE_InputDetail::WIRE_InputDetail(const SIM_Object &object, const GU_Detail *input)
    : myInput(input), myFExternalOffset(-1), myTExternalOffset(-1), myAdjustForLength(true)
{
    // These values stand when the object lacks the matching sub-data. The spring and damping ones
    // equal the defaults in the WIRE_ForceModel description.
    myWidth.myBase = 0.01f;
    myDensity.myBase = 1000.0f;
    myKLinear.myBase = 100.0f;
    myDampLinear.myBase = 0.0f;
    myKAngular.myBase = 1.0f;
    myDampAngular.myBase = 0.0f;
    bool computemass = true;
    fpreal32 totalmass = 1.0f;
    SIMgetGeometryTransform(myInputTransform, object);

    if (const WIRE_PhysicalParms *parms = static_cast<const WIRE_PhysicalParms *>(
            SIM_Data::castConstPointerToType(object.getConstNamedSubData("PhysicalParms"),
                                             "WIRE_PhysicalParms")))
    {
        const UT_Options &o = parms->getOptions();
        myWidth.myBase = (fpreal32)o.getOptionF("width");
        myDensity.myBase = (fpreal32)o.getOptionF("density");
        computemass = o.getOptionB("computemass");
        totalmass = (fpreal32)o.getOptionF("mass");
    }
    if (const WIRE_ForceModel *model = static_cast<const WIRE_ForceModel *>(
            SIM_Data::castConstPointerToType(object.getConstNamedSubData("ForceModel"),
                                             "WIRE_ForceModel")))
    {
        const UT_Options &o = model->getOptions();
        myKLinear.myBase = (fpreal32)o.getOptionF("klinear");
        myDampLinear.myBase = (fpreal32)o.getOptionF("damplinear");
        myKAngular.myBase = (fpreal32)o.getOptionF("kangular");
        myDampAngular.myBase = (fpreal32)o.getOptionF("dampangular");
        myAdjustForLength = o.getOptionB("adjustforlength");
    }
    // Without geometry the rest arrays and masses stay empty. Width and density still return their
    // base values, as no attribute was looked up.
    if (!myInput)
        return;

    struct
    {
        ScalableValue *value;
        const char *name;
    } const lookups[] = {{&myWidth, "width"},           {&myDensity, "density"},
                         {&myKLinear, "klinear"},       {&myDampLinear, "damplinear"},
                         {&myKAngular, "kangular"},     {&myDampAngular, "dampangular"}};
    for (const auto &l : lookups)
        l.value->myAttrib = findAttribute(myInput, l.name, 4, GB_ATTRIB_FLOAT);
    // External force and torque are looked up on points alone, unlike the scalable values above.
    myFExternalOffset = myInput->pointAttribs().getOffset("fexternal", 12, GB_ATTRIB_VECTOR);
    myTExternalOffset = myInput->pointAttribs().getOffset("texternal", 12, GB_ATTRIB_VECTOR);
    const int orientOffset = myInput->pointAttribs().getOffset("orient", 16, GB_ATTRIB_FLOAT);

    const GEO_PrimList &prims = myInput->primitives();
    const UT_Quaternion identity;
    // Sizes the arrays before any segment is computed: one length and four floats per rotation for
    // each vertex. Primitives of 3 and 2 vertices get length starts 0 and 3, and rotation starts 0
    // and 12. Slots that no segment fills, such as the length at an open wire's last vertex, keep
    // 0 or the identity.
    for (int p = 0; p < prims.entries(); ++p)
    {
        myRestLengthStart.append((int)myRestLengths.entries());
        myEndBStart.append((int)myEndBRotations.entries());
        myEndAStart.append((int)myEndARotations.entries());
        for (int v = 0; v < prims(p)->getVertexCount(); ++v)
        {
            myRestLengths.append(0.0f);
            for (int c = 0; c < 4; ++c)
            {
                myEndBRotations.append(identity(c));
                myEndARotations.append(identity(c));
            }
        }
    }

    // The rotation part of the input transform, used to bring the point orientations into the same
    // space as the transformed segment directions.
    UT_DMatrix3 rot;
    myInputTransform.extractRotate(rot);
    UT_Quaternion R;
    R.updateFromRotationMatrix(rot);
    const UT_Vector3 zaxis(0, 0, 1);

    for (int p = 0; p < prims.entries(); ++p)
    {
        const GEO_Primitive *prim = prims(p);
        const int n = prim->getVertexCount();
        // The id test guards the cast, so isClosed is asked only of primitives that pass it.
        const bool closed = (prim->getPrimitiveId() & 0xf) &&
                            static_cast<const GEO_Face *>(prim)->isClosed();
        // An open wire of 4 vertices has segments 2, 1, 0; a closed one also has segment 3, whose
        // end wraps to vertex 0. With no vertices the loop does not run, so the modulo never
        // divides by zero.
        const int last = closed ? n - 1 : n - 2;
        for (int s = last; s >= 0; --s)
        {
            const int b = (s + 1) % n;
            const GEO_Point *pa = prim->getVertex(s).getPt();
            const GEO_Point *pb = prim->getVertex(b).getPt();
            // The difference of two positions has w = 0, so the translation drops out while
            // rotation and scale remain. Rest lengths are therefore measured after the transform.
            const UT_Vector4 d4 = rowVecMult(pb->getPos() - pa->getPos(), myInputTransform);
            UT_Vector3 dir(d4.x(), d4.y(), d4.z());
            const fpreal32 L = dir.normalize();
            myRestLengths(unsigned(myRestLengthStart(unsigned(p)) + s)) = L;

            // Without an "orient" attribute both ends start from the identity, so their z axis is
            // the z axis itself.
            UT_Quaternion qa, qb;
            if (orientOffset >= 0)
            {
                qa = R * UT_Quaternion(pa->castAttribData<fpreal32>(orientOffset));
                qb = R * UT_Quaternion(pb->castAttribData<fpreal32>(orientOffset));
            }
            // A segment without a direction keeps its ends' orientations.
            UT_Quaternion da, db;
            if (dir.length2() > std::numeric_limits<fpreal32>::min())
            {
                da.updateFromVectors(qa.rotate(zaxis), dir);
                db.updateFromVectors(qb.rotate(zaxis), dir);
            }
            // Each end's orientation is first swung so that its z axis lies along the segment; the
            // segment's frame h is halfway between the two results.
            const UT_Quaternion h = wireGetHalfRotation(da * qa, db * qb);
            // Stored so that qa times the A rotation gives h, and h times the B rotation gives qb.
            // A is kept under the segment's start vertex and B under its end vertex.
            setRotation(myEndARotations, myEndAStart(unsigned(p)) + 4 * s, conj(qa) * h);
            setRotation(myEndBRotations, myEndBStart(unsigned(p)) + 4 * b, conj(h) * qb);
        }
    }
    computeMasses(computemass, totalmass);
}

// Fills one mass per point. A "mass" point attribute is taken as it is, and both arguments are
// then ignored.
void
WIRE_InputDetail::computeMasses(bool computemass, fpreal32 totalmass)
{
    const int npts = myInput->points().entries();
    const int massOffset = myInput->pointAttribs().getOffset("mass", 4, GB_ATTRIB_FLOAT);
    myMasses.entries(unsigned(npts));
    if (massOffset >= 0)
    {
        for (int i = 0; i < npts; ++i)
            myMasses(unsigned(i)) = *myInput->points()(i)->castAttribData<fpreal32>(massOffset);
        return;
    }
    // Cleared first because the loop below accumulates: a point shared by several segments
    // collects a share from each.
    myMasses.constant(0.0f);
    const GEO_PrimList &prims = myInput->primitives();
    for (int p = 0; p < prims.entries(); ++p)
    {
        const GEO_Primitive *prim = prims(p);
        const int n = prim->getVertexCount();
        const bool closed = (prim->getPrimitiveId() & 0xf) &&
                            static_cast<const GEO_Face *>(prim)->isClosed();
        const int last = closed ? n - 1 : n - 2;
        for (int s = last; s >= 0; --s)
        {
            const int b = (s + 1) % n;
            const fpreal32 L = getRestLength(p, s);
            const fpreal32 wa = getWidth(p, s), wb = getWidth(p, b);
            fpreal32 ma = fpreal32(thePi * L * (wa / 2) * (wa / 2));
            fpreal32 mb = fpreal32(thePi * L * (wb / 2) * (wb / 2));
            if (computemass)
            {
                ma *= getDensity(p, s);
                mb *= getDensity(p, b);
            }
            myMasses(unsigned(prim->getVertex(s).getPt()->getNum())) += (3 * ma + mb) / 4;
            myMasses(unsigned(prim->getVertex(b).getPt()->getNum())) += (ma + 3 * mb) / 4;
        }
    }
    // With computemass off, density was left out above, so the sums are just weights for dividing
    // up totalmass. Leaving on zero points also protects the division by npts below.
    if (computemass || npts == 0)
        return;
    fpreal64 sum = 0;
    for (int i = 0; i < npts; ++i)
        sum += myMasses(unsigned(i));
    // Without any computed mass the total is shared evenly.
    if (sum == 0)
    {
        myMasses.constant(totalmass / fpreal32(npts));
        return;
    }
    // The sum is nonzero here. Weights 1 and 3 with a total mass of 2 give a scale of 0.5 and
    // masses 0.5 and 1.5.
    const fpreal32 scale = fpreal32(totalmass / sum);
    for (int i = 0; i < npts; ++i)
        myMasses(unsigned(i)) *= scale;
}

// Shared by the four getters below. With length adjustment on, a constant of 100 on a segment of
// rest length 0.25 becomes 400, so shorter segments are stiffer. A segment of zero length keeps
// the undivided constant.
fpreal32
WIRE_InputDetail::segmentConstant(const ScalableValue &v, int prim, int vertex) const
{
    fpreal32 k = scaled(v, prim, vertex);
    if (myAdjustForLength)
    {
        const fpreal32 L = getRestLength(prim, vertex);
        if (L > 0)
            k /= L;
    }
    return k;
}

fpreal32
WIRE_InputDetail::getLinearSpringConstant(int prim, int vertex) const
{
    return segmentConstant(myKLinear, prim, vertex);
}

fpreal32
WIRE_InputDetail::getLinearDampingConstant(int prim, int vertex) const
{
    return segmentConstant(myDampLinear, prim, vertex);
}

fpreal32
WIRE_InputDetail::getAngularSpringConstant(int prim, int vertex) const
{
    return segmentConstant(myKAngular, prim, vertex);
}

fpreal32
WIRE_InputDetail::getAngularDampingConstant(int prim, int vertex) const
{
    return segmentConstant(myDampAngular, prim, vertex);
}
