// A smoke-like run through simhost's engine, scene and geometry writer: a
// density and a staggered velocity advected and projected each step, saved
// mid-run and continued from the state file.
#include "SIMHOST_Engine.h"
#include "SIMHOST_GeometryWriter.h"
#include "SIMHOST_Scene.h"

#include "GU_Detail.h"
#include "GEO_PrimVolume.h"
#include "ProgramRun.h"
#include "SIM_CacheOptions.h"
#include "SIM_DataUtils.h"
#include "SIM_Initialize.h"
#include "SIM_Object.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "SIM_SimulationState.h"
#include "SIM_SingleSolver.h"
#include "SIM_VectorField.h"
#include "UT_IStream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
// Each step: a buoyant source of density near the floor, the velocity
// advected through itself and made divergence free, the density advected.
class SIM_TestSmokeSolver : public SIM_SingleSolver
{
protected:
    // The constructor is protected, so code outside the class makes instances through the factory
    // that SetUp() registers.
    explicit SIM_TestSmokeSolver(const SIM_DataFactory *f) : SIM_SingleSolver(f) {}
    ~SIM_TestSmokeSolver() override {}

    // Works in place on the object's own "density" and "vel" sub-data, so both names must match
    // the paths in theScene. The order matters: the source comes first, the velocity is projected
    // after it has been advected, and the density moves last through the projected velocity.
    int solveSingleObjectSubclass(SIM_Engine &, SIM_Object &object, SIM_ObjectArray &,
                                  const SIM_Time &timestep, bool) override
    {
        SIM_ScalarField *density = static_cast<SIM_ScalarField *>(
            SIM_Data::castPointerToType(object.getNamedSubData("density"), "SIM_ScalarField"));
        SIM_VectorField *vel = static_cast<SIM_VectorField *>(
            SIM_Data::castPointerToType(object.getNamedSubData("vel"), "SIM_VectorField"));
        // An object without either field is left untouched, and the return value is the same 0 as
        // after a full step.
        if (!density || !vel)
            return 0;
        const float dt = (float)timestep;
        UT_VoxelArrayF &d = *density->getField()->fieldNC();
        UT_VoxelArrayF &vy = *vel->getField(1)->fieldNC();
        // The source covers x and z 6 to 9 and y 1 to 2, which is 32 voxels. Each gains 1.0 of
        // density a step whatever the step length, while the velocity gain scales with it: 2 *
        // 0.0416667 is about 0.083. The push goes to index y + 1, the upper face of the cell in a
        // staggered field, so faces 2 and 3 are driven.
        for (int z = 6; z < 10; ++z)
            for (int x = 6; x < 10; ++x)
                for (int y = 1; y < 3; ++y)
                {
                    d.setValue(x, y, z, d(x, y, z) + 1.0f);
                    vy.setValue(x, y + 1, z, vy(x, y + 1, z) + 2.0f * dt);
                }
        vel->advect(vel, dt, nullptr);
        // Advecting the velocity through itself can bring divergence back, so the projection has
        // to follow it and precede the density's advection.
        vel->projectToNonDivergent(nullptr, nullptr, nullptr, false, nullptr, nullptr);
        density->advect(vel, dt, nullptr);
        return 0;
    }

    SIM_DECLARE_DATATYPE(SIM_TestSmokeSolver)
};

// The scene text asks for its solver by this class name, so renaming the class means changing
// theScene too.
SIM_IMPLEMENT_DATATYPE(SIM_TestSmokeSolver, SIM_SingleSolver, "Test Smoke Solver",
                       SIM_Data::getEmptyDopDescription())

const char *const theScene = R"({
  "timestep": 0.0416667,
  "objects": [{
    "name": "smoke",
    "solver": {"type": "SIM_TestSmokeSolver"},
    "data": [
      {"type": "SIM_ScalarField", "path": "density",
       "options": {"div": [16, 16, 16], "size": [2, 2, 2]}},
      {"type": "SIM_VectorField", "path": "vel",
       "options": {"div": [16, 16, 16], "size": [2, 2, 2], "voxelsample": 1}}
    ]
  }]
})";

class SimhostSmokeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The library is set up first, then the solver's factory, and only then is the scene that
        // names the solver loaded. The creator is static, so the solver is registered once per
        // process although SetUp() runs before every test.
        initializeSIM();
        static SIM_DataFactoryCreator theSolver(SIM_TestSmokeSolver::createDataFactory);
        // The scene is parsed from the string; no smoke.json is written to the scratch directory.
        ASSERT_TRUE(myScene.loadFromText(theScene, "smoke.json", myDir.path()))
            << myScene.getError();
    }

    // Runs frames first..last, writing each frame's geometry; an initial
    // state file starts the run from that state instead of the scene.
    void run(int first, int last, const std::string &initial, const std::string &pattern,
             const std::string &saveAt, int saveFrame)
    {
        // Each run has an engine of its own, so only the state file carries anything from one
        // run's simulation to the next. The scene is still checked and its time step still used
        // when a state is loaded.
        SIMHOST_Engine engine(initial.empty() ? &myScene : nullptr);
        ASSERT_TRUE(myScene.check(engine)) << myScene.getError();
        engine.setTimeStep(myScene.getTimeStep());
        // The options are copied, changed and set back before the first frame is solved, so that
        // the initial state is in place by then.
        SIM_CacheOptions cache(engine.getCacheOptions());
        if (!initial.empty())
            cache.setInitialState(initial.c_str());
        engine.setCacheOptions(cache);
        for (int frame = first; frame <= last; ++frame)
        {
            engine.setSimulationTime(engine.getSimulationTime(frame), false, false);
            // A failed ASSERT leaves only run(), not the test that called it.
            ASSERT_TRUE(engine.getBuildOk());
            ASSERT_EQ(engine.getFailureCount(), 0);
            std::string path, error;
            ASSERT_TRUE(SIMHOST_GeometryWriter::write(engine.getSimulationObjects(), pattern,
                                                      frame, path, error))
                << error;
            // Frames start at 1 here, so a saveFrame of 0 saves nothing. The stream closes at the
            // end of this block, which puts the whole state on disk before a later run reads it.
            if (frame == saveFrame)
            {
                std::ofstream out(saveAt, std::ios::binary);
                ASSERT_TRUE(engine.saveSimulationState(out));
            }
        }
    }

    progtest::ScratchDir myDir;
    SIMHOST_Scene myScene;
};
} // namespace

TEST_F(SimhostSmokeTest, StateSavedMidRunContinuesWithIdenticalVolumes)
{
    const std::string state = myDir.file("frame12.sim");
    run(1, 24, "", myDir.file("whole$F2.bgeo"), state, 12);
    // The loaded state is the new run's first frame: frame 12 + k of the
    // whole run is frame 1 + k of the continued one.
    run(1, 13, state, myDir.file("cont$F2.bgeo"), "", 0);

    // Thirteen pairs are compared byte for byte, from whole 12 with cont 1 up to whole 24 with
    // cont 13.
    for (int k = 0; k <= 12; ++k)
    {
        const std::string whole = progtest::readFile(
            SIMHOST_GeometryWriter::expandPattern(myDir.file("whole$F2.bgeo"), 12 + k));
        const std::string cont = progtest::readFile(
            SIMHOST_GeometryWriter::expandPattern(myDir.file("cont$F2.bgeo"), 1 + k));
        // Without this, two files that both read as empty would count as identical.
        ASSERT_FALSE(whole.empty());
        EXPECT_TRUE(whole == cont) << "frame " << 12 + k;
    }

    // Four named volumes; the density rose from its source.
    GU_Detail gdp;
    UT_IStream is(SIMHOST_GeometryWriter::expandPattern(myDir.file("whole$F2.bgeo"), 24).c_str());
    ASSERT_TRUE(gdp.load(is));
    ASSERT_EQ(gdp.getNumPrimitives(), 4);
    GEO_AttributeHandle name = gdp.getPrimAttribute("name");
    const char *const names[] = {"density", "velx", "vely", "velz"};
    for (int i = 0; i < 4; ++i)
    {
        name.setElement(gdp.primitives()(i));
        UT_String text;
        ASSERT_TRUE(name.getString(text));
        EXPECT_STREQ(text.buffer(), names[i]);
    }
    const GEO_PrimVolume *density = static_cast<const GEO_PrimVolume *>(gdp.primitives()(0));
    // The column at x = 8, z = 8 stands over the source and is split at half height. The source
    // writes only y 1 and 2, so density found at y 8 or above must have been carried there.
    float high = 0, low = 0;
    for (int y = 0; y < 8; ++y)
        low += density->getVoxel(8, y, 8);
    for (int y = 8; y < 16; ++y)
        high += density->getVoxel(8, y, 8);
    EXPECT_GT(low + high, 0.0f);
    EXPECT_GT(high, 0.0f);
}
