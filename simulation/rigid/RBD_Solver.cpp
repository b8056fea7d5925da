/*
 * Supplies the parameters, property lookups, default colliders and substep counts of a rigid-body
 * solve, and starts it. solveObjectsSubclass keeps the engine, derives the step's start time and
 * hands the objects to solveStackObjects. Parameters are read as options by name; a change marks
 * myCache invalid, and refreshCache reads its four values anew. createObjectTree turns the cull
 * mode into the broad-phase tree that RBD_SharedAffectorList queries. Property queries prefer a
 * point attribute and fall back on the object's physical parameters.
 */
#include "RBD_Solver.h"

#include "PRM_ChoiceList.h"
#include "PRM_Name.h"
#include "PRM_SpareData.h"
#include "PRM_Template.h"
#include "RBD_Object.h"
#include "RBD_ObjectTree.h"
#include "RBD_ObjectTreeNone.h"
#include "RBD_ObjectTreeOBB.h"
#include "RBD_ObjectTreeSphere.h"
#include "RBD_State.h"
#include "SIM_DopDescription.h"
#include "SIM_Engine.h"
#include "SIM_Isect.h"
#include "SIM_Object.h"
#include "SIM_ObjectSolveInfo.h"
#include "SIM_PhysicalParms.h"
#include "SIM_Random.h"

#include <cmath>

namespace
{
// The first string is the option name that code looks up, as refreshCache does with
// "usepointvelocity", so it must stay the same in both places; the second is the label shown to
// the user.
PRM_Name theCollisionIterationsName("collisioniterations", "Collision Passes");
PRM_Name theContactIterationsName("contactiterations", "Contact Passes");
PRM_Name theSubContactIterationsName("subcontactiterations", "SubContact Passes");
PRM_Name theShockPropagationName("shockpropagation", "Shock Propagation");
PRM_Name theResolvePenetrationName("resolvepenetration", "Resolve Penetration");
PRM_Name theUsePointVelocityName("usepointvelocity", "Use Point Velocity for Collisions");
PRM_Name theUseVolumeVelocityName("usevolumevelocity", "Use Volume Velocity for Collisions");
PRM_Name theAddImpactsName("addimpacts", "Add Impact Data");
PRM_Name theCullModeName("cullmode", "Culling Method");
PRM_Name theContactGroupMethodName("contactgroupmethod", "Contact Grouping Method");
PRM_Name theContactGroupTolName("contactgrouptol", "Contact Grouping Tolerance");
PRM_Name theMinimumSubstepsName("minimumsubsteps", "Minimum Substeps");
PRM_Name theMaximumSubstepsName("maximumsubsteps", "Maximum Substeps");
PRM_Name theCflCondName("cflcond", "CFL Condition");

// The order is part of the meaning: createObjectTree switches on the position, 1 for sphere and 2
// for obb. The empty name ends the list.
PRM_Name theCullModeChoices[] = {PRM_Name("none", "None"), PRM_Name("sphere", "Sphere"),
                                 PRM_Name("obb", "Oriented Bounding Box"), PRM_Name()};
PRM_ChoiceList theCullModeMenu(0x1001, theCullModeChoices);
PRM_Name theContactGroupChoices[] = {PRM_Name("none", "None"),
                                     PRM_Name("centerpoint", "Most Central Point"),
                                     PRM_Name("averagepoint", "Average Point"), PRM_Name()};
PRM_ChoiceList theContactGroupMenu(0x1001, theContactGroupChoices);

PRM_Default theFiveDefault(5);
PRM_Default theSevenDefault(7);
PRM_Default theTenDefault(10);
PRM_Default theThreeDefault(3);
PRM_Default theZeroDefault(0);
// Shared by addimpacts, cullmode, both substep limits and cflcond: another value here would change
// them all, and cullmode with them from sphere to another tree.
PRM_Default theOneDefault(1);
PRM_Default theGroupTolDefault(0.001);

// The most substeps a step takes when maximumsubsteps sets no limit.
const int theSubstepCap = 10000;
} // namespace

RBD_Solver::RBD_Solver(const SIM_DataFactory *factory)
    : SIM_Solver(factory), SIM_OptionsUser(this), myRepeatPass(false), myRecordImpacts(false),
      mySubstepStart(0), mySubstepLength(0), myEngine(nullptr)
{
}

RBD_Solver::~RBD_Solver() {}

void
RBD_Solver::optionChangedSubclass(const char *name)
{
    // Done for every option, also those the cache does not hold, so no list of cached names has to
    // be kept in step here.
    myCache.valid = false;
    SIM_OptionsUser::optionChangedSubclass(name);
}

void
RBD_Solver::refreshCache() const
{
    const SIM_Options &opts = getOptions();
    myCache.usePointVelocity = opts.getOptionB("usepointvelocity");
    myCache.useVolumeVelocity = opts.getOptionB("usevolumevelocity");
    myCache.contactGroupMethod = optI("contactgroupmethod");
    myCache.contactGroupTol = (fpreal32)opts.getOptionF("contactgrouptol");
    // Set last, once all four values are in place.
    myCache.valid = true;
}

const SIM_DopDescription *
RBD_Solver::getSolverDopDescription()
{
    // Built on the first call and shared by all later ones. The templates point at the names and
    // defaults above, which therefore need static lifetime; the empty template ends the list.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_INT_J, 1, &theCollisionIterationsName, &theFiveDefault),
        PRM_Template(PRM_INT_J, 1, &theContactIterationsName, &theSevenDefault),
        PRM_Template(PRM_INT_J, 1, &theSubContactIterationsName, &theTenDefault),
        PRM_Template(PRM_INT_J, 1, &theShockPropagationName, &theThreeDefault),
        PRM_Template(PRM_INT_J, 1, &theResolvePenetrationName, &theZeroDefault),
        PRM_Template(PRM_TOGGLE_J, 1, &theUsePointVelocityName, &theZeroDefault),
        PRM_Template(PRM_TOGGLE_J, 1, &theUseVolumeVelocityName, &theZeroDefault),
        PRM_Template(PRM_TOGGLE_J, 1, &theAddImpactsName, &theOneDefault),
        PRM_Template(PRM_ORD, 1, &theCullModeName, &theOneDefault, &theCullModeMenu),
        PRM_Template(PRM_ORD, 1, &theContactGroupMethodName, &theZeroDefault,
                     &theContactGroupMenu),
        PRM_Template(PRM_FLT_J, 1, &theContactGroupTolName, &theGroupTolDefault, nullptr,
                     nullptr, nullptr, &PRM_SpareData::unitsLength),
        PRM_Template(PRM_INT_J, 1, &theMinimumSubstepsName, &theOneDefault),
        PRM_Template(PRM_INT_J, 1, &theMaximumSubstepsName, &theOneDefault),
        PRM_Template(PRM_FLT_J, 1, &theCflCondName, &theOneDefault),
        PRM_Template()};
    static const SIM_DopDescription theDescription(true, "rbdsolver", "RBD Solver", "Solver",
                                                   "RBD_Solver", theTemplates);
    return &theDescription;
}

SIM_Random *
RBD_Solver::createRandomData()
{
    // Sub-data already there is reused when it has the right type, so repeated calls give the same
    // generator. When the cast fails, a SIM_RandomTwister is created under that name.
    SIM_Data *existing = getNamedSubData("Random");
    if (SIM_Random *random = static_cast<SIM_Random *>(castPointerToType(existing, "SIM_Random")))
        return random;
    return static_cast<SIM_Random *>(
        castPointerToType(createNamedSubData("Random", "SIM_RandomTwister", 0), "SIM_Random"));
}

// Makes an empty tree of the kind the cull mode selects. The caller owns it and must delete it, as
// RBD_SharedAffectorList does in its destructor.
RBD_ObjectTree *
RBD_Solver::createObjectTree() const
{
    // A cull mode outside the menu culls nothing rather than leaving the
    // callers without a tree.
    switch (getCullMode())
    {
    case 1:
        return new RBD_ObjectTreeSphere();
    case 2:
        return new RBD_ObjectTreeOBB();
    default:
        return new RBD_ObjectTreeNone();
    }
}

RBD_Object *
RBD_Solver::convertToRBDObject(SIM_Object *object) const
{
    if (!object)
        return nullptr;
    SIM_ObjectSolveInfo *info = object->getSolveInfo();
    // The static cast below checks nothing itself, so info made by another solver must be turned
    // away here; its type may differ.
    if (!info || info->getCreatedBySolver() != this)
        return nullptr;
    return static_cast<RBD_Object *>(info);
}

fpreal32
RBD_Solver::getPropertyFromState(const SIM_Object &object, const SIM_Property &property) const
{
    const SIM_PhysicalParms *parms = object.getPhysicalParms();
    // An object without physical parameters answers 1 for whatever property is asked.
    return parms ? parms->getProperty(property) : 1.0f;
}

// Builds the matrix that maps an impulse at pos to the velocity change there: the inverse mass on
// the diagonal plus the turning part, the dual of the arm on both sides of the inverse tensor. At
// the pivot the arm is zero, so mass 2 gives 0.5 on the diagonal and 0 elsewhere. Without an
// RBD_State, or with mass 0, the caller's matrix is left as it was.
void
RBD_Solver::getImpulseMassMatrixSubclass(const SIM_Object &object, const UT_Vector3 &pos,
                                         UT_DMatrix3 &matrix) const
{
    const RBD_State *state = static_cast<const RBD_State *>(
        castConstPointerToType(object.getPosition(), "RBD_State"));
    if (!state)
        return;
    const SIM_Options &opt = state->getOptions();
    const fpreal64 m = opt.getOptionF("mass");
    if (m == 0)
        return;
    // The same world pivot as RBD_ObjectTree::getCentre, read from the options.
    const UT_Vector3 c = opt.getOptionV3("t") + opt.getOptionV3("p");
    const UT_Vector3 r = pos - c;
    UT_DMatrix3 d;
    r.getDual(d);
    const UT_DMatrix3 iinv(state->cachedInverseTensor());
    // The dual enters twice, so its sign convention cancels out.
    matrix = d.transposed() * iinv * d;
    for (int i = 0; i < 3; ++i)
        matrix(i, i) += 1.0 / m;
}

void
RBD_Solver::getPointImpulseMassMatrixSubclass(const SIM_Object &object, int ptnum,
                                              UT_DMatrix3 &matrix) const
{
    getImpulseMassMatrix(object, object.getPositionOfPoint(ptnum), matrix);
}

fpreal64
RBD_Solver::getPropertyAtPositionSubclass(const SIM_Object &object, const UT_Vector3 &pos,
                                          const SIM_Property &property) const
{
    const char *attrib = getPropertyAttribName(property);
    fpreal32 value;
    // Point 0 only probes whether the geometry carries the attribute, and its value is dropped.
    // When it does, the base class does the lookup by position; otherwise one value holds for the
    // whole object.
    if (attrib && object.getPointAttribute(0, attrib, value))
        return SIM_Solver::getPropertyAtPositionSubclass(object, pos, property);
    return getPropertyFromState(object, property);
}

fpreal64
RBD_Solver::getPropertyAtPointSubclass(const SIM_Object &object, int ptnum,
                                       const SIM_Property &property) const
{
    const char *attrib = getPropertyAttribName(property);
    fpreal32 value;
    // Here the point's own value is the answer, unlike the probe in the query by position.
    if (attrib && object.getPointAttribute(ptnum, attrib, value))
        return value;
    return getPropertyFromState(object, property);
}

void
RBD_Solver::getDefaultColliderLabelSubclass(const SIM_Object &, UT_String &label) const
{
    // getDefaultColliderSubclass maps this label to RBD_ColliderSDF.
    label.harden("Volume");
}

void
RBD_Solver::getDefaultColliderSubclass(const SIM_Object &object, const UT_String &label,
                                       UT_String &collidertype, bool &reverse) const
{
    // Cleared first, so that only Particle, Cloth and Wire turn it on. A label not listed below
    // gets SIM_ColliderNone.
    reverse = false;
    if (label == "Particle")
    {
        collidertype.harden("SIM_ColliderPoint");
        reverse = true;
    }
    else if (label == "Cloth")
    {
        collidertype.harden("CLO_ColliderSDF");
        reverse = true;
    }
    else if (label == "Wire")
    {
        collidertype.harden("WIRE_ColliderSDF");
        reverse = true;
    }
    else if (label == "Volume")
        collidertype.harden("RBD_ColliderSDF");
    else if (label == "ThinPlate")
    {
        UT_String own;
        object.getColliderLabel(own);
        // The object's own label decides here: RBD_ColliderBFA is used only when both labels are
        // ThinPlate.
        collidertype.harden(own == "ThinPlate" ? "RBD_ColliderBFA" : "RBD_ColliderSDF");
    }
    else
        collidertype.harden("SIM_ColliderNone");
}

// Picks enough substeps that a speed v covers at most cflcond times the length h in each, within
// the limits. With v 8, a timestep of 0.25, h 0.75 and condition 1, the quotient 2 / 0.75 rounds
// up to 3; a maximum of 2 cuts that to 2.
int
RBD_Solver::computeSubsteps(fpreal64 v, fpreal32 h, const SIM_Time &timestep) const
{
    const int minsteps = getMinimumSubsteps();
    const int maxsteps = getMaximumSubsteps();
    int64 n;
    // Practically at rest: one step, unless the minimum asks for more.
    if (v >= -1e-5 && v <= 1e-5)
        n = 1;
    else
    {
        const fpreal32 c = getCflCond();
        // A condition of 0 switches the speed criterion off and avoids a division by zero.
        if (c == 0)
            n = 1;
        else
        {
            const fpreal32 x = c * h;
            if (x >= -1e-5f && x <= 1e-5f)
                n = maxsteps;
            else
            {
                // An unbounded quotient (no upper limit) is capped before it
                // becomes an integer.
                const fpreal64 q = std::ceil(v * (fpreal64)timestep / (fpreal64)x);
                const fpreal64 cap = maxsteps > 0 ? (fpreal64)maxsteps : (fpreal64)theSubstepCap;
                // Written as a negated comparison so that a NaN quotient also takes the cap;
                // converting it to an integer would be undefined. A negative quotient becomes 0
                // and is raised below.
                n = !(q < cap) ? (int64)cap : (q > 0 ? (int64)q : 0);
            }
        }
    }
    if (minsteps != 0 && n < minsteps)
        n = minsteps;
    // Applied after the minimum, so the maximum wins when they conflict: minimum 5 and maximum 2
    // give 2. Either limit is off at 0.
    if (maxsteps != 0 && n > maxsteps)
        n = maxsteps;
    // Callers can divide by the result, whatever the limits were.
    if (n < 1)
        n = 1;
    return (int)n;
}

int
RBD_Solver::solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                                 SIM_ObjectArray &newobjects, SIM_ObjectArray &,
                                 const SIM_Time &timestep)
{
    myEngine = &engine;
    // The engine's time is taken as the end of the step: at time 0.5 with a timestep of 0.25, the
    // solve starts from 0.25.
    const SIM_Time start = engine.getSimulationTime() - timestep;
    solveStackObjects(objects, newobjects, start, timestep);
    return 0;
}

// Ties the class to its base, its label and the parameter description built above.
SIM_IMPLEMENT_DATATYPE(RBD_Solver, SIM_Solver, "RBD Solver", getSolverDopDescription())
