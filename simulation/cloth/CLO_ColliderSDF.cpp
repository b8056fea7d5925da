/*
 * Finds where cloth points or triangles come within half the cloth thickness of an affector's
 * signed-distance volume, and turns such contacts into impulses. Detection samples the volume at
 * the grid times around the tested interval, carries each cloth point into volume space once, and
 * builds its records from those cached positions and distances. The engine's pass runs detection
 * on points, then computes, splits and records one impulse per contact. The triangle path follows
 * the same scheme but shares the impulse among three corners. Impulses are recorded only when they
 * push along the contact normal.
 */
#include "CLO_ColliderSDF.h"

#include "CLO_PhysicalParms.h"
#include "GB_AttributeDict.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "GU_SDF.h"
#include "PRM_Default.h"
#include "PRM_Name.h"
#include "PRM_Range.h"
#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_Engine.h"
#include "SIM_Geometry.h"
#include "SIM_Impacts.h"
#include "SIM_Object.h"
#include "SIM_PRMShared.h"
#include "SIM_Position.h"
#include "SIM_SDF.h"
#include "SIM_Solver.h"
#include "SIM_Utils.h"
#include "SYS_MathOps.h"
#include "UT_Matrix4.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace
{
// Compared with squared lengths: below this value a float is denormal and has lost precision, so a
// direction derived from it would be unreliable.
const float theSmallestNormal = 1.1754944e-38f;
// In seconds. It serves both as the distance at which a time counts as lying on the grid and as
// the smallest spacing that still forms a grid.
const double theGridTol = 1e-5;

// Divides by the length only when that changes something.
UT_Vector3
unitOrSelf(const UT_Vector3 &v)
{
    // A zero or nearly zero vector comes back unchanged, so callers can receive a normal that
    // isn't of unit length, for example where the field's gradient vanishes.
    const float l2 = dot(v, v);
    if (l2 > theSmallestNormal && l2 != 1.0f)
        return v / std::sqrt(l2);
    return v;
}

// Prefers a volume already attached to the geometry and otherwise asks the geometry to build one.
// The result is null when there is no geometry, no volume or an empty one, and getCollisions then
// reports no contacts. The pointer is borrowed from the object's data, so the caller must not
// delete it.
const SIM_SDF *
volumeOf(const SIM_Object &obj)
{
    const SIM_Geometry *geo = obj.getGeometry();
    if (!geo)
        return nullptr;
    const SIM_SDF *sdf = static_cast<const SIM_SDF *>(
        SIM_Data::castConstPointerToType(geo->getConstNamedSubData("Volume"), "SIM_SDF"));
    if (!sdf)
        sdf = static_cast<const SIM_SDF *>(SIM_Data::castConstPointerToType(
            geo->getOrCreateAlternateRepresentation("Volume", "SIM_SDF"), "SIM_SDF"));
    if (!sdf || sdf->getSDF().isEmpty())
        return nullptr;
    return sdf;
}

// Both matrices start as the identity, so an object without position data is taken to have its
// volume already in world space. Points are row vectors here: xf takes local to world, inv takes
// world to local.
void
placement(const SIM_Object &obj, UT_DMatrix4 &xf, UT_DMatrix4 &inv)
{
    xf.identity();
    inv.identity();
    if (const SIM_Position *pos = obj.getPosition())
    {
        pos->getTransform(xf);
        pos->getInverseTransform(inv);
    }
}

// The full thickness, or 0 when the object has no cloth parameters. With 0, contacts depend on the
// volume offset alone.
float
clothThickness(const SIM_Object &obj)
{
    const CLO_PhysicalParms *pp = static_cast<const CLO_PhysicalParms *>(
        SIM_Data::castConstPointerToType(obj.getConstNamedSubData("PhysicalParms"),
                                         "CLO_PhysicalParms"));
    return pp ? (float)pp->getOptions().getOptionF("thickness") : 0.0f;
}

int
floatOrIntOffset(const GB_AttributeDict &d, const char *name, bool integer)
{
    // The size of 4 bytes fits one int or one float, which is how the value is read later. Callers
    // treat a negative offset as a missing attribute.
    return d.getOffset(name, 4, integer ? GB_ATTRIB_INT : GB_ATTRIB_FLOAT);
}

// The volume states that detection samples and how they blend.
struct sdf_Fields
{
    // The suffix 0 stands for the sample at the earlier grid time and 1 for the later one; x takes
    // volume space to world and i is its inverse. The SDF pointers are borrowed from the sampled
    // objects' data.
    const GU_SDF *f0 = nullptr, *f1 = nullptr;
    UT_DMatrix4 x0, i0, x1, i1;
    // When set, only the later sample is read and alpha has no effect, which halves the lookups
    // for a volume that didn't change.
    bool single = true;
    float alpha = 0;

    // Both fields are sampled at the same local point, the one that local() blended, and their
    // values are mixed linearly. With d0 = 0.02, d1 = 0.01 and alpha = 0.25 the result is 0.0175.
    float distance(const UT_Vector3 &L) const
    {
        if (single)
            return f1->getDistance(L);
        const float d0 = f0->getDistance(L), d1 = f1->getDistance(L);
        return d0 + alpha * (d1 - d0);
    }
    // Each gradient is turned to world space by its own sample's transform before mixing, because
    // the two samples may be rotated differently. The result isn't normalized; callers pass it
    // through unitOrSelf.
    UT_Vector3 gradient(const UT_Vector3 &L) const
    {
        if (single)
            return rowVecMult3(f1->getGradient(L), x1);
        return (1 - alpha) * rowVecMult3(f0->getGradient(L), x0) +
               alpha * rowVecMult3(f1->getGradient(L), x1);
    }
    UT_Vector3 local(const UT_Vector3 &Q) const
    {
        if (single)
            return rowVecMult(Q, i1);
        return (1 - alpha) * rowVecMult(Q, i0) + alpha * rowVecMult(Q, i1);
    }
};

// Without a solver the matrix stays zero, meaning that no impulse changes the point's velocity, as
// if its mass were infinite.
UT_DMatrix3
pointMassMatrix(const SIM_Object &obj, int pt)
{
    UT_DMatrix3 K(0.0);
    if (const SIM_Solver *s = obj.getSolver())
        s->getPointImpulseMassMatrix(obj, pt, K);
    return K;
}
} // namespace

CLO_ColliderSDF::CLO_ColliderSDF(const SIM_DataFactory *factory) : SIM_Collider(factory) {}

CLO_ColliderSDF::~CLO_ColliderSDF() {}

SIM_Time
CLO_ColliderSDF::snapDown(const SIM_Time &t, double h)
{
    // Too fine a spacing is treated as no grid at all, which also keeps fmod away from a divisor
    // of 0.
    if (std::fabs(h) <= theGridTol)
        return t;
    // fmod keeps the sign of t. A positive time just under a multiple leaves a remainder near h,
    // hence the second test: with h = 0.02, t = 0.059999 is kept as it is instead of dropping a
    // whole cell to 0.04.
    const double r = std::fmod((double)t, h);
    if (std::fabs(r) <= theGridTol || std::fabs(r - h) <= theGridTol)
        return t;
    // Removing the remainder rounds toward zero, which is already downward for positive times;
    // negative ones need one more cell. With h = 0.02, 0.05 gives 0.04, while -0.05 first gives
    // -0.04 and then -0.06.
    double s = (double)t - r;
    if ((double)t < 0)
        s -= h;
    return s;
}

SIM_Time
CLO_ColliderSDF::snapUp(const SIM_Time &t, double h)
{
    if (std::fabs(h) <= theGridTol)
        return t;
    const double r = std::fmod((double)t, h);
    if (std::fabs(r) <= theGridTol || std::fabs(r - h) <= theGridTol)
        return t;
    // The mirror case: rounding toward zero already moves a negative time up, so only positive
    // ones gain a cell. With h = 0.02, 0.05 gives 0.06 and -0.05 gives -0.04.
    double s = (double)t - r;
    if ((double)t > 0)
        s += h;
    return s;
}

void
CLO_ColliderSDF::getCollisions(UT_RefArray<SIM_Isect> &isects, UT_Vector3Array &normals,
                               UT_Vector3Array &velocities, SIM_Object &object,
                               SIM_Object &affector, bool points, bool starttest,
                               const SIM_Time &start, const SIM_Time &end,
                               SIM_ImpactApplyType) const
{
    // A body is not tested against its own volume.
    if (object.getObjectId() == affector.getObjectId())
        return;
    // Half the thickness, since the cloth surface lies that far from its points. The end test uses
    // 5 percent less than the start test, so a point resting exactly at the full distance isn't
    // reported at the end. For a thickness of 0.02 the values are 0.01 and 0.0095.
    const float R = 0.5f * clothThickness(object) * (starttest ? 1.0f : 0.95f);
    const float offset = (float)getOptions().getOptionF("offset");
    const SIM_Geometry *clothgeo = object.getGeometry();
    if (!clothgeo)
        return;
    GU_DetailHandle gdh = clothgeo->getGeometry();
    if (gdh.isNull())
        return;
    // Takes the cloth's own points to world space; velocities go through its 3x3 part only.
    UT_DMatrix4 X;
    SIMgetGeometryTransform(X, object);

    // Substeps of the volume: at least 1, at most 2^20 per step, so the
    // grid spacing is never 0.
    int sv = (int)getOptions().getOptionI("substepvolumes");
    sv = std::min(std::max(sv, 1), 1 << 20);
    const SIM_Engine &engine = getEngine();
    // With a step of 0.04 s and 4 substeps, h is 0.01, so an interval from 0.013 to 0.017 samples
    // the volume at 0.01 and 0.02.
    const double h = (double)engine.getTimeStep() / SYSmakePow2(sv);
    const SIM_Time t0 = snapDown(start, h), t1 = snapUp(end, h);

    const SIM_Object *A1 = engine.getObjectAtTime(affector, t1, true);
    if (!A1)
        return;
    // If the affector has no usable state at the earlier time, for example because it didn't exist
    // yet, the later state stands in for both and the volume counts as still.
    const SIM_Object *A0 = engine.getObjectAtTime(affector, t0, true);
    if (!A0 || !A0->getGeometry())
        A0 = A1;
    const SIM_SDF *s1 = volumeOf(*A1);
    const SIM_SDF *s0 = volumeOf(*A0);
    if (!s0 || !s1)
        return;
    sdf_Fields F;
    placement(*A0, F.x0, F.i0);
    placement(*A1, F.x1, F.i1);
    F.f0 = &s0->getSDF();
    F.f1 = &s1->getSDF();
    // Both the field and its placement must match: a rigid volume can keep the same SDF while
    // moving, and then still needs two samples.
    F.single = s0 == s1 && F.x0 == F.x1;
    if (h > theGridTol)
        F.alpha = (float)(((double)(starttest ? start : end) - (double)t0) / h);

    // All the early returns lie above this lock. A return added below it must unlock first.
    const GU_Detail *gdp = gdh.readLock();
    if (!gdp)
        return;
    const int np = (int)gdp->points().entries();
    // Sized to the point count and indexed by point, not by contact, so that
    // collideObjectsSubclass can look up a velocity with a record's point index. The early returns
    // above leave both arrays as the caller passed them.
    normals.entries((unsigned)np);
    velocities.entries((unsigned)np);
    const int voff = gdp->findVelocityAttribute(GEO_POINT_DICT);
    const float back = (float)(end - start);
    std::vector<UT_Vector3> Q((size_t)np), L((size_t)np);
    std::vector<float> D((size_t)np);
    for (int i = 0; i < np; ++i)
    {
        const GEO_Point *pt = gdp->points()(i);
        const UT_Vector4 &p4 = pt->getPos();
        const UT_Vector3 P = rowVecMult(UT_Vector3(p4.x(), p4.y(), p4.z()), X);
        UT_Vector3 V(0, 0, 0);
        if (voff >= 0)
            V = rowVecMult3(*pt->castAttribData<UT_Vector3>(voff), X);
        velocities(i) = V;
        // The geometry holds the positions at the end of the interval, so the start test steps
        // back along the velocity. Without a velocity attribute V is zero and both tests use the
        // same positions.
        Q[(size_t)i] = starttest ? P - back * V : P;
        L[(size_t)i] = F.local(Q[(size_t)i]);
        D[(size_t)i] = F.distance(L[(size_t)i]);
        normals(i) = unitOrSelf(F.gradient(L[(size_t)i]));
    }

    const int objid = object.getObjectId(), affid = affector.getObjectId();
    // Builds one record. The index of the point or primitive goes into the same field for both
    // kinds, so readers must check featureType before using it; the barycentric weights are set
    // for faces only.
    auto append = [&](double depth, const UT_Vector3 &n, const UT_Vector3 &pos, int kind,
                      int index, float u, float v) {
        SIM_Isect rec;
        rec.depth = depth;
        rec.normal = n;
        rec.time = end;
        rec.first.objectId = objid;
        rec.first.position = pos;
        rec.first.featureType = kind;
        rec.first.primitive = index;
        if (kind == SIM_Isect::SIM_FEATURE_FACE)
        {
            rec.first.setU(u);
            rec.first.paramOrV = v;
        }
        rec.second.objectId = affid;
        rec.second.position = n;
        rec.second.featureType = SIM_Isect::SIM_FEATURE_NONE;
        isects.append(rec);
    };

    if (points)
    {
        for (int i = 0; i < np; ++i)
        {
            // A positive depth means the point is nearer than R to the surface grown by offset.
            // With R = 0.0095, offset = 0.01 and a distance of 0.015, the depth is 0.0045.
            const double depth = R - (D[(size_t)i] - offset);
            // The start test records every point, even with a negative depth, so its caller gets
            // the clearance as well as the contacts.
            if (starttest || depth > 0)
                append(depth, normals(i), Q[(size_t)i], SIM_Isect::SIM_FEATURE_POINT, i, 0, 0);
        }
    }
    else
    {
        const GB_AttributeDict &pd = gdp->primitiveAttribs();
        // The attribute may be an int or a float. The float form is looked up only when there is
        // no int form, so at most one of the two offsets is valid.
        const int ioff = floatOrIntOffset(pd, "noclothvolume", true);
        const int foff = ioff >= 0 ? -1 : floatOrIntOffset(pd, "noclothvolume", false);
        for (int j = 0; j < (int)gdp->primitives().entries(); ++j)
        {
            const GEO_Primitive *prim = gdp->primitives()(j);
            // Points and lines have no face to test. Larger polygons are tested only on the
            // triangle of their first three vertices.
            if (prim->getVertexCount() < 3)
                continue;
            if (ioff >= 0 && *prim->castAttribData<int>(ioff) != 0)
                continue;
            if (foff >= 0 && *prim->castAttribData<float>(foff) >= 0.5f)
                continue;
            // These numbers index L, Q and D, which were filled in the order of points(), so the
            // two numberings must agree.
            const int a = prim->getVertex(0).getPt()->getNum();
            const int b = prim->getVertex(1).getPt()->getNum();
            const int c = prim->getVertex(2).getPt()->getNum();
            float d = FLT_MAX, u = 0, v = 0;
            if (F.single)
            {
                // The search is bounded at the largest distance that can still give a contact.
                // When it finds nothing, d stays at FLT_MAX, so all corners pass the closeness
                // test below and the record takes the centroid with the smallest corner distance.
                if (!F.f1->findSmallestOnTri(d, u, v, L[(size_t)a], L[(size_t)b], L[(size_t)c],
                                             R + offset))
                    d = FLT_MAX;
            }
            else
            {
                // Each field is searched without a distance limit, since a point far away in one
                // sample may be close in the blend. Distance and position are then mixed
                // separately, so the result approximates the minimum of the blended field.
                float d0 = FLT_MAX, u0 = 0, v0 = 0, d1 = FLT_MAX, u1 = 0, v1 = 0;
                F.f0->findSmallestOnTri(d0, u0, v0, L[(size_t)a], L[(size_t)b], L[(size_t)c],
                                        FLT_MAX);
                F.f1->findSmallestOnTri(d1, u1, v1, L[(size_t)a], L[(size_t)b], L[(size_t)c],
                                        FLT_MAX);
                d = d0 + F.alpha * (d1 - d0);
                u = (1 - F.alpha) * u0 + F.alpha * u1;
                v = (1 - F.alpha) * v0 + F.alpha * v1;
            }
            // The search gives a + u (b - a) + v (c - a); the weights of a,
            // b and c are then (1 - u - v, u, v).  Records use weights of a
            // and b as (u, v), c taking the rest.
            float wa = 1 - u - v, wb = u;
            const float Dv[3] = {D[(size_t)a], D[(size_t)b], D[(size_t)c]};
            const float cu[3] = {1, 0, 0}, cv[3] = {0, 1, 0};
            // Counts the corners nearly as close as the minimum and moves the contact onto them,
            // so that a triangle lying flat on the surface gets a centred contact instead of an
            // arbitrary spot. With d = 0.002, R = 0.0095 and corner distances 0.0025, 0.0028 and
            // 0.02, the limit is 0.00295: a and b count, the weights become 0.5, 0.5 and 0, and d
            // stays 0.002.
            int near = 0;
            float su = 0, sv2 = 0, dmin = d;
            for (int k = 0; k < 3; ++k)
                if (Dv[k] <= d + 0.1f * R)
                {
                    ++near;
                    su += cu[k];
                    sv2 += cv[k];
                    dmin = std::min(dmin, Dv[k]);
                }
            // A single close corner takes the contact over completely, but the distance found by
            // the search is kept.
            if (near == 1)
            {
                wa = su;
                wb = sv2;
            }
            else if (near > 1)
            {
                wa = su / near;
                wb = sv2 / near;
                d = dmin;
            }
            const float wc = 1 - wa - wb;
            const UT_Vector3 Lc = wa * L[(size_t)a] + wb * L[(size_t)b] + wc * L[(size_t)c];
            const UT_Vector3 Qc = wa * Q[(size_t)a] + wb * Q[(size_t)b] + wc * Q[(size_t)c];
            // The gradient is taken anew at the contact position, because blending the corner
            // normals would be wrong where the surface bends under the triangle.
            const UT_Vector3 n = unitOrSelf(F.gradient(Lc));
            const double depth = R - (d - offset);
            if (starttest || depth > 0)
                append(depth, n, Qc, SIM_Isect::SIM_FEATURE_FACE, j, wa, wb);
        }
    }
    gdh.unlock(gdp);
}

UT_Vector3
CLO_ColliderSDF::calcImpulse(const UT_Vector3 &pos, const UT_Vector3 &n, const SIM_Object &object,
                             const UT_DMatrix3 &K1, const UT_Vector3 &vo, int ptnum,
                             const SIM_Object &affector, const UT_DMatrix3 &K2,
                             const UT_Vector3 &va, bool direct, fpreal32 depth,
                             const SIM_Time &start, const SIM_Time &end, int) const
{
    // Velocity of the cloth relative to the affector. Below, s is the speed that would clear the
    // depth within the interval: 0.001 m over 0.01 s gives 0.1 m/s. An interval of zero length
    // asks for no such speed.
    const UT_Vector3 w = vo - va;
    const double len = (double)(end - start);
    const float s = len != 0 ? (float)(depth / len) : 0.0f;
    if (direct)
    {
        // K1 + K2 maps an impulse to the change in relative velocity, so its inverse applied to s
        // * n - w gives the impulse that leaves exactly s * n. This also removes all sliding, with
        // no friction limit applied.
        UT_DMatrix3 K = K1;
        K += K2;
        K.safeInvertSymmetric(0.001);
        const UT_Vector3 rhs = s * n - w;
        return UT_Vector3((float)(K(0, 0) * rhs[0] + K(0, 1) * rhs[1] + K(0, 2) * rhs[2]),
                          (float)(K(1, 0) * rhs[0] + K(1, 1) * rhs[1] + K(1, 2) * rhs[2]),
                          (float)(K(2, 0) * rhs[0] + K(2, 1) * rhs[1] + K(2, 2) * rhs[2]));
    }
    float f1, b1, d1, f2, b2, d2;
    // Surface properties are read at the cloth point but for the affector as a whole, hence the
    // point number -1. Corresponding coefficients are multiplied, so a zero on either body makes
    // the product zero.
    SIMgetObjectProperties(object, pos, ptnum, f1, b1, d1);
    SIMgetObjectProperties(affector, pos, -1, f2, b2, d2);
    const UT_Vector3 u = (s + dot(w, n)) * n;
    return SIM_Impacts::getRequiredImpulse(u, K1, vo, K2, va, pos, n, f1 * f2, d1 * d2);
}

bool
CLO_ColliderSDF::addImpulsePoint(SIM_Impacts *objimpacts, SIM_Impacts *affimpacts,
                                 SIM_Object &object, SIM_Object &affector, const UT_Vector3 &pos,
                                 const UT_Vector3 &normal, const UT_Vector3 &pointVel,
                                 const UT_Vector3 &affectorVel, int ptnum, fpreal32 depth,
                                 const SIM_Time &start, const SIM_Time &end,
                                 int impactflags) const
{
    const UT_DMatrix3 K1 = pointMassMatrix(object, ptnum);
    // If the affector has no list to take its share, its matrix stays zero and it acts as
    // immovable, leaving the cloth to supply the whole velocity change.
    UT_DMatrix3 K2(0.0);
    if (affimpacts)
        if (const SIM_Solver *s = affector.getSolver())
            s->getImpulseMassMatrix(affector, pos, K2);
    const UT_Vector3 j = calcImpulse(pos, normal, object, K1, pointVel, ptnum, affector, K2,
                                     affectorVel, false, depth, start, end, impactflags);
    return distributeImpulsePoint(objimpacts, affimpacts, object, affector, pos, normal, ptnum, j,
                                  end, impactflags);
}

bool
CLO_ColliderSDF::distributeImpulsePoint(SIM_Impacts *objimpacts, SIM_Impacts *affimpacts,
                                        SIM_Object &object, SIM_Object &affector,
                                        const UT_Vector3 &pos, const UT_Vector3 &n, int ptnum,
                                        const UT_Vector3 &impulse, const SIM_Time &time,
                                        int flags) const
{
    float jn;
    UT_Vector3 jt;
    SIM_Impacts::splitImpulse(impulse, n, jn, jt);
    // Splits the tangential part into a direction t and a magnitude m. When it is too small to
    // normalize, jt is kept as the direction and the magnitude is practically zero.
    const float l2 = dot(jt, jt);
    UT_Vector3 t = jt;
    float m = l2;
    if (l2 > theSmallestNormal)
    {
        m = std::sqrt(l2);
        if (l2 != 1.0f)
            t = jt / m;
    }
    // Contacts only push. Written as a negation so that a NaN is rejected as well.
    if (!(jn > 0))
        return false;
    if (objimpacts)
    {
        // With two lists the normal and tangential magnitudes are both halved before anything is
        // recorded, so a normal part of 2 N s becomes 1 on each side. This has to precede the
        // affector's block, which uses the same reduced values.
        if (affimpacts)
        {
            flags |= 0x400;
            jn *= 0.5f;
            m *= 0.5f;
        }
        objimpacts->addPointImpact(pos, n, jn, ptnum, affector.getObjectId(), -1, -1, 0, 0, time,
                                   flags);
        // The tangential part is a record of its own, told apart from the normal one by the lowest
        // flag bit.
        objimpacts->addPointImpact(pos, t, m, ptnum, affector.getObjectId(), -1, -1, 0, 0, time,
                                   flags | 1);
    }
    if (affimpacts)
    {
        // The affector receives the same magnitudes with reversed directions, at a position rather
        // than at a point number, since the contact may lie anywhere on it.
        affimpacts->addPositionImpact(pos, -n, jn, object.getObjectId(), ptnum, -1, 0, 0, time,
                                      flags);
        affimpacts->addPositionImpact(pos, -t, m, object.getObjectId(), ptnum, -1, 0, 0, time,
                                      flags | 1);
    }
    return true;
}

bool
CLO_ColliderSDF::distributeImpulsePoint(SIM_Object &object, SIM_Object &affector,
                                        const UT_Vector3 &pos, const UT_Vector3 &normal,
                                        int ptnum, const UT_Vector3 &impulse,
                                        const SIM_Time &time, int impactflags,
                                        SIM_ImpactApplyType type) const
{
    // The apply type picks the lists; either may be null, and that side is then left out.
    return distributeImpulsePoint(getObjectImpactData(object, type),
                                  getAffectorImpactData(affector, type), object, affector, pos,
                                  normal, ptnum, impulse, time, impactflags);
}

bool
CLO_ColliderSDF::addImpulseTri(SIM_Impacts *objimpacts, SIM_Impacts *affimpacts,
                               SIM_Object &object, SIM_Object &affector, const UT_Vector3 &pos,
                               const UT_Vector3 &normal, const UT_Vector3 vertexNormals[3],
                               const UT_Vector3 &contactVel, const UT_Vector3 &affectorVel,
                               const GEO_Primitive &prim, const fpreal32 b[3], fpreal32 depth,
                               const SIM_Time &start, const SIM_Time &end, int flags) const
{
    int p[3];
    UT_DMatrix3 W[3];
    UT_DMatrix3 sum(0.0);
    // Inverting a corner's impulse matrix gives its mass matrix. The corner masses are averaged
    // with the barycentric weights and inverted back, so K1 describes the contact position as a
    // single body. Three equal corner masses give the matrix of one corner.
    for (int k = 0; k < 3; ++k)
    {
        p[k] = prim.getVertex(k).getPt()->getNum();
        W[k] = pointMassMatrix(object, p[k]);
        W[k].safeInvertSymmetric(0.001);
        UT_DMatrix3 s = W[k];
        s *= (double)b[k];
        sum += s;
    }
    UT_DMatrix3 K1 = sum;
    K1.safeInvertSymmetric(0.001);
    UT_DMatrix3 K2(0.0);
    if (affimpacts)
        if (const SIM_Solver *s = affector.getSolver())
            s->getImpulseMassMatrix(affector, pos, K2);
    // The cloth's surface properties are taken from the first corner.
    const UT_Vector3 j = calcImpulse(pos, normal, object, K1, contactVel, p[0], affector, K2,
                                     affectorVel, false, depth, start, end, flags);
    float jn;
    UT_Vector3 jt;
    SIM_Impacts::splitImpulse(j, normal, jn, jt);
    UT_Vector3 t = unitOrSelf(jt);
    float m = std::sqrt(dot(jt, jt));
    // Checked before the first record is added, so a false return leaves both lists untouched.
    if (!(jn > 0))
        return false;
    // Dividing each corner's share by the sum of squared weights makes the corner velocity
    // changes, weighted by b, add up to K1 * j at the contact. With weights 0.5, 0.5 and 0, bb is
    // 0.5, both corners change by K1 * j, and so does the point between them.
    const float bb = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
    if (objimpacts)
    {
        for (int k = 0; k < 3; ++k)
        {
            // A corner with practically no weight gets no record.
            if (!(std::fabs(b[k]) > 1e-5f))
                continue;
            // W[k] * K1 turns the impulse at the contact into the one that gives this corner the
            // same velocity change, so heavier corners receive more.
            UT_DMatrix3 WK = W[k];
            WK *= K1;
            UT_Vector3 jk((float)(WK(0, 0) * j[0] + WK(0, 1) * j[1] + WK(0, 2) * j[2]),
                          (float)(WK(1, 0) * j[0] + WK(1, 1) * j[1] + WK(1, 2) * j[2]),
                          (float)(WK(2, 0) * j[0] + WK(2, 1) * j[1] + WK(2, 2) * j[2]));
            jk *= b[k] / bb;
            if (affimpacts)
                jk *= 0.5f;
            float jnk;
            UT_Vector3 jtk;
            // Each share is split about the corner's own normal, not the contact's, so its normal
            // and tangential parts can differ in proportion from those of j.
            SIM_Impacts::splitImpulse(jk, vertexNormals[k], jnk, jtk);
            objimpacts->addPointImpact(pos, vertexNormals[k], jnk, p[k], affector.getObjectId(),
                                       -1, -1, 0, 0, end, flags);
            objimpacts->addPointImpact(pos, unitOrSelf(jtk), std::sqrt(dot(jtk, jtk)), p[k],
                                       affector.getObjectId(), -1, -1, 0, 0, end, flags | 1);
        }
    }
    if (affimpacts)
    {
        if (objimpacts)
        {
            jn *= 0.5f;
            m *= 0.5f;
        }
        // Names the cloth side by primitive and two weights, with -1 for the point; the third
        // weight follows from the other two.
        affimpacts->addPositionImpact(pos, -normal, jn, object.getObjectId(), -1, prim.getNum(),
                                      b[0], b[1], end, flags);
        affimpacts->addPositionImpact(pos, -t, m, object.getObjectId(), -1, prim.getNum(), b[0],
                                      b[1], end, flags | 1);
    }
    return true;
}

bool
CLO_ColliderSDF::collideObjectsSubclass(SIM_Engine &engine, SIM_Object &object,
                                        SIM_Object &affector, const SIM_Time &start,
                                        const SIM_Time &end, SIM_ImpactApplyType type,
                                        int impactflags) const
{
    SIM_Impacts *objimpacts = getObjectImpactData(object, type);
    SIM_Impacts *affimpacts = getAffectorImpactData(affector, type);
    // The affector's velocity is read from its state at the end of the whole step, even if the
    // interval ends earlier. If the engine has no such state, the affector as passed in is used.
    const SIM_Time te = snapUp(end, (double)engine.getTimeStep());
    const SIM_Object *ae = engine.getObjectAtTime(affector, te, false);
    if (!ae)
        ae = &affector;
    UT_RefArray<SIM_Isect> isects;
    UT_Vector3Array normals, velocities;
    // Asks for points at the end of the interval, so the records hold penetrating contacts only.
    // If detection returns early the lists stay empty and the loop does nothing.
    getCollisions(isects, normals, velocities, object, affector, true, false, start, end, type);
    const SIM_Geometry *geo = object.getGeometry();
    if (!geo || !objimpacts)
        return false;
    GU_DetailHandle gdh = geo->getGeometry();
    const GU_Detail *gdp = gdh.readLock();
    if (!gdp)
        return false;
    bool any = false;
    for (unsigned k = 0; k < isects.entries(); ++k)
    {
        const SIM_Isect &r = isects(k);
        if (r.first.featureType != SIM_Isect::SIM_FEATURE_POINT)
            continue;
        // For point records this field holds the point index; the range check protects the lookup
        // in velocities.
        const int p = r.first.primitive;
        if (p < 0 || p >= (int)velocities.entries())
            continue;
        const UT_Vector3 va = ae->getVelocityAtPosition(r.first.position, true, false);
        // The call stands before || any on purpose: in the other order, short-circuiting would
        // skip all contacts after the first success.
        any = addImpulsePoint(objimpacts, affimpacts, object, affector, r.first.position,
                              r.normal, velocities(p), va, p, (float)r.depth, start, end,
                              impactflags) ||
              any;
    }
    gdh.unlock(gdp);
    return any;
}

const SIM_DopDescription *
CLO_ColliderSDF::getDopDescription()
{
    // The templates keep pointers to these names, defaults and ranges, so all of them are static
    // and outlive the call.
    static PRM_Name theOffsetName("offset", "Volume Offset");
    static PRM_Name theSubstepName("substepvolumes", "Substep Volumes");
    static PRM_Default theOffsetDefault(0.01);
    static PRM_Default theIterDefault(4);
    static PRM_Range theIterRange(PRM_RANGE_RESTRICTED, 0, PRM_RANGE_UI, 10);
    // Only the lower bound is enforced; 10 is just the end of the slider. Larger values can be
    // typed in, which is why getCollisions clamps the count itself.
    static PRM_Range theSubstepRange(PRM_RANGE_RESTRICTED, 1, PRM_RANGE_UI, 10);
    // The names must match the option strings read by getCollisions and getCollideMaxIter. The
    // empty template at the end terminates the list.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_FLT_J, 1, &theOffsetName, &theOffsetDefault, nullptr, nullptr, nullptr,
                     &PRM_SpareData::unitsLength),
        PRM_Template(PRM_INT_J, 1, &SIMcollideMaxIterName, &theIterDefault, nullptr,
                     &theIterRange),
        PRM_Template(PRM_INT_J, 1, &theSubstepName, PRMoneDefaults, nullptr, &theSubstepRange),
        PRM_Template(PRM_TOGGLE, 1, &SIMreverseobjectrolesName), PRM_Template()};
    static const SIM_DopDescription theDescription(true, "clothvolumecollider",
                                                   "Cloth/Volume Collider", "Volume",
                                                   "CLO_ColliderSDF", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(CLO_ColliderSDF, SIM_Collider, "Cloth/Volume Collider", getDopDescription())
