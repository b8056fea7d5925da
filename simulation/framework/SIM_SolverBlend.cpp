/*
 * Runs the sub-solvers in turn on the same objects and mixes what each leaves under one named
 * piece of data. Blend factors found under a root data item on each object supply the weights and
 * also store each sub-solver's result. A solve first pairs factors with sub-solvers, then runs
 * each sub-solver from a reset start and stores its result, and last blends the stored results
 * into the object. The stored results stay on the factors, so the next step can start from them.
 */
#include "SIM_SolverBlend.h"

#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_BlendFactor.h"
#include "SIM_DataFilterByType.h"
#include "SIM_DataFilterNone.h"
#include "SIM_DopDescription.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_PRMShared.h"
#include "UT_StringArray.h"
#include "sim_SolverRouting.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// One solved object's blending state.
struct PerObjectBlendData
{
    SIM_Data *myRoot = nullptr;
    SIM_Data *myOldBlendData = nullptr;
    // Indexed like the solver list; null where a sub-solver has no factor on this object.
    std::vector<SIM_BlendFactor *> myFactors;
};
} // namespace

SIM_SolverBlend::SIM_SolverBlend(const SIM_DataFactory *factory)
    : SIM_Solver(factory), SIM_OptionsUser(this), myCurrentSolver(nullptr)
{
}

SIM_SolverBlend::~SIM_SolverBlend() {}

SIM_ROUTE_TO_CURRENT_OR_PRIMARY_SOLVER(SIM_SolverBlend)

int
SIM_SolverBlend::solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                                      SIM_ObjectArray &newobjects,
                                      SIM_ObjectArray &feedbacktoobjects,
                                      const SIM_Time &timestep)
{
    const bool match = getOptions().getOptionB("matchbyname");
    UT_String dataname, rootname;
    getOptions().getOptionS("blenddataname", dataname);
    getOptions().getOptionS("blendfactorsroot", rootname);
    UT_PtrArray<SIM_Solver *> solvers;
    UT_StringArray solvernames;
    getSolverSubdata(solvers, match ? &solvernames : nullptr);
    // The cast turns a negative index into a huge one, so -1 is caught by the same test as 3 with
    // three solvers. This only warns, and the solve goes on.
    if ((unsigned)getOptions().getOptionI("primarysolver") >= solvers.entries())
        addError(nullptr, 15, nullptr, UT_ERROR_WARNING);
    // Without objects, or without either name, no sub-solver is run.
    if ((objects.entries() == 0 && newobjects.entries() == 0) || !dataname.isstring() ||
        !rootname.isstring())
        return 0;

    // Fixes the objects to blend before any sub-solver runs, existing ones first. Objects that a
    // sub-solver adds to newobjects later have no record and are not blended.
    std::vector<SIM_Object *> all;
    for (unsigned i = 0; i < objects.entries(); ++i)
        all.push_back(objects(i));
    for (unsigned i = 0; i < newobjects.entries(); ++i)
        all.push_back(newobjects(i));
    std::vector<PerObjectBlendData> records(all.size());

    for (size_t i = 0; i < all.size(); ++i)
    {
        PerObjectBlendData &rec = records[i];
        rec.myFactors.assign(solvers.entries(), nullptr);
        rec.myRoot = all[i]->getNamedSubData(rootname);
        if (!rec.myRoot)
            continue;
        rec.myOldBlendData = all[i]->getNamedSubData(dataname);
        if (rec.myOldBlendData)
            rec.myRoot->setNamedSubData("OldBlendData", rec.myOldBlendData, 0);
        SIM_DataFilterByType type("SIM_BlendFactor");
        SIM_DataFilterNone none;
        SIM_DataArray found;
        UT_StringArray names;
        rec.myRoot->filterSubData(found, match ? &names : nullptr, type, nullptr, none);
        for (unsigned s = 0; s < solvers.entries(); ++s)
        {
            SIM_Data *f = nullptr;
            if (match)
            {
                // The first factor with the solver's name is taken; a solver without a namesake
                // keeps null.
                for (int k = 0; k < names.entries() && !f; ++k)
                    if (names(k) == solvernames((int)s))
                        f = found((unsigned)k);
            }
            else if (s < found.entries())
                f = found(s);
            rec.myFactors[s] = static_cast<SIM_BlendFactor *>(castPointerToType(f, "SIM_BlendFactor"));
        }
    }

    int result = 0;
    for (unsigned s = 0; s < solvers.entries(); ++s)
    {
        // Set before the run, so that solver queries made during it can reach this sub-solver.
        myCurrentSolver = solvers(s);
        // Each sub-solver starts from the data before the step, or from
        // its own result of the last step.
        for (size_t i = 0; i < all.size(); ++i)
        {
            const PerObjectBlendData &rec = records[i];
            if (rec.myOldBlendData)
                all[i]->setNamedSubData(dataname, rec.myOldBlendData, 0);
            else
                all[i]->removeNamedSubData(dataname);
            SIM_BlendFactor *f = rec.myFactors[s];
            // A factor that does not use blended data puts its own last result over the common
            // start. Before it has stored one, the common start remains.
            if (f && !f->getUseBlendedData())
                if (const SIM_Data *own = f->getConstNamedSubData(dataname))
                    all[i]->setNamedSubData(dataname, own, 0);
        }
        result = std::max(result, solvers(s)->solveObjects(engine, objects, newobjects,
                                                           feedbacktoobjects, timestep));
        for (size_t i = 0; i < all.size(); ++i)
        {
            SIM_BlendFactor *f = records[i].myFactors[s];
            if (!f)
                continue;
            // Keeps this result before the next sub-solver's reset replaces it on the object.
            // Removing the entry when there is no data stops an older result from entering the
            // blend.
            if (const SIM_Data *d = all[i]->getConstNamedSubData(dataname))
                f->setNamedSubData(dataname, d, 0);
            else
                f->removeNamedSubData(dataname);
        }
    }
    myCurrentSolver = nullptr;

    for (size_t i = 0; i < all.size(); ++i)
    {
        const PerObjectBlendData &rec = records[i];
        SIM_Data *running = nullptr;
        fpreal32 total = 0;
        for (unsigned s = 0; s < solvers.entries(); ++s)
        {
            SIM_BlendFactor *f = rec.myFactors[s];
            if (!f)
                continue;
            const fpreal32 w = (fpreal32)f->getBlend();
            const SIM_Data *d = f->getConstNamedSubData(dataname);
            if (!d)
                continue;
            // The first result is taken whole, whatever its weight, as the base for the others. It
            // is fetched back through the non-const call because interpolate writes into it.
            if (!running)
            {
                all[i]->setNamedSubData(dataname, d, 0);
                running = all[i]->getNamedSubData(dataname);
                total += w;
            }
            else if (w > 1e-5f)
            {
                total += w;
                // Dividing by the running total gives a normalised average without knowing the sum
                // beforehand. Weights 1, 1, 2 on values 0, 4, 8 use shares 1/2 and 1/2: 0 becomes
                // 2, then 5, which equals (0 + 4 + 16) / 4.
                running->interpolate(running, d, w / total);
            }
        }
        if (!running)
        {
            if (rec.myOldBlendData)
                all[i]->setNamedSubData(dataname, rec.myOldBlendData, 0);
            else
                all[i]->removeNamedSubData(dataname);
        }
    }
    return result;
}

SIM_ROUTE_SOLVER_QUERIES(SIM_SolverBlend)

const SIM_DopDescription *
SIM_SolverBlend::getSolverBlendDopDescription()
{
    // The empty template at the end closes the list. Both tables are static because the
    // description is handed out by pointer.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &SIMblenddatanameName, &SIMblenddatanameDefault),
        PRM_Template(PRM_STRING, 1, &SIMblendfactorsrootnameName, &SIMblendfactorsrootnameDefault),
        PRM_Template(PRM_INT_J, 1, &SIMprimarysolverName, PRMzeroDefaults),
        PRM_Template(PRM_TOGGLE, 1, &SIMmatchbynameName), PRM_Template()};
    static const SIM_DopDescription theDescription(true, "blendsolver", "Blend Solver", "Solver",
                                                   "SIM_SolverBlend", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_SolverBlend, SIM_Solver, "Blend Solver", getSolverBlendDopDescription())
