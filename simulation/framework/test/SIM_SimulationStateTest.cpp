/*
 * Tests the simulation state and the objects, relationships and impact lists kept in it. One
 * fixture gives the state tests a private SIM_SimulationState beside the engine, while the impact
 * tests work on the engine's own state, because preserveImpacts is handed the engine. A typical
 * test makes objects, links them by relationships or named sub-data, edits them and reads the
 * result back by id, name, time or back reference. Ids come from a per-state counter, so the
 * literal ids expected here depend on the order in which a test creates its objects.
 */
#include "SimTestTypes.h"

#include "SIM_ActiveValue.h"
#include "SIM_ColliderInfo.h"
#include "SIM_Geometry.h"
#include "SIM_MetaObject.h"
#include "SIM_Object.h"
#include "SIM_ObjectSolveInfo.h"
#include "SIM_Relationship.h"
#include "SIM_RelationshipCollide.h"
#include "SIM_Impacts.h"
#include "SIM_PositionSimple.h"
#include "SIM_SimulationState.h"
#include "UT_Vector3.h"
#include "UT_RefArray.h"

#include <cfloat>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{

// Owns a state separate from the engine's. The destructor deletes it before the base fixture is
// torn down, so myEngine must be ready by the time the base constructor ends.
class SIM_SimulationStateTest : public SimFrameworkTest
{
protected:
    SIM_SimulationStateTest() : myState(new SIM_SimulationState(myEngine)) {}
    ~SIM_SimulationStateTest() override { delete myState; }

    // Keeps the array's order, so comparing the result checks the sorting as well as the
    // membership.
    std::vector<int> ids(const SIM_ObjectArray &a)
    {
        std::vector<int> out;
        for (unsigned i = 0; i < a.entries(); ++i)
            out.push_back(a(i)->getObjectId());
        return out;
    }
    // Goes through uniqueSortedInsert, so the order of the braces doesn't matter and an object
    // listed twice goes in once.
    SIM_ObjectArray array(std::initializer_list<SIM_Object *> objects)
    {
        SIM_ObjectArray a;
        for (SIM_Object *o : objects)
            a.uniqueSortedInsert(o);
        return a;
    }
    // Passes flags 0, which replaces a relationship of the same name; use a new name for each call
    // while the earlier pointer is still needed. The type goes in as sub-data "Type", which
    // getRelationshipTypeData and the type filters of the affector queries depend on. An empty
    // affector list is allowed.
    SIM_Relationship *relate(const char *name, std::initializer_list<SIM_Object *> group,
                             std::initializer_list<SIM_Object *> affectors,
                             const char *type = "SIM_RelationshipEmpty")
    {
        SIM_Relationship *r = myState->newRelationship(name, 0);
        r->createNamedSubData("Type", type, 0);
        r->setGroup(array(group));
        r->setAffGroup(array(affectors));
        return r;
    }

    SIM_SimulationState *myState;
};

// Follows the id counter through automatic and explicit ids, then checks that name lookups keep up
// with renames and deletes.
TEST_F(SIM_SimulationStateTest, ObjectIdsAndNameLookups)
{
    // An id of -1 asks for the next free number from the counter, which starts at 0.
    EXPECT_EQ(myState->newObject(false, -1)->getObjectId(), 0);
    EXPECT_EQ(myState->newObject(false, -1)->getObjectId(), 1);
    // An explicit id at or above the counter moves it: after 7 the next id is 8.
    myState->newObject(false, 7);
    EXPECT_EQ(myState->getNextObjectId(), 8);
    EXPECT_EQ(myState->newObject(true, -1)->getObjectId(), 8);
    // An explicit id below the counter fills a gap and leaves the counter at 9. The array is
    // ordered by id, so 3 lands between 1 and 7 although it was made last.
    SIM_Object *three = myState->newObject(false, 3);
    EXPECT_EQ(myState->getNextObjectId(), 9);
    EXPECT_EQ(ids(myState->getObjects()), (std::vector<int>{0, 1, 3, 7, 8}));
    // Object 8 was the one created with true as first argument, and that shows up as its
    // first-frame flag.
    EXPECT_TRUE(myState->getObjects().findObjectById(8)->getSolveFirstFrame());
    EXPECT_EQ(myState->getObjects().findPositionById(5), -1);

    SIM_Object *o7 = myState->getObjects().findObjectById(7);
    three->setName("ball");
    o7->setName("ball");
    int count = -1;
    // With two objects of one name the lookup returns the one with the lower id, 3 before 7, and
    // count reports both matches.
    EXPECT_EQ(myState->getObjectByName("ball", &count), three);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(myState->getObjectByName("cube", &count), nullptr);
    EXPECT_EQ(count, 0);
    // A rename and a delete are seen by the next lookup.
    three->setName("cube");
    EXPECT_EQ(myState->getObjectByName("ball", &count), o7);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(myState->getObjectByName("cube"), three);
    // deleteObject takes a position in the array, not an id, hence the lookup by id first.
    myState->deleteObject(myState->getObjects().findPositionById(7));
    EXPECT_EQ(myState->getObjectByName("ball", &count), nullptr);
    EXPECT_EQ(count, 0);
    // Positions just outside both ends delete nothing: ids 0, 1, 3 and 8 remain.
    myState->deleteObject(-1);
    myState->deleteObject((int)myState->getObjects().entries());
    EXPECT_EQ(myState->getObjects().entries(), 4u);

    // Names: empty stays empty on a new object, null on a named one is UNNAMED.
    SIM_Object *fresh = myState->newObject(false, -1);
    fresh->setName("");
    EXPECT_EQ(fresh->getName(), "");
    // A space isn't kept in a name; it turns into an underscore.
    fresh->setName("x y");
    EXPECT_EQ(fresh->getName(), "x_y");
    fresh->setName(nullptr);
    EXPECT_EQ(fresh->getName(), "UNNAMED");
}

// Covers what newRelationship does when the name is taken: replace with flags 0, hand back the
// present one, or pick a numbered name.
TEST_F(SIM_SimulationStateTest, RelationshipsByNameAndFlags)
{
    SIM_Object *a = myState->newObject(false, -1);
    SIM_Relationship *r1 = myState->newRelationship("rel", 0);
    r1->setGroup(a);
    // Replacing drops the old relationship's back references first.
    SIM_Relationship *r2 = myState->newRelationship("rel", 0);
    // The new "rel" takes the place of r1, which must not be used from here on. Object a was in
    // r1's group, so its count falls from 1 to 0.
    EXPECT_EQ(myState->getRelationships().entries(), 1u);
    EXPECT_EQ(a->getNumRelationships(true), 0);
    EXPECT_EQ(myState->newRelationship("rel", SIM_RELATIONSHIP_RETURN_EXISTING), r2);
    EXPECT_EQ(myState->newRelationship("rel", SIM_RELATIONSHIP_KEEP_EXISTING), r2);
    // Numbering starts at 2 and takes the first free number: "rel" is taken, so this becomes
    // "rel2" and the next one "rel3".
    SIM_Relationship *r3 = myState->newRelationship("rel", SIM_RELATIONSHIP_UNIQUE_NAME);
    EXPECT_NE(r3, r2);
    EXPECT_EQ(r3->getName(), "rel2");
    EXPECT_EQ(myState->newRelationship("rel", SIM_RELATIONSHIP_UNIQUE_NAME)->getName(), "rel3");
    UT_String name("rel");
    // Changes the string in place and creates nothing. With "rel", "rel2" and "rel3" taken it
    // gives "rel4"; a free name comes back as it was.
    myState->getRelationships().forceUniqueRelationshipName(name);
    EXPECT_EQ(name, "rel4");
    UT_String free("other");
    myState->getRelationships().forceUniqueRelationshipName(free);
    EXPECT_EQ(free, "other");

    r3->setGroup(array({a}));
    EXPECT_EQ(a->getNumRelationships(true), 1);
    // Deletion goes by position too. It has to take the relationship out of its members' back
    // references, or a would keep a pointer to a dead one.
    myState->deleteRelationship(myState->getRelationships().findRelationshipPosByName("rel2"));
    EXPECT_EQ(a->getNumRelationships(true), 0);
    EXPECT_EQ(myState->getRelationships().findRelationshipByName("rel2"), nullptr);
}

// Makes 400 random edits on 12 objects and 5 relationships and, after each, rebuilds the links
// from both ends and compares them. The fixed seed makes a failing step repeatable.
TEST_F(SIM_SimulationStateTest, BackReferencesStayConsistentUnderRandomEdits)
{
    std::mt19937 rng(1234);
    std::vector<SIM_Object *> objects;
    for (int i = 0; i < 12; ++i)
        objects.push_back(myState->newObject(false, -1));
    std::vector<std::string> names = {"a", "b", "c", "d", "e"};
    for (const std::string &n : names)
        myState->newRelationship(n.c_str(), 0);

    // Draws 0 to 4 objects. Repeated draws collapse in the sorted insert, so the set can be
    // smaller than n, and empty sets are tried as well.
    auto randomSet = [&]() {
        SIM_ObjectArray s;
        int n = (int)(rng() % 5);
        for (int i = 0; i < n; ++i)
            s.uniqueSortedInsert(objects[rng() % objects.size()]);
        return s;
    };
    for (int step = 0; step < 400; ++step)
    {
        // Replacing keeps the number of relationships at five, so the modulo never divides by
        // zero.
        const SIM_RelationshipArray &rels = myState->getRelationships();
        SIM_Relationship *r = rels(rng() % rels.entries());
        SIM_Object *o = objects[rng() % objects.size()];
        // Chooses the side to edit, affectors or group, for cases 0 to 6; the last two cases
        // ignore it.
        const bool aff = rng() % 2;
        switch (rng() % 9)
        {
        case 0: aff ? r->setAffGroup(randomSet()) : r->setGroup(randomSet()); break;
        case 1: aff ? r->setAffGroup(o) : r->setGroup(o); break;
        case 2: aff ? r->addAffGroup(randomSet()) : r->addGroup(randomSet()); break;
        case 3: aff ? r->addAffGroup(o) : r->addGroup(o); break;
        case 4: aff ? r->removeAffGroup(randomSet()) : r->removeGroup(randomSet()); break;
        case 5: aff ? r->removeAffGroup(o) : r->removeGroup(o); break;
        case 6: aff ? r->clearAffGroup() : r->clearGroup(); break;
        // Replaces r by a new relationship of the same name, so r is stale afterwards. The check
        // below reaches relationships through rels instead.
        case 7: myState->newRelationship(r->getName(), 0); break;
        case 8:
        {
            // Delete an object and make a new one in its place.
            int pos = myState->getObjects().findPositionById(o->getObjectId());
            // From here o serves just as an address to find its slot. Refilling that slot keeps 12
            // live objects in the vector, so the next step can't pick a deleted one.
            myState->deleteObject(pos);
            for (SIM_Object *&x : objects)
                if (x == o)
                    x = myState->newObject(false, -1);
            break;
        }
        }
        // The invariant: membership and back references agree both ways.
        std::set<std::pair<const SIM_Object *, const SIM_Relationship *>> members, back;
        // Both sides share one set. An affector link is marked by setting the lowest bit of the
        // relationship's address, which alignment leaves free; the marked pointers are compared
        // and never dereferenced.
        for (unsigned i = 0; i < rels.entries(); ++i)
        {
            for (int g = 0; g < rels(i)->getGroupEntries(); ++g)
                members.insert({rels(i)->getGroupObject(g), rels(i)});
            for (int g = 0; g < rels(i)->getAffGroupEntries(); ++g)
                members.insert({rels(i)->getAffGroupObject(g), (const SIM_Relationship *)((uintptr_t)rels(i) | 1)});
        }
        // Walks the live objects. A group still naming a deleted object would therefore give a
        // pair in members that has no partner in back.
        for (SIM_Object *x : objects)
        {
            for (int k = 0; k < x->getNumRelationships(true); ++k)
                back.insert({x, x->getRelationship(true, k)});
            for (int k = 0; k < x->getNumRelationships(false); ++k)
                back.insert({x, (const SIM_Relationship *)((uintptr_t)x->getRelationship(false, k) | 1)});
        }
        // ASSERT stops at the first step that breaks the invariant, since later steps would build
        // on damaged links.
        ASSERT_EQ(members, back) << "step " << step;
    }
}

// Uses a (id 0) as the affected object and b (1) and c (2) as affectors. c acts on a through three
// relationships, which tests merging, type filters and collision priorities.
TEST_F(SIM_SimulationStateTest, AffectorsColliderInfoAndMatching)
{
    SIM_Object *a = myState->newObject(false, -1);
    SIM_Object *b = myState->newObject(false, -1);
    SIM_Object *c = myState->newObject(false, -1);
    a->setName("alpha");
    SIM_Relationship *c1 = relate("c1", {a}, {b, c}, "SIM_RelationshipCollide");
    SIM_Relationship *c2 = relate("c2", {a}, {c}, "SIM_RelationshipCollide");
    relate("g", {a}, {}, "SIM_RelationshipGroup");
    relate("src", {a}, {c}, "SIM_RelationshipSource");

    SIM_ObjectArray affectors;
    // A null type takes affectors of any type. c comes from "c1", "c2" and "src" but appears once.
    a->getAffectors(affectors, nullptr);
    EXPECT_EQ(ids(affectors), (std::vector<int>{1, 2}));
    // The same array is passed again and ends up with c alone, so the call replaces earlier
    // contents instead of adding to them.
    a->getAffectors(affectors, "SIM_RelationshipSource");
    EXPECT_EQ(ids(affectors), (std::vector<int>{2}));
    EXPECT_TRUE(a->getIsAffector(b, "SIM_RelationshipCollide"));
    EXPECT_FALSE(a->getIsAffector(b, "SIM_RelationshipSource"));

    // Apply types by the affector's solve state; 0 gives nothing.
    struct Case
    {
        SIM_Object::SIM_SolveState state;
        int count;
        SIM_Collider::SIM_ImpactApplyType apply;
    } cases[] = {{SIM_Object::SIM_SOLVESTATE_NOTSOLVED, 0, SIM_Collider::SIM_IMPACTAPPLY_NONE},
                 {SIM_Object::SIM_SOLVESTATE_SOLVING, 1, SIM_Collider::SIM_IMPACTAPPLY_BOTH},
                 {SIM_Object::SIM_SOLVESTATE_SOLVEDONCE, 1, SIM_Collider::SIM_IMPACTAPPLY_FEEDBACK},
                 {SIM_Object::SIM_SOLVESTATE_DONE, 1, SIM_Collider::SIM_IMPACTAPPLY_ONEWAY}};
    // Keeps c out of the result, so the counts in the table concern b alone.
    c->setSolveState(SIM_Object::SIM_SOLVESTATE_NOTSOLVED);
    for (const Case &k : cases)
    {
        b->setSolveState(k.state);
        b->setSolveFirstFrame(true); // not just created
        UT_RefArray<SIM_ColliderInfo> info;
        a->getColliderInfo(info);
        ASSERT_EQ((int)info.entries(), k.count) << k.state;
        if (k.count)
        {
            EXPECT_EQ(info(0).getAffector(), b);
            EXPECT_EQ(info(0).getImpactApplyType(), k.apply);
        }
    }
    // Created now without the first-frame flag: only state 3 counts.
    b->setSolveFirstFrame(false);
    b->setSolveState(SIM_Object::SIM_SOLVESTATE_SOLVING);
    // A solving affector now gives no entry, whereas the same state gave one in the table above,
    // where the flag was set.
    UT_RefArray<SIM_ColliderInfo> info;
    a->getColliderInfo(info);
    EXPECT_EQ(info.entries(), 0u);
    b->setSolveState(SIM_Object::SIM_SOLVESTATE_DONE);
    a->getColliderInfo(info);
    EXPECT_EQ(info.entries(), 1u);

    // Priorities: a later relationship replaces an entry only when higher.
    c->setSolveState(SIM_Object::SIM_SOLVESTATE_DONE);
    c->setSolveFirstFrame(true);
    // c is reached through both "c1" and "c2" and still takes one entry, next to b's. At equal
    // priority 2 the entry stays at 2; raising "c2" to 5 replaces it, and the number of entries
    // remains 2. The casts hold because relate gave both the collide type.
    static_cast<SIM_RelationshipCollide *>(c1->getRelationshipTypeData())->setPriority(2);
    static_cast<SIM_RelationshipCollide *>(c2->getRelationshipTypeData())->setPriority(2);
    a->getColliderInfo(info);
    ASSERT_EQ(info.entries(), 2u);
    EXPECT_EQ(info(1).getAffector(), c);
    EXPECT_EQ(info(1).getPriority(), 2);
    static_cast<SIM_RelationshipCollide *>(c2->getRelationshipTypeData())->setPriority(5);
    a->getColliderInfo(info);
    ASSERT_EQ(info.entries(), 2u);
    EXPECT_EQ(info(1).getPriority(), 5);

    // Matching: name, id, group relationship name.
    EXPECT_TRUE(a->getMatchesString("al*"));
    EXPECT_TRUE(a->getMatchesString("0"));
    EXPECT_FALSE(a->getMatchesString("1"));
    EXPECT_TRUE(a->getMatchesString("g"));
    EXPECT_FALSE(b->getMatchesString("g"));
    EXPECT_FALSE(a->getMatchesString("src"));

    UT_String path;
    // The path is counted from the state, so it begins with the "Relationships" branch and then
    // the relationship's name.
    c1->appendFullDataPath(c1->getConstNamedSubData("Type"), false, path);
    EXPECT_EQ(path, "Relationships/c1/Type");
}

// Goes through the things that make an object static, one at a time: no solver, an active value
// below one, or the baked flag.
TEST_F(SIM_SimulationStateTest, StaticObjectsAndStandardSubData)
{
    SIM_Object *o = myState->newObject(false, -1);
    EXPECT_TRUE(o->getIsStatic()); // no solver
    o->createNamedSubData("Solver", "SIM_TestSolver", 0);
    ASSERT_NE(o->getSolver(), nullptr);
    EXPECT_FALSE(o->getIsStatic());
    // "SolverX" begins with the solver's name. Removing it must leave "Solver" in place, so names
    // have to match in full.
    o->createNamedSubData("SolverX", "SIM_TestSolver", 0);
    o->removeNamedSubData("SolverX");
    EXPECT_NE(o->getSolver(), nullptr);
    // The comparison with 1 has a tolerance: 0.999995 is off by 0.000005 and still counts as
    // active, 0.9999 is off by 0.0001 and makes the object static.
    struct Case
    {
        double active;
        bool isstatic;
    } cases[] = {{1.0, false}, {0.999995, false}, {0.9999, true}, {0.5, true}, {0.0, true}};
    SIM_ActiveValue *av = static_cast<SIM_ActiveValue *>(
        o->createNamedSubData("SolverParms/ActiveValue", "SIM_ActiveValue", 0));
    for (const Case &c : cases)
    {
        av->setActive(c.active);
        EXPECT_EQ(o->getIsStatic(), c.isstatic) << c.active;
    }
    // Back to fully active, so that the baked flag is the sole reason for the static result.
    av->setActive(1);
    o->setIsBaked(true);
    EXPECT_TRUE(o->getIsStatic());
    // Not a solver under "Solver": no solver.
    o->createNamedSubData("Solver", "SIM_Container", 0);
    EXPECT_EQ(o->getSolver(), nullptr);

    // Position through the geometry's position path.
    o->createNamedSubData("Geometry", "SIM_GeometryCopy", 0);
    SIM_Data *pos = o->createNamedSubData("Position", "SIM_PositionSimple", 0);
    EXPECT_EQ((const SIM_Data *)o->getPosition(), pos);

    // Solve info lives until cleared.
    new SIM_ObjectSolveInfo(nullptr, o);
    EXPECT_NE(o->getSolveInfo(), nullptr);
    SIM_ObjectSolveInfo::clearAllSolveInfo();
    EXPECT_EQ(o->getSolveInfo(), nullptr);
    EXPECT_EQ(SIM_ObjectSolveInfo::getNumSolveInfos(), 0);
}

// Resolves "positionpath" against a small tree. Paths start at the geometry, so "Inner" is its
// child and ".." leads to the object.
TEST_F(SIM_SimulationStateTest, PositionThroughTheGeometrysPositionPath)
{
    SIM_Object *o = myState->newObject(false, -1);
    SIM_Geometry *geo = static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(
        o->createNamedSubData("Geometry", "SIM_GeometryCopy", 0), "SIM_Geometry"));
    ASSERT_NE(geo, nullptr);
    const SIM_Data *top = o->createNamedSubData("Position", "SIM_PositionSimple", 0);
    const SIM_Data *inner = o->createNamedSubData("Geometry/Inner", "SIM_PositionSimple", 0);
    const SIM_Data *deep = o->createNamedSubData("Other/Deep", "SIM_PositionSimple", 0);
    o->createNamedSubData("Plain", "SIM_EmptyData", 0);
    // Builds a path of 418 characters: 2 for "..", 34 rounds of 12, then 8 for "Position". A round
    // enters "Other" and leaves it again, so the path still means "../Position". It checks that
    // length alone doesn't break the lookup.
    std::string longPath = "..";
    while (longPath.size() < 400)
        longPath += "/Other/./../";
    longPath += "Position";
    // Dots, doubled slashes and a trailing slash don't change the target. Null is expected for
    // data that isn't a position ("Plain"), for a missing name and for a path that climbs above
    // the object.
    struct Case
    {
        std::string path;
        const SIM_Data *found;
    } cases[] = {{"../Position", top},
                 {"./.././Position", top},
                 {"..//Position/", top},
                 {"Inner", inner},
                 {"./Inner/", inner},
                 {"Inner/../Inner", inner},
                 {"../Other//Deep", deep},
                 {"../Other/Deep/../Deep", deep},
                 {"../Plain", nullptr},
                 {"../Missing", nullptr},
                 {"../../Position", nullptr},
                 {"../..", nullptr},
                 {longPath, top}};
    for (const Case &c : cases)
    {
        geo->getOptions().setOptionS("positionpath", c.path.c_str());
        EXPECT_EQ((const SIM_Data *)o->getPositionForGeometry("Geometry"), c.found) << c.path;
    }
    // Without a position along the path, the object's own "Position".
    geo->getOptions().setOptionS("positionpath", "");
    EXPECT_EQ((const SIM_Data *)o->getPositionForGeometry("Geometry"), nullptr);
    EXPECT_EQ((const SIM_Data *)o->getPosition(), top);
}

// Separates what assignment shares from what it makes anew: sub-data is shared by pointer, while
// objects and relationships are new and linked among themselves.
TEST_F(SIM_SimulationStateTest, AssignmentSharesDataAndRebuildsGroups)
{
    SIM_Object *a = myState->newObject(false, -1);
    SIM_Object *b = myState->newObject(false, 5);
    SIM_Data *geo = a->createNamedSubData("Geometry", "SIM_GeometryCopy", 0);
    relate("r", {a}, {b});
    new SIM_ObjectSolveInfo(nullptr, a);
    SIM_Object *sub = myState->createSubStepObject(*a, 0.5);
    ASSERT_NE(sub, nullptr);

    SIM_SimulationState copy(myEngine);
    copy = *myState;
    EXPECT_EQ(copy.getNextObjectId(), myState->getNextObjectId());
    // Sub-step copies stay behind in the source state.
    EXPECT_EQ(copy.getSubStepObjects().fullCount(), 0);
    ASSERT_EQ(copy.getObjects().entries(), 2u);
    const SIM_Object *ca = copy.getObjects()(0);
    EXPECT_NE(ca, a);
    // The same pointer as in the source, not an equal copy.
    EXPECT_EQ(ca->getConstNamedSubData("Geometry"), geo);
    const SIM_Relationship *cr = copy.getRelationships().findRelationshipByName("r");
    ASSERT_NE(cr, nullptr);
    // The group has to point at the copy's own objects. Pointing at the source's would leave
    // dangling members once that state changed.
    EXPECT_EQ(cr->getGroupObject(0), ca);
    EXPECT_EQ(cr->getAffGroupObject(0), copy.getObjects()(1));
    EXPECT_EQ(ca->getNumRelationships(true), 1);
    SIM_ObjectSolveInfo::clearAllSolveInfo();

    // Held items survive a clear that keeps them.
    SIM_Data *held = myEngine->newData("SIM_TestCounted");
    // The counter is shared by the test type, so its value is noted first and compared by
    // difference. clear(false) keeps the held item alive; clear(true) lets go of it and it is
    // deleted.
    const int deleted = SimTestCounts::theDeleted;
    copy.addToCantBeSavedToDiskData(held);
    copy.clear(false);
    EXPECT_EQ(SimTestCounts::theDeleted, deleted);
    copy.clear(true);
    EXPECT_EQ(SimTestCounts::theDeleted, deleted + 1);

    // Copies of objects by id; baked merges keep creator information.
    SIM_SimulationState other(myEngine);
    // Copies just b, which keeps its id 5 instead of getting a number from the new state's
    // counter.
    SIM_ObjectArray some = array({b});
    other.copyObjectsFromState(*myState, some);
    ASSERT_EQ(other.getObjects().entries(), 1u);
    EXPECT_EQ(other.getObjects()(0)->getObjectId(), 5);
    other.mergeBakedObjects(*myState);
    EXPECT_TRUE(other.getObjects()(0)->getIsBaked());
    // Removes the flag and leaves the object in the state.
    other.clearBakedFlags();
    EXPECT_FALSE(other.getObjects()(0)->getIsBaked());

    UT_PtrArraySorted<const SIM_Data *> inuse(
        [](const SIM_Data *const *x, const SIM_Data *const *y) { return UTcomparePointers(*x, *y); });
    myState->getAllDataInUse(inuse, a);
    EXPECT_EQ(inuse.entries(), 1u);
}

// Sub-step copies are keyed by object id and time, with a small tolerance on the time.
TEST_F(SIM_SimulationStateTest, SubStepCopiesByIdAndTime)
{
    SIM_Object *a = myState->newObject(false, -1);
    SIM_Object *b = myState->newObject(false, -1);
    SIM_Object *c1 = myState->createSubStepObject(*a, 0.5);
    // 0.500004 is 0.000004 away from 0.5 and finds the same slot; 0.50002 is 0.00002 away and gets
    // its own. Fetching below follows the same tolerance.
    SIM_Object *c2 = myState->createSubStepObject(*a, 0.500004);
    EXPECT_EQ(c2, c1); // the same slot
    EXPECT_EQ(myState->getSubStepObjects().fullCount(), 1);
    SIM_Object *c3 = myState->createSubStepObject(*a, 0.50002);
    EXPECT_NE(c3, c1);
    myState->createSubStepObject(*b, 0.25);
    myState->createSubStepObject(*a, 0.25);
    // Three copies of a, at 0.25, 0.5 and 0.50002, plus one of b at 0.25.
    EXPECT_EQ(myState->getSubStepObjects().fullCount(), 4);
    EXPECT_EQ(myState->fetchObjectAtTime(*a, 0.500004), c1);
    EXPECT_EQ(myState->fetchObjectAtTime(*a, 0.50002), c3);
    EXPECT_EQ(myState->fetchObjectAtTime(*b, 0.5), nullptr);
    EXPECT_TRUE(c1->getIsSubStepObject());
    // A copy answers with its source's solve state and relationships.
    a->setSolveState(SIM_Object::SIM_SOLVESTATE_SOLVEDONCE);
    EXPECT_EQ(c1->getSolveState(), SIM_Object::SIM_SOLVESTATE_SOLVEDONCE);

    // The time goes in as the starting point and comes back as the time of the copy found. The
    // search is strict: from 0.25 it skips the copy at 0.25 and gives 0.5. With nothing later it
    // returns null and sets the time to DBL_MAX.
    SIM_Time t = 0.25;
    EXPECT_EQ(myState->getFirstObjectAfter(*a, t), c1);
    EXPECT_EQ(t, 0.5);
    t = 0.50002;
    EXPECT_EQ(myState->getFirstObjectAfter(*a, t), nullptr);
    EXPECT_EQ(t, DBL_MAX);
    t = 0.5;
    EXPECT_NE(myState->getFirstObjectBefore(*a, t), nullptr);
    EXPECT_EQ(t, 0.25);

    // With false just this copy goes, 4 to 3. With true, given the source object, its two
    // remaining copies go and b's is left.
    myState->removeSubStepObject(c3, false);
    EXPECT_EQ(myState->getSubStepObjects().fullCount(), 3);
    myState->removeSubStepObject(a, true);
    EXPECT_EQ(myState->getSubStepObjects().fullCount(), 1);
    // Deleting an object takes its sub-step copies with it, so none outlives its source.
    myState->deleteObject(myState->getObjects().findPositionById(b->getObjectId()));
    EXPECT_EQ(myState->getSubStepObjects().fullCount(), 0);

    // Objects at other times: outside the interval copy an end.
    SIM_Object *x = myState->newObject(false, -1);
    SIM_Object *y = myState->newObject(false, -1);
    // In the last row the weight is (1.25 - 1) / (2 - 1) = 0.25, so x goes from 0 to 4 * 0.25 = 1.
    // The row with equal times has no interval to divide by and expects a copy of x.
    struct Case
    {
        double t1, t2, t;
        double weight; // -1: copy of x, 2: copy of y
    } cases[] = {{1, 2, 0.5, -1}, {1, 2, 3, 2}, {1, 1, 1, -1}, {1, 2, 1.25, 0.25}};
    for (const Case &k : cases)
    {
        x->createNamedSubData("Position", "SIM_PositionSimple", 0);
        y->createNamedSubData("Position", "SIM_PositionSimple", 0);
        static_cast<SIM_PositionSimple *>(x->getNamedSubData("Position"))->getOptions().setOptionV3("t", UT_Vector3(0, 0, 0));
        static_cast<SIM_PositionSimple *>(y->getNamedSubData("Position"))->getOptions().setOptionV3("t", UT_Vector3(4, 0, 0));
        SIM_ObjectAtTime *r = myState->createObjectAtTime(*x, k.t1, *y, k.t2, k.t);
        const SIM_Data *p = r->myObject->getConstNamedSubData("Position");
        ASSERT_NE(p, nullptr);
        const float px = p->getOptionsPointer()->getOptionV3("t").x();
        // Turns the table's markers into a value: below 0 means x's 0, above 1 means y's 4,
        // otherwise the blend.
        const float expect = k.weight < 0 ? 0.0f : (k.weight > 1 ? 4.0f : 4.0f * (float)k.weight);
        EXPECT_FLOAT_EQ(px, expect) << k.t;
        EXPECT_EQ(r->myTime, k.t);
        // The result has to be handed back to the state, which is also why myObject is read before
        // this call.
        myState->deleteObjectAtTime(r);
    }
}

} // namespace

namespace
{

class SIM_ImpactsTest : public SimFrameworkTest
{
};

// Follows impacts from "NewImpacts" to "Impacts" for an object of the current state, for a
// sub-step copy and for an object the engine's state doesn't have.
TEST_F(SIM_ImpactsTest, PreserveCarriesNewImpactsOver)
{
    myEngine->setSimulationTime(0, false, false);
    SIM_SimulationState &state = myEngine->getSimulationObjects();
    SIM_Object *o = state.newObject(false, -1);
    SIM_Object *other = state.newObject(false, -1);
    SIM_Impacts *fresh = static_cast<SIM_Impacts *>(o->createNamedSubData("NewImpacts", "SIM_Impacts", 0));
    int hitid = -1;
    hitid = other->getObjectId();
    fresh->addPositionImpact(UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 0), 0, hitid, -1, -1, 0, 0, 0, 0);
    // No object here has id 99. The impact is carried over all the same, so preserving doesn't
    // filter by the object hit.
    hitid = 99;
    fresh->addPositionImpact(UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 0), 0, hitid, -1, -1, 0, 0, 0, 0);
    o->preserveImpacts(*myEngine);
    EXPECT_EQ(o->getConstNamedSubData("NewImpacts"), nullptr);
    const SIM_Impacts *kept = static_cast<const SIM_Impacts *>(
        SIM_Data::castConstPointerToType(o->getConstNamedSubData("Impacts"), "SIM_Impacts"));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getNumImpacts(), 2);

    // A sub-step copy hands its impacts to the object of the current state.
    SIM_Object *copy = state.createSubStepObject(*o, 0.5);
    SIM_Impacts *more =
        static_cast<SIM_Impacts *>(copy->createNamedSubData("NewImpacts", "SIM_Impacts", 0));
    more->addPositionImpact(UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 0), 0, hitid, -1, -1, 0, 0, 0, 0);
    // The current object's list grows from 2 to 3, while the copy gets its own new list under
    // "Impacts".
    copy->preserveImpacts(*myEngine);
    // Looked up again, because preserving may put another list under the name.
    kept = static_cast<const SIM_Impacts *>(o->getConstNamedSubData("Impacts"));
    EXPECT_EQ(kept->getNumImpacts(), 3);
    EXPECT_EQ(copy->getConstNamedSubData("Impacts"), more);
    copy->createNamedSubData("NewFeedback", "SIM_Impacts", 0);
    // Rolling back drops the new list instead of moving it to its lasting name.
    copy->rollbackImpacts(*myEngine);
    EXPECT_EQ(copy->getConstNamedSubData("NewFeedback"), nullptr);

    // Without a counterpart at the current time the object keeps its own.
    SIM_SimulationState elsewhere(myEngine);
    SIM_Object *lone = elsewhere.newObject(false, 7);
    SIM_Impacts *own =
        static_cast<SIM_Impacts *>(lone->createNamedSubData("NewFeedback", "SIM_Impacts", 0));
    own->addPositionImpact(UT_Vector3(0, 0, 0), UT_Vector3(0, 0, 0), 0, hitid, -1, -1, 0, 0, 0, 0);
    lone->preserveImpacts(*myEngine);
    EXPECT_EQ(lone->getConstNamedSubData("NewFeedback"), nullptr);
    // The very same list is found under the lasting name, so it was moved and not copied.
    EXPECT_EQ(lone->getConstNamedSubData("Feedback"), own);

    // Only impacts from the given affectors, other than the object, stay.
    SIM_Impacts *mine = static_cast<SIM_Impacts *>(o->getNamedSubData("Impacts"));
    SIM_ObjectArray affectors;
    affectors.uniqueSortedInsert(other);
    // Of the three impacts one hit other and two hit id 99, which isn't among the affectors, so
    // one is left.
    mine->keepOnlyImpactsForAffectors(affectors, o->getObjectId(), 1);
    ASSERT_EQ(mine->getNumImpacts(), 1);
    EXPECT_EQ(mine->getOtherObjId(0), other->getObjectId());
}

// The kept list holds each record of the new one field for field, its storage
// cut to the records (14 arrays: two of three floats, twelve of four bytes);
// a list kept already gets the new records after its own; a new list that
// something else holds too is copied, and the other holder's records stay
// as they were.
TEST_F(SIM_ImpactsTest, PreservedRecordsAndTheirStorage)
{
    myEngine->setSimulationTime(0, false, false);
    SIM_SimulationState &state = myEngine->getSimulationObjects();
    // An empty list gives the base size, so the check further down measures the records' storage
    // alone.
    const SIM_Data *empty = myEngine->newData("SIM_Impacts");
    ASSERT_NE(empty, nullptr);
    const int64 bare = empty->getMemorySize();
    myEngine->deleteData(const_cast<SIM_Data *>(empty));
    const int n = 3;
    // Adds n records whose fields are worked out from i, so a mixed-up field or order shows. For i
    // = 2 the position is (2, 4, 6), the impulse 1, the primitive 12 and the other object 22.
    auto fill = [&](SIM_Object *o, int first) {
        SIM_Impacts *fresh =
            static_cast<SIM_Impacts *>(o->createNamedSubData("NewImpacts", "SIM_Impacts", 0));
        for (int i = first; i < first + n; ++i)
            fresh->addPrimitiveImpact(UT_Vector3(i, 2 * i, 3 * i), UT_Vector3(0, 1, 0),
                                      0.5f * (fpreal32)i, 10 + i, 0.25f, 0.75f, 20 + i, 30 + i,
                                      40 + i, 0.125f, 0.375f, 0.0, i);
        return fresh;
    };
    // at is the slot in the list and first the number the record was filled with; they differ when
    // a list doesn't start with record 0. The fractions used are exact in binary, so plain
    // equality is enough.
    auto expectRecords = [&](const SIM_Impacts *l, int at, int first) {
        for (int i = first; i < first + n; ++i, ++at)
        {
            EXPECT_EQ(l->getPosition(at), UT_Vector3(i, 2 * i, 3 * i));
            EXPECT_EQ(l->getNormal(at), UT_Vector3(0, 1, 0));
            EXPECT_EQ(l->getImpulse(at), 0.5f * (fpreal32)i);
            EXPECT_EQ(l->getPrimitiveNumber(at), 10 + i);
            // These are primitive impacts, added without a point number, which reads back as -1.
            EXPECT_EQ(l->getPointNumber(at), -1);
            EXPECT_EQ(l->getPrimitiveU(at), 0.25f);
            EXPECT_EQ(l->getPrimitiveV(at), 0.75f);
            EXPECT_EQ(l->getOtherObjId(at), 20 + i);
            EXPECT_EQ(l->getOtherObjPointNumber(at), 30 + i);
            EXPECT_EQ(l->getOtherObjPrimitiveNumber(at), 40 + i);
            EXPECT_EQ(l->getOtherObjPrimitiveU(at), 0.125f);
            EXPECT_EQ(l->getOtherObjPrimitiveV(at), 0.375f);
            EXPECT_EQ(l->getTime(at), 0.0);
            EXPECT_EQ(l->getFlags(at), i);
        }
    };
    auto keptOf = [](const SIM_Object *o) {
        return static_cast<const SIM_Impacts *>(
            SIM_Data::castConstPointerToType(o->getConstNamedSubData("Impacts"), "SIM_Impacts"));
    };

    SIM_Object *o = state.newObject(false, -1);
    fill(o, 0);
    o->preserveImpacts(*myEngine);
    EXPECT_EQ(o->getConstNamedSubData("NewImpacts"), nullptr);
    const SIM_Impacts *kept = keptOf(o);
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->getNumImpacts(), n);
    expectRecords(kept, 0, 0);
    // A record takes 2 * 12 + 12 * 4 = 72 bytes, so three take 216 above the base. Spare capacity
    // left in an array would make the size larger.
    EXPECT_EQ(kept->getMemorySize(), bare + (2 * 12 + 12 * 4) * n);

    // A second step's records follow the first's.
    fill(o, n);
    o->preserveImpacts(*myEngine);
    kept = keptOf(o);
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->getNumImpacts(), 2 * n);
    // Slots 0 to 2 still hold records 0 to 2, and slots 3 to 5 hold the new records 3 to 5.
    expectRecords(kept, 0, 0);
    expectRecords(kept, n, n);

    SIM_Object *shared = state.newObject(false, -1);
    SIM_Impacts *held = fill(shared, 0);
    SIM_Object *holder = state.newObject(false, -1);
    // Puts the same list under a second object, so that shared is no longer its sole holder.
    holder->setNamedSubData("Seen", held, 0);
    shared->preserveImpacts(*myEngine);
    kept = keptOf(shared);
    ASSERT_NE(kept, nullptr);
    // Cutting the storage or appending in place would reach the holder's list as well, so the kept
    // one has to be a different object.
    EXPECT_NE(kept, held);
    ASSERT_EQ(kept->getNumImpacts(), n);
    expectRecords(kept, 0, 0);
    ASSERT_EQ(holder->getConstNamedSubData("Seen"), held);
    ASSERT_EQ(held->getNumImpacts(), n);
    expectRecords(held, 0, 0);
}

} // namespace
