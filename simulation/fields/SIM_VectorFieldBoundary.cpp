// Collision velocity boundary of SIM_VectorField.
#include "SIM_VectorField.h"

#include "SIM_RawField.h"
#include "SIM_RawIndexField.h"
#include "SIM_ScalarField.h"
#include "sim_FieldWalk.h"

#include <cfloat>
#include <cmath>

// Works in two passes. The first takes cells outside the collider that border it or a constant
// wall and move into it, and keeps a corrected velocity for them in corrected, with a 1 in the
// mark grid. The second carries those cell values to the faces. Face velocities are written only
// in the second pass, so no cell sees a neighbour's correction. A null collision leaves only the
// walls, and null callbacks mean a collider at rest without bounce or friction.
void
SIM_VectorField::enforceVelBoundary(const SIM_ScalarField *collision,
                                    VelocityCallback getVelocity, void *velocityData,
                                    PhysParmCallback getPhysParms, void *physParmData)
{
    // The walls and faces below only mean something on a staggered grid.
    for (int a = 0; a < 3; ++a)
        if (myFields[a]->getSample() != (SIM_FieldSample)(1 << a))
            return;
    const UT_Vector3 size = getSize();
    const UT_Vector3 origin = getOrigin();
    const UT_Vector3 div = getDivisions();
    const int res[3] = {(int)div[0], (int)div[1], (int)div[2]};

    SIM_RawField corrected[3];
    for (SIM_RawField &w : corrected)
        w.init(SIM_SAMPLE_CENTER, origin, size, res[0], res[1], res[2]);
    SIM_RawIndexField mark;
    mark.init(SIM_SAMPLE_CENTER, origin, size, res[0], res[1], res[2]);
    UT_VoxelArrayI &m = *mark.fieldNC();

    sim_walkVoxels(*corrected[0].field(), false, [&](UT_VoxelArrayIteratorF &vit) {
        const int c[3] = {vit.x(), vit.y(), vit.z()};
        UT_Vector3 p;
        mark.indexToPos(c[0], c[1], c[2], p);
        if (collision && collision->getValue(p) > 0.0f)
            return;
        bool touchesCollider = false;
        bool wall[3] = {false, false, false};
        UT_Vector3 wallVelocity(0, 0, 0), wallDirection(0, 0, 0);
        for (int n = 0; n < 6; ++n)
        {
            const int a = n / 2;
            int q[3] = {c[0], c[1], c[2]};
            q[a] += (n & 1) ? 1 : -1;
            if (m.isValidIndex(q[0], q[1], q[2]))
            {
                UT_Vector3 qp;
                mark.indexToPos(q[0], q[1], q[2], qp);
                if (collision && collision->getValue(qp) > 0.0f)
                {
                    touchesCollider = true;
                    // Only cells inside the collider get -1 and only cells outside it get 1
                    // further down, so neither mark can overwrite the other.
                    m.setValue(q[0], q[1], q[2], -1);
                }
            }
            else if (myFields[a]->getBoundary(a) == SIM_BOUNDARY_CONSTANT)
            {
                wall[a] = true;
                wallVelocity[a] = myFields[a]->getBoundaryValue(a);
                // Points back into the grid. On an axis one cell thick both walls are hit and the
                // two directions cancel to 0.
                wallDirection[a] += (n & 1) ? -1.0f : 1.0f;
            }
        }
        if (!touchesCollider && !wall[0] && !wall[1] && !wall[2])
            return;
        const UT_Vector3 v = getCellValue(c[0], c[1], c[2]);
        UT_Vector3 u(0, 0, 0), normal(0, 0, 0);
        if (touchesCollider)
        {
            u = getVelocity ? getVelocity(p, velocityData) : UT_Vector3(0, 0, 0);
            // Collision is positive inside the collider, so the negated gradient points out of it.
            // touchesCollider is set only when collision is not null.
            normal = -collision->getGradient(p);
        }
        for (int a = 0; a < 3; ++a)
            if (wall[a])
            {
                u[a] = wallVelocity[a];
                normal[a] = wallDirection[a];
            }
        const float len2 = normal.dot(normal);
        if (len2 > FLT_MIN && len2 != 1.0f)
            normal *= 1.0f / std::sqrt(len2);
        const float d = (u - v).dot(normal);
        // d is the speed at which the cell moves into the obstacle. Written this way, the test
        // also drops NaN.
        if (!(d > 0.0f))
            return;
        const UT_Vector3 vn = v + normal * d;
        float bounce = 0, friction = 0, dynamicFriction = 0;
        if (getPhysParms)
            getPhysParms(p, physParmData, bounce, friction, dynamicFriction);
        UT_Vector3 vf = vn;
        if (friction != 0.0f)
        {
            const UT_Vector3 r = vn - u;
            const float rlen = r.length();
            // Slip up to friction * d sticks fully. With friction 0.5, dynamicFriction 0.5 and d
            // 2, a slip of 0.8 ends as u, while a slip of 4 is scaled by 1 - 0.5 * 0.5 * 2 / 4 =
            // 0.875.
            if (rlen <= friction * d)
                vf = u;
            else
                vf = u + r * (1.0f - friction * dynamicFriction * d / rlen);
        }
        const UT_Vector3 vb = vf + normal * (bounce * d);
        m.setValue(c[0], c[1], c[2], 1);
        for (int a = 0; a < 3; ++a)
            corrected[a].fieldNC()->setValue(c[0], c[1], c[2], vb[a]);
    });

    for (int a = 0; a < 3; ++a)
    {
        const UT_VoxelArrayF &w = *corrected[a].field();
        const int n = res[a];
        const bool fixed = myFields[a]->getBoundary(a) == SIM_BOUNDARY_CONSTANT;
        sim_walkVoxels(*myFields[a]->field(), true, [&](UT_VoxelArrayIteratorF &vit) {
            int c[3] = {vit.x(), vit.y(), vit.z()};
            const int i = c[a];
            if (i == 0 || i == n)
            {
                if (n == 0)
                {
                    vit.setValue(0.0f);
                    return;
                }
                c[a] = i == 0 ? 0 : n - 1;
                if (m.getValue(c[0], c[1], c[2]) != 1)
                    return;
                const float wv = w.getValue(c[0], c[1], c[2]);
                // A constant side takes the cell's value whole; on another side the face meets it
                // halfway.
                vit.setValue(fixed ? wv : (vit.getValue() + wv) * 0.5f);
                return;
            }
            int lo[3] = {c[0], c[1], c[2]};
            lo[a] = i - 1;
            const int64 m1 = m.getValue(c[0], c[1], c[2]);
            const int64 m2 = m.getValue(lo[0], lo[1], lo[2]);
            if (m1 != 1 && m2 != 1)
                return;
            // A sum of 2 means both cells were corrected, 0 that one was and the other lies in the
            // collider and has no corrected value. With a sum of 1 the face keeps its velocity.
            const int64 sum = m1 + m2;
            const float here = w.getValue(c[0], c[1], c[2]);
            const float below = w.getValue(lo[0], lo[1], lo[2]);
            if (sum == 2)
                vit.setValue(0.5f * (here + below));
            else if (sum == 0)
                vit.setValue(m1 == 1 ? here : below);
        });
    }
}
