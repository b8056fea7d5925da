/*
 * Exercises the solver base class and the solvers that combine or replace others: blend, multi,
 * switch, copy and static. The tests attach a solver to an object as "Solver", put test
 * sub-solvers under it, and read the result back as the x of the object's Position. Test
 * sub-solvers add a fixed step to that x, so an expected value shows which of them ran, in what
 * combination and from which start. Per-object inputs such as blend factors and switch values sit
 * under "SolverParms" on the object and not on the solver.
 */
#include "SimTestTypes.h"

#include "SIM_BlendFactor.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_PhysicalParms.h"
#include "SIM_PositionSimple.h"
#include "SIM_Relationship.h"
#include "SIM_SimulationState.h"
#include "SIM_Solver.h"
#include "SIM_SolverBlend.h"
#include "SIM_SolverMulti.h"
#include "SIM_SolverSwitch.h"
#include "SIM_MetaObject.h"
#include "SIM_ColliderInfo.h"
#include "UT_RefArray.h"
#include "SIM_SwitchValue.h"
#include "UT_StringArray.h"
#include "UT_Vector3.h"

#include <string>
#include <vector>

namespace
{

class SIM_SolverTest : public SimFrameworkTest
{
protected:
    // theLog is a static shared by the tests, so it is emptied for each new fixture; entries from
    // an earlier test would break the exact comparison of the log.
    SIM_SolverTest() : myState(new SIM_SimulationState(myEngine)) { SIM_TestSolver::theLog.clear(); }
    ~SIM_SolverTest() override { delete myState; }

    SIM_Solver *solverOn(SIM_Object *o, const char *type)
    {
        return static_cast<SIM_Solver *>(
            SIM_Data::castPointerToType(o->createNamedSubData("Solver", type, 0), "SIM_Solver"));
    }
    // Adds a test sub-solver under parent. The order of these calls matters: the blend pairs
    // sub-solvers with factors by position unless told to match by name, and the switch picks them
    // by index.
    SIM_Solver *sub(SIM_Solver *parent, const char *name, double step)
    {
        SIM_Data *d = parent->createNamedSubData(name, "SIM_TestSolver", 0);
        static_cast<SIM_TestSolver *>(d)->getOptions().setOptionF("step", step);
        return static_cast<SIM_Solver *>(SIM_Data::castPointerToType(d, "SIM_Solver"));
    }
    // Adds a blend factor to the object. The slash in the path makes SolverParms a holder that is
    // created on first use. With useblended set, the sub-solver's next step starts from the
    // blended result and not from its own previous one.
    SIM_BlendFactor *factor(SIM_Object *o, const char *name, double w, bool useblended = false)
    {
        std::string path = std::string("SolverParms/") + name;
        SIM_BlendFactor *f = static_cast<SIM_BlendFactor *>(
            o->createNamedSubData(path.c_str(), "SIM_BlendFactor", 0));
        f->setBlend(w);
        f->setUseBlendedData(useblended);
        return f;
    }
    static SIM_Options &options(SIM_Solver *s)
    {
        // The cast yields null for another type, which is how the blend solver is told from the
        // multi solver. Pass one of these two, since whatever is not a blend is treated as a multi
        // solver.
        if (SIM_SolverBlend *b =
                static_cast<SIM_SolverBlend *>(SIM_Data::castPointerToType(s, "SIM_SolverBlend")))
            return b->getOptions();
        return static_cast<SIM_SolverMulti *>(SIM_Data::castPointerToType(s, "SIM_SolverMulti"))
            ->getOptions();
    }
    static float x(const SIM_Object *o)
    {
        const SIM_Data *p = o->getConstNamedSubData("Position");
        // -999 stands for a missing Position, a value that none of the expected sums comes near.
        return p ? p->getOptionsPointer()->getOptionV3("t").x() : -999.0f;
    }
    // Solves the state's objects once with the object's own solver.
    int solve(SIM_Object *o, SIM_ObjectArray *newobjects = nullptr)
    {
        SIM_ObjectArray objects, none;
        // Every object in the state is passed, not just o, so one call can solve several objects
        // with o's solver.
        for (unsigned i = 0; i < myState->getObjects().entries(); ++i)
            objects.uniqueSortedInsert(myState->getObjects()(i));
        // A modifiable lookup keeps the same solver object while o is its sole holder, so solver
        // pointers that a test took earlier can still be used after solve().
        SIM_Solver *s = static_cast<SIM_Solver *>(o->getNamedSubData("Solver"));
        return s->solveObjects(*myEngine, objects, newobjects ? *newobjects : none, none, 1.0 / 30);
    }

    SIM_SimulationState *myState;
};

TEST_F(SIM_SolverTest, BaseAnswersAndSingleSolverOrder)
{
    SIM_Object *o = myState->newObject(false, -1);
    SIM_Solver *s = solverOn(o, "SIM_SolverStatic");
    UT_String label, type;
    // Starts as true so that the later check for false shows the call has written it.
    bool reverse = true;
    s->getDefaultColliderLabel(*o, label);
    s->getDefaultCollider(*o, label, type, reverse);
    EXPECT_EQ(label, "None");
    EXPECT_EQ(type, "SIM_ColliderNone");
    EXPECT_FALSE(reverse);
    // Filled with 5.0 beforehand, so a match with a default matrix shows that the call replaced
    // the contents.
    UT_DMatrix3 m(5.0);
    s->getImpulseMassMatrix(*o, UT_Vector3(0, 0, 0), m);
    EXPECT_EQ(m, UT_DMatrix3());
    EXPECT_EQ(s->getRequestedCache(), 0);
    EXPECT_EQ(s->getPropertyAtPoint(*o, 0, SIM_PROPERTY_BOUNCE), 1.0);
    static_cast<SIM_OptionsUser *>(static_cast<SIM_PhysicalParms *>(
        o->createNamedSubData("PhysicalParms", "SIM_PhysicalParms", 0)))
        ->getOptions()
        .setOptionF("bounce", 0.5);
    EXPECT_EQ(s->getPropertyAtPoint(*o, 0, SIM_PROPERTY_BOUNCE), 0.5);
    EXPECT_EQ(SIM_Solver::getPropertyAttribName(SIM_PROPERTY_TEMPERATURE), std::string("temperature"));
    // A property value without an attribute name gives a null pointer, not an empty string, so
    // callers have to test for it.
    EXPECT_EQ(SIM_Solver::getPropertyAttribName((SIM_Property)4), nullptr);

    // New objects first (flag true), then the others.
    SIM_Object *a = myState->newObject(false, 1);
    SIM_Object *b = myState->newObject(false, 2);
    SIM_Object *c = myState->newObject(false, 3);
    // Only a holds this solver, yet b and c are solved by it too: the arrays given to solveObjects
    // decide what is solved. The second argument of newObject is the id that appears in the log,
    // so c comes out first although its id, 3, is the highest.
    SIM_Solver *t = solverOn(a, "SIM_TestSolver");
    SIM_ObjectArray objects, newobjects, none;
    objects.uniqueSortedInsert(a);
    objects.uniqueSortedInsert(b);
    newobjects.uniqueSortedInsert(c);
    EXPECT_EQ(t->solveObjects(*myEngine, objects, newobjects, none, 0.1), 1);
    EXPECT_EQ(SIM_TestSolver::theLog,
              (std::vector<std::pair<int, bool>>{{3, true}, {1, false}, {2, false}}));
}

TEST_F(SIM_SolverTest, BlendWeights)
{
    struct Case
    {
        // Weights are divided by their sum: 1 and 3 give (1*2 + 3*10) / 4 = 8, and 0 and 0.5 give
        // the full 10. When the sum is zero the first sub-solver's result is taken, hence 2.
        double w1, w2;
        float expect; // sub-solver A adds 2, B adds 10
    } cases[] = {{1, 3, 2 + 0.75f * 8}, {0, 0.5, 10}, {0, 0, 2}, {1, 1, 6}, {0, 1, 10}};
    for (const Case &c : cases)
    {
        // Clears out the previous case's object, because solve() hands every object in the state
        // to the solver. Pointers from before the call are not reused; the object, solver and
        // factors are made anew.
        myState->clear(true);
        SIM_Object *o = myState->newObject(false, -1);
        SIM_Solver *blend = solverOn(o, "SIM_SolverBlend");
        sub(blend, "A", 2);
        sub(blend, "B", 10);
        factor(o, "F1", c.w1);
        factor(o, "F2", c.w2);
        solve(o);
        EXPECT_FLOAT_EQ(x(o), c.expect) << c.w1 << " " << c.w2;
        // The value before the step is kept under the factors' root.
        EXPECT_EQ(o->getConstNamedSubData("SolverParms/OldBlendData"), nullptr);
    }
    // Three equal weights average.
    myState->clear(true);
    SIM_Object *o = myState->newObject(false, -1);
    SIM_Solver *blend = solverOn(o, "SIM_SolverBlend");
    sub(blend, "A", 3);
    sub(blend, "B", 6);
    sub(blend, "C", 9);
    factor(o, "F1", 1);
    factor(o, "F2", 1);
    factor(o, "F3", 1);
    solve(o);
    EXPECT_FLOAT_EQ(x(o), 6);

    // Second step: each sub-solver continues from its own result.
    solve(o);
    // A goes from 3 to 6, B from 6 to 12 and C from 9 to 18; their average is 12.
    EXPECT_FLOAT_EQ(x(o), 12);
    EXPECT_NE(o->getConstNamedSubData("SolverParms/OldBlendData"), nullptr);
    EXPECT_FLOAT_EQ(x(static_cast<const SIM_Object *>(o)), 12);
}

TEST_F(SIM_SolverTest, BlendStartsFromBlendedResultOnRequestAndMatchesByName)
{
    SIM_Object *o = myState->newObject(false, -1);
    SIM_Solver *blend = solverOn(o, "SIM_SolverBlend");
    sub(blend, "A", 2);
    sub(blend, "B", 10);
    factor(o, "F1", 1, true);
    factor(o, "F2", 1, true);
    solve(o);
    EXPECT_FLOAT_EQ(x(o), 6);
    solve(o);
    EXPECT_FLOAT_EQ(x(o), 12); // (6+2 + 6+10) / 2

    // Matching by name: sub-solver rigid has no factor.
    myState->clear(true);
    o = myState->newObject(false, -1);
    blend = solverOn(o, "SIM_SolverBlend");
    // From here a factor belongs to the sub-solver of the same name, whatever the order in which
    // they were added.
    options(blend).setOptionB("matchbyname", true);
    sub(blend, "rigid", 2);
    sub(blend, "cloth", 10);
    factor(o, "cloth", 1);
    // No sub-solver is called spare, so this factor has no effect. Only cloth has both parts, and
    // its 10 comes through undiluted; pairing by order would have given (2 + 10) / 2 = 6.
    factor(o, "spare", 1);
    solve(o);
    EXPECT_FLOAT_EQ(x(o), 10);

    // No SolverParms: the object loses its Position.
    myState->clear(true);
    o = myState->newObject(false, -1);
    blend = solverOn(o, "SIM_SolverBlend");
    sub(blend, "A", 2);
    o->createNamedSubData("Position", "SIM_PositionSimple", 0);
    solve(o);
    EXPECT_EQ(o->getConstNamedSubData("Position"), nullptr);
}

TEST_F(SIM_SolverTest, MultipleSwitchCopyAndStatic)
{
    SIM_Object *o = myState->newObject(false, -1);
    SIM_Solver *multi = solverOn(o, "SIM_SolverMulti");
    // Without sub-solvers the multi solver reports 0 and leaves one warning on the engine, but
    // does not fail hard.
    EXPECT_EQ(solve(o), 0);
    ASSERT_EQ(myEngine->myErrors.size(), 1u);
    EXPECT_EQ(myEngine->myErrors[0].myCode, 15);
    EXPECT_EQ(myEngine->myErrors[0].mySeverity, UT_ERROR_WARNING);
    sub(multi, "A", 2);
    sub(multi, "B", 10);
    EXPECT_EQ(solve(o), 1);
    // The sub-solvers run one after the other on the same Position, so their steps add up: 2 + 10
    // = 12. A blend with equal weights would give 6.
    EXPECT_FLOAT_EQ(x(o), 12);
    EXPECT_EQ(myEngine->myErrors.size(), 1u);
    // Queries outside a solve go to the primary sub-solver.
    EXPECT_EQ(multi->getPropertyAtPoint(*o, 0, SIM_PROPERTY_FRICTION), 2.0);
    // The property above is 2, the step of A, the primary by default; the cache request is 10,
    // matching B's step, so it is not the primary's figure.
    EXPECT_EQ(multi->getRequestedCache(), 10);
    // There are just two sub-solvers, so index 5 selects none and the query gets the base default
    // of 1.0.
    options(multi).setOptionI("primarysolver", 5);
    EXPECT_EQ(multi->getPropertyAtPoint(*o, 0, SIM_PROPERTY_FRICTION), 1.0);

    // Switch: by each object's switch value, else the default.
    myState->clear(true);
    SIM_Object *objs[4];
    for (SIM_Object *&p : objs)
        p = myState->newObject(false, -1);
    SIM_Solver *sw = solverOn(objs[0], "SIM_SolverSwitch");
    sub(sw, "A", 2);
    sub(sw, "B", 10);
    // 1 selects B. The object without data uses the default, which is A. 2 is one past the last
    // index and -1 is below the first, so those two objects are left unsolved and get no Position.
    const int values[4] = {1, -100, 2, -1}; // -100: no switch value data
    for (int i = 0; i < 4; ++i)
        if (values[i] != -100)
            static_cast<SIM_SwitchValue *>(objs[i]->createNamedSubData(
                                               "SolverParms/SwitchValue", "SIM_SwitchValue", 0))
                ->setSwitchValue(values[i]);
    solve(objs[0]);
    EXPECT_FLOAT_EQ(x(objs[0]), 10);
    EXPECT_FLOAT_EQ(x(objs[1]), 2);
    EXPECT_EQ(objs[2]->getConstNamedSubData("Position"), nullptr);
    EXPECT_EQ(objs[3]->getConstNamedSubData("Position"), nullptr);
    // Outside a solve, the switch answers from the sub-solver that the queried object selects, and
    // with 1.0 when it selects none.
    EXPECT_EQ(sw->getPropertyAtPoint(*objs[0], 0, SIM_PROPERTY_BOUNCE), 10.0);
    EXPECT_EQ(sw->getPropertyAtPoint(*objs[2], 0, SIM_PROPERTY_BOUNCE), 1.0);

    // Copy: the source is shared under the destination, or it is removed.
    myState->clear(true);
    SIM_Object *c = myState->newObject(false, -1);
    solverOn(c, "SIM_SolverCopy");
    SIM_Data *key = c->createNamedSubData("KeyframedPosition", "SIM_PositionSimple", 0);
    solve(c);
    // Comparing pointers shows that the same data item now sits under both names. The const lookup
    // matters, because a modifiable one would split the shared item and return a copy.
    EXPECT_EQ(c->getConstNamedSubData("Position"), key);
    c->removeNamedSubData("KeyframedPosition");
    // With its source gone, the copy solver removes the Position it attached in the previous step.
    solve(c);
    EXPECT_EQ(c->getConstNamedSubData("Position"), nullptr);

    // Static: nothing changes.
    myState->clear(true);
    SIM_Object *st = myState->newObject(false, -1);
    solverOn(st, "SIM_SolverStatic");
    SIM_Data *pos = st->createNamedSubData("Position", "SIM_PositionSimple", 0);
    EXPECT_EQ(solve(st), 0);
    EXPECT_EQ(st->getConstNamedSubData("Position"), pos);
}

TEST_F(SIM_SolverTest, EndToEndBlendOverCollidingObjects)
{
    // Three objects share one blend solver over two test solvers; the
    // first is hit by the other two through a collide relationship.
    SIM_Object *objs[3];
    for (SIM_Object *&p : objs)
        p = myState->newObject(true, -1);
    SIM_Solver *blend = solverOn(objs[0], "SIM_SolverBlend");
    sub(blend, "A", 2);
    sub(blend, "B", 10);
    for (SIM_Object *p : objs)
    {
        // Attaches the same solver object to the other two, so it has three holders, while each
        // object gets factors of its own.
        if (p != objs[0])
            p->setNamedSubData("Solver", blend, 0);
        factor(p, "F1", 1);
        factor(p, "F2", 3);
    }
    SIM_Relationship *rel = myState->newRelationship("collide", 0);
    rel->createNamedSubData("Collide", "SIM_RelationshipCollide", 0);
    // The group is the object being hit and the affectors are the ones that hit it. This
    // dependency is what puts objs[0] in the last meta-object.
    rel->setGroup(objs[0]);
    SIM_ObjectArray affectors;
    affectors.uniqueSortedInsert(objs[1]);
    affectors.uniqueSortedInsert(objs[2]);
    rel->setAffGroup(affectors);

    // Affectors are solved first, each meta-object in turn.
    SIM_MetaObjectArray metas;
    myState->getMetaObjects(metas);
    ASSERT_EQ(metas.entries(), 3u);
    EXPECT_EQ(metas(2)->getObjects()(0), objs[0]);
    for (unsigned m = 0; m < metas.entries(); ++m)
    {
        SIM_ObjectArray &group = metas(m)->getObjects();
        // Solve states are kept up by hand as the loop goes: when the last group is reached, both
        // affectors are already marked done, and their colliders are reported as one-way.
        myState->setObjectsSolveState(group, SIM_Object::SIM_SOLVESTATE_SOLVING);
        if (m == 2)
        {
            UT_RefArray<SIM_ColliderInfo> info;
            objs[0]->getColliderInfo(info);
            ASSERT_EQ(info.entries(), 2u);
            EXPECT_EQ(info(0).getImpactApplyType(), SIM_Collider::SIM_IMPACTAPPLY_ONEWAY);
        }
        SIM_ObjectArray none;
        // While several objects hold the solver, this modifiable lookup gives the object a copy of
        // its own; the last holder left keeps the original.
        SIM_Solver *s = static_cast<SIM_Solver *>(group(0)->getNamedSubData("Solver"));
        s->solveObjects(*myEngine, group, none, none, 1.0 / 30);
        myState->setObjectsSolveState(group, SIM_Object::SIM_SOLVESTATE_DONE);
        // The caller owns the meta-objects that getMetaObjects filled in. group refers into this
        // one, so the delete has to come after its last use.
        delete metas(m);
    }
    // (1 * 2 + 3 * 10) / 4 for every object.
    for (SIM_Object *p : objs)
        EXPECT_FLOAT_EQ(x(p), 8);
    EXPECT_TRUE(myEngine->myErrors.empty());
}

} // namespace
