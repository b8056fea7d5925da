// The cache and the state file under a host engine that steps a test
// solver: spilled states come back as they were, and a saved state starts
// a fresh engine with the same ids, shared items and times.

#include "SimTestHostEngine.h"
#include "SimTestTypes.h"

#include "FS_Reader.h"
#include "SIM_CacheEntry.h"
#include "SIM_CacheOptions.h"
#include "SIM_Object.h"
#include "SIM_ObjectAtTime.h"
#include "SIM_SimulationState.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// The fixture has a host engine of its own beside what the base class sets up, and each test
// drives it by setting the simulation time. Names from tempName() are remembered so that the
// destructor can unlink the files even when an ASSERT ends a test early.
class SIM_CacheEngineTest : public SimFrameworkTest
{
protected:
    SIM_CacheEngineTest() : myHost(new SimTestHostEngine()) {}
    ~SIM_CacheEngineTest() override
    {
        delete myHost;
        for (const std::string &f : myFiles)
            ::unlink(f.c_str());
    }

    // Objects under one test solver, each with its own "Position" (moved by
    // every step) and one "Shape" item that all of them share.
    void populate(SIM_Engine &engine, int count)
    {
        // Both pointers stay null until the first object has made the items. Later objects attach
        // those same two pointers, so "Solver" and "Shape" are single items held under several
        // parents, which the tests check by comparing addresses.
        SIM_Data *solver = nullptr;
        SIM_Data *shape = nullptr;
        for (int i = 0; i < count; ++i)
        {
            SIM_Object *o = engine.addSimulationObject(true);
            o->setName(("obj" + std::to_string(i)).c_str());
            if (!solver)
            {
                solver = o->createNamedSubData("Solver", "SIM_TestSolver", 0);
                static_cast<SIM_TestSolver *>(solver)->getOptions().setOptionF("step", 0.5);
                shape = o->createNamedSubData("Shape", "SIM_TestOptData", 0);
            }
            else
            {
                o->setNamedSubData("Solver", solver, 0);
                o->setNamedSubData("Shape", shape, 0);
            }
        }
    }
    void setOptions(SIM_Engine &engine, int64 limit, bool disk, const char *initial = "")
    {
        // Starts from the engine's present options, so settings other than these three keep their
        // values. An omitted initial argument clears any initial state name set before.
        SIM_CacheOptions o(engine.getCacheOptions());
        o.setMaxCacheMemSize(limit);
        o.setAllowSaveToDisk(disk);
        o.setInitialState(initial);
        engine.setCacheOptions(o);
    }
    std::string print(const SIM_Engine &engine)
    {
        std::ostringstream os;
        // EXPECT rather than ASSERT, since a fatal GoogleTest assertion can only be used in a
        // function that returns void.
        EXPECT_TRUE(engine.saveSimulationState(os));
        return os.str();
    }
    std::string tempName(const char *tag)
    {
        // The process id keeps test programs running at the same time apart. The same tag gives
        // the same name again within one process, so a second use overwrites the first file and
        // the name is listed twice; the later unlink of it then merely fails.
        std::string name = "/tmp/sim_cacheenginetest_" + std::to_string(::getpid()) + "_" + tag;
        myFiles.push_back(name);
        return name;
    }

    SimTestHostEngine *myHost;
    std::vector<std::string> myFiles;
};

TEST_F(SIM_CacheEngineTest, LimitZeroWithSpillingReloadsEveryStateIdentically)
{
    setOptions(*myHost, 0, true);
    myHost->setSimulationTime(0, false, false);
    populate(*myHost, 4);
    // printed[f - 1] belongs to frame f. Frame 1 is printed after populate(), so its text already
    // holds the four objects.
    std::vector<std::string> printed(1, print(*myHost));
    const int frames = 12;
    for (int f = 2; f <= frames; ++f)
    {
        myHost->setSimulationTime(myHost->getSimulationTime(f), false, false);
        printed.push_back(print(*myHost));
        // With the limit at zero, each state but the current one has its own file: at frame 2
        // there is one file, at frame 12 there are eleven.
        EXPECT_EQ(SIM_CacheEntry::getNumCacheFiles(), f - 1);
    }
    // Both counters are taken after the last forward step, so any solve or reset during the
    // revisits below shows up as a difference.
    const int steps = myHost->mySteps;
    const int resets = myHost->myResets;

    std::vector<int> order;
    for (int f = 1; f <= frames; ++f)
        order.push_back(f);
    // The fixed seed makes the order repeatable, so a failure can be run again. Frames are visited
    // out of sequence to show that loading one does not depend on its neighbour having been loaded
    // before it.
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    for (int f : order)
    {
        myHost->setSimulationTime(myHost->getSimulationTime(f), false, false);
        EXPECT_EQ(print(*myHost), printed[f - 1]) << "frame " << f;
        const SIM_ObjectArray &objects = myHost->getSimulationObjects().getObjects();
        ASSERT_EQ(objects.entries(), 4u);
        // Equal addresses show that a reload rebuilds one shared item. Equal contents alone would
        // also pass if each object had received its own copy.
        EXPECT_EQ(objects(0)->getConstNamedSubData("Shape"),
                  objects(3)->getConstNamedSubData("Shape"));
    }
    // Nothing was solved again.
    EXPECT_EQ(myHost->mySteps, steps);
    EXPECT_EQ(myHost->myResets, resets);
    EXPECT_TRUE(myHost->myErrors.empty());
}

TEST_F(SIM_CacheEngineTest, SavedStateStartsAFreshEngineWithIdsSharingAndTimes)
{
    myHost->setSimulationTime(0, false, false);
    populate(*myHost, 3);
    // Leaves a gap in the ids: 0 and 2 remain, at positions 0 and 1. An id taken from the number
    // of objects would be 2 and collide, which is why the last check of this test expects 3.
    myHost->removeSimulationObject(1);
    for (int f = 2; f <= 6; ++f)
        myHost->setSimulationTime(myHost->getSimulationTime(f), false, false);
    SIM_SimulationState &state = myHost->getSimulationObjects();
    SIM_Object *last = state.getObjects()(1);
    // A time before the current one whose fraction has no exact binary form, so any rounding on
    // the way through the file would change its bits.
    state.createSubStepObject(*last, myHost->getSimulationTime() - 1.0 / 90);
    const std::string file = tempName("state");
    {
        // The inner block closes the stream, and so flushes it, before the fresh engine opens the
        // file by name.
        std::ofstream os(file, std::ios::binary);
        ASSERT_TRUE(myHost->saveSimulationState(os));
    }

    SimTestHostEngine fresh;
    // The file name has to be in the options before the first time is set, as that is when the
    // engine takes up its initial state.
    setOptions(fresh, 52428800, false, file.c_str());
    fresh.setSimulationTime(0, false, false);
    EXPECT_EQ(fresh.mySteps, 0); // an initial state is not solved again
    const SIM_SimulationState &back = fresh.getSimulationObjects();
    ASSERT_EQ(back.getObjects().entries(), 2u);
    for (unsigned i = 0; i < 2; ++i)
    {
        const SIM_Object *a = state.getObjects()(i);
        const SIM_Object *b = back.getObjects()(i);
        EXPECT_EQ(b->getObjectId(), a->getObjectId());
        EXPECT_STREQ(b->getName().buffer(), a->getName().buffer());
        EXPECT_EQ(b->getCreationTime(), a->getCreationTime());
        EXPECT_EQ(b->getConstNamedSubData("Position")->getUniqueId(),
                  a->getConstNamedSubData("Position")->getUniqueId());
        // Compared exactly, without a tolerance: the position after five steps has to survive the
        // file unchanged.
        EXPECT_EQ(b->getConstNamedSubData("Position")->getOptionsPointer()->getOptionV3("t").x(),
                  a->getConstNamedSubData("Position")->getOptionsPointer()->getOptionV3("t").x());
    }
    EXPECT_EQ(back.getObjects()(0)->getConstNamedSubData("Shape"),
              back.getObjects()(1)->getConstNamedSubData("Shape"));
    // Compares whether the solver is shared, not that it is. The loaded state has to match the
    // source either way, whereas "Shape" above must be shared.
    EXPECT_EQ(back.getObjects()(0)->getConstNamedSubData("Solver") ==
                  back.getObjects()(1)->getConstNamedSubData("Solver"),
              state.getObjects()(0)->getConstNamedSubData("Solver") ==
                  state.getObjects()(1)->getConstNamedSubData("Solver"));

    // Sub-step copies are not carried into the copy the cache starts from;
    // they are in the file.
    SIM_SimulationState loaded(&fresh);
    {
        FS_Reader reader(file.c_str());
        // The && skips the load when the file could not be opened, so a null stream is never
        // dereferenced.
        ASSERT_TRUE(reader.getStream() && loaded.load(*reader.getStream(), -1, false));
    }
    const SIM_ObjectAtTimeArray *row = loaded.getSubStepObjects().findRow(last->getObjectId());
    ASSERT_NE(row, nullptr);
    const SIM_ObjectAtTimeArray *want = state.getSubStepObjects().findRow(last->getObjectId());
    ASSERT_NE(want, nullptr);
    // Compares the bytes of the two times, which is stricter than a comparison within a tolerance.
    EXPECT_EQ(std::memcmp(&(*row)(0)->myTime, &(*want)(0)->myTime, sizeof(SIM_Time)), 0);

    loaded.clear(true);

    // A new object takes an id past the loaded ones.
    EXPECT_EQ(fresh.addSimulationObject(false)->getObjectId(), 3);
}

TEST_F(SIM_CacheEngineTest, DamagedInitialStateGivesCode8AndAnEmptyState)
{
    myHost->setSimulationTime(0, false, false);
    populate(*myHost, 3);
    std::ostringstream os;
    ASSERT_TRUE(myHost->saveSimulationState(os));
    const std::string bytes = os.str();
    struct Case
    {
        const char *what;
        std::string file;
    } cases[] = {
        {"cut short", bytes.substr(0, bytes.size() / 2)},
        {"flipped byte", [&] {
             std::string b = bytes;
             // XOR with a nonzero value changes the byte whatever it was, so this case can't turn
             // into an undamaged file by chance.
             b[b.size() / 3] ^= 0x5a;
             return b;
         }()},
        {"not a state file", "a text file"},
    };
    for (const Case &c : cases)
    {
        const std::string file = tempName("bad");
        {
            std::ofstream out(file, std::ios::binary);
            out << c.file;
        }
        // Each case gets a new engine, so its error list holds only what this file caused.
        SimTestHostEngine engine;
        setOptions(engine, 52428800, false, file.c_str());
        engine.setSimulationTime(0, false, false);
        int code8 = 0;
        // The whole && chain is evaluated first and adds 1 or 0. Only an error of full severity
        // that names no data item counts, and there must be exactly one.
        for (const auto &e : engine.myErrors)
            code8 += e.myCode == 8 && e.mySeverity == UT_ERROR_ERROR && !e.myData;
        EXPECT_EQ(code8, 1) << c.what;
        EXPECT_EQ(engine.getSimulationObjects().getObjects().entries(), 0u) << c.what;
        EXPECT_EQ(engine.getSimulationObjects().getRelationships().entries(), 0u) << c.what;
    }
}

} // namespace
