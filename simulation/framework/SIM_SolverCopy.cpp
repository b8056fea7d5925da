/*
 * Gives one object's data item a second name on that same object. Both names are options read
 * afresh at each solve, so a changed parameter takes effect the next time. The description lists
 * the two string parameters, and the macro at the end ties it to the type.
 */
#include "SIM_SolverCopy.h"

#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_Object.h"
#include "SIM_PRMShared.h"

SIM_SolverCopy::SIM_SolverCopy(const SIM_DataFactory *factory)
    : SIM_SingleSolver(factory), SIM_OptionsUser(this)
{
}

SIM_SolverCopy::~SIM_SolverCopy() {}

int
SIM_SolverCopy::solveSingleObjectSubclass(SIM_Engine &, SIM_Object &object, SIM_ObjectArray &,
                                          const SIM_Time &, bool)
{
    UT_String src, dest;
    getOptions().getOptionS("srcdata", src);
    getOptions().getOptionS("destdata", dest);
    const SIM_Data *data = object.getConstNamedSubData(src);
    // A missing source also clears the destination, so an item left there by an earlier solve does
    // not outlive the source it came from.
    if (data)
        object.setNamedSubData(dest, data, SIM_SUBDATA_COPY_REPLACED);
    else
        object.removeNamedSubData(dest);
    return 0;
}

const SIM_DopDescription *
SIM_SolverCopy::getSolverCopyDopDescription()
{
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &SIMsourcedataName, &SIMsourcedataDefault),
        PRM_Template(PRM_STRING, 1, &SIMdestinationdataName, &SIMdestinationdataDefault),
        PRM_Template()};
    static const SIM_DopDescription theDescription(true, "copysolver", "Copy Data Solver",
                                                   "Solver", "SIM_SolverCopy", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_SolverCopy, SIM_SingleSolver, "Copy Data Solver",
                       getSolverCopyDopDescription())
