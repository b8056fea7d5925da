#include "sim_LoadedIds.h"

#include "SimTestTypes.h"

#include "SIM_Engine.h"

#include <vector>

namespace
{

class sim_LoadedIdsTest : public SimFrameworkTest
{
};

} // namespace

// Every id gives what the engine's table gives, known to the set or not;
// once the table dropped, moved or replaced an entry, the set falls silent
// and the table answers.
TEST_F(sim_LoadedIdsTest, AnswersAsTheTableDoes)
{
    SIM_Data *outside = make("SIM_Container");
    const UT_Guid unknown;
    struct Change
    {
        const char *what;
        void (*apply)(const SIM_Engine &, std::vector<SIM_Data *> &);
    };
    const Change changes[] = {
        {"nothing", [](const SIM_Engine &, std::vector<SIM_Data *> &) {}},
        {"an item deleted",
         [](const SIM_Engine &, std::vector<SIM_Data *> &all) {
             SIM_Data *d = all[7];
             all[7] = nullptr;
             d->decrementReferenceCount();
         }},
        {"an id moved",
         [](const SIM_Engine &engine, std::vector<SIM_Data *> &all) {
             UT_Guid id;
             engine.changeDataUniqueId(all[11], id);
             all[11]->setUniqueId(id);
         }},
    };
    for (const Change &c : changes)
    {
        // Held here, so that a change can let one go.
        std::vector<SIM_Data *> live;
        for (int i = 0; i < 50; ++i)
        {
            live.push_back(myEngine->newData("SIM_Container"));
            live.back()->incrementReferenceCount();
        }
        std::vector<UT_Guid> ids;
        for (SIM_Data *d : live)
            ids.push_back(d->getUniqueId());
        sim_LoadedIds loaded(*myEngine, ids.size());
        for (size_t i = 0; i < live.size(); ++i)
            loaded.add(ids[i], live[i]);
        c.apply(*myEngine, live);
        for (size_t i = 0; i < ids.size(); ++i)
        {
            sim_LoadedIds::prefetch(*myEngine, ids[i], false);
            EXPECT_EQ(sim_LoadedIds::find(*myEngine, ids[i]), myEngine->getDataWithId(ids[i])) << c.what;
        }
        EXPECT_EQ(sim_LoadedIds::find(*myEngine, outside->getUniqueId()), outside) << c.what;
        EXPECT_EQ(sim_LoadedIds::find(*myEngine, unknown), nullptr) << c.what;
        for (SIM_Data *d : live)
            if (d)
                d->decrementReferenceCount();
    }
}

// A set made while another is current speaks until it ends; the one
// before it speaks again after.  Another engine's ids go to its own table.
TEST_F(sim_LoadedIdsTest, NestedSetsAndOtherEngines)
{
    SIM_Data *a = make("SIM_Container");
    SIM_Data *b = make("SIM_Container");
    SimTestEngine other;
    SIM_Data *c = other.newData("SIM_Container");
    sim_LoadedIds outer(*myEngine, 4);
    outer.add(a->getUniqueId(), a);
    {
        sim_LoadedIds inner(*myEngine, 4);
        inner.add(b->getUniqueId(), b);
        EXPECT_EQ(sim_LoadedIds::find(*myEngine, b->getUniqueId()), b);
        EXPECT_EQ(sim_LoadedIds::find(*myEngine, a->getUniqueId()), a);
        EXPECT_EQ(sim_LoadedIds::find(other, c->getUniqueId()), c);
        EXPECT_EQ(sim_LoadedIds::find(*myEngine, c->getUniqueId()), nullptr);
    }
    EXPECT_EQ(sim_LoadedIds::find(*myEngine, a->getUniqueId()), a);
    EXPECT_EQ(sim_LoadedIds::find(other, c->getUniqueId()), c);
}
