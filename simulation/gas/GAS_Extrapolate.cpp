/*
 * Extends field values past an iso-value of a surface field, for the scalar, vector and matrix
 * fields that "field" matches. The solve reads its options once, derives a distance limit from
 * each field's own voxel size, and leaves the extrapolation itself to the raw field of each
 * component, always against the same surface. Matched data of another type is passed over. Only a
 * missing surface makes the solve fail.
 */
#include "GAS_Extrapolate.h"

#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_MatrixField.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"

#include <algorithm>

namespace
{
// Used on voxel sizes, so that for voxels that are not cubes a limit in cells is measured along
// the longest side.
float
largest(const UT_Vector3 &v)
{
    return std::max(v.x(), std::max(v.y(), v.z()));
}
} // namespace

GAS_Extrapolate::GAS_Extrapolate(const SIM_DataFactory *factory) : GAS_SubSolver(factory) {}

GAS_Extrapolate::~GAS_Extrapolate() {}

bool
GAS_Extrapolate::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time)
{
    const SIM_ScalarField *surface = getScalarField(obj, "surface");
    if (!surface)
        return false;
    const SIM_RawField *s = surface->getField();
    const float iso = (float)getOptions().getOptionF("startiso");
    // The direction is passed on as a sign: 1 towards larger surface values, -1 towards smaller
    // ones.
    const float dir = getOptions().getOptionB("posdir") ? 1.0f : -1.0f;
    const bool usemaxdist = getOptions().getOptionB("usemaxdist");
    const bool usemaxcells = getOptions().getOptionB("usemaxcells");
    const float maxdist = (float)getOptions().getOptionF("maxdist");
    const float maxcells = (float)getOptions().getOptionF("maxcells");
    // Gives the smaller of the enabled limits, or -1 when neither is on. With maxdist 0.5,
    // maxcells 2 and a voxel of 0.1 x 0.1 x 0.2, the cell limit is 2 * 0.2 = 0.4 and wins; with
    // maxcells 3 it is 0.6 and 0.5 stays.
    auto limit = [&](const UT_Vector3 &voxel) {
        float d = -1;
        if (usemaxdist)
            d = maxdist;
        if (usemaxcells)
        {
            const float c = maxcells * largest(voxel);
            // A negative d means that no distance has been set yet, so the cell limit is taken as
            // it is.
            if (d < 0 || d > c)
                d = c;
        }
        return d;
    };

    SIM_DataArray fields;
    getMatchingData(fields, obj, "field");
    for (unsigned i = 0; i < fields.entries(); ++i)
    {
        if (SIM_ScalarField *f =
                static_cast<SIM_ScalarField *>(castPointerToType(fields(i), "SIM_ScalarField")))
        {
            f->getField()->extrapolate(s, iso, dir, limit(f->getVoxelSize()));
            f->handleModification();
        }
        else if (SIM_VectorField *v = static_cast<SIM_VectorField *>(
                     castPointerToType(fields(i), "SIM_VectorField")))
        {
            // One limit, from the x component's voxels, serves all three components, so that they
            // are all given the same reach.
            const float d = limit(v->getVoxelSize(0));
            for (int a = 0; a < 3; ++a)
                v->getField(a)->extrapolate(s, iso, dir, d);
            v->handleModification();
        }
        else if (SIM_MatrixField *m = static_cast<SIM_MatrixField *>(
                     castPointerToType(fields(i), "SIM_MatrixField")))
        {
            // As for vectors, the first component's voxel size sets the limit for all nine.
            const float d = limit(m->getVoxelSize(0, 0));
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    m->getField(r, c)->extrapolate(s, iso, dir, d);
            // Called once, after the last component, so the field is not announced as changed
            // while only some components are done.
            m->handleModification();
        }
    }
    return true;
}

// The defaults start at iso-value 0 and go in the positive direction with both limits off, so the
// limit passed on is -1. The values of "maxdist" and "maxcells" matter only once their toggles are
// on.
const SIM_DopDescription *
GAS_Extrapolate::getDopDescription()
{
    static PRM_Name theField("field", "Field");
    static PRM_Name theSurface("surface", "Surface Field");
    static PRM_Name theStartIso("startiso", "Starting Value");
    static PRM_Name thePosDir("posdir", "Extrapolate in positive direction");
    static PRM_Name theUseMaxDist("usemaxdist", "Use Max Distance");
    static PRM_Name theMaxDist("maxdist", "Max Distance");
    static PRM_Name theUseMaxCells("usemaxcells", "Use Max Cells");
    static PRM_Name theMaxCells("maxcells", "Max Cells");
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theField),
        PRM_Template(PRM_STRING, 1, &theSurface),
        PRM_Template(PRM_FLT_J, 1, &theStartIso, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE, 1, &thePosDir, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theUseMaxDist, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theMaxDist, PRMoneDefaults),
        PRM_Template(PRM_TOGGLE, 1, &theUseMaxCells, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theMaxCells, PRMoneDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gasextrapolate", "Gas Extrapolate",
                                             "Extrapolate", "GAS_Extrapolate", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_Extrapolate, GAS_SubSolver, "Gas Extrapolate", getDopDescription())
