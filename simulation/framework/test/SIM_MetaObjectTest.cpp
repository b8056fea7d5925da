/*
 * Tests how a simulation state groups its objects into meta-objects and puts these in solve order.
 * Objects are named by single letters and a relationship is written as two strings of letters, the
 * affected group and its affectors, so a whole graph fits on one line of a table. One test
 * compares the resulting groups with expected strings, while the other builds random graphs and
 * checks properties that a valid order must have. Both clear the state before each graph and
 * delete the meta-objects that getMetaObjects hands them.
 */
#include "SimTestTypes.h"

#include "SIM_MetaObject.h"
#include "SIM_Object.h"
#include "SIM_Relationship.h"
#include "SIM_SimulationState.h"

#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{

class SIM_MetaObjectTest : public SimFrameworkTest
{
protected:
    SIM_MetaObjectTest() : myState(new SIM_SimulationState(myEngine)) {}
    ~SIM_MetaObjectTest() override { delete myState; }

    // Objects named A, B, ... with ids 0, 1, ...
    void makeObjects(int n)
    {
        // The id -1 leaves the choice of id to the state. Names are 'A' + i, so n must not exceed
        // 26 if they are to stay letters.
        for (int i = 0; i < n; ++i)
            myState->newObject(false, -1)->setName(std::string(1, (char)('A' + i)).c_str());
    }
    SIM_Object *obj(char name) { return myState->getObjectByName(std::string(1, name).c_str()); }
    // Each object in `group` is affected by each one in `affectors`. Either string may be empty,
    // which leaves that side of the relationship without objects. The letters must name objects
    // already made by makeObjects.
    void relate(const char *group, const char *affectors)
    {
        SIM_Relationship *r =
            myState->newRelationship("rel", SIM_RELATIONSHIP_UNIQUE_NAME);
        SIM_ObjectArray g, a;
        for (const char *c = group; *c; ++c)
            g.uniqueSortedInsert(obj(*c));
        for (const char *c = affectors; *c; ++c)
            a.uniqueSortedInsert(obj(*c));
        r->setGroup(g);
        r->setAffGroup(a);
    }
    // The meta-objects in solve order as groups of names.
    std::vector<std::string> group()
    {
        SIM_MetaObjectArray metas;
        myState->getMetaObjects(metas);
        std::vector<std::string> out;
        for (unsigned i = 0; i < metas.entries(); ++i)
        {
            std::string s;
            for (unsigned k = 0; k < metas(i)->getObjects().entries(); ++k)
                s += metas(i)->getObjects()(k)->getName().buffer();
            out.push_back(s);
            // The names are copied into the string first, since the caller owns the meta-objects
            // and they are gone after this.
            delete metas(i);
        }
        // An object that still pointed at its meta-object here would hold a dangling pointer.
        for (unsigned i = 0; i < myState->getObjects().entries(); ++i)
            EXPECT_EQ(myState->getObjects()(i)->getMetaObject(), nullptr);
        return out;
    }

    SIM_SimulationState *myState;
};

TEST_F(SIM_MetaObjectTest, GroupingTable)
{
    // Objects that affect each other, directly or through others, share one group; otherwise
    // affectors come first. With {"AB", "BC"}, B and C affect A and B: C goes before both and B
    // before A. B affecting itself merges it with nobody, so the result is C, B, A. In {"ABC",
    // "ABC"} with {"CD", "CD"}, C belongs to both cycles and joins them into ABCD.
    typedef std::vector<std::string> V;
    struct Case
    {
        int objects;
        std::vector<std::pair<const char *, const char *>> rels; // group, affectors
        V expect;
    } cases[] = {
        {3, {}, V{"A", "B", "C"}},
        {2, {{"AB", "AB"}}, V{"AB"}},
        {4, {{"ABC", "ABC"}, {"CD", "CD"}}, V{"ABCD"}},
        {2, {{"A", "B"}}, V{"B", "A"}},
        {3, {{"AB", "BC"}}, V{"C", "B", "A"}},
        {2, {{"B", "A"}, {"A", "B"}}, V{"AB"}},
        {3, {{"A", "B"}, {"B", "C"}}, V{"C", "B", "A"}},
        {3, {{"A", "B"}, {"B", "C"}, {"C", "A"}}, V{"ABC"}},
        {2, {{"A", ""}, {"", "B"}}, V{"A", "B"}},
        // B and C form a cycle that feeds D; A hangs below B and is found
        // by the second walk of the same pass, so it joins the merge.
        {5, {{"C", "B"}, {"B", "C"}, {"D", "C"}, {"A", "B"}, {"E", "A"}}, V{"ABCD", "E"}},
    };
    for (const Case &c : cases)
    {
        myState->clear(true);
        makeObjects(c.objects);
        for (auto &r : c.rels)
            relate(r.first, r.second);
        std::vector<std::string> got = group();
        EXPECT_EQ(got, c.expect) << "case with " << c.objects << " objects, "
                                 << c.rels.size() << " relationships";
    }
}

TEST_F(SIM_MetaObjectTest, RandomGraphsGiveAValidOrder)
{
    // The constant seed gives the same graphs on each run, so a trial number in a failure message
    // is enough to find the graph again.
    std::mt19937 rng(42);
    for (int trial = 0; trial < 60; ++trial)
    {
        myState->clear(true);
        const int n = 2 + (int)(rng() % 14);
        makeObjects(n);
        const int nrels = (int)(rng() % 12);
        for (int r = 0; r < nrels; ++r)
        {
            std::string g, a;
            for (int i = 0; i < n; ++i)
            {
                // An object enters either side with a chance of one in four, independently of the
                // other side. It can therefore affect itself, and a side can stay empty.
                if (rng() % 4 == 0)
                    g += (char)('A' + i);
                if (rng() % 4 == 0)
                    a += (char)('A' + i);
            }
            relate(g.c_str(), a.c_str());
        }
        SIM_MetaObjectArray metas;
        myState->getMetaObjects(metas);
        std::map<const SIM_Object *, int> where;
        for (unsigned m = 0; m < metas.entries(); ++m)
            for (unsigned k = 0; k < metas(m)->getObjects().entries(); ++k)
            {
                // emplace reports false when the object already has a position, which means a
                // second meta-object holds it too. The size check below then shows that no object
                // was left out.
                EXPECT_TRUE(where.emplace(metas(m)->getObjects()(k), (int)m).second)
                    << "object in two meta-objects, trial " << trial;
            }
        EXPECT_EQ((int)where.size(), n) << trial;
        // Every affector is solved no later than what it affects; within
        // one meta-object only when they share it (a merged cycle).
        const SIM_RelationshipArray &rels = myState->getRelationships();
        for (unsigned r = 0; r < rels.entries(); ++r)
            for (int i = 0; i < rels(r)->getAffGroupEntries(); ++i)
                for (int j = 0; j < rels(r)->getGroupEntries(); ++j)
                    EXPECT_LE(where[rels(r)->getAffGroupObject(i)],
                              where[rels(r)->getGroupObject(j)])
                        << "trial " << trial;
        // The meta-objects are still alive here, so the pointers must have been reset by
        // getMetaObjects itself and not by deleting its results.
        for (unsigned i = 0; i < myState->getObjects().entries(); ++i)
            EXPECT_EQ(myState->getObjects()(i)->getMetaObject(), nullptr);
        // The links agree with the order: inputs strictly earlier, outputs
        // strictly later, never a link to itself.
        std::map<const SIM_MetaObject *, int> pos;
        for (unsigned m = 0; m < metas.entries(); ++m)
            pos[metas(m)] = (int)m;
        for (unsigned m = 0; m < metas.entries(); ++m)
        {
            // at() throws for a meta-object that is not in the array, so a link to anything
            // outside the result fails the test as well.
            for (unsigned k = 0; k < metas(m)->getInputs().entries(); ++k)
                EXPECT_LT(pos.at(metas(m)->getInputs()(k)), (int)m) << "trial " << trial;
            for (unsigned k = 0; k < metas(m)->getOutputs().entries(); ++k)
                EXPECT_GT(pos.at(metas(m)->getOutputs()(k)), (int)m) << "trial " << trial;
        }
        // Deleted last, because the links compared above are pointers from one meta-object to
        // another.
        for (unsigned m = 0; m < metas.entries(); ++m)
            delete metas(m);
    }
}

} // namespace
