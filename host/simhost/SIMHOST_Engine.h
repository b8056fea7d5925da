#ifndef SIMHOST_ENGINE_H
#define SIMHOST_ENGINE_H

// The engine simhost drives: it builds the scene's objects when a reset
// solves time 0, counts the steps it solves, and prints every error the
// simulation reports on standard error with its source, code and
// severity (a repeated warning once, counted).

#include "SIM_Engine.h"

#include <string>
#include <unordered_map>
#include <vector>

class SIMHOST_Scene;

class SIMHOST_Engine : public SIM_Engine
{
public:
    // The scene is built at each reset that solves time 0; null builds
    // nothing (the simulation starts from an initial-state file).
    explicit SIMHOST_Engine(const SIMHOST_Scene *scene);
    ~SIMHOST_Engine() override;

    // Steps solved so far (each solve of time 0 counts as one).
    int getStepCount() const { return mySteps; }
    // Errors reported at error or fatal severity so far.
    int getFailureCount() const { return myFailures; }
    // False once building the scene failed.
    bool getBuildOk() const { return myBuildOk; }

    // Each warning that came more than once, with its count (standard
    // error); the first of each was printed when it came.
    void printRepeatedWarnings() const;

    // The line printed for an error (no newline).
    static std::string describeError(const SIM_RootData *root, const SIM_Data *data, int code,
                                     const char *msg, UT_ErrorSeverity severity);

protected:
    void resetSimulation() override;
    void preSimulationStep() override;
    void addErrorSubclass(const SIM_RootData *root, const SIM_Data *data, int code,
                          const char *msg, UT_ErrorSeverity severity) const override;

private:
    const SIMHOST_Scene *myScene;
    bool myBuildPending;
    bool myBuildOk;
    int mySteps;
    mutable int myFailures;
    mutable std::unordered_map<std::string, int> myWarnings;
    mutable std::vector<std::string> myWarningOrder;
};

#endif
