/*
 * Drives a simulation engine through its time stepping, feedback passes, solve grouping, string
 * lookups and file saves. A test usually calls setSimulationTime(0) first, which resets the engine
 * and solves time 0, then adds objects and asks for a later time, and finally reads step counts,
 * positions and errors from the host engine. The two test solvers record their calls in static
 * logs, which the fixture clears before each test. Since objects are added after time 0 was
 * solved, their x position equals the number of later steps times their step size.
 */
#include "SimTestHostEngine.h"
#include "SimTestTypes.h"

#include "FS_Reader.h"
#include "SIM_ActiveValue.h"
#include "SIM_CacheOptions.h"
#include "SIM_ConstObjectArray.h"
#include "SIM_DataFactoryCreator.h"
#include "SIM_DataFilterAll.h"
#include "SIM_DataFilterNone.h"
#include "SIM_Impacts.h"
#include "SIM_MetaObject.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_Relationship.h"
#include "SIM_RelationshipArray.h"
#include "SIM_SimulationState.h"
#include "UT_Interrupt.h"
#include "UT_WorkBuffer.h"

#include <cstdio>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace
{

// Logs every call (the block's first object, the feedback objects, the
// feedback iteration), adds two impacts to each of its objects (from the
// other object of the pair and from object 99) and, while the iteration is
// below theGrowPasses, one feedback impact.
class SIM_TestFeedbackSolver : public SIM_Solver
{
public:
    // One entry per solver call, so a pass over two blocks leaves two entries. The objects are
    // kept as ids, which stay readable after the engine has replaced its states.
    struct Call
    {
        int myFirst;
        std::vector<int> myFeedback;
        int myIteration;
    };
    // Static because the solvers are created by type name inside the engine, where a test has no
    // handle to set them up. The test must set theGrowPasses and clear the log before it steps.
    static std::vector<Call> theCalls;
    static int theGrowPasses;

protected:
    explicit SIM_TestFeedbackSolver(const SIM_DataFactory *f) : SIM_Solver(f) {}
    ~SIM_TestFeedbackSolver() override {}

    int solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                             SIM_ObjectArray &newobjects, SIM_ObjectArray &feedback,
                             const SIM_Time &) override
    {
        // A block may consist of new objects alone, in which case the first of those names the
        // block. At least one of the two arrays must have an entry.
        Call call{objects.entries() ? objects(0)->getObjectId() : newobjects(0)->getObjectId(),
                  {},
                  engine.getFeedbackIteration()};
        for (unsigned i = 0; i < feedback.entries(); ++i)
            call.myFeedback.push_back(feedback(i)->getObjectId());
        theCalls.push_back(call);
        for (unsigned i = 0; i < objects.entries(); ++i)
        {
            // SIM_SUBDATA_RETURN_EXISTING hands back impacts that are already attached, so a
            // repeated pass adds to what the engine kept from the earlier one. The final counts in
            // the feedback test rest on this.
            SIM_Impacts *impacts = static_cast<SIM_Impacts *>(SIM_Data::castPointerToType(
                objects(i)->createNamedSubData("Impacts", "SIM_Impacts",
                                               SIM_SUBDATA_RETURN_EXISTING),
                "SIM_Impacts"));
            const UT_Vector3 zero(0, 0, 0);
            // The exclusive or with 1 turns id 0 into 1 and 1 into 0. It names the partner
            // correctly just for a pair whose ids are 0 and 1, so such tests need a fresh engine.
            impacts->addPositionImpact(zero, zero, 0, objects(i)->getObjectId() ^ 1, -1, -1, 0,
                                       0, 0, 0);
            impacts->addPositionImpact(zero, zero, 0, 99, -1, -1, 0, 0, 0, 0);
        }
        // Iterations count from 0: with theGrowPasses at 2, passes 0 and 1 add feedback and pass 2
        // returns here without any.
        if (engine.getFeedbackIteration() >= theGrowPasses)
            return 1;
        for (unsigned i = 0; i < objects.entries(); ++i)
        {
            SIM_Impacts *fb = static_cast<SIM_Impacts *>(SIM_Data::castPointerToType(
                objects(i)->createNamedSubData("Feedback", "SIM_Impacts",
                                               SIM_SUBDATA_RETURN_EXISTING),
                "SIM_Impacts"));
            const UT_Vector3 zero(0, 0, 0);
            fb->addPositionImpact(zero, zero, 0, objects(i)->getObjectId() ^ 1, -1, -1, 0, 0, 0,
                                  0);
        }
        return 1;
    }

    SIM_DECLARE_DATATYPE(SIM_TestFeedbackSolver)
};

std::vector<SIM_TestFeedbackSolver::Call> SIM_TestFeedbackSolver::theCalls;
int SIM_TestFeedbackSolver::theGrowPasses = 0;

} // namespace

SIM_IMPLEMENT_DATATYPE(SIM_TestFeedbackSolver, SIM_Solver, "Test Feedback Solver",
                       SIM_Data::getEmptyDopDescription())

namespace
{

class SIM_EngineTest : public SimFrameworkTest
{
protected:
    SIM_EngineTest()
    {
        // A static local registers the solver type once per process, however many tests construct
        // the fixture.
        static SIM_DataFactoryCreator theFeedback(SIM_TestFeedbackSolver::createDataFactory);
        SIM_TestSolver::theLog.clear();
        SIM_TestFeedbackSolver::theCalls.clear();
        myHost = new SimTestHostEngine();
    }
    ~SIM_EngineTest() override
    {
        delete myHost;
        for (const std::string &f : myFiles)
            ::unlink(f.c_str());
    }

    // A new object of the current state under a test solver.
    SIM_Object *addObject(const char *name, double step = 1, bool solvefirstframe = true)
    {
        SIM_Object *o = myHost->addSimulationObject(solvefirstframe);
        o->setName(name);
        SIM_Data *s = o->createNamedSubData("Solver", "SIM_TestSolver", 0);
        // The step size is the distance an object moves in x per solve. A step above 1 also makes
        // the solver ask for a cache, which the test with caching switched off relies on.
        static_cast<SIM_TestSolver *>(s)->getOptions().setOptionF("step", step);
        return o;
    }
    static float x(const SIM_Object *o)
    {
        const SIM_Data *p = o ? o->getConstNamedSubData("Position") : nullptr;
        // The value -999 stands for a missing object or a missing position, so a lookup that fails
        // cannot pass for an object still at 0.
        return p ? p->getOptionsPointer()->getOptionV3("t").x() : -999.0f;
    }
    float xOf(int id) const { return x(myHost->getSimulationObjectFromId(id)); }
    // Frames start at 1, so frame 1 is time 0 and frame 6 is 5/30. The division is done in
    // floating point because of the 30.0.
    static SIM_Time frameTime(int n) { return (n - 1) / 30.0; }
    std::string tempName(const char *tag)
    {
        std::string name = "/tmp/sim_enginetest_" + std::to_string(::getpid()) + "_" + tag;
        // The name is recorded before any file exists, so the destructor also removes files of a
        // test that ended early. Unlinking a name that was never written does no harm.
        myFiles.push_back(name);
        return name;
    }

    SimTestHostEngine *myHost;
    std::vector<std::string> myFiles;
};

TEST_F(SIM_EngineTest, FirstCallResetsOnceAndFramesStartAtOne)
{
    EXPECT_EQ(myHost->getMaxFeedbackIterations(), 10);
    EXPECT_NEAR(myHost->getTimeStep(), 1.0 / 30, 1e-12);
    myHost->setSimulationTime(0, false, false);
    EXPECT_EQ(myHost->myResets, 1);
    EXPECT_EQ(myHost->mySteps, 1); // time 0 solved once, not advanced
    EXPECT_EQ(myHost->getSimulationTime(), 0.0);
    myHost->setSimulationTime(0, false, false);
    EXPECT_EQ(myHost->myResets, 1);
    EXPECT_EQ(myHost->mySteps, 1);

    EXPECT_EQ(myHost->getSimulationFrame(0), 1);
    EXPECT_EQ(myHost->getSimulationFrame(1.0 / 30), 2);
    EXPECT_EQ(myHost->getSimulationTime(1), 0.0);
    // Frame 31 lies 30 steps after frame 1, and 30 steps of 1/30 make 1.
    EXPECT_NEAR(myHost->getSimulationTime(31), 1.0, 1e-9);
    myHost->setMaxFeedbackIterations(0);
    // A maximum of 0 is raised to 1, as a step needs at least one pass.
    EXPECT_EQ(myHost->getMaxFeedbackIterations(), 1);

    // A forced reset runs again; an initial-state file means time 0 is
    // not solved.
    SIM_CacheOptions opts(myHost->getCacheOptions());
    // The name alone is enough to leave out the solve at time 0. No file exists there, so the
    // reset count goes up while the step count stays at 1.
    opts.setInitialState(tempName("missing").c_str());
    myHost->setCacheOptions(opts);
    myHost->setSimulationTime(0, false, true);
    EXPECT_EQ(myHost->myResets, 2);
    EXPECT_EQ(myHost->mySteps, 1);
}

TEST_F(SIM_EngineTest, TimesWithinToleranceDoNotStep)
{
    myHost->setSimulationTime(0, false, false);
    const int id = addObject("a")->getObjectId();
    myHost->setSimulationTime(1.0 / 30, false, false);
    EXPECT_EQ(myHost->mySteps, 2);
    EXPECT_FLOAT_EQ(xOf(id), 1);
    // The time is 5e-6 past the cached state, which still counts as the same time. At 2e-5 past
    // it, a whole step to 2/30 is taken, not a small one to the requested time.
    myHost->setSimulationTime(1.0 / 30 + 0.000005, false, false);
    EXPECT_EQ(myHost->mySteps, 2);
    myHost->setSimulationTime(1.0 / 30 + 0.00002, false, false);
    EXPECT_EQ(myHost->mySteps, 3);
    EXPECT_NEAR(myHost->getSimulationTime(), 2.0 / 30, 1e-9);
    EXPECT_FLOAT_EQ(xOf(id), 2);
}

TEST_F(SIM_EngineTest, ChangedInputsResumeFromTheStateBefore)
{
    myHost->setSimulationTime(0, false, false);
    const int id = addObject("a")->getObjectId();
    myHost->setSimulationTime(frameTime(6), false, false); // 5/30
    // Six steps are the solve at time 0 plus five more. The object missed the first one, so its x
    // is 5.
    EXPECT_EQ(myHost->mySteps, 6);
    EXPECT_FLOAT_EQ(xOf(id), 5);

    // Going back to a cached time picks its state without solving; a
    // time between cached states picks the later one.
    myHost->setSimulationTime(frameTime(3), false, false);
    EXPECT_EQ(myHost->mySteps, 6);
    EXPECT_FLOAT_EQ(xOf(id), 2);
    // The request lies halfway between 2/30 and 3/30, and the engine settles on 3/30, which is
    // frame 4.
    myHost->setSimulationTime(frameTime(3) + 0.5 / 30, false, false);
    EXPECT_EQ(myHost->mySteps, 6);
    EXPECT_NEAR(myHost->getSimulationTime(), frameTime(4), 1e-9);

    myHost->setSimulationTime(frameTime(6), false, false);
    myHost->myStepTimes.clear();
    // The second argument says that inputs have changed. The state at 5/30 can then no longer be
    // used, so the engine goes back to 4/30 and takes one step, without a reset.
    myHost->setSimulationTime(frameTime(6), true, false);
    EXPECT_EQ(myHost->myResets, 1);
    ASSERT_EQ(myHost->myStepTimes.size(), 1u);
    // The step from 4/30 runs at 5/30 again.
    EXPECT_NEAR(myHost->myStepTimes[0], frameTime(6), 1e-9);
    EXPECT_NEAR(myHost->getSimulationTime(), frameTime(6), 1e-9);
    // A result of 6 would mean that the step had been added on top of the dropped state.
    EXPECT_FLOAT_EQ(xOf(id), 5);

    // A change before everything cached, or with only time 0 cached,
    // resets.
    myHost->setSimulationTime(-1, true, false);
    EXPECT_EQ(myHost->myResets, 2);
    myHost->setSimulationTime(0, true, false);
    EXPECT_EQ(myHost->myResets, 3);
}

TEST_F(SIM_EngineTest, InterruptedCookResolvesTheStep)
{
    myHost->setSimulationTime(0, false, false);
    const int id = addObject("a")->getObjectId();
    UT_Interrupt *boss = UTgetInterrupt();
    // Per step one poll after the block and one in the cooking loop: the
    // fifth poll stops inside the third step, after its solve.
    boss->setInterruptAfterPolls(4);
    myHost->setSimulationTime(frameTime(11), false, false);
    // A value of -1 switches the poll limit off again. The interrupt object is shared by the
    // process, so leaving the limit on would stop later cooks too.
    boss->setInterruptAfterPolls(-1);
    EXPECT_TRUE(myHost->getWasInterrupted());
    EXPECT_NEAR(myHost->getSimulationTime(), frameTime(4), 1e-9);
    // The four steps are the one at time 0 and three towards the goal. The third was solved before
    // its poll stopped the cook, which is why the time is already 3/30.
    EXPECT_EQ(myHost->mySteps, 4);

    // The interrupted step is dropped and solved again before going on.
    myHost->myStepTimes.clear();
    myHost->setSimulationTime(frameTime(11), false, false);
    EXPECT_FALSE(myHost->getWasInterrupted());
    // Frames 4 to 11 are solved, eight in all, with the interrupted frame 4 among them. The x of
    // 10 shows that its first solve was not counted twice.
    ASSERT_EQ(myHost->myStepTimes.size(), 8u);
    EXPECT_NEAR(myHost->myStepTimes[0], frameTime(4), 1e-9);
    EXPECT_FLOAT_EQ(xOf(id), 10);
    EXPECT_EQ(myHost->myResets, 1);
}

TEST_F(SIM_EngineTest, FeedbackIterationsStopAtTheMaximumOrWhenImpactsStopGrowing)
{
    struct Case
    {
        int myMax;
        int myGrowPasses;
        int myPasses;
    };
    // The expected number of passes is the smaller of the maximum and the growing passes plus one,
    // because it takes one pass without growth to notice the end. For a maximum of 10 and 2
    // growing passes that gives 3.
    const Case cases[] = {
        {10, 100, 10}, // always growing: the maximum
        {3, 100, 3},
        {10, 2, 3}, // grows in passes 0 and 1, pass 2 adds nothing
        {10, 0, 1},
        {1, 100, 1}, // no growth looked for
    };
    for (const Case &c : cases)
    {
        SimTestHostEngine engine;
        engine.setSimulationTime(0, false, false);
        engine.setMaxFeedbackIterations(c.myMax);
        SIM_Object *a = engine.addSimulationObject(true);
        SIM_Object *b = engine.addSimulationObject(true);
        // Each object gets a solver of its own, which keeps the two in separate blocks; a shared
        // solver would put them into one.
        a->createNamedSubData("Solver", "SIM_TestFeedbackSolver", 0);
        b->createNamedSubData("Solver", "SIM_TestFeedbackSolver", 0);
        // a and b affect each other: one meta-object with two blocks.
        SIM_Relationship *rel = engine.addRelationship("mutual", 0);
        SIM_ObjectArray both;
        both.uniqueSortedInsert(a);
        both.uniqueSortedInsert(b);
        rel->setGroup(both);
        rel->setAffGroup(both);

        SIM_TestFeedbackSolver::theGrowPasses = c.myGrowPasses;
        SIM_TestFeedbackSolver::theCalls.clear();
        engine.setSimulationTime(1.0 / 30, false, false);
        const auto &calls = SIM_TestFeedbackSolver::theCalls;
        // Two blocks are solved per pass, so the log holds two calls for each. The loop below
        // reads it in such pairs.
        ASSERT_EQ(calls.size(), 2u * c.myPasses) << c.myMax << " " << c.myGrowPasses;
        for (size_t i = 0; i < calls.size(); i += 2)
        {
            // Calls 0 and 1 belong to iteration 0, calls 2 and 3 to iteration 1, and so on. Within
            // a pass the first block gets no feedback objects, while the second gets object 0,
            // which was solved just before it.
            EXPECT_EQ(calls[i].myIteration, (int)(i / 2));
            EXPECT_TRUE(calls[i].myFeedback.empty());
            EXPECT_EQ(calls[i + 1].myFeedback, std::vector<int>{0});
        }
        EXPECT_EQ(engine.getFeedbackIteration(), -1);
        // The objects start each pass from the state before the step and
        // keep the feedback that grew.
        const SIM_Impacts *fb = static_cast<const SIM_Impacts *>(
            engine.getSimulationObjectFromId(0)->getConstNamedSubData("Feedback"));
        // Feedback grows by one impact in each growing pass that really runs. With 100 growing
        // passes and a maximum of 3 that makes 3, and with 2 growing passes out of 3 it makes 2.
        const int grown = std::min(c.myGrowPasses, c.myPasses);
        if (grown == 0)
            EXPECT_EQ(fb, nullptr);
        else
        {
            ASSERT_NE(fb, nullptr);
            EXPECT_EQ(fb->getNumImpacts(), grown);
        }
        // Impacts of a repeated pass keep only those from objects whose
        // feedback grew; the last pass keeps all of its own.
        const SIM_Impacts *impacts = static_cast<const SIM_Impacts *>(
            engine.getSimulationObjectFromId(0)->getConstNamedSubData("Impacts"));
        ASSERT_NE(impacts, nullptr);
        // A pass that is followed by another keeps its impact from object 1 and loses the one from
        // object 99. The last pass keeps both, so three passes give 1, 1, 1, 99.
        ASSERT_EQ(impacts->getNumImpacts(), c.myPasses + 1);
        for (int i = 0; i < c.myPasses; ++i)
            EXPECT_EQ(impacts->getOtherObjId(i), 1);
        EXPECT_EQ(impacts->getOtherObjId(c.myPasses), 99);
    }
}

TEST_F(SIM_EngineTest, GroupingIntoSolveBlocks)
{
    myHost->setSimulationTime(0, false, false);
    SIM_Object *a = addObject("a", 1);
    SIM_Object *b = myHost->addSimulationObject(true);
    b->setName("b");
    b->setNamedSubData("Solver", a->getConstNamedSubData("Solver"), 0); // a's solver
    // Passing false makes the object count as new at the current time, so the engine hands it to
    // the solver in the list of new objects.
    SIM_Object *fresh = myHost->addSimulationObject(false); // new at time 0
    fresh->setName("fresh");
    fresh->setNamedSubData("Solver", a->getConstNamedSubData("Solver"), 0);
    SIM_Object *idle = addObject("idle", 1);
    idle->createNamedSubData("SolverParms/ActiveValue", "SIM_ActiveValue", 0);
    // An inactive object is not passed to its solver, yet it must still end in the done state like
    // the others.
    static_cast<SIM_ActiveValue *>(idle->getNamedSubData("SolverParms/ActiveValue"))
        ->setActive(0);
    SIM_Object *nosolver = myHost->addSimulationObject(true);
    nosolver->setName("n");

    SIM_MetaObject meta;
    for (SIM_Object *o : {a, b, fresh, idle, nosolver})
        meta.getObjects().uniqueSortedInsert(o);
    // The meta-object is solved directly, without moving the time, so the log holds this one
    // solve.
    myHost->doSimulationStepForMetaObject(meta, myHost->getTimeStep());
    // a, b and fresh share one solver: one block, fresh among the new ones
    // (which the test solver takes first).
    const std::vector<std::pair<int, bool>> expect = {
        {fresh->getObjectId(), true}, {a->getObjectId(), false}, {b->getObjectId(), false}};
    EXPECT_EQ(SIM_TestSolver::theLog, expect);
    for (SIM_Object *o : {a, b, fresh, idle, nosolver})
        EXPECT_EQ(o->getSolveState(), SIM_Object::SIM_SOLVESTATE_DONE);
    EXPECT_EQ(myHost->getFeedbackIteration(), -1);
    EXPECT_EQ(a->getConstNamedSubData("Solver"), fresh->getConstNamedSubData("Solver"));

    UT_WorkBuffer list;
    meta.getObjectList(list, 128);
    EXPECT_STREQ(list.buffer(), "a, b, fresh, idle, n");
    UT_WorkBuffer shortlist;
    meta.getObjectList(shortlist, 1);
    // With a limit of 1 the list stops after the first name and marks the rest with dots.
    EXPECT_STREQ(shortlist.buffer(), "a, ...");
    static_assert(std::is_same<decltype(meta.getId()), int64>::value,
                  "meta-object ids do not wrap in long sessions");
}

TEST_F(SIM_EngineTest, SolverCacheRequestWithCachingOffIsReported)
{
    myHost->setSimulationTime(0, false, false);
    SIM_CacheOptions opts(myHost->getCacheOptions());
    opts.setIsCacheEnabled(false);
    myHost->setCacheOptions(opts);
    const int id = addObject("a", 3)->getObjectId(); // asks for a cache of 3
    myHost->setSimulationTime(2.0 / 30, false, false);
    // Two steps are taken from time 0 to 2/30, and each reports the refused request once.
    ASSERT_EQ(myHost->myErrors.size(), 2u);
    EXPECT_EQ(myHost->myErrors[0].myCode, 1);
    EXPECT_EQ(myHost->myErrors[0].myMessage, "3");
    EXPECT_EQ(myHost->myErrors[0].mySeverity, UT_ERROR_WARNING);
    EXPECT_FLOAT_EQ(xOf(id), 6); // still solved
}

TEST_F(SIM_EngineTest, LookupsByString)
{
    myHost->setSimulationTime(0, false, false);
    // Ids follow the order of creation, from 0 to 7. The name "b" is given twice, to ids 1 and 2,
    // so that a name can have more than one match.
    for (const char *name : {"a", "b", "b", "c", "d", "e", "f", "g"})
        addObject(name);
    SIM_Relationship *r1 = myHost->addRelationship("rel1", 0);
    myHost->addRelationship("rel10", 0);
    r1->setCreationInfo(5, 0, 0);

    struct Case
    {
        const char *myText;
        std::vector<int> myIds;
    };
    // Empty or blank text stands for everything, a number is taken as an id, and spaces around a
    // name are dropped. "b.1" picks the second object named b, counting from 0, while "b.x" finds
    // nothing because its suffix is not a number.
    const Case cases[] = {
        {"*", {0, 1, 2, 3, 4, 5, 6, 7}}, {"", {0, 1, 2, 3, 4, 5, 6, 7}},
        {"  ", {0, 1, 2, 3, 4, 5, 6, 7}}, {"7", {7}}, {" a ", {0}}, {"b", {1, 2}},
        {"b.1", {2}}, {"b.x", {}}, {"c*", {3}}, {"* ^b", {0, 3, 4, 5, 6, 7}}, {"zz", {}},
    };
    for (const Case &c : cases)
    {
        SIM_ConstObjectArray found;
        myHost->findAllObjectsFromString(c.myText, found, 0, false);
        std::vector<int> ids;
        for (unsigned i = 0; i < found.entries(); ++i)
            ids.push_back(found(i)->getObjectId());
        EXPECT_EQ(ids, c.myIds) << "'" << c.myText << "'";
    }

    int count = -1;
    // The second argument is the index among the matches, and count returns how many matches were
    // met up to the answer. For "b" with index 1 that is object 2 and a count of 2; for "*" with
    // index 8 all 8 are passed without an answer.
    EXPECT_EQ(myHost->findObjectFromString("b.1", 0, &count, 0, false)->getObjectId(), 2);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(myHost->findObjectFromString("b.1", 1, nullptr, 0, false), nullptr);
    EXPECT_EQ(myHost->findObjectFromString("*", 8, &count, 0, false), nullptr);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(myHost->findObjectFromString("b", 1, &count, 0, false)->getObjectId(), 2);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(myHost->findObjectFromString("b", 0, &count, 0, false)->getObjectId(), 1);
    // Text that is an id leads straight to its object, so the index 4 has no effect and the count
    // is 1.
    EXPECT_EQ(myHost->findObjectFromString("3", 4, &count, 0, false)->getObjectId(), 3);
    EXPECT_EQ(count, 1);

    UT_PtrArray<const SIM_Data *> rels;
    myHost->findAllRelationshipsFromString("rel1", rels, 0, false);
    ASSERT_EQ(rels.entries(), 1u);
    EXPECT_EQ(rels(0), r1);
    myHost->findAllRelationshipsFromString("rel1*", rels, 0, false);
    EXPECT_EQ(rels.entries(), 2u);
    EXPECT_EQ(myHost->findRelationshipFromString("rel1*", 1, &count, 0, false)->getName(),
              UT_String("rel10"));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(myHost->findRelationshipFromString("*", 0, &count, 0, false), r1);

    // Relationships of creator 5 go unless kept by name.
    SIM_RelationshipArray keep;
    // The keep list is empty, so rel1, the one relationship given creator 5, is removed and rel10
    // stays.
    myHost->removeAllRelationships(5, &keep);
    EXPECT_EQ(myHost->getNumRelationships(), 1);
    EXPECT_EQ(myHost->getRelationship("rel1"), nullptr);
}

TEST_F(SIM_EngineTest, QueuedSavesRunAfterTheNextStepAndReportFailures)
{
    myHost->setSimulationTime(0, false, false);
    addObject("a");
    addObject("b");
    SIM_ObjectArray objects = myHost->getSimulationObjects().getObjects();
    SIM_DataFilterAll all;
    const std::string good = tempName("good.sim");
    myHost->saveSimulationFile(good.c_str(), all, objects);
    myHost->saveSimulationFile("/nonexistent-dir/x.sim", all, objects);
    myHost->saveSimulationFile("/dev/full", all, objects); // fails only when flushed
    EXPECT_EQ(myHost->getNumPendingSaves(), 3);
    // Nothing is written when a save is requested: the stream is still null, as the file does not
    // exist until the next step has run.
    EXPECT_EQ(FS_Reader(good.c_str()).getStream(), nullptr);
    myHost->setSimulationTime(1.0 / 30, false, false);
    EXPECT_EQ(myHost->getNumPendingSaves(), 0);
    // Two of the three saves fail, in the order in which they were queued. Failed saves leave the
    // queue as well and are not tried again.
    ASSERT_EQ(myHost->myErrors.size(), 2u);
    EXPECT_EQ(myHost->myErrors[0].myCode, 9);
    EXPECT_EQ(myHost->myErrors[0].myMessage, "/nonexistent-dir/x.sim");
    EXPECT_EQ(myHost->myErrors[0].mySeverity, UT_ERROR_ERROR);
    EXPECT_EQ(myHost->myErrors[1].myMessage, "/dev/full");

    // The file holds the state after that step; merged into a fresh engine
    // it brings the objects in as baked objects.
    SimTestHostEngine other;
    other.setSimulationTime(0, false, false);
    SIM_ObjectArray none;
    SIM_DataFilterNone nothing;
    // A filter that accepts nothing still counts as a successful merge, it just adds no objects.
    // The same goes for false as the last argument in the next call.
    EXPECT_TRUE(other.mergeSimulationFile(good.c_str(), nothing, none, nullptr, false, true));
    EXPECT_EQ(other.getNumSimulationObjects(), 0);
    EXPECT_TRUE(other.mergeSimulationFile(good.c_str(), all, none, nullptr, false, false));
    EXPECT_EQ(other.getNumSimulationObjects(), 0);
    EXPECT_TRUE(other.mergeSimulationFile(good.c_str(), all, none, nullptr, false, true));
    ASSERT_EQ(other.getNumSimulationObjects(), 2);
    EXPECT_EQ(other.myCreated, (std::vector<int>{0, 1}));
    EXPECT_TRUE(other.getSimulationObject(1)->getIsBaked());
    EXPECT_EQ(other.getSimulationObject(1)->getName(), UT_String("b"));
    // An x of 1 shows that the file was written after the step, as the objects stood at 0 when the
    // save was queued.
    EXPECT_FLOAT_EQ(x(other.getSimulationObject(0)), 1);
    EXPECT_FALSE(other.mergeSimulationFile("/nonexistent-dir/x.sim", all, none, nullptr, false,
                                           true));
    // A file that cannot be read is told by the return value alone; merging reports no error to
    // the engine.
    EXPECT_TRUE(other.myErrors.empty());
}

TEST_F(SIM_EngineTest, ObjectsOfTheCurrentState)
{
    myHost->setSimulationTime(0, false, false);
    SIM_Object *a = addObject("a");
    addObject("b");
    EXPECT_EQ(myHost->myCreated, (std::vector<int>{0, 1}));
    SIM_DataFilterAll all;
    EXPECT_EQ(myHost->getNthSimulationObject(all, 1)->getObjectId(), 1);
    EXPECT_EQ(myHost->getNthSimulationObject(all, 2), nullptr);
    myHost->removeSimulationObject(a);
    // No object has id 5, so this removes nothing and is not reported to the host either. The
    // pointer a must not be used from here on.
    myHost->removeSimulationObject(5);
    EXPECT_EQ(myHost->myRemoved, std::vector<int>{0});
    EXPECT_EQ(myHost->getNumSimulationObjects(), 1);
    EXPECT_EQ(myHost->getSimulationObjectFromId(1)->getName(), UT_String("b"));
    EXPECT_EQ(myHost->getSimulationObjectFromId(0), nullptr);
}

} // namespace
