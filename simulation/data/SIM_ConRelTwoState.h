#ifndef SIM_CONRELTWOSTATE_H
#define SIM_CONRELTWOSTATE_H

#include "SIM_ConRel.h"
#include "SIM_OptionsUser.h"

// Stands for one of its first two sub-data relationships ("currentstate")
// and switches to the other when the force and distance recorded there
// meet its thresholds and the state has lasted "minstatetime".
class SIM_ConRelTwoState : public SIM_ConRel, public SIM_OptionsUser
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getConRelTwoStateDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ConRelTwoState(const SIM_DataFactory *factory);
    ~SIM_ConRelTwoState() override;

    // The relationship acting for it is sub-data number "currentstate" (null when out of range
    // or not a relationship); the state flips once "minstatetime" (s) has passed since the last
    // flip and the current state's force and distance pass its "forcecompare" and
    // "distancecompare" tests; force and distance read the current state's (0 without one).
    SIM_ConRel *getSubConRelSubclass() override;
    const SIM_ConRel *getConstSubConRelSubclass() const override;
    void makeStateTransitionSubclass(const SIM_Time &t) override;
    fpreal64 getStateForceSubclass() const override;
    fpreal64 getStateDistanceSubclass() const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ConRelTwoState)
};

#endif
