/*
 * Connects the scene and the error output to the base engine's own reset and step. A reset raises
 * a flag, and the first step solved during it lowers the flag and builds the scene's objects, so
 * they are made once for each such reset. Errors reach one hook, which formats them into a line,
 * counts failures and holds back repeats. The scene is kept as a plain pointer and not deleted
 * here, so it must outlive any reset that builds.
 */
#include "SIMHOST_Engine.h"

#include "SIMHOST_Scene.h"
#include "SIM_CacheOptions.h"
#include "SIM_Data.h"
#include "SIM_RootData.h"
#include "SIM_SimulationState.h"
#include "UT_Error.h"
#include "UT_String.h"

#include <cstdio>

namespace
{
const char *
severityName(UT_ErrorSeverity severity)
{
    switch (severity)
    {
    case UT_ERROR_NONE:
        return "note";
    case UT_ERROR_MESSAGE:
        return "message";
    case UT_ERROR_PROMPT:
        return "prompt";
    case UT_ERROR_WARNING:
        return "warning";
    case UT_ERROR_ERROR:
        return "error";
    case UT_ERROR_FATAL:
        return "fatal error";
    }
    // Reached only by a value outside the listed ones, which is then named as an error.
    return "error";
}

// The texts of the codes the simulation library reports.
std::string
codeText(int code, const char *msg)
{
    // A null msg becomes an empty text, since a std::string must not be made from null.
    const std::string arg = msg ? msg : "";
    switch (code)
    {
    case 1:
        return "a solver asks for a cache of its own (" + arg + " states) while caching is off";
    case 6:
        return "data that no data hint expects here";
    case 7:
        return "sub-data \"" + arg + "\" is not expected by this data's hints";
    case 8:
        return arg.empty() ? std::string("the simulation state could not be loaded")
                           : "the simulation state could not be loaded from " + arg;
    case 9:
        // also the constraint warning, which names no file
        return arg.empty() ? std::string("a constraint was not handled by any solver")
                           : "the simulation file " + arg + " could not be saved";
    case 15:
        return "the primary solver option names no sub-solver";
    }
    // the engine's own texts, from its message file
    UT_String text;
    // Codes without a text above are looked up here. If none is found or it formats to nothing,
    // the bare argument is used, and then a fixed note.
    if (UT_Error::getFileString(text, "SIM", code, UT_ERROR_NONE, UT_ERROR_NONE, false))
    {
        UT_String out;
        UT_Error::formatMessage(out, text.nonNullBuffer(), msg);
        if (out.isstring())
            return out.nonNullBuffer();
    }
    return arg.empty() ? std::string("(no text for this code)") : arg;
}
} // namespace

// myBuildOk starts true, so a run that loads a state file and builds nothing does not look like a
// failed build.
SIMHOST_Engine::SIMHOST_Engine(const SIMHOST_Scene *scene)
    : SIM_Engine(nullptr), myScene(scene), myBuildPending(false), myBuildOk(true), mySteps(0),
      myFailures(0)
{
}

SIMHOST_Engine::~SIMHOST_Engine() {}

// Leaves out the parts it has no data for. With neither root nor data, an error of code 8 with msg
// "a.sim" reads: error 8 from the simulation: the simulation state could not be loaded from a.sim.
std::string
SIMHOST_Engine::describeError(const SIM_RootData *root, const SIM_Data *data, int code,
                              const char *msg, UT_ErrorSeverity severity)
{
    std::string source;
    if (root)
    {
        UT_String path;
        root->appendFullDataPath(data, false, path);
        source = path.nonNullBuffer();
    }
    if (data)
    {
        if (!source.empty())
            source += " ";
        source += "(" + std::string(data->getDataType().nonNullBuffer()) + ")";
    }
    if (source.empty())
        source = "the simulation";
    return std::string(severityName(severity)) + " " + std::to_string(code) + " from " + source +
           ": " + codeText(code, msg);
}

void
SIMHOST_Engine::resetSimulation()
{
    // With an initial-state file the reset solves nothing and the state
    // comes from the file.
    myBuildPending = myScene && !getCacheOptions().getInitialState().isstring();
    // The flag must be set before this call, because the step that solves time 0 runs inside it.
    SIM_Engine::resetSimulation();
    // If the reset solved no step, the flag is still up; clearing it keeps a later ordinary step
    // from building the objects.
    myBuildPending = false;
}

void
SIMHOST_Engine::preSimulationStep()
{
    SIM_Engine::preSimulationStep();
    ++mySteps;
    if (myBuildPending)
    {
        // Lowered before building, so the objects are not built twice in one reset. The flag is
        // raised only with a scene, so myScene is not null here.
        myBuildPending = false;
        if (!myScene->build(getSimulationObjects()))
        {
            // Nothing sets this back to true, so one failed build marks the whole run even if a
            // later reset succeeds.
            myBuildOk = false;
            std::fprintf(stderr, "simhost: the scene's objects could not be made\n");
        }
    }
}

void
SIMHOST_Engine::addErrorSubclass(const SIM_RootData *root, const SIM_Data *data, int code,
                                 const char *msg, UT_ErrorSeverity severity) const
{
    // Counts every report, including the same error again. The method is const, which is why the
    // counters are mutable.
    if (severity >= UT_ERROR_ERROR)
        ++myFailures;
    const std::string line = "simhost: " + describeError(root, data, code, msg, severity);
    // A warning that comes again (every frame, say) is printed once and
    // counted; printRepeatedWarnings gives the counts at the end.
    if (severity < UT_ERROR_ERROR)
    {
        // The whole line is the key, so the same code from other data or with another argument
        // counts as a different warning. Notes and messages below error severity are held back in
        // the same way.
        auto seen = myWarnings.find(line);
        if (seen != myWarnings.end())
        {
            ++seen->second;
            return;
        }
        myWarnings.emplace(line, 1);
        // The map has no fixed order, so this list keeps the order of first appearance for the
        // final report.
        myWarningOrder.push_back(line);
    }
    std::fputs((line + "\n").c_str(), stderr);
}

void
SIMHOST_Engine::printRepeatedWarnings() const
{
    for (const std::string &line : myWarningOrder)
    {
        // Each line in the list was put in the map at the same time, so the lookup finds it.
        const int count = myWarnings.at(line);
        if (count > 1)
            std::fprintf(stderr, "%s (%d times in all)\n", line.c_str(), count);
    }
}
