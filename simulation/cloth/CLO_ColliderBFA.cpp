/*
 * Finds contacts between two cloths, or within one, and turns them into impulses recorded on the
 * points involved. The generic entry and the one given a solve's constraints both lead to
 * doCollideDeformable, which collects the contacts, takes a snapshot of each side and hands the
 * contacts one by one to addImpulse. That works out a normal and a friction impulse, which
 * addImpacts spreads as pairs over the feature's points. The snapshots also carry per-point
 * counts, by which the pass finally divides the new impulses. Points are not moved here; the
 * outcome is in the impacts data.
 */
#include "CLO_ColliderBFA.h"

#include "CLO_BVLeafIterator.h"
#include "CLO_DiagonalMatrix.h"
#include "CLO_GeometryHandle.h"
#include "CLO_PhysicalParms.h"
#include "GB_AttributeDict.h"
#include "GU_Detail.h"
#include "PRM_Default.h"
#include "PRM_Name.h"
#include "PRM_Range.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_Geometry.h"
#include "SIM_Impacts.h"
#include "SIM_Object.h"
#include "SIM_PRMShared.h"
#include "SIM_Property.h"
#include "SIM_Utils.h"
#include "UT_Matrix3.h"

#include <algorithm>
#include <cmath>

namespace
{
const float theSmallestNormal = 1.1754944e-38f;

// A zero vector comes back unchanged instead of being divided by zero. addImpulse relies on this
// when nothing slides: the zero direction then cancels the friction.
UT_Vector3
unitOrSelf(const UT_Vector3 &v)
{
    const float l2 = dot(v, v);
    if (l2 > theSmallestNormal && l2 != 1.0f)
        return v / std::sqrt(l2);
    return v;
}

// The comparison is exact, so a single differing entry in a filter block already marks the point
// as held.
bool
isIdentity(const UT_Matrix3 &m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (m(r, c) != (r == c ? 1.0f : 0.0f))
                return false;
    return true;
}

// The result can be null, and each caller has its own fallback: getThickness takes 1, createLeafIt
// a radius of 0.
const CLO_PhysicalParms *
parmsOf(const SIM_Object &obj)
{
    return static_cast<const CLO_PhysicalParms *>(SIM_Data::castConstPointerToType(
        obj.getConstNamedSubData("PhysicalParms"), "CLO_PhysicalParms"));
}

// A spring in the list of a joins a to b.
bool
springJoins(const CLO_ColliderBFA::clo_SpringLists &lists, int a, int b)
{
    // getSimPoint gives -1 for a point outside the solve, and such a point matches no spring.
    if (a < 0 || b < 0 || a >= (int)lists.size())
        return false;
    for (const CLO_SolverInstance::clo_SpringCon &s : lists[(size_t)a])
        if (s.point == b || s.otherPoint == b)
            return true;
    return false;
}
} // namespace

// ---- one side ------------------------------------------------------------------

CLO_ColliderBFA::cloDetail::cloDetail(const SIM_Object &object, const GU_Detail &gdp,
                                      const UT_DMatrix4 &xform, const SIM_Time &start,
                                      const SIM_Time &end, SIM_Impacts *impacts,
                                      const CLO_DiagonalMatrix *filter,
                                      const clo_SpringLists &springs)
    : simDetail(object.getObjectId(), gdp, nullptr, UT_DMatrix4(1.0), xform, start, end),
      myImpacts(impacts), myCounts(nullptr), myFilter(filter), mySprings(springs),
      myHasMass(gdp.pointAttribs().getOffset("mass", 4, GB_ATTRIB_FLOAT) >= 0)
{
}

int
CLO_ColliderBFA::cloDetail::getSimPoint(int pt) const
{
    if (!hasFuseIds() || pt < 0 || pt >= getNumPoints())
        return -1;
    return getFuseId(pt);
}

const UT_Matrix3 &
CLO_ColliderBFA::cloDetail::getHardConstraintFilter(int pt) const
{
    // Static, because a reference to it is returned. The filter is indexed by simulation point and
    // not by the geometry's point number, hence the step through getSimPoint below.
    static const UT_Matrix3 theIdentity(1.0f);
    if (!myFilter)
        return theIdentity;
    // A point without a simulation point of this solve (an affector from
    // elsewhere, a stale map entry) is not held.
    const int s = getSimPoint(pt);
    if (s < 0 || s >= myFilter->entries())
        return theIdentity;
    return (*myFilter)(s);
}

// ---- the collider --------------------------------------------------------------

CLO_ColliderBFA::CLO_ColliderBFA(const SIM_DataFactory *factory) : SIM_ColliderBFA(factory) {}

CLO_ColliderBFA::~CLO_ColliderBFA() {}

fpreal32
CLO_ColliderBFA::getThickness(const SIM_Object &object)
{
    const CLO_PhysicalParms *pp = parmsOf(object);
    return pp ? (fpreal32)pp->getOptions().getOptionF("thickness") : 1.0f;
}

BV_LeafIterator *
CLO_ColliderBFA::createLeafIt(const SIM_Object &object, const SIM_Time &interval,
                              bool startOnly) const
{
    const SIM_Geometry *geo = object.getGeometry();
    if (!geo)
        return nullptr;
    UT_DMatrix4 xf;
    SIMgetGeometryTransform(xf, object);
    const CLO_PhysicalParms *pp = parmsOf(object);
    // Half the thickness on each side makes two leaves touch at the mean thickness: 0.02 and 0.04
    // give radii 0.01 and 0.02, which meet at 0.03.
    const fpreal32 r = pp ? 0.5f * (fpreal32)pp->getOptions().getOptionF("thickness") : 0.0f;
    return new CLO_BVLeafIterator(GU_ConstDetailHandle(geo->getGeometry()), xf, interval, r,
                                  startOnly);
}

void
CLO_ColliderBFA::convertLeafToPrim(const BV_LeafIterator &, int leaf, int &prim,
                                   int &secondary) const
{
    prim = leaf;
    secondary = -1;
}

fpreal32
CLO_ColliderBFA::getLeafRadius(const BV_LeafIterator &it, int leaf) const
{
    // The cast is unchecked, so the iterator must be one made by createLeafIt.
    return static_cast<const CLO_BVLeafIterator &>(it).getLeafRadius(leaf);
}

bool
CLO_ColliderBFA::collideObjectsSubclass(SIM_Engine &, SIM_Object &object, SIM_Object &affector,
                                        const SIM_Time &start, const SIM_Time &end,
                                        SIM_ImpactApplyType type, int flags) const
{
    // Repulsion reaches over the whole mean thickness, other contacts only over the fraction
    // collidetol of it. Thicknesses 0.02 and 0.04 give 0.03 for repulsion and 0.0003 at the
    // default tolerance of 0.01.
    const fpreal32 tol = (flags & 2) ? 1.0f : (fpreal32)getOptions().getOptionF("collidetol");
    return doCollideDeformable(object, affector, tol, getThickness(object),
                               getThickness(affector), start, end, type, flags, nullptr, nullptr,
                               nullptr);
}

bool
CLO_ColliderBFA::collideClothObjects(
    SIM_Engine &, SIM_Object &object, SIM_Object &affector, const SIM_Time &start,
    const SIM_Time &end, SIM_ImpactApplyType type, int flags, const CLO_GeometryHandle &handle,
    const CLO_DiagonalMatrix &filter,
    const UT_RefArray<CLO_SolverInstance::clo_SpringCon> &springs) const
{
    const fpreal32 tol = (flags & 2) ? 1.0f : (fpreal32)getOptions().getOptionF("collidetol");
    return doCollideDeformable(object, affector, tol, getThickness(object),
                               getThickness(affector), start, end, type, flags, &handle, &filter,
                               &springs);
}

bool
CLO_ColliderBFA::doCollideDeformable(
    SIM_Object &object, SIM_Object &affector, fpreal32 tol, fpreal32 objectThickness,
    fpreal32 affectorThickness, const SIM_Time &start, const SIM_Time &end,
    SIM_ImpactApplyType type, int flags, const CLO_GeometryHandle *handle,
    const CLO_DiagonalMatrix *filter,
    const UT_RefArray<CLO_SolverInstance::clo_SpringCon> *springs) const
{
    const bool self = object.getObjectId() == affector.getObjectId();
    // Within one object both features belong to the same cloth, so both sides are asked for
    // whatever type the caller passed.
    const SIM_ImpactApplyType t = self ? SIM_IMPACTAPPLY_BOTH : type;
    SIM_Impacts *objImp = getObjectImpactData(object, t);
    SIM_Impacts *affImp = getAffectorImpactData(affector, t);
    // Only the object must have impacts data. An affector without it is still collided with, but
    // addImpulse treats its side as passive.
    if (!objImp)
        return false;
    UT_RefArray<SIM_Isect> isects;
    getCollisions(isects, object, affector, tol, start, end, true, (flags & 2) != 0, nullptr,
                  nullptr, nullptr, nullptr);
    if (isects.entries() == 0)
        return false;

    GU_ConstDetailHandle h1, h2;
    const GU_Detail *g1 = nullptr, *g2 = nullptr;
    UT_DMatrix4 x1(1.0), x2(1.0);
    retrieveGeometry(object, h1, g1, &x1, nullptr);
    retrieveGeometry(affector, h2, g2, &x2, nullptr);
    bool result = false;
    if (g1 && g2)
    {
        // Declared before d1 and d2, which keep a reference to it. Without a solve it stays empty,
        // and addImpulse then skips the spring test.
        clo_SpringLists lists;
        if (handle && handle->getGdp() && springs)
        {
            const int n = (int)handle->getGdp()->points().entries();
            lists.resize((size_t)n);
            for (unsigned k = 0; k < springs->entries(); ++k)
            {
                const CLO_SolverInstance::clo_SpringCon &s = (*springs)(k);
                if (s.point < 0 || s.otherPoint < 0 || s.point >= n || s.otherPoint >= n)
                    continue;
                // Filed under both ends, so springJoins has to search the list of one point only.
                lists[(size_t)s.point].push_back(s);
                lists[(size_t)s.otherPoint].push_back(s);
            }
        }
        cloDetail d1(object, *g1, x1, start, end, objImp, filter, lists);
        cloDetail d2(affector, *g2, x2, start, end, affImp, filter, lists);
        std::vector<int> c1((size_t)g1->points().entries(), 0);
        std::vector<int> c2(affImp && !self ? (size_t)g2->points().entries() : 0, 0);
        // In self collision both sides count into c1: a point hit once as a face corner and once
        // as the single point has a count of 2.
        d1.setNumImpactsArray(&c1);
        d2.setNumImpactsArray(self ? &c1 : (affImp ? &c2 : nullptr));
        // Impacts recorded before this pass lie below these indices and must not be divided again.
        const int first1 = objImp->getNumImpacts();
        const int first2 = affImp ? affImp->getNumImpacts() : 0;

        const fpreal32 h = tol * (objectThickness + affectorThickness) * 0.5f;
        // addImpulse stands to the left of the || so that it runs for each contact, even once
        // result is true.
        for (unsigned k = 0; k < isects.entries(); ++k)
            result = addImpulse(isects(k), &object, &affector, d1, d2, h, flags) || result;

        // Impacts come in pairs, normal then friction, and the count rises once per pair, so both
        // halves get the same divisor. A point with two contacts and normal impulses 0.3 and 0.5
        // ends with 0.15 and 0.25, which add up to their mean, 0.4.
        auto average = [](SIM_Impacts &imp, int first, const std::vector<int> &counts) {
            for (int k = first; k + 1 < imp.getNumImpacts(); k += 2)
            {
                const int p = imp.getPointNumber(k);
                if (p < 0 || p >= (int)counts.size() || counts[(size_t)p] <= 0)
                    continue;
                const float c = (float)counts[(size_t)p];
                imp.setImpulse(k, imp.getImpulse(k) / c);
                imp.setImpulse(k + 1, imp.getImpulse(k + 1) / c);
            }
        };
        average(*objImp, first1, c1);
        if (!self && affImp)
            average(*affImp, first2, c2);
    }
    // d1 and d2 went out of scope with the block above, before the geometry they were built from
    // is unlocked.
    if (g1)
        h1.unlock(g1);
    if (g2)
        h2.unlock(g2);
    return result;
}

void
CLO_ColliderBFA::addImpacts(cloDetail &detail, const UT_Vector3 &pos, const UT_Vector3 &ndir,
                            const UT_Vector3 &fdir, fpreal32 a, fpreal32 b, fpreal32 c, int pt,
                            int otherObjectId, const SIM_Time &, const SIM_Time &t2,
                            int flags) const
{
    // Must not be null; addImpulse ensures that by calling this for active sides only. The two
    // impacts must stay adjacent and in this order, because the averaging steps through them in
    // twos. Bit 1 in the flags marks the friction half.
    SIM_Impacts *imp = detail.getImpacts();
    imp->addPointImpact(pos, ndir, a * c, pt, otherObjectId, -1, -1, 0, 0, t2, flags);
    imp->addPointImpact(pos, fdir, b * c, pt, otherObjectId, -1, -1, 0, 0, t2, flags | 1);
    if (pt >= 0)
        detail.incNumImpacts(pt);
}

bool
CLO_ColliderBFA::addImpulse(const SIM_Isect &isect, SIM_Object *object, SIM_Object *affector,
                            cloDetail &d1, cloDetail &d2, fpreal32 h, int flags) const
{
    const double dt = d1.getEndTime() - d1.getStartTime();
    const SIM_Isect::simSide &s1 = isect.first, &s2 = isect.second;

    // The points and weights of a feature, at most three.
    struct Feature
    {
        cloDetail *detail;
        SIM_Object *obj;
        int n = 0;
        int pts[3] = {0, 0, 0};
        float w[3] = {0, 0, 0};
        UT_Vector3 pos;
        UT_Vector3 vel = UT_Vector3(0, 0, 0);
        float mass = 0, S = 0;
        int frictionPt = 0;
    };
    auto edge = [](Feature &f, const SIM_Isect::simSide &s) {
        const int tri = s.primitive, e = s.getEdge();
        if (tri < 0 || tri >= f.detail->getNumTriangles() || e < 0 || e > 2)
            return false;
        // The parameter runs from corner e to the next one, corner 2 being followed by corner 0.
        // At t = 0.25 the weights are 0.75 and 0.25, and S, the sum of their squares, is 0.625.
        const float t = s.paramOrV;
        f.n = 2;
        f.pts[0] = f.detail->getTriPointId(tri, e);
        f.pts[1] = f.detail->getTriPointId(tri, (e + 1) % 3);
        f.w[0] = 1 - t;
        f.w[1] = t;
        f.S = t * t + (1 - t) * (1 - t);
        f.frictionPt = f.pts[0];
        return true;
    };
    auto face = [](Feature &f, const SIM_Isect::simSide &s) {
        const int tri = s.primitive;
        if (tri < 0 || tri >= f.detail->getNumTriangles())
            return false;
        // The third corner gets what u and v leave: 0.5 and 0.3 leave 0.2, and S = 0.25 + 0.09 +
        // 0.04 = 0.38.
        const float u = s.getU(), v = s.paramOrV;
        f.n = 3;
        for (int k = 0; k < 3; ++k)
            f.pts[k] = f.detail->getTriPointId(tri, k);
        f.w[0] = u;
        f.w[1] = v;
        f.w[2] = 1 - u - v;
        f.S = f.w[0] * f.w[0] + f.w[1] * f.w[1] + f.w[2] * f.w[2];
        f.frictionPt = f.pts[0];
        return true;
    };
    auto point = [](Feature &f, const SIM_Isect::simSide &s) {
        if (s.primitive < 0 || s.primitive >= f.detail->getNumPoints())
            return false;
        f.n = 1;
        f.pts[0] = s.primitive;
        f.w[0] = 1;
        f.S = 1;
        f.frictionPt = s.primitive;
        return true;
    };

    // F1 takes the face or the object's edge, F2 the point or the affector's edge, so F1 can
    // belong to either object. N must point from F1 to F2, since F2 is pushed along N and F1
    // against it; the contact normal is therefore negated whenever F1 is the object's.
    Feature F1, F2;
    UT_Vector3 N;
    bool edgeEdge = false;
    if (s1.featureType == SIM_Isect::SIM_FEATURE_EDGE &&
        s2.featureType == SIM_Isect::SIM_FEATURE_EDGE)
    {
        F1.detail = &d1, F1.obj = object, F1.pos = s1.position;
        F2.detail = &d2, F2.obj = affector, F2.pos = s2.position;
        if (!edge(F1, s1) || !edge(F2, s2))
            return false;
        N = -isect.normal;
        edgeEdge = true;
    }
    else if (s1.featureType == SIM_Isect::SIM_FEATURE_FACE &&
             s2.featureType == SIM_Isect::SIM_FEATURE_POINT)
    {
        F1.detail = &d1, F1.obj = object, F1.pos = s1.position;
        F2.detail = &d2, F2.obj = affector, F2.pos = s2.position;
        if (!face(F1, s1) || !point(F2, s2))
            return false;
        N = -isect.normal;
    }
    else if (s1.featureType == SIM_Isect::SIM_FEATURE_POINT &&
             s2.featureType == SIM_Isect::SIM_FEATURE_FACE)
    {
        F1.detail = &d2, F1.obj = affector, F1.pos = s2.position;
        F2.detail = &d1, F2.obj = object, F2.pos = s1.position;
        if (!face(F1, s2) || !point(F2, s1))
            return false;
        N = isect.normal;
    }
    else
        return false;

    for (Feature *f : {&F1, &F2})
    {
        f->mass = 0;
        f->vel = UT_Vector3(0, 0, 0);
        for (int k = 0; k < f->n; ++k)
        {
            // Velocity and mass are interpolated at the contact: masses 0.01 and 0.02 on an edge
            // at t = 0.25 give 0.0125.
            f->vel += f->w[k] * f->detail->getPointVel(f->pts[k]);
            f->mass += f->w[k] * f->detail->getPointMass(f->pts[k]);
        }
    }

    // Features joined by a spring do not collide.
    if (!d1.getSprings().empty())
    {
        const clo_SpringLists &lists = d1.getSprings();
        if (edgeEdge)
        {
            // One spring between any end of one edge and any end of the other is enough to drop
            // the contact.
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j)
                    if (springJoins(lists, F1.detail->getSimPoint(F1.pts[i]),
                                    F2.detail->getSimPoint(F2.pts[j])))
                        return false;
        }
        else
        {
            const int sp = F2.detail->getSimPoint(F2.pts[0]);
            // A spring to a corner matters only when the contact lies almost on that corner; at a
            // weight of 0.5 the contact is still answered.
            for (int k = 0; k < 3; ++k)
                if (F1.w[k] >= 0.9f && springJoins(lists, sp, F1.detail->getSimPoint(F1.pts[k])))
                    return false;
        }
    }

    // A feature without positive mass cannot take an impulse: passive.
    auto active = [](const Feature &f) {
        if (!f.detail->getImpacts() || !f.detail->hasMass() || !(f.mass > 0))
            return false;
        // One held point makes the whole feature passive, and the other side then takes the
        // response alone.
        for (int k = 0; k < f.n; ++k)
            if (!isIdentity(f.detail->getHardConstraintFilter(f.pts[k])))
                return false;
        return true;
    };
    const bool a1 = active(F1), a2 = active(F2);

    const UT_Vector3 r = F2.vel - F1.vel;
    // Negative while the features approach, as N points from F1 to F2.
    const float vn = dot(r, N);
    const UT_Vector3 vt = r - vn * N;
    const UT_Vector3 t = unitOrSelf(vt);

    float w, M;
    if (a1 && a2)
    {
        // An impulse J changes the velocity of point k by J times its weight over M, and so that
        // of the feature at the contact by J S / M. Dividing by S makes the effect independent of
        // where the contact lies. A point against the centre of a face has S of 1 and 1/3, so w =
        // 1.5; with the point alone active, w = 2.
        w = 2 / (F1.S + F2.S);
        M = (F1.mass + F2.mass) / 2;
    }
    else if (a1)
    {
        w = 2 / F1.S;
        M = F1.mass;
    }
    else if (a2)
    {
        w = 2 / F2.S;
        M = F2.mass;
    }
    else
        return false;

    float I;
    if (!(flags & 2))
        I = -M * vn;
    else
    {
        // x is the part of h already used up: h = 0.03 and depth -0.01 give 0.02. The push aims to
        // regain a tenth of x per step, at dt = 0.04 a speed of 0.05, so vn = -0.1 makes T = 0.15.
        // With M = 0.01 that is an impulse of 0.0015, below the cap of 0.16. Features already
        // parting at 0.05 or more get none, nor does a step of zero length, where the cap is zero.
        const float x = std::max((float)isect.depth + h, 0.0f);
        const float T = dt > 0 ? 0.1f * x / (float)dt - vn : -vn;
        I = std::min(M * T, 200 * (float)dt * x);
        if (I <= 0)
            return false;
    }
    const float J = w * I;
    // The two coefficients are multiplied, each read at the first point of its feature.
    const float mu = F1.obj->getPropertyAtPoint(F1.frictionPt, SIM_PROPERTY_FRICTION) *
                     F2.obj->getPropertyAtPoint(F2.frictionPt, SIM_PROPERTY_FRICTION);
    // Negative, to act against the sliding direction t, and the weaker of two limits: mu J, and M
    // times the sliding speed. With mu = 0.25, J = 0.03, M = 0.01 and a speed of 0.5 these are
    // 0.0075 and 0.005, so Fr = -0.005.
    const float Fr = std::max(-mu * J, -M * std::sqrt(dot(vt, vt)));

    const int id1 = F1.detail->getObjectId(), id2 = F2.detail->getObjectId();
    // Each point's share grows with its own mass, so its change of velocity depends on its weight
    // alone. The two sides get opposite directions and each records the other's object id.
    if (a1)
        for (int k = 0; k < F1.n; ++k)
            addImpacts(*F1.detail, F1.pos, -N, -t, J, Fr,
                       F1.w[k] * F1.detail->getPointMass(F1.pts[k]) / M, F1.pts[k], id2,
                       isect.time, d1.getEndTime(), flags);
    if (a2)
        for (int k = 0; k < F2.n; ++k)
            addImpacts(*F2.detail, F2.pos, N, t, J, Fr,
                       F2.w[k] * F2.detail->getPointMass(F2.pts[k]) / M, F2.pts[k], id1,
                       isect.time, d1.getEndTime(), flags);
    return true;
}

const SIM_DopDescription *
CLO_ColliderBFA::getDopDescription()
{
    // The templates keep pointers to these names, defaults and ranges, so all of them are static
    // and outlive the call. The string must match the option read by both collide methods.
    static PRM_Name theTolName("collidetol", "Collision Tolerance");
    static PRM_Default theIterDefault(4);
    static PRM_Default theTolDefault(0.01);
    static PRM_Range theIterRange(PRM_RANGE_RESTRICTED, 0, PRM_RANGE_UI, 10);
    // Restricted at both ends, so the tolerance entered cannot exceed the factor 1 used for
    // repulsion.
    static PRM_Range theTolRange(PRM_RANGE_RESTRICTED, 1e-5, PRM_RANGE_RESTRICTED, 1.0);
    // The empty template at the end terminates the list.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_INT_J, 1, &SIMcollideMaxIterName, &theIterDefault, nullptr,
                     &theIterRange),
        PRM_Template(PRM_FLT_J, 1, &theTolName, &theTolDefault, nullptr, &theTolRange),
        PRM_Template(PRM_TOGGLE, 1, &SIMreverseobjectrolesName), PRM_Template()};
    static const SIM_DopDescription theDescription(true, "clothclothcollider",
                                                   "Cloth/Cloth Collider", "Cloth",
                                                   "CLO_ColliderBFA", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(CLO_ColliderBFA, SIM_ColliderBFA, "Cloth/Cloth Collider (Bridson)",
                       getDopDescription())
