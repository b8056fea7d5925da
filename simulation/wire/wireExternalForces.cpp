/*
 * Brings outside pushes into the wire equation and, from its solution, moves the points. Input
 * attributes and collision impulses become forces on the points' variables and entries in lists
 * kept by object and point. wireUpdateState adds the solved changes to the velocities first and
 * then steps positions and orientations with the new values, so it needs the same maps that
 * numbered the equation. The details store object-space vectors and spin in degrees, while the
 * solution is in world space and radians.
 */
#include "wireExternalForces.h"

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "SIM_Impacts.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "UT_Matrix.h"
#include "UT_Quaternion.h"
#include "UT_Vector.h"
#include "UT_Vector4.h"
#include "WIRE_DynamicsEquation.h"
#include "WIRE_LiveDetail.h"
#include "wirePointData.h"
#include "wireVariableMap.h"

namespace
{
const fpreal32 theDegToRad = 0.017453292519943295f;
const fpreal32 theRadToDeg = 57.29577951308232f;

// A negative offset means the input geometry lacks the attribute, which counts as zero. The point
// number of the live geometry is used directly on the input geometry, so both must number their
// points alike. The value is turned as a direction, without translation.
UT_Vector3
inputVector(const WIRE_LiveDetail &d, int offset, int point)
{
    if (offset < 0)
        return UT_Vector3(0, 0, 0);
    const fpreal32 *v =
        d.getInputGeometry()->points()(point)->castAttribData<fpreal32>(offset);
    return rowVecMult3(UT_Vector3(v[0], v[1], v[2]), d.getInputTransform());
}
} // namespace

// With row vectors the product reads left to right: B carries a change into the space of S, and A
// carries the resulting force back out. s = 1 takes rows and columns 1 to 3, s = 4 takes 4 to 6.
UT_DMatrix3
wireGetJacobian(const UT_Matrix &J, int s, const UT_DMatrix3 &A, const UT_DMatrix3 &B)
{
    UT_DMatrix3 S;
    J.getSubmatrix3(S, s, s);
    return B * S * A;
}

void
wireApplyExternalForces(WIRE_DynamicsEquation &equation,
                        UT_PtrArray<const WIRE_LiveDetail *> &details,
                        const wireVariableMap &linearMap, const wireVariableMap &angularMap,
                        wirePointData &forces, wirePointData &torques)
{
    for (int o = 0; o < (int)details.entries(); ++o)
    {
        const WIRE_LiveDetail &d = *details(unsigned(o));
        for (int p = 0; p < d.getNumPoints(); ++p)
        {
            const UT_Vector3 F = inputVector(d, d.getFExternalOffset(), p);
            // The list goes by point and not by variable, so points that share a variable, or have
            // none, still get their own entry.
            forces.add(o, p, F);
            equation.addForce(linearMap.getVariable(o, p), F);
            const UT_Vector3 T = inputVector(d, d.getTExternalOffset(), p);
            torques.add(o, p, T);
            equation.addForce(angularMap.getVariable(o, p), T);
        }
    }
}

void
wireExtractImpacts(WIRE_DynamicsEquation &equation, const SIM_ObjectArray &objects,
                   UT_PtrArray<const WIRE_LiveDetail *> &details, const SIM_Time &dt,
                   const wireVariableMap &linearMap, wirePointData &impacts)
{
    for (int i = 0; i < (int)objects.entries(); ++i)
    {
        const SIM_Object &object = *objects(unsigned(i));
        const int n = details(unsigned(i))->getNumPoints();
        for (const char *name : {"Impacts", "Feedback"})
        {
            const SIM_Impacts *list = static_cast<const SIM_Impacts *>(
                SIM_Data::castConstPointerToType(object.getConstNamedSubData(name),
                                                 "SIM_Impacts"));
            if (!list)
                continue;
            for (int j = 0; j < list->getNumImpacts(); ++j)
            {
                int p = list->getPointNumber(j);
                // An impact without a valid point number goes to the point nearest its position.
                if (p < 0 || p >= n)
                    p = object.getNearestPoint(list->getPosition(j));
                // no point to push: nothing to apply
                if (p < 0 || p >= n)
                    continue;
                // An impulse spread over the substep is a force: 0.5 N s over 0.01 s gives 50 N.
                // dt must not be zero.
                const UT_Vector3 F = list->getNormal(j) * fpreal32(list->getImpulse(j) / dt);
                impacts.add(i, p, F);
                equation.addForce(linearMap.getVariable(i, p), F);
            }
        }
    }
}

void
wireUpdateState(const UT_PtrArray<WIRE_LiveDetail *> &details, const SIM_Time &dt,
                const wireVariableMap &linearMap, const wireVariableMap &angularMap,
                const UT_Vector &solution)
{
    const fpreal32 h = fpreal32(dt);
    for (int o = 0; o < (int)details.entries(); ++o)
    {
        WIRE_LiveDetail &d = *details(unsigned(o));
        const int velOff = d.getVelocityOffset(), angOff = d.getAngVelOffset();
        for (int p = 0; p < d.getNumPoints(); ++p)
        {
            const int x = linearMap.getVariable(o, p);
            if (x >= 0)
            {
                // The solution holds changes of velocity, not velocities. Points on one variable
                // get the same change, so they stay together only if their velocities agreed
                // before. A point without a variable is left as it is.
                const UT_Vector3 dv = wireGetElement(solution, x);
                if (velOff >= 0)
                    d.setVector(velOff, p, d.toObject(d.toWorld(d.getVector(velOff, p)) + dv));
                const UT_Vector3 vw = d.toWorld(d.getVector(velOff, p));
                GEO_Point *pt = d.getPoint(p);
                UT_Vector4 pw = rowVecMult(pt->getPos(), d.getTransform());
                // The fourth component is 0 so that the step shifts the position without touching
                // its homogeneous coordinate.
                pw += UT_Vector4(vw * h, 0);
                pt->setPos(rowVecMult(pw, d.getInverseTransform()));
            }
            const int w = angularMap.getVariable(o, p);
            if (w >= 0)
            {
                const UT_Vector3 dw = wireGetElement(solution, w);
                if (angOff >= 0)
                {
                    const UT_Vector3 ww = d.toWorld(d.getVector(angOff, p) * theDegToRad) + dw;
                    d.setVector(angOff, p, d.toObject(ww * theRadToDeg));
                }
                UT_Vector3 theta = d.toWorld(d.getVector(angOff, p) * theDegToRad) * h;
                // normalize returns the length, so theta becomes the axis and angle the turn of
                // this step: 90 degrees per second for 0.1 s is about 0.157 radians.
                const fpreal32 angle = theta.normalize();
                UT_Quaternion dq;
                dq.updateFromAngleAxis(angle, theta, 1);
                // The turn is about a world axis, so it is applied to the world orientation from
                // the left, and the object's rotation is then taken off again.
                if (d.getOrientOffset() >= 0)
                    d.setOrient(p, d.getRotationConj() * (dq * (d.getRotation() * d.getOrient(p))));
            }
        }
    }
}
