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

// Ids added in rising order, as a saved data list has them, and in any
// other order (one of them twice: the later item stands), each looked up
// in order, backwards, strided and again: every answer is the item added
// last under that id; an id between the added ones is not known.
TEST_F(sim_LoadedIdsTest, AnyOrderOfAddsAndLookups)
{
    std::vector<SIM_Data *> items;
    for (int i = 0; i < 40; ++i)
        items.push_back(make("SIM_Container"));
    // Made in id order: every third one is left out of the set.
    std::vector<size_t> rising, shuffled;
    for (size_t i = 0; i < items.size(); ++i)
        if (i % 3 != 1)
            rising.push_back(i);
    for (size_t k = 0; k < rising.size(); ++k)
        shuffled.push_back(rising[(k * 7) % rising.size()]);
    struct Order
    {
        const char *what;
        const std::vector<size_t> *adds;
        bool twice;
    };
    const Order orders[] = {{"rising", &rising, false},
                            {"shuffled", &shuffled, false},
                            {"rising, one id again", &rising, true}};
    for (const Order &o : orders)
    {
        sim_LoadedIds loaded(*myEngine, o.adds->size());
        // A stand-in under the first id, replaced by its own item after.
        std::vector<SIM_Data *> answer(items.size(), nullptr);
        if (o.twice)
            loaded.add(items[(*o.adds)[0]]->getUniqueId(), items[1]);
        for (size_t i : *o.adds)
        {
            loaded.add(items[i]->getUniqueId(), items[i]);
            answer[i] = items[i];
        }
        if (o.twice)
        {
            loaded.add(items[(*o.adds)[0]]->getUniqueId(), items[4]);
            answer[(*o.adds)[0]] = items[4];
        }
        std::vector<size_t> lookups;
        for (size_t i = 0; i < items.size(); ++i)
            lookups.push_back(i);
        for (size_t i = items.size(); i-- > 0;)
            lookups.push_back(i);
        for (size_t i = 0; i < items.size(); i += 5)
            lookups.push_back(i);
        for (size_t i : lookups)
        {
            // Left out of the set: the engine's table answers.
            SIM_Data *want = answer[i] ? answer[i] : items[i];
            sim_LoadedIds::prefetch(*myEngine, items[i]->getUniqueId(), false);
            EXPECT_EQ(sim_LoadedIds::find(*myEngine, items[i]->getUniqueId()), want)
                << o.what << ", item " << i;
        }
        EXPECT_EQ(sim_LoadedIds::find(*myEngine, UT_Guid()), nullptr) << o.what;
    }
}
