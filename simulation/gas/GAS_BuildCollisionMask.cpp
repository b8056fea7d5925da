/*
 * Prepares the collision, velocity and index fields of an object and has its colliders stamped
 * into them. The solve finds or creates the fields, gives them a common layout, and then calls
 * buildCollisionMask, which gathers the affectors, picks the background distance and passes
 * everything to gasStampAffectorVolumes. The layout must be settled before stamping, because the
 * three fields are written at the same voxel indices.
 */
#include "GAS_BuildCollisionMask.h"

#include "GU_SDF.h"
#include "PRM_Default.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_ColliderInfo.h"
#include "SIM_DopDescription.h"
#include "SIM_Geometry.h"
#include "SIM_IndexField.h"
#include "SIM_Object.h"
#include "SIM_Position.h"
#include "SIM_RawField.h"
#include "SIM_RawIndexField.h"
#include "SIM_SDF.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"
#include "UT_DMatrix4.h"
#include "UT_Interrupt.h"
#include "UT_RefArray.h"
#include "UT_VoxelArrayIterator.h"
#include "gasAffectorVolumes.h"

#include <vector>

GAS_BuildCollisionMask::GAS_BuildCollisionMask(const SIM_DataFactory *factory)
    : GAS_SubSolver(factory)
{
}

GAS_BuildCollisionMask::~GAS_BuildCollisionMask() {}

bool
GAS_BuildCollisionMask::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time)
{
    SIM_ScalarField *reference = getScalarField(obj, "field");
    SIM_ScalarField *collision = getOrCreateScalarField(obj, "collision");
    SIM_VectorField *velocity = getOrCreateVectorField(obj, "collisionvelocity");
    SIM_IndexField *index = getOrCreateIndexField(obj, "index");
    // Only the collision field is essential; a missing velocity or index field is passed on as
    // null and the solve still succeeds.
    if (!collision)
        return false;
    matchField(collision, reference);
    // The velocity and index voxels are written at the collision field's
    // indices, so they take its layout when no reference sets one.
    const SIM_ScalarField *layout = reference ? reference : collision;
    matchField(velocity, layout);
    matchField(index, layout);
    buildCollisionMask(obj, collision, velocity, index);
    return true;
}

void
GAS_BuildCollisionMask::buildCollisionMask(SIM_Object *obj, SIM_ScalarField *collision,
                                           SIM_VectorField *velocity, SIM_IndexField *index)
{
    const bool usepoint = getOptions().getOptionB("usepointvelocity");
    const bool usevolume = getOptions().getOptionB("usevolumevelocity");
    UT_RefArray<SIM_ColliderInfo> colliders;
    obj->getColliderInfo(colliders);

    // Distances are positive inside a collider, so this large negative value reads as far outside.
    float fill = -1e15f;
    if (getOptions().getOptionB("usebandwidth"))
    {
        const UT_Vector3 size = collision->getVoxelSize();
        // The band is counted in voxels and scaled by the longest voxel edge, so it covers at
        // least that many voxels along every axis: a bandwidth of 4 with voxels of 0.1 by 0.1 by
        // 0.2 gives a fill of -0.8.
        fill = -(float)getOptions().getOptionF("bandwidth") *
               std::max(size.x(), std::max(size.y(), size.z()));
    }
    // The affectors keep the order of the collider list, and one that appears in several entries
    // is listed once for each. With no colliders the list is empty and the stamping call is still
    // made.
    std::vector<const SIM_Object *> list;
    for (unsigned c = 0; c < colliders.entries(); ++c)
        list.push_back(colliders(c).getAffector());
    gasStampAffectorVolumes(obj, list, collision, velocity, index, fill, true, usevolume,
                            usepoint);
    // The stamping changes voxel data, so the fields are told about it afterwards; announcing it
    // earlier would come before the final values are in place.
    collision->handleModification();
    if (velocity)
        velocity->handleModification();
}

const SIM_DopDescription *
GAS_BuildCollisionMask::getDopDescription()
{
    static PRM_Name theField("field", "Reference Field");
    static PRM_Name theCollision("collision", "Collision Field");
    static PRM_Name theVelocity("collisionvelocity", "Collision Velocity Field");
    static PRM_Name theIndex("index", "Index Field");
    static PRM_Name theUseBand("usebandwidth", "Use Bandwidth");
    static PRM_Name theBand("bandwidth", "Bandwidth");
    static PRM_Name thePoint("usepointvelocity", "Use Point Velocity for Collisions");
    static PRM_Name theVolume("usevolumevelocity", "Use Volume Velocity for Collisions");
    // Measured in voxels, and used only while "usebandwidth" is on, which it is not by default.
    static PRM_Default theBandDefault(4);
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theField),
        PRM_Template(PRM_STRING, 1, &theCollision),
        PRM_Template(PRM_STRING, 1, &theVelocity),
        PRM_Template(PRM_STRING, 1, &theIndex),
        PRM_Template(PRM_TOGGLE, 1, &theUseBand, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theBand, &theBandDefault),
        PRM_Template(PRM_TOGGLE, 1, &thePoint),
        PRM_Template(PRM_TOGGLE, 1, &theVolume),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gasbuildcollisionmask",
                                             "Gas Build Collision Mask", "BuildCollisionMask",
                                             "GAS_BuildCollisionMask", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_BuildCollisionMask, GAS_SubSolver, "Gas BuildCollisionMask",
                       getDopDescription())
