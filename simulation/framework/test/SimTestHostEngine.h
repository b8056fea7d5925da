/*
 * Keeps a record of the engine's callbacks that a test can compare with what it asked for. The
 * reset and step overrides note the call and then hand on to SIM_Engine, while the others record
 * and stop there.
 */
#ifndef SIMTESTHOSTENGINE_H
#define SIMTESTHOSTENGINE_H

// A host's engine for the engine tests: counts resets and steps, records
// errors and the objects it is told about.

#include "SIM_Engine.h"
#include "SIM_Object.h"

#include <string>
#include <vector>

class SimTestHostEngine : public SIM_Engine
{
public:
    SimTestHostEngine() : SIM_Engine(nullptr) {}

    struct Error
    {
        const SIM_Data *myData;
        int myCode;
        std::string myMessage;
        UT_ErrorSeverity mySeverity;
    };

    void resetSimulation() override
    {
        ++myResets;
        SIM_Engine::resetSimulation();
    }
    void preSimulationStep() override
    {
        ++mySteps;
        // Read before the base call, so the list holds the time as the step is entered.
        myStepTimes.push_back(getSimulationTime());
        SIM_Engine::preSimulationStep();
    }
    void clearReferencesToMostRecentState() override { ++myClearedReferences; }
    // Ids stay usable after the object is deleted, which a pointer would not.
    void objectCreated(SIM_Object *object) override { myCreated.push_back(object->getObjectId()); }
    void objectRemoved(SIM_Object *object) override { myRemoved.push_back(object->getObjectId()); }

    int myResets = 0;
    int mySteps = 0;
    int myClearedReferences = 0;
    std::vector<SIM_Time> myStepTimes;
    std::vector<int> myCreated;
    std::vector<int> myRemoved;
    mutable std::vector<Error> myErrors;

protected:
    void addErrorSubclass(const SIM_RootData *, const SIM_Data *data, int code, const char *msg,
                          UT_ErrorSeverity severity) const override
    {
        // A std::string can't be built from null, so a null message is stored as empty.
        myErrors.push_back({data, code, msg ? msg : "", severity});
    }
};

#endif
