/*
 * Models each wire segment as a linear and an angular damped spring and feeds them, with the
 * points' masses, inertias and velocities, to the solver. wireCreateEquations first enters
 * velocity and linear mass for the points that have variables, then walks the list from
 * wireGetSegments, adding spring terms and summing unit-density inertia per angular variable, and
 * last scales that inertia to the real point masses. The scaling has to wait until all segments
 * are summed. Without an equation only the force and torque lists are filled, by the same
 * formulas.
 */
#include "wireCreateEquations.h"

#include "GEO_Face.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "UT_IntArray.h"
#include "UT_Quaternion.h"
#include "UT_Vector4.h"
#include "WIRE_DynamicsEquation.h"
#include "WIRE_LiveDetail.h"
#include "wirePointData.h"
#include "wireVariableMap.h"

#include <vector>

namespace
{
const fpreal64 thePi = 3.141592653589793;
const fpreal32 theDegToRad = 0.017453292519943295f;

UT_Quaternion
conj(UT_Quaternion q)
{
    q.conjugate();
    return q;
}

UT_Vector3
worldPosition(const WIRE_LiveDetail &d, int point)
{
    const UT_Vector4 p = rowVecMult(d.getPoint(point)->getPos(), d.getTransform());
    return UT_Vector3(p.x(), p.y(), p.z());
}

UT_Vector3
worldVelocity(const WIRE_LiveDetail &d, int point)
{
    return d.toWorld(d.getVector(d.getVelocityOffset(), point));
}

// Spin is stored in degrees per second, while the cross products with the arms and the equation
// need radians.
UT_Vector3
worldAngVel(const WIRE_LiveDetail &d, int point)
{
    return d.toWorld(d.getVector(d.getAngVelOffset(), point) * theDegToRad);
}
} // namespace

// An open primitive of n vertices gives n - 1 segments and a closed one n, the last running back
// to vertex 0: four vertices give 0-1, 1-2, 2-3 and, if closed, 3-0. The numbers are vertex
// indices within the primitive, not point numbers.
void
wireGetSegments(UT_IntArray &segments, const WIRE_ConstLiveDetails &details)
{
    segments.entries(0);
    for (int o = 0; o < (int)details.entries(); ++o)
    {
        const GEO_PrimList &prims = details(unsigned(o))->getLiveGeometry()->primitives();
        for (int j = 0; j < prims.entries(); ++j)
        {
            const GEO_Primitive *prim = prims(j);
            // The cast to GEO_Face below depends on this test; a primitive with none of these id
            // bits set yields no segment.
            if (!(prim->getPrimitiveId() & 0xf))
                continue;
            const bool closed = static_cast<const GEO_Face *>(prim)->isClosed();
            const int n = prim->getVertexCount();
            for (int k = 0; k < n; ++k)
            {
                if (k + 1 >= n && !closed)
                    continue;
                segments.append(o);
                segments.append(j);
                segments.append(k);
                segments.append((k + 1) % n);
            }
        }
    }
}

// Builds the tensor for a cylinder along z, then turns it onto d. The length of d is the
// cylinder's length, so d must not be normalized beforehand. With r = 0.1 and length 1, m is about
// 0.0314, the two cross axes get about 0.01055 and the long axis about 0.000157.
UT_DMatrix3
wireSegmentRotationalInertia(const UT_Vector3 &d, fpreal32 r)
{
    UT_Vector3 axis = d;
    const fpreal32 L = axis.normalize();
    const fpreal32 m = fpreal32(r * (r * thePi) * L);
    UT_DMatrix3 I;
    I(0, 0) = I(1, 1) = fpreal32(m * (L * L / 3 + r * r / 4));
    I(2, 2) = m * r * r * 0.5;
    UT_Quaternion q;
    q.updateFromVectors(UT_Vector3(0, 0, 1), axis);
    UT_DMatrix3 R, Rc;
    q.getRotationMatrix(R);
    conj(q).getRotationMatrix(Rc);
    // For row vectors this reads left to right: into the cylinder's frame, through its principal
    // inertias, and back out.
    return Rc * (I * R);
}

void
wireCreateEquations(WIRE_DynamicsEquation *equation, const WIRE_ConstLiveDetails &details,
                    const wireVariableMap &linearMap, const wireVariableMap &angularMap,
                    wirePointData *internalForces, wirePointData *internalTorques)
{
    std::vector<UT_DMatrix3> inertia;
    std::vector<fpreal32> massShare;
    if (equation)
    {
        inertia.resize(size_t(equation->getNumVars()));
        massShare.resize(size_t(equation->getNumVars()));
        for (int o = 0; o < (int)details.entries(); ++o)
        {
            const WIRE_LiveDetail &d = *details(unsigned(o));
            for (int p = 0; p < d.getNumPoints(); ++p)
            {
                const int x = linearMap.getVariable(o, p);
                if (x >= 0)
                {
                    equation->setVelocity(x, worldVelocity(d, p));
                    equation->addMass(x, UT_DMatrix3(d.getFloat(d.getMassOffset(), p)));
                }
                const int w = angularMap.getVariable(o, p);
                if (w >= 0)
                {
                    equation->setVelocity(w, worldAngVel(d, p));
                    // Both sums are indexed by variable, so points that share one pool their
                    // segments. They start from zero here because the segment loop only adds to
                    // them.
                    inertia[size_t(w)].zero();
                    massShare[size_t(w)] = 0;
                }
            }
        }
    }

    UT_IntArray segments;
    wireGetSegments(segments, details);
    const UT_Vector3 zaxis(0, 0, 1);
    for (unsigned s = 0; s < segments.entries(); s += 4)
    {
        const int o = segments(s), j = segments(s + 1), a = segments(s + 2), b = segments(s + 3);
        const WIRE_LiveDetail &d = *details(unsigned(o));
        const GEO_Primitive *prim = d.getLiveGeometry()->primitives()(j);
        const int pa = prim->getVertex(a).getPt()->getNum();
        const int pb = prim->getVertex(b).getPt()->getNum();
        const int xa = linearMap.getVariable(o, pa), xb = linearMap.getVariable(o, pb);
        const int wa = angularMap.getVariable(o, pa), wb = angularMap.getVariable(o, pb);

        // Each end's world orientation is turned by its stored end rotation, the B side by the
        // conjugate, to give the segment's frame as that end sees it. When the two frames agree
        // the angular spring is at rest.
        const UT_Quaternion qa = d.getRotation() * d.getOrient(pa) * d.getEndARotation(j, a);
        const UT_Quaternion qb =
            d.getRotation() * d.getOrient(pb) * conj(d.getEndBRotation(j, b));
        // Each arm reaches half the rest length into the segment, so at rest the two tips meet in
        // the middle. With rest length 2, unturned ends at z = 0 and z = 2.2 put the tips at 1 and
        // 1.2, and the spring pulls with 0.2 k.
        const fpreal32 h = 0.5f * d.getRestLength(j, a);
        const UT_Vector3 ra = h * qa.rotate(zaxis);
        const UT_Vector3 rb = h * qb.rotate(-zaxis);

        const fpreal32 k = d.getLinearSpringConstant(j, a);
        const fpreal32 c = d.getLinearDampingConstant(j, a);
        const UT_Vector3 Pa = worldPosition(d, pa), Pb = worldPosition(d, pb);
        const UT_Vector3 va = worldVelocity(d, pa), vb = worldVelocity(d, pb);
        const UT_Vector3 wva = worldAngVel(d, pa), wvb = worldAngVel(d, pb);
        // This is the force on end a, and end b gets its negative. The damping compares the
        // velocities of the tips, so a spinning end contributes through its arm.
        const UT_Vector3 F =
            k * ((Pb + rb) - (Pa + ra)) + c * ((vb + wvb.cross(rb)) - (va + wva.cross(ra)));
        if (equation)
            equation->addInternalDampedSpring(xa, xb, wa, wb, ra, rb, k, c, F);

        const fpreal32 kt = d.getAngularSpringConstant(j, a);
        const fpreal32 ct = d.getAngularDampingConstant(j, a);
        UT_Quaternion q = qb * conj(qa);
        // A quaternion and its negative are the same rotation; a non-negative w picks the shorter
        // way round, so a bend of 350 degrees counts as 10 degrees the other way.
        if (q.w() < 0)
            q = -q;
        UT_Vector3 theta;
        q.getLogMap(theta);
        const UT_Vector3 T = kt * theta + ct * (wvb - wva);
        if (equation)
        {
            equation->addDampedSpring(wa, wb, kt, ct, T);
            // The mean of the two widths, halved, is the radius: widths 0.2 and 0.4 give 0.15.
            const fpreal32 r = 0.25f * (d.getWidth(j, a) + d.getWidth(j, b));
            const fpreal32 mh = fpreal32(r * (r * thePi) * h);
            const int ends[2] = {wa, wb};
            const UT_Vector3 arms[2] = {ra, rb};
            for (int e = 0; e < 2; ++e)
            {
                if (ends[e] < 0)
                    continue;
                // Each end takes the half cylinder on its own side, whose mass at unit density is
                // mh. If both ends share a variable, both halves land in it.
                inertia[size_t(ends[e])] += wireSegmentRotationalInertia(arms[e], r);
                massShare[size_t(ends[e])] += mh;
            }
        }
        if (internalForces)
        {
            internalForces->add(o, pa, F);
            internalForces->add(o, pb, -F);
        }
        if (internalTorques)
        {
            // The linear force acts at the arm's tip, not at the point, so it adds a moment about
            // the point to the spring torque.
            internalTorques->add(o, pa, T + ra.cross(F));
            internalTorques->add(o, pb, -T + rb.cross(-F));
        }
    }

    if (!equation)
        return;
    for (int o = 0; o < (int)details.entries(); ++o)
    {
        const WIRE_LiveDetail &d = *details(unsigned(o));
        for (int p = 0; p < d.getNumPoints(); ++p)
        {
            const int w = angularMap.getVariable(o, p);
            // A zero share means no segment gave this variable any volume; skipping it also avoids
            // dividing by zero below.
            if (w < 0 || massShare[size_t(w)] == 0)
                continue;
            // The quotient is the density that the point's mass implies: mass 3 over a share of
            // 0.02 scales the inertia by 150.
            equation->addMass(w, inertia[size_t(w)] *
                                     fpreal64(d.getFloat(d.getMassOffset(), p) /
                                              massShare[size_t(w)]));
        }
    }
}
