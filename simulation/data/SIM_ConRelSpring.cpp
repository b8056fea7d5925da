/*
 * Computes the force or torque of a damped spring between two ends, and the force's derivatives by
 * position and velocity. The getForce that takes anchors samples positions, velocities and the
 * filter at one time, then goes through the same hooks as the one that takes plain vectors.
 * Separation and relative velocity are filtered first, so motion in the directions the filter
 * removes neither stretches nor damps the spring. Force and torque evaluations also record a
 * magnitude, a distance and error code 0 for later readers such as a two-state relationship; the
 * Jacobians record nothing.
 */
#include "SIM_ConRelSpring.h"

#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "SIM_ConAnchorSpatial.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"

namespace
{
// An absolute band of 1e-5, used for separations and rest lengths alike. It keeps a direction from
// being taken out of a near-zero vector and keeps len away from zero where it divides.
bool
nearZero(fpreal32 x)
{
    return x >= -1e-5f && x <= 1e-5f;
}

// The separation of the ends in the constrained directions, as a unit
// vector and a length; false when the ends coincide there.
bool
separation(const UT_Vector3 &pa, const UT_Vector3 &pb, const UT_Matrix3 &filter, UT_Vector3 &u,
           fpreal32 &len)
{
    // pa - pb runs from the second end to the first, so a negative factor on u pulls the first end
    // in and a positive one pushes it away.
    u = SIM_ConRelSpring::project(pa - pb, filter);
    // normalize returns the length from before the scaling, so this one call yields both results.
    len = u.normalize();
    return !nearZero(len);
}

UT_Matrix3
outer(const UT_Vector3 &u)
{
    UT_Matrix3 m;
    // outerproductUpdate adds to what the matrix already holds, so it has to start from zero.
    m.zero();
    m.outerproductUpdate(1.0f, u, u);
    return m;
}
} // namespace

// Force and distance read as zero until the first evaluation.
SIM_ConRelSpring::SIM_ConRelSpring(const SIM_DataFactory *factory)
    : SIM_ConRel(factory), SIM_OptionsUser(this), myStateForce(0), myStateDistance(0)
{
}

SIM_ConRelSpring::~SIM_ConRelSpring() {}

UT_Vector3
SIM_ConRelSpring::project(const UT_Vector3 &v, const UT_Matrix3 &filter)
{
    // Each component is a row of the filter dotted with v. The library's v * M treats v as a row
    // vector and would apply the transpose, which differs for a filter that is not symmetric.
    UT_Vector3 r;
    for (int i = 0; i < 3; ++i)
        r[i] = filter(i, 0) * v[0] + filter(i, 1) * v[1] + filter(i, 2) * v[2];
    return r;
}

UT_Vector3
SIM_ConRelSpring::getForce(const SIM_Time &t, const SIM_ConAnchorSpatial &a,
                           const SIM_ConAnchorSpatial &b, UT_Matrix3 *jacpos,
                           UT_Matrix3 *jacvel)
{
    const UT_Vector3 pa = a.getPosition(t), va = a.getVelocity(t);
    const UT_Vector3 pb = b.getPosition(t), vb = b.getVelocity(t);
    UT_Matrix3 filter;
    a.getConDOFFilter(filter, t);
    if (jacpos)
        *jacpos = getJacobianPos(pa, va, pb, vb, filter);
    if (jacvel)
        *jacvel = getJacobianVel(pa, va, pb, vb, filter);
    return getForce(pa, va, pb, vb, filter);
}

// With strength 10, rest length 1, no damping and ends 1.5 apart, the result is -5 along u,
// pulling the first end in; at 0.5 apart it is +5 and pushes it out.
UT_Vector3
SIM_ConRelSpring::getForceSubclass(const UT_Vector3 &pa, const UT_Vector3 &va,
                                   const UT_Vector3 &pb, const UT_Vector3 &vb,
                                   const UT_Matrix3 &filter)
{
    const fpreal32 k = (fpreal32)getOptions().getOptionF("strength");
    const fpreal32 c = (fpreal32)getOptions().getOptionF("damping");
    const fpreal32 rest = (fpreal32)getOptions().getOptionF("restlength");
    UT_Vector3 u;
    fpreal32 len;
    const bool apart = separation(pa, pb, filter, u, len);
    // Once the ends are apart only the part of w along u is damped, so circling the other end at a
    // fixed length meets no drag.
    const UT_Vector3 w = project(va - vb, filter);
    UT_Vector3 f(0, 0, 0);
    // Coinciding ends give no direction to push in. With a zero rest length the spring term is
    // zero there anyway and damping acts on the whole filtered velocity; with any other rest
    // length the force stays zero.
    if (!apart)
    {
        if (nearZero(rest))
            f = -c * w;
    }
    else
        f = u * (-k * (len - rest) - c * w.dot(u));
    // Both calls feed the state a two-state relationship tests. The distance is the full filtered
    // length, not the stretch beyond the rest length.
    setStateForce(f.length());
    setStateDistance(len);
    // Replaces the code 1 that SIM_ConstraintIterator::initConstraints sets, marking the
    // relationship as handled.
    setStateErrorCode(0);
    return f;
}

UT_Vector3
SIM_ConRelSpring::getTorqueSubclass(const UT_Quaternion &qa, const UT_Vector3 &wa,
                                    const UT_Quaternion &qb, const UT_Vector3 &wb)
{
    const fpreal32 k = (fpreal32)getOptions().getOptionF("strength");
    const fpreal32 c = (fpreal32)getOptions().getOptionF("damping");
    // computeAngVel gives the rotation vector that carries qa onto qb in one unit of time, so its
    // length is the angle between them. Negated, it runs from b to a as u does for the force. The
    // rest length plays no part here.
    UT_Vector3 u = -qa.computeAngVel(qb, 1.0f);
    const fpreal32 angle = u.normalize();
    const UT_Vector3 tau = u * (-k * angle - c * (wa - wb).dot(u));
    setStateForce(tau.length());
    setStateDistance(angle);
    setStateErrorCode(0);
    return tau;
}

UT_Matrix3
SIM_ConRelSpring::getJacobianPosSubclass(const UT_Vector3 &pa, const UT_Vector3 &,
                                         const UT_Vector3 &pb, const UT_Vector3 &,
                                         const UT_Matrix3 &filter) const
{
    const fpreal32 k = (fpreal32)getOptions().getOptionF("strength");
    const fpreal32 rest = (fpreal32)getOptions().getOptionF("restlength");
    UT_Matrix3 j;
    // With a zero rest length the spring force is -k times the filtered separation, so the
    // identity gives its exact derivative.
    j.identity();
    UT_Vector3 u;
    fpreal32 len;
    if (!nearZero(rest) && separation(pa, pb, filter, u, len))
    {
        const UT_Matrix3 uu = outer(u);
        if (len >= rest)
        {
            // Along u the stiffness is the full k; sideways it is scaled by 1 - rest / len, the
            // share that tension provides. With rest 1 and len 2 that is 0.5, and at len equal to
            // rest it is 0.
            UT_Matrix3 across;
            across.identity();
            across -= uu;
            j = across * (1.0f - rest / len) + uu;
        }
        else
            j += uu;
    }
    // The force depends on pa through filter * (pa - pb), so the chain rule puts the filter on the
    // right.
    return (j * -k) * filter;
}

UT_Matrix3
SIM_ConRelSpring::getJacobianVelSubclass(const UT_Vector3 &pa, const UT_Vector3 &,
                                         const UT_Vector3 &pb, const UT_Vector3 &,
                                         const UT_Matrix3 &filter) const
{
    const fpreal32 c = (fpreal32)getOptions().getOptionF("damping");
    const fpreal32 rest = (fpreal32)getOptions().getOptionF("restlength");
    UT_Matrix3 j;
    j.identity();
    UT_Vector3 u;
    fpreal32 len;
    if (!nearZero(rest) && separation(pa, pb, filter, u, len))
        j = outer(u);
    return (j * -c) * filter;
}

void
SIM_ConRelSpring::buildConRelGuideSpatial(const GU_DetailHandle &gdh, const SIM_Options &options,
                                          const UT_Vector3 &a, const UT_Vector3 &b) const
{
    // The strength comes from the relationship's own options, not from the options passed in for
    // the guide.
    if (getOptions().getOptionF("strength") > 0)
        SIM_ConRel::buildConRelGuideSpatial(gdh, options, a, b);
}

const SIM_DopDescription *
SIM_ConRelSpring::getConRelSpringDopDescription()
{
    // The templates and defaults are static because the description refers to them by pointer
    // after this call returns; an empty PRM_Template ends each list.
    static PRM_Default theColorDefaults[] = {PRM_Default(0.9), PRM_Default(0.9), PRM_Default(0)};
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_FLT_J, 1, &SIMstrengthName, PRMoneDefaults, nullptr, &PRMnonNegativeRange,
                     nullptr, &PRM_SpareData::unitsSpringConstant),
        PRM_Template(PRM_FLT_J, 1, &SIMrestLengthName, PRMzeroDefaults, nullptr,
                     &PRMnonNegativeRange, nullptr, &PRM_SpareData::unitsLength),
        PRM_Template(PRM_FLT_J, 1, &SIMdampingName, PRMpointOneDefaults, nullptr,
                     &PRMnonNegativeRange),
        PRM_Template()};
    static const PRM_Template theGuideTemplates[] = {
        PRM_Template(PRM_FLT_J, 1, &PRMradiusName, PRMpointOneDefaults, nullptr, &SIMradiusRange),
        PRM_Template(PRM_RGB_J, 3, &SIMcolorName, theColorDefaults, nullptr, &PRMunitRange),
        PRM_Template(PRM_TOGGLE, 1, &SIMshowObjectLinkName, PRMoneDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "springconrel",
                                             "Spring Constraint Relationship", "ConRelSpring",
                                             "SIM_ConRelSpring", theTemplates);
    theDescription.setGuideTemplates(theGuideTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ConRelSpring, SIM_ConRel, "Spring Constraint Relationship",
                       getConRelSpringDopDescription())
