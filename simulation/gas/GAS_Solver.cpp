/*
 * Runs the gas operators attached as sub-data, handing each the whole object list, and offers a
 * separate helper that turns a pressure field into impacts on another object. The helper walks the
 * mask's voxels, takes pressure differences at the same indices and records one impact per voxel
 * inside the mask that has a noticeable difference. It therefore needs mask and pressure grids of
 * the same layout.
 */
#include "GAS_Solver.h"

#include "PRM_Template.h"
#include "SIM_DataFilterByType.h"
#include "SIM_DataFilterNone.h"
#include "SIM_DopDescription.h"
#include "SIM_Impacts.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "UT_Interrupt.h"
#include "UT_VoxelArrayIterator.h"

#include <iostream>

GAS_Solver::GAS_Solver(const SIM_DataFactory *factory)
    : SIM_Solver(factory), SIM_OptionsUser(this)
{
}

GAS_Solver::~GAS_Solver() {}

int
GAS_Solver::solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                                 SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                                 const SIM_Time &timestep)
{
    SIM_DataArray solvers;
    // Only GAS_SubSolver data is picked up; other kinds of solver attached here are not run by
    // this loop.
    filterSubData(solvers, nullptr, SIM_DataFilterByType("GAS_SubSolver"), nullptr,
                  SIM_DataFilterNone());
    for (unsigned i = 0; i < solvers.entries(); ++i)
        if (SIM_Solver *s = static_cast<SIM_Solver *>(castPointerToType(solvers(i), "SIM_Solver")))
            s->solveObjects(engine, objects, newobjects, feedbacktoobjects, timestep);
    return 0;
}

void
GAS_Solver::addPressureFeedback(SIM_Engine &engine, const SIM_ScalarField *mask,
                                const SIM_Object *gasobj, SIM_Object *affector,
                                const SIM_RawField *pressure, const SIM_Time &time) const
{
    if (!mask || !affector || !gasobj || !pressure)
        return;
    // An existing "Feedback" is reused, so impacts recorded there earlier are kept and new ones
    // join them.
    SIM_Impacts *impacts = static_cast<SIM_Impacts *>(castPointerToType(
        affector->createNamedSubData("Feedback", "SIM_Impacts", SIM_SUBDATA_RETURN_EXISTING),
        "SIM_Impacts"));
    if (!impacts)
        return;
    const UT_Vector3 size = mask->getVoxelSize();
    const UT_VoxelArrayF *p = pressure->field();
    UT_Interrupt *boss = UTgetInterrupt();
    UT_VoxelArrayIteratorF vit(mask->getField()->fieldNC());
    for (vit.rewind(); !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && boss->opInterrupt())
            break;
        // Negative mask values mark the inside; zero, positive and NaN values are skipped.
        if (!(vit.getValue() < 0))
            continue;
        const int i = vit.x(), j = vit.y(), k = vit.z();
        // Differences across two voxels, not divided by the distance. At the grid's edge one
        // neighbour index falls outside, and the voxel array's border rule supplies that value.
        const float gx = p->getValue(i + 1, j, k) - p->getValue(i - 1, j, k);
        const float gy = p->getValue(i, j + 1, k) - p->getValue(i, j - 1, k);
        const float gz = p->getValue(i, j, k + 1) - p->getValue(i, j, k - 1);
        // A voxel is dropped only when all three differences are within 1e-5 of zero, which keeps
        // flat regions from filling the impact list.
        if (gx >= -1e-5f && gx <= 1e-5f && gy >= -1e-5f && gy <= 1e-5f && gz >= -1e-5f &&
            gz <= 1e-5f)
            continue;
        // Each component is the negated difference times the area of the voxel face across that
        // axis, so the push runs from high to low pressure. With edges of 0.1 and gx 2, f.x is
        // 1000 * (-2 * 0.01) = -20.
        const UT_Vector3 f(1000 * (-gx * size.y() * size.z()), 1000 * (-gy * size.x() * size.z()),
                           1000 * (-gz * size.x() * size.y()));
        std::cerr << "Pressure diff: feed back of ";
        f.save(std::cerr, false);
        std::cerr << "\n\n";
        UT_Vector3 pos;
        mask->indexToPos(i, j, k, pos);
        impacts->addPositionImpact(pos, f, 1, gasobj->getObjectId(), -1, -1, 0, 0, time, 0);
    }
    // Reached after an interrupt as well, with the impacts gathered up to then.
    affector->preserveImpacts(engine);
}

const SIM_DopDescription *
GAS_Solver::getSolverGasDopDescription()
{
    static const PRM_Template theTemplates[] = {PRM_Template()};
    static const SIM_DopDescription theDescription(true, "gassolver", "Gas Solver", "Solver",
                                                   "GAS_Solver", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_Solver, SIM_Solver, "Gas Solver", getSolverGasDopDescription())
