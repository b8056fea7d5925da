#ifndef SIM_SAVECOMMAND_H
#define SIM_SAVECOMMAND_H

// A save of some objects of the current state to a simulation state file,
// queued by SIM_Engine::saveSimulationFile and run after the next step.

#include "UT_IntArray.h"
#include "UT_String.h"

class SIM_Engine;

class SIM_SaveCommand
{
public:
    // A save of the objects of these ids to the file.
    SIM_SaveCommand(const char *filename, const UT_IntArray &objectids, const SIM_Engine *engine);
    ~SIM_SaveCommand();

    // Not copyable.
    SIM_SaveCommand(const SIM_SaveCommand &) = delete;
    SIM_SaveCommand &operator=(const SIM_SaveCommand &) = delete;

    // The file and the ids of the objects saved.
    const UT_String &getFileName() const { return myFileName; }
    const UT_IntArray &getObjectIds() const { return myObjectIds; }

    // Writes the engine's current state, reduced to the command's objects.
    // False when the file cannot be opened or not every byte reached it
    // (checked once the file is closed).
    bool save() const;

private:
    UT_String myFileName;
    UT_IntArray myObjectIds;
    const SIM_Engine *myEngine;
};

#endif
