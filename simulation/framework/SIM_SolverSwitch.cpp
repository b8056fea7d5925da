/*
 * Splits the objects among the sub-solvers by an index stored on each object, then runs each
 * sub-solver on its share. getSubSolverAssignment() makes the choice for solving as well as for
 * getAnsweringSolver(), so both agree as long as the options and the object's data stay the same.
 */
#include "SIM_SolverSwitch.h"

#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_Object.h"
#include "SIM_PRMShared.h"
#include "SIM_SwitchValue.h"
#include "sim_SolverRouting.h"

#include <algorithm>

SIM_SolverSwitch::SIM_SolverSwitch(const SIM_DataFactory *factory)
    : SIM_Solver(factory), SIM_OptionsUser(this)
{
}

SIM_SolverSwitch::~SIM_SolverSwitch() {}

int
SIM_SolverSwitch::getSubSolverAssignment(const SIM_Object &object,
                                         const char *switchvaluename) const
{
    const SIM_SwitchValue *value = static_cast<const SIM_SwitchValue *>(castConstPointerToType(
        object.getConstNamedSubData(switchvaluename), "SIM_SwitchValue"));
    if (value)
        return value->getSwitchValue();
    return (int)getOptions().getOptionI("defswitchvalue");
}

void
SIM_SolverSwitch::getSubSolverAssignments(const SIM_ObjectArray &objects, int numsolvers,
                                          const char *switchvaluename,
                                          std::vector<SIM_ObjectArray> &lists) const
{
    lists.clear();
    if (numsolvers <= 0)
        return;
    // Sub-solvers that get no objects still have an empty list, so a caller can index the lists by
    // sub-solver number.
    lists.resize((size_t)numsolvers);
    for (unsigned i = 0; i < objects.entries(); ++i)
    {
        int v = getSubSolverAssignment(*objects(i), switchvaluename);
        // With 3 sub-solvers, value 2 goes to lists[2], while 3 or -1 puts the object in no list
        // and it is not solved.
        if (v >= 0 && v < numsolvers)
            lists[(size_t)v].uniqueSortedInsert(objects(i));
    }
}

const SIM_Solver *
SIM_SolverSwitch::getAnsweringSolver(const SIM_Object &object) const
{
    UT_PtrArray<const SIM_Solver *> solvers;
    getConstSolverSubdata(solvers, nullptr);
    UT_String name;
    getOptions().getOptionS("switchvaluename", name);
    // As unsigned, -1 becomes 4294967295 and fails the range test below, so a negative value gives
    // null just as one that is too large does.
    unsigned v = (unsigned)getSubSolverAssignment(object, name);
    return v < solvers.entries() ? solvers(v) : nullptr;
}

int
SIM_SolverSwitch::solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                                       SIM_ObjectArray &newobjects,
                                       SIM_ObjectArray &feedbacktoobjects,
                                       const SIM_Time &timestep)
{
    UT_String name;
    getOptions().getOptionS("switchvaluename", name);
    UT_PtrArray<SIM_Solver *> solvers;
    getSolverSubdata(solvers, nullptr);
    std::vector<SIM_ObjectArray> lists, newlists;
    // Both splits are made before any sub-solver runs, so a switch value changed during this solve
    // moves the object only at the next one.
    getSubSolverAssignments(objects, (int)solvers.entries(), name, lists);
    getSubSolverAssignments(newobjects, (int)solvers.entries(), name, newlists);
    int result = 0;
    // A sub-solver is called even when both its lists are empty.
    for (unsigned i = 0; i < solvers.entries(); ++i)
        result = std::max(result, solvers(i)->solveObjects(engine, lists[i], newlists[i],
                                                           feedbacktoobjects, timestep));
    return result;
}

SIM_ROUTE_SOLVER_QUERIES(SIM_SolverSwitch)

const SIM_DopDescription *
SIM_SolverSwitch::getSolverSwitchDopDescription()
{
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &SIMswitchvaluenameName, &SIMswitchvaluenameDefault),
        PRM_Template(PRM_INT_J, 1, &SIMdefaultswitchvalueName, PRMzeroDefaults), PRM_Template()};
    static const SIM_DopDescription theDescription(true, "switchsolver", "Switch Solver",
                                                   "Solver", "SIM_SolverSwitch", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_SolverSwitch, SIM_Solver, "Switch Solver",
                       getSolverSwitchDopDescription())
