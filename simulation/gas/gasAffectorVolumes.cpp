/*
 * Samples the affectors' SDF volumes into voxel fields: one function finds an affector's SDF and
 * its transform, the other resets the fields and stamps the affectors in turn. The mask doubles as
 * a depth buffer, since its current value decides whether the next affector wins a voxel, so it
 * must be filled before the loop. Velocity and index are optional and follow the mask's decision.
 */
#include "gasAffectorVolumes.h"

#include "GU_SDF.h"
#include "SIM_Geometry.h"
#include "SIM_IndexField.h"
#include "SIM_Object.h"
#include "SIM_Position.h"
#include "SIM_RawField.h"
#include "SIM_RawIndexField.h"
#include "SIM_SDF.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"
#include "UT_Interrupt.h"
#include "UT_VoxelArrayIterator.h"

const SIM_SDF *
gasAffectorSDF(const SIM_Object *affector, UT_DMatrix4 &tolocal)
{
    const SIM_Geometry *geo = affector->getGeometry();
    const SIM_SDF *sdf = geo ? static_cast<const SIM_SDF *>(SIM_Data::castConstPointerToType(
                                   geo->getConstNamedSubData("Volume"), "SIM_SDF"))
                             : nullptr;
    if (!sdf)
        return nullptr;
    // An affector without a position keeps the identity, so its SDF is sampled directly at world
    // positions.
    tolocal = UT_DMatrix4(1.0);
    if (const SIM_Position *position = affector->getPosition())
        position->getInverseTransform(tolocal);
    return sdf;
}

void
gasStampAffectorVolumes(const SIM_Object *obj, const std::vector<const SIM_Object *> &affectors,
                        SIM_ScalarField *mask, SIM_VectorField *velocity, SIM_IndexField *index,
                        float fill, bool negate, bool usevolume, bool usepoint)
{
    UT_VoxelArrayF *voxels = mask->getField()->fieldNC();
    voxels->constant(fill);
    if (velocity)
        for (int axis = 0; axis < 3; ++axis)
            velocity->getField(axis)->fieldNC()->constant(0);
    UT_VoxelArrayI *ids = index ? index->getField()->fieldNC() : nullptr;
    if (ids)
        ids->constant(-1);

    UT_Interrupt *boss = UTgetInterrupt();
    for (const SIM_Object *affector : affectors)
    {
        if (boss->opInterrupt())
            break;
        if (!affector || affector->getObjectId() == obj->getObjectId())
            continue;
        UT_DMatrix4 tolocal(1.0);
        const SIM_SDF *sdf = gasAffectorSDF(affector, tolocal);
        if (!sdf)
            continue;
        UT_VoxelArrayIteratorF vit(voxels);
        for (vit.rewind(); !vit.atEnd(); vit.advance())
        {
            // Polled once per tile; the break leaves only this affector's loop, and the outer loop
            // polls again before the next one.
            if (vit.isStartOfTile() && boss->opInterrupt())
                break;
            const int i = vit.x(), j = vit.y(), k = vit.z();
            UT_Vector3 p;
            mask->indexToPos(i, j, k, p);
            const float d = sdf->getSDF().getDistance(rowVecMult(p, tolocal));
            const float v = negate ? -d : d;
            // The strict test fails on ties and NaN, so the earlier value stays. With fill 10,
            // distances 3 then 5 leave 3; with negate and fill -10 they become -3 and -5, and -3
            // stays.
            if (negate ? !(v > vit.getValue()) : !(vit.getValue() > v))
                continue;
            if (velocity)
            {
                const UT_Vector3 u = affector->getVelocityAtPosition(p, usevolume, usepoint);
                for (int axis = 0; axis < 3; ++axis)
                    velocity->getField(axis)->fieldNC()->setValue(i, j, k, u[axis]);
            }
            if (ids)
                ids->setValue(i, j, k, affector->getObjectId());
            vit.setValue(v);
        }
    }
    if (ids)
    {
        ids->collapseAllTiles();
        index->handleModification();
    }
}
