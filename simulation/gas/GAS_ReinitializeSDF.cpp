/*
 * Restores scalar fields to signed distances. For each matched scalar field the solve step can
 * rebuild the whole grid through GU_SDF, then run an iterative reinitialization on the result; the
 * two steps are switched independently. Both overwrite the field's own voxels, and the field is
 * marked modified afterwards.
 */
#include "GAS_ReinitializeSDF.h"

#include "GU_SDF.h"
#include "GU_SDFParms.h"
#include "PRM_Default.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "UT_BoundingBox.h"

#include <iostream>

GAS_ReinitializeSDF::GAS_ReinitializeSDF(const SIM_DataFactory *factory) : GAS_SubSolver(factory)
{
}

GAS_ReinitializeSDF::~GAS_ReinitializeSDF() {}

bool
GAS_ReinitializeSDF::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time)
{
    const bool rebuild = getOptions().getOptionB("rebuildsdf");
    const bool reinit = getOptions().getOptionB("reinitializesdf");
    const int iterations = (int)getOptions().getOptionI("reinitializeiter");
    SIM_DataArray fields;
    getMatchingData(fields, obj, "field");
    for (unsigned i = 0; i < fields.entries(); ++i)
    {
        SIM_ScalarField *f =
            static_cast<SIM_ScalarField *>(castPointerToType(fields(i), "SIM_ScalarField"));
        // The name pattern may also match fields of other types; these are passed over without
        // failing the solve.
        if (!f)
            continue;
        // A field of no extent on some axis has no surface to measure to.
        const UT_Vector3 &voxel = f->getVoxelSize();
        const bool extent = voxel.x() > 0 && voxel.y() > 0 && voxel.z() > 0;
        // The rebuild comes first, so when both are on, the iterations refine the rebuilt values
        // instead of being overwritten by them.
        if (rebuild && extent)
            rebuildSDF(f);
        if (reinit && extent)
            f->getField()->reinitializeSignedDistance(iterations);
        f->handleModification();
    }
    return true;
}

void
GAS_ReinitializeSDF::rebuildSDF(SIM_ScalarField *field)
{
    SIM_RawField *raw = field->getField();
    UT_VoxelArrayF *voxels = raw->fieldNC();
    GU_SDFParms parms;
    parms.setMode(GU_SDFParms::VOLUME);
    // Resolution and bounds are taken from the field so that the rebuilt samples line up with its
    // voxels when the array is copied back.
    parms.setDivisions(voxels->getXRes(), voxels->getYRes(), voxels->getZRes());
    const UT_Vector3 orig = raw->getOrig();
    parms.setBBox(UT_BoundingBox(orig, orig + raw->getSize()));
    parms.setVolume(voxels);
    parms.setForceBounds(false);
    GU_SDF sdf;
    // On failure the field keeps its values. No geometry is passed because the volume set above is
    // the input, and it is overwritten only once the build has finished. The result is copied
    // since sdf is local and ends with this call.
    if (!sdf.build(nullptr, parms) || !sdf.getVoxelArray())
        return;
    *voxels = *sdf.getVoxelArray();
    std::cerr << "SDF rebuilt; Approximate volume is " << sdf.computeVolume() << std::endl;
}

const SIM_DopDescription *
GAS_ReinitializeSDF::getDopDescription()
{
    static PRM_Name theField("field", "Field");
    static PRM_Name theRebuild("rebuildsdf", "Rebuild SDF");
    static PRM_Name theReinit("reinitializesdf", "Reinitialize SDF");
    static PRM_Name theIter("reinitializeiter", "Reinitialize Iterations");
    // By default only the reinitialization runs, with 20 iterations.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theField),
        PRM_Template(PRM_TOGGLE, 1, &theRebuild, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theReinit, PRMoneDefaults),
        PRM_Template(PRM_INT_J, 1, &theIter, PRM20Defaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gasreinitializesdf", "Gas Reinitialize SDF",
                                             "ReintializeSDF", "GAS_ReinitializeSDF",
                                             theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_ReinitializeSDF, GAS_SubSolver, "Gas Reinitialize SDF",
                       getDopDescription())
