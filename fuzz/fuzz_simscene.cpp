// simhost scene files from arbitrary bytes: a scene that loads is checked
// against an engine's data types and, when it passes, built into a state.
// Geometry files resolve against a folder that does not exist.

#include "SIMHOST_Scene.h"
#include "SIM_Engine.h"
#include "SIM_Initialize.h"
#include "SIM_SimulationState.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static SIM_Engine *theEngine = [] {
        initializeSIM();
        return new SIM_Engine(nullptr);
    }();
    SIMHOST_Scene scene;
    const std::string text(reinterpret_cast<const char *>(data), size);
    if (!scene.loadFromText(text, "fuzz.json", "/nonexistent-simhost-fuzz"))
        return 0;
    if (!scene.check(*theEngine))
        return 0;
    {
        SIM_SimulationState state(theEngine);
        if (!scene.build(state))
        {
            std::fprintf(stderr, "fuzz_simscene: a checked scene did not build\n");
            std::abort();
        }
    }
    theEngine->purgeUnusedData();
    return 0;
}
