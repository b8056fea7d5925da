/*
 * Presents one of its sub-data relationships as the one in force and flips between numbers 0 and 1
 * when thresholds are met. The option "currentstate" is both the state and the sub-data index, so
 * the lookup, the force and distance readings and the transition all follow it. The readings come
 * from the active relationship's last evaluation, so a transition judges the forces computed
 * before it is called. One call flips the state at most once.
 */
#include "SIM_ConRelTwoState.h"

#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "SIM_DopDescription.h"
#include "SIM_PRMShared.h"

#include <string>

namespace
{
// Compare types: 1 less, 2 greater; anything else imposes nothing.
bool
holds(int64 compare, fpreal64 value, fpreal64 threshold)
{
    // The numbers are positions in the compare menu below: 0 does not matter, 1 less, 2 greater.
    // Both comparisons are strict, so a value equal to its threshold fails either one.
    if (compare == 1)
        return value < threshold;
    if (compare == 2)
        return value > threshold;
    return true;
}
} // namespace

SIM_ConRelTwoState::SIM_ConRelTwoState(const SIM_DataFactory *factory)
    : SIM_ConRel(factory), SIM_OptionsUser(this)
{
}

SIM_ConRelTwoState::~SIM_ConRelTwoState() {}

SIM_ConRel *
SIM_ConRelTwoState::getSubConRelSubclass()
{
    // The index counts all sub-data, not just relationships, so the two states have to be the
    // first two entries. With two entries, index 2 gives null, and so does an entry of another
    // type.
    const int64 index = getOptions().getOptionI("currentstate");
    if (index < 0 || index >= getNumSubData())
        return nullptr;
    return static_cast<SIM_ConRel *>(castPointerToType(getSubData((int)index), "SIM_ConRel"));
}

const SIM_ConRel *
SIM_ConRelTwoState::getConstSubConRelSubclass() const
{
    // Has to follow the same rule as the non-const lookup, or the readings below would come from a
    // different relationship than the one being solved.
    const int64 index = getOptions().getOptionI("currentstate");
    if (index < 0 || index >= getNumSubData())
        return nullptr;
    return static_cast<const SIM_ConRel *>(
        castConstPointerToType(getConstSubData((int)index), "SIM_ConRel"));
}

fpreal64
SIM_ConRelTwoState::getStateForceSubclass() const
{
    // Nothing is stored here: the reading changes source as soon as "currentstate" flips.
    const SIM_ConRel *r = getConstSubConRel();
    return r ? r->getStateForce() : 0.0;
}

fpreal64
SIM_ConRelTwoState::getStateDistanceSubclass() const
{
    const SIM_ConRel *r = getConstSubConRel();
    return r ? r->getStateDistance() : 0.0;
}

void
SIM_ConRelTwoState::makeStateTransitionSubclass(const SIM_Time &t)
{
    // Without an active relationship there is no force or distance to judge, so the state stays as
    // it is.
    const SIM_ConRel *r = getSubConRel();
    if (!r)
        return;
    // The time of the last flip is an option with no parameter in the templates below; the flip at
    // the end of this method writes it.
    const fpreal32 last = (fpreal32)getOptions().getOptionF("lasttransitiontime");
    const fpreal32 mintime = (fpreal32)getOptions().getOptionF("minstatetime");
    // The sum is rounded to single precision, so a slack of 1e-5 lets a step that lands on the
    // deadline count. With a last flip at 1.0 and a minimum of 0.5, a step at 1.5 may switch and
    // one at 1.49 may not.
    if (t - (fpreal64)(fpreal32)(mintime + last) < -1e-5)
        return;
    const int64 state = getOptions().getOptionI("currentstate");
    // The suffix names the state being entered, not the one being left: from state 0 the options
    // ending in 1 decide.
    const char *suffix = state == 0 ? "1" : "0";
    const std::string fc = std::string("forcecompare") + suffix;
    const std::string fv = std::string("forcevalue") + suffix;
    const std::string dc = std::string("distancecompare") + suffix;
    const std::string dv = std::string("distancevalue") + suffix;
    // Both tests must hold. If both are set to not matter, the state flips as soon as the minimum
    // time has passed.
    if (!holds(getOptions().getOptionI(fc.c_str()), r->getStateForce(),
               getOptions().getOptionF(fv.c_str())) ||
        !holds(getOptions().getOptionI(dc.c_str()), r->getStateDistance(),
               getOptions().getOptionF(dv.c_str())))
        return;
    // The time is stored along with the state because it starts the next minimum wait; without it
    // the state could flip back on the next call.
    getOptions().setOptionI("currentstate", 1 - state);
    getOptions().setOptionF("lasttransitiontime", (fpreal32)t);
}

const SIM_DopDescription *
SIM_ConRelTwoState::getConRelTwoStateDopDescription()
{
    static PRM_Name theMinStateTimeName("minstatetime", "Minimum State Time");
    // The default is an expression, so the minimum follows the simulation's time step instead of a
    // fixed number.
    static PRM_Default theMinStateTimeDefault(0, "$TIMESTEP", CH_OLD_EXPRESSION);
    static PRM_Name theCurrentStateName("currentstate", "Initial State");
    // Each folder takes the next 4 templates, so adding or removing a parameter means changing its
    // count. The labels number the states from 1 while the options number them from 0: "Switch to
    // State 2" holds the options ending in 1.
    static PRM_Default theFolders[] = {PRM_Default(4, "Switch to State 2"),
                                       PRM_Default(4, "Switch to State 1")};
    // The order matters, since the stored value is the position that holds compares with 1 and 2.
    static PRM_Name theCompareChoices[] = {PRM_Name("dontcare", "Does Not Matter"),
                                           PRM_Name("less", "Must Be Less Than"),
                                           PRM_Name("greater", "Must Be Greater Than"), PRM_Name()};
    static PRM_ChoiceList theCompareMenu(4097, theCompareChoices);
    static PRM_Range theForceRange(3, 0, 1, 10);
    static PRM_Range theDistanceRange(3, 0, 1, 1);
    static PRM_Name theForceCompare1("forcecompare1", "Force");
    static PRM_Name theForceValue1("forcevalue1", "Force Value");
    static PRM_Name theDistanceCompare1("distancecompare1", "Distance");
    static PRM_Name theDistanceValue1("distancevalue1", "Distance Value");
    static PRM_Name theForceCompare0("forcecompare0", "Force");
    static PRM_Name theForceValue0("forcevalue0", "Force Value");
    static PRM_Name theDistanceCompare0("distancecompare0", "Distance");
    static PRM_Name theDistanceValue0("distancevalue0", "Distance Value");
    // By default state 0 is left when the force exceeds 1, whatever the distance, and state 1 is
    // left when the distance falls below 0.1, whatever the force.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_FLT_J, 1, &theMinStateTimeName, &theMinStateTimeDefault),
        PRM_Template(PRM_INT_J, 1, &theCurrentStateName),
        PRM_Template(PRM_SWITCHER, 2, &PRMswitcherName, theFolders),
        PRM_Template(PRM_ORD, 1, &theForceCompare1, PRMtwoDefaults, &theCompareMenu),
        PRM_Template(PRM_FLT_J, 1, &theForceValue1, PRMoneDefaults, nullptr, &theForceRange,
                     nullptr, &PRM_SpareData::unitsForce),
        PRM_Template(PRM_ORD, 1, &theDistanceCompare1, PRMzeroDefaults, &theCompareMenu),
        PRM_Template(PRM_FLT_J, 1, &theDistanceValue1, PRMpointOneDefaults, nullptr,
                     &theDistanceRange, nullptr, &PRM_SpareData::unitsLength),
        PRM_Template(PRM_ORD, 1, &theForceCompare0, PRMzeroDefaults, &theCompareMenu),
        PRM_Template(PRM_FLT_J, 1, &theForceValue0, PRMoneDefaults, nullptr, &theForceRange,
                     nullptr, &PRM_SpareData::unitsForce),
        PRM_Template(PRM_ORD, 1, &theDistanceCompare0, PRMoneDefaults, &theCompareMenu),
        PRM_Template(PRM_FLT_J, 1, &theDistanceValue0, PRMpointOneDefaults, nullptr,
                     &theDistanceRange, nullptr, &PRM_SpareData::unitsLength),
        PRM_Template()};
    static const SIM_DopDescription theDescription(
        true, "twostateconrel", "Two State Constraint Relationship", "ConRelTwoState",
        "SIM_ConRelTwoState", theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ConRelTwoState, SIM_ConRel, "Two State Constraint Relationship",
                       getConRelTwoStateDopDescription())
