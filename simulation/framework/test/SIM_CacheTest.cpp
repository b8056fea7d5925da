/*
 * Drives a SIM_Cache directly, without a host engine, and checks how it keeps, drops, spills and
 * reloads states. The fixture fills the first state and step() moves the cache on by one, changing
 * one item per object and leaving a shared one alone. Tests then set the memory limit and the disk
 * option, move the current time about, and compare printed states taken before and after. Errors
 * are read from the test engine's list. The count of cache files is asked of the class and not of
 * one cache, so the tests expect no files left over from another.
 */
#include "SimTestStreams.h"
#include "SimTestTypes.h"

#include "SIM_BaseCache.h"
#include "SIM_Cache.h"
#include "SIM_CacheEntry.h"
#include "SIM_Object.h"
#include "SIM_SimulationState.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

// A cache of its own on the test engine, stepped by hand: each step gives
// every object a new "Value" (copy on write) and leaves "Shared" alone.
class SIM_CacheTest : public SimFrameworkTest
{
protected:
    // The engine is set before the first state is touched, because creating objects and data goes
    // through it. The five objects get ids 0 to 4 and "scale" values equal to their index.
    SIM_CacheTest() : myCache(new SIM_Cache())
    {
        myCache->setEngine(myEngine);
        SIM_SimulationState &state = myCache->getCurrentSimulationObjects();
        SIM_Data *shared = nullptr;
        for (int i = 0; i < 5; ++i)
        {
            SIM_Object *o = state.newObject(false, -1);
            SIM_Data *v = o->createNamedSubData("Value", "SIM_TestOptData", 0);
            options(v).setOptionF("scale", i);
            if (!shared)
                shared = o->createNamedSubData("Shared", "SIM_TestOptData", 0);
            else
                o->setNamedSubData("Shared", shared, 0);
        }
    }
    ~SIM_CacheTest() override { delete myCache; }

    // The item has to be of a type that also derives from SIM_OptionsUser, as SIM_TestOptData
    // does; the result of the cast is used directly.
    static SIM_Options &options(SIM_Data *d) { return dynamic_cast<SIM_OptionsUser *>(d)->getOptions(); }

    void setOptions(bool enabled, int64 limit, bool disk)
    {
        SIM_CacheOptions o(myCache->getCacheOptions());
        o.setIsCacheEnabled(enabled);
        o.setMaxCacheMemSize(limit);
        o.setAllowSaveToDisk(disk);
        myCache->setCacheOptions(o);
    }

    void step()
    {
        // Advancing comes first, so the values below go into the new state and the cached one
        // keeps its own. The state is fetched again afterwards rather than held across the call.
        myCache->cacheAndAdvance();
        SIM_SimulationState &state = myCache->getCurrentSimulationObjects();
        for (unsigned i = 0; i < state.getObjects().entries(); ++i)
        {
            SIM_Object *o = state.getObjects()(i);
            // Ties each value to its time and object, so a state mixed up with another is noticed:
            // at time 1/30 object 2 gets 100/30 + 2, about 5.33.
            options(o->getNamedSubData("Value")).setOptionF("scale",
                                                            myCache->getCurrentTime() * 100 + i);
        }
        // Ends the step and drops the interpolated and sub-step copies made during it, as
        // ObjectsAtOtherTimes checks.
        myCache->postSimulationStep();
    }

    // Everything the state holds, unique ids included.
    std::string print(const SIM_SimulationState &state)
    {
        std::ostringstream os;
        EXPECT_TRUE(state.save(os));
        return os.str();
    }

    std::vector<SIM_CacheEntry *> entries()
    {
        // Runs from the oldest entry to the newest. These are the cache's own entries, so the list
        // must not be used after a call that may drop some of them.
        std::vector<SIM_CacheEntry *> out;
        for (SIM_CacheEntry *e = myCache->getOldestEntry(); e;
             e = static_cast<SIM_CacheEntry *>(e->next()))
            out.push_back(e);
        return out;
    }

    int errors(int code, UT_ErrorSeverity severity = UT_ERROR_ERROR)
    {
        int n = 0;
        for (const auto &e : myEngine->myErrors)
            n += e.myCode == code && e.mySeverity == severity;
        return n;
    }

    // Returns void so that it can use ASSERT, which leaves only this helper and not the test that
    // calls it.
    void loseSpilledState(bool remove);

    SIM_Cache *myCache;
};

TEST_F(SIM_CacheTest, CachingOffMovesTheOneStateForward)
{
    setOptions(false, 52428800, false);
    for (int i = 0; i < 3; ++i)
        step();
    EXPECT_EQ(myCache->getNumEntries(), 1);
    // Frames count from 1 at time 0, so three steps end at frame 4, which is time 3/30.
    EXPECT_EQ(myCache->getCurrentTime(), myEngine->getSimulationTime(4));
    EXPECT_NEAR(myCache->getCurrentTime(), 3.0 / 30, 1e-6);
}

TEST_F(SIM_CacheTest, PicksStatesByTime)
{
    for (int i = 0; i < 6; ++i)
        step();
    ASSERT_EQ(myCache->getNumEntries(), 7);
    // A time 5e-6 past a state still picks that state, halfway between two picks the later one,
    // and a time past the end picks the newest.
    struct Case
    {
        double t;
        double want;
    } cases[] = {{2.0 / 30, 2.0 / 30}, {2.0 / 30 + 5e-6, 2.0 / 30}, {2.5 / 30, 3.0 / 30},
                 {1.0, 6.0 / 30},      {0, 0}};
    for (const Case &c : cases)
    {
        myCache->setCurrentTime(c.t);
        EXPECT_NEAR(myCache->getCurrentTime(), c.want, 1e-9) << c.t;
    }
    // The entry at time -1 stands apart from the others: the count of 7 covers only the times 0 to
    // 6/30.
    myCache->setCurrentTime(-1);
    EXPECT_EQ(myCache->getCurrentEntry(), myCache->getInitialEntry());
    EXPECT_EQ(myCache->getCurrentTime(), -1);

    // Only the oldest state at or before the time: nothing to fall back to.
    myCache->setCurrentTime(6.0 / 30);
    EXPECT_FALSE(myCache->deleteAfterTime(0));
    EXPECT_EQ(myCache->getNumEntries(), 7);
    // The given time is included: the states at 5/30 and 6/30 go, 7 become 5, and the current
    // state falls back to the newest one left, at 4/30.
    EXPECT_TRUE(myCache->deleteAfterTime(5.0 / 30));
    EXPECT_EQ(myCache->getNumEntries(), 5);
    EXPECT_NEAR(myCache->getCurrentTime(), 4.0 / 30, 1e-9);
    EXPECT_EQ(myCache->getCurrentEntry(), myCache->getNewestEntry());
}

TEST_F(SIM_CacheTest, ObjectsAtOtherTimes)
{
    // With the limit at zero the earlier states are in files, so the lookups below have to read
    // them back.
    setOptions(true, 0, true);
    for (int i = 0; i < 3; ++i)
        step();
    SIM_SimulationState &state = myCache->getCurrentSimulationObjects();
    SIM_Object &o = *state.getObjects()(2);
    auto scale = [](const SIM_Object *obj) {
        return dynamic_cast<const SIM_OptionsUser *>(obj->getConstNamedSubData("Value"))
            ->getOptions()
            .getOptionF("scale");
    };

    // An earlier cached time: that state's object, read back from its file.
    const SIM_Object *exact = myCache->getObjectAtTime(o, 1.0 / 30, false);
    ASSERT_NE(exact, nullptr);
    EXPECT_NE(exact, &o);
    EXPECT_EQ(exact->getObjectId(), 2);
    EXPECT_NEAR(scale(exact), 100.0 / 30 + 2, 1e-4);
    // The current time gives the object itself and not a copy. A time past the newest state gives
    // null even with interpolation allowed.
    EXPECT_EQ(myCache->getObjectAtTime(o, 3.0 / 30, true), &o);
    EXPECT_EQ(myCache->getObjectAtTime(o, 4.0 / 30, true), nullptr);
    EXPECT_EQ(myCache->getObjectAtTime(o, -1, true), nullptr);

    // Between states: nothing without interpolation, else one copy kept.
    EXPECT_EQ(myCache->getObjectAtTime(o, 2.5 / 30, false), nullptr);
    const SIM_Object *between = myCache->getObjectAtTime(o, 2.5 / 30, true);
    ASSERT_NE(between, nullptr);
    EXPECT_EQ(between->getObjectId(), 2);
    EXPECT_EQ(myCache->getInterpolatedObjects().fullCount(), 1);
    // The second request returns the same copy, so repeated lookups at one time don't add more.
    EXPECT_EQ(myCache->getObjectAtTime(o, 2.5 / 30, true), between);

    // A sub-step copy at that time (inside the current step) takes the
    // interpolated copy over.
    SIM_Object *sub = myCache->createSubStepObject(o, 2.5 / 30);
    EXPECT_EQ(sub, between);
    EXPECT_EQ(myCache->getInterpolatedObjects().fullCount(), 0);
    EXPECT_EQ(state.fetchObjectAtTime(o, 2.5 / 30), sub);
    EXPECT_EQ(myCache->getObjectAtTime(o, 2.5 / 30, false), sub);

    // Makes a new interpolated copy, so that the end of the step has one of each kind to clear:
    // this one and the sub-step copy from above.
    myCache->getObjectAtTime(o, 0.5 / 30, true);
    EXPECT_EQ(myCache->getInterpolatedObjects().fullCount(), 1);
    myCache->postSimulationStep();
    EXPECT_EQ(myCache->getInterpolatedObjects().fullCount(), 0);
    EXPECT_EQ(state.getSubStepObjects().fullCount(), 0);
}

TEST_F(SIM_CacheTest, CacheManagerSeesTheEngineMemoryAndLimit)
{
    SIM_BaseCache base(myEngine);
    EXPECT_TRUE(base.utHasMaxSize());
    EXPECT_EQ(base.utGetCurrentSize(), myEngine->getTotalMemorySize());
    // The return value 0 reports that nothing was freed on this request.
    EXPECT_EQ(base.utReduceCacheSizeBy(1 << 20), 0);
    // The limit is stored in the engine's options, so a change made here is seen by the engine and
    // read back from there.
    base.utSetMaxSize(12345);
    EXPECT_EQ(myEngine->getCacheOptions().getMaxCacheMemSize(), 12345);
    EXPECT_EQ(base.utGetMaxSize(), 12345);
}

TEST_F(SIM_CacheTest, LimitZeroSpillsAndReloadsEveryStateIdentically)
{
    setOptions(true, 0, true);
    std::vector<std::string> printed(1, print(myCache->getCurrentSimulationObjects()));
    for (int i = 0; i < 8; ++i)
    {
        step();
        printed.push_back(print(myCache->getCurrentSimulationObjects()));
        // Every state but the current one lives only in its own file.
        for (SIM_CacheEntry *e : entries())
        {
            if (e == myCache->getCurrentEntry())
            {
                EXPECT_TRUE(e->getIsInMemory());
                continue;
            }
            EXPECT_FALSE(e->getIsInMemory());
            // Asking a spilled entry for its state does not load it; the state is simply empty
            // until the entry becomes current.
            EXPECT_EQ(e->getState().getObjects().entries(), 0u);
            struct stat st;
            ASSERT_EQ(::stat(e->getCacheFile().buffer(), &st), 0);
            // The mask keeps only the permission bits. The file must be readable and writable by
            // its owner and by nobody else.
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
    }
    EXPECT_EQ(SIM_CacheEntry::getNumCacheFiles(), 8);

    std::vector<int> order{0, 1, 2, 3, 4, 5, 6, 7, 8, 3, 0, 8};
    // Only the first nine are shuffled. The last three stay as 3, 0, 8, so states that have
    // already been loaded once are loaded again and the run ends on the newest.
    std::shuffle(order.begin(), order.end() - 3, std::mt19937(7));
    for (int k : order)
    {
        myCache->setCurrentTime(myEngine->getSimulationTime(k + 1));
        EXPECT_EQ(print(myCache->getCurrentSimulationObjects()), printed[k]) << k;
        const SIM_ObjectArray &objects = myCache->getCurrentSimulationObjects().getObjects();
        ASSERT_EQ(objects.entries(), 5u);
        EXPECT_EQ(objects(0)->getConstNamedSubData("Shared"),
                  objects(4)->getConstNamedSubData("Shared"));
    }
    // Deleting the cache must remove its files, which the count confirms. The replacement gives
    // the fixture a working cache for its destructor to delete.
    delete myCache;
    myCache = nullptr;
    EXPECT_EQ(SIM_CacheEntry::getNumCacheFiles(), 0);
    myCache = new SIM_Cache();
    myCache->setEngine(myEngine);
}

TEST_F(SIM_CacheTest, LimitZeroWithoutDiskKeepsTheCurrentStateOnly)
{
    // A state that is no longer current can neither stay in memory nor go to a file, so it is
    // dropped and one entry remains after every step.
    setOptions(true, 0, false);
    for (int i = 0; i < 4; ++i)
        step();
    EXPECT_EQ(myCache->getNumEntries(), 1);
    EXPECT_NEAR(myCache->getCurrentTime(), 4.0 / 30, 1e-9);
    EXPECT_EQ(SIM_CacheEntry::getNumCacheFiles(), 0);
}

TEST_F(SIM_CacheTest, TurningDiskOffDropsSpilledStatesButTheNewest)
{
    setOptions(true, 0, true);
    for (int i = 0; i < 5; ++i)
        step();
    const std::string newest = print(myCache->getCurrentSimulationObjects());
    // Makes an older state current, so that the current and the newest state are two different
    // entries when the disk is turned off.
    myCache->setCurrentTime(2.0 / 30);
    // The huge limit rules out memory as a reason for dropping anything. Of six states, the
    // current one and the newest survive, the newest having been read back into memory.
    setOptions(true, 1LL << 40, false);
    std::vector<SIM_CacheEntry *> left = entries();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0], myCache->getCurrentEntry());
    EXPECT_NEAR(left[0]->getTime(), 2.0 / 30, 1e-9);
    EXPECT_TRUE(left[1]->getIsInMemory());
    EXPECT_EQ(print(left[1]->getState()), newest);
}

TEST_F(SIM_CacheTest, FailedSpillKeepsTheStateInMemory)
{
    // The limit is far above what these states need, so nothing is written until it is lowered to
    // zero below.
    setOptions(true, 1LL << 40, true);
    step();
    step();
    const std::string before = print(myCache->getOldestEntry()->getState());
    // A full disk: writes beyond a few bytes fail.
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the file size limit raises SIGXFSZ, which by default ends the process. Ignored,
    // the write fails with an error instead, and that is the case under test.
    void (*oldhandler)(int) = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, so the process may raise it again. It applies to every file
    // the process writes, hence the restore before the checks.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    setOptions(true, 0, true);
    step();
    step();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldhandler);
    // One warning for the failed spills, however many steps tried again.
    EXPECT_EQ(errors(9, UT_ERROR_WARNING), 1);

    for (SIM_CacheEntry *e : entries())
    {
        EXPECT_TRUE(e->getIsInMemory());
        // A failed spill must leave neither a file nor a name behind, or the entry would seem to
        // have a copy on disk.
        EXPECT_FALSE(e->getCacheFile().isstring());
    }
    EXPECT_EQ(SIM_CacheEntry::getNumCacheFiles(), 0);
    EXPECT_EQ(print(myCache->getOldestEntry()->getState()), before);
}

// A spill file holds the records of the state file, in gzip members of
// 1 MB of records each, and loads back to the same state.
TEST_F(SIM_CacheTest, LargeSpillHoldsTheStateFileRecordsInMembers)
{
    std::string text(3500000, 'a');
    uint32 x = 5;
    for (char &c : text)
    {
        // A simple generator whose unsigned arithmetic wraps at 32 bits, so the text is the same
        // on each run. The first value is 1222621274; its upper half, 18655, leaves 13 modulo 26,
        // which gives 'n'.
        x = x * 1103515245u + 12345u;
        c = (char)('a' + (x >> 16) % 26);
    }
    options(myCache->getCurrentSimulationObjects().getObjects()(2)->getNamedSubData("Value"))
        .setOptionS("text", text.c_str());
    const std::string printed = print(myCache->getCurrentSimulationObjects());
    setOptions(true, 0, true);
    step();
    SIM_CacheEntry *first = entries()[0];
    ASSERT_FALSE(first->getIsInMemory());
    std::ifstream in(first->getCacheFile().buffer(), std::ios::binary);
    // The extra parentheses keep this from being parsed as the declaration of a function.
    const std::string spilled((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int members = 0, one = 0;
    const std::string records = simtest::inflateMembers(spilled, &members);
    EXPECT_EQ(records, simtest::inflateMembers(printed, &one));
    EXPECT_EQ(one, 1);
    // Rounds up to whole megabytes: 3500000 bytes of records would give (3500000 + 1048575) >> 20
    // = 4. The check below makes sure that the case really spans several members.
    EXPECT_EQ(members, (int)((records.size() + (1 << 20) - 1) >> 20));
    EXPECT_GE(members, 3);

    myCache->setCurrentTime(0);
    EXPECT_TRUE(first->getIsInMemory());
    EXPECT_EQ(print(myCache->getCurrentSimulationObjects()), printed);
}

// A spilled state whose file is gone or damaged is reported and the cache
// starts over from time 0 rather than going on with an empty state.
void
SIM_CacheTest::loseSpilledState(bool remove)
{
    setOptions(true, 0, true);
    for (int i = 0; i < 3; ++i)
        step();
    // Of the four states this is the second, at time 1/30. Its file name is copied into a string
    // because the entry itself does not outlive the failed load.
    SIM_CacheEntry *victim = entries()[1];
    const std::string file = victim->getCacheFile().buffer();
    if (remove)
        ::unlink(file.c_str());
    else
        ASSERT_EQ(::truncate(file.c_str(), 20), 0);

    myCache->setCurrentTime(1.0 / 30);
    EXPECT_TRUE(myCache->getNeedsReset());
    EXPECT_EQ(errors(8), 1);
    int named = 0;
    // The message has to be exactly the path, with no text around it.
    for (const auto &e : myEngine->myErrors)
        named += e.myCode == 8 && e.myMessage == file;
    // Gone or damaged, the file is named.
    EXPECT_EQ(named, 1);
    // What remains is one empty state at time 0, and the reset flag tells the engine to build it
    // anew.
    EXPECT_EQ(myCache->getNumEntries(), 1);
    EXPECT_EQ(myCache->getCurrentTime(), 0);
    EXPECT_EQ(myCache->getCurrentSimulationObjects().getObjects().entries(), 0u);
}

TEST_F(SIM_CacheTest, RemovedSpillFileIsReportedAndTheCacheStartsOver)
{
    loseSpilledState(true);
}

TEST_F(SIM_CacheTest, DamagedSpillFileIsReportedAndTheCacheStartsOver)
{
    loseSpilledState(false);
}

TEST_F(SIM_CacheTest, SpillFilesAreRemovedAtExit)
{
    int fds[2];
    // Made before the fork so that both processes hold its ends: the child sends the names of its
    // files and the parent reads them.
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        ::close(fds[0]);
        setOptions(true, 0, true);
        for (int i = 0; i < 3; ++i)
            step();
        std::string names;
        for (SIM_CacheEntry *e : entries())
            if (!e->getIsInMemory())
                names += std::string(e->getCacheFile().buffer()) + "\n";
        // A failed write leaves through _Exit, which skips the handlers that run at a normal exit.
        if (::write(fds[1], names.data(), names.size()) != (ssize_t)names.size())
            std::_Exit(2);
        ::close(fds[1]);
        // exit() runs the exit handlers and static destructors but does not unwind the stack or
        // destroy the fixture. The cache is therefore never deleted here, and the removal has to
        // come from cleanup at exit.
        std::exit(0);
    }
    ::close(fds[1]);
    std::string names;
    char buf[256];
    ssize_t n;
    // Ends when read() returns 0, which needs every write end closed. That is why the parent
    // closes its own copy first.
    while ((n = ::read(fds[0], buf, sizeof(buf))) > 0)
        names.append(buf, (size_t)n);
    ::close(fds[0]);
    int status = 0;
    // The files may be looked for only once the child has ended, since they are removed during its
    // exit.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    std::istringstream lines(names);
    std::string name;
    int count = 0;
    while (std::getline(lines, name))
    {
        ++count;
        EXPECT_NE(::access(name.c_str(), F_OK), 0) << name;
    }
    // Three steps make four states, and the current one stays in memory. Without this check an
    // empty list of names would pass the loop.
    EXPECT_EQ(count, 3);
}

} // namespace
