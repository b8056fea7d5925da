#include "SIM_Isect.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A record as new SIM_Isect leaves it.
void expectFresh(const SIM_Isect &r)
{
    EXPECT_EQ(r.depth, 0);
    EXPECT_EQ(r.time, 0);
    EXPECT_EQ(r.normal, UT_Vector3(0, 0, 0));
    for (const SIM_Isect::simSide *s : {&r.first, &r.second})
    {
        EXPECT_EQ(s->objectId, -1);
        EXPECT_EQ(s->position, UT_Vector3(0, 0, 0));
        EXPECT_EQ(s->featureType, SIM_Isect::SIM_FEATURE_NONE);
        EXPECT_EQ(s->primitive, -1);
        EXPECT_EQ(s->edgeOrU, 0u);
        EXPECT_EQ(s->paramOrV, 0);
    }
}

void scribble(SIM_Isect &r, int i)
{
    r.depth = -0.5 * i;
    r.time = i;
    r.normal = UT_Vector3(0, 1, 0);
    r.first.objectId = i;
    r.first.position = UT_Vector3(1, 2, 3);
    r.first.setU(0.25f);
    r.second.primitive = 7;
    r.second.featureType = SIM_Isect::SIM_FEATURE_POINT;
}
} // namespace

TEST(SIM_IsectTest, RecordsThroughTheThreadsListComeFreshAndGoBack)
{
    SIM_Isect::simPool *pool = SIM_Isect::threadPool();
    // Made, written over and dropped through the list, then made again, as a
    // narrow phase does many times a step: every record made reads as new,
    // in every mix with plain new and delete.
    for (int round = 0; round < 3; ++round)
    {
        std::vector<SIM_Isect *> made;
        for (int i = 0; i < 50; ++i)
        {
            SIM_Isect *r = (i % 3 == 0) ? new SIM_Isect : SIM_Isect::create(pool);
            ASSERT_NE(r, nullptr);
            expectFresh(*r);
            scribble(*r, i);
            made.push_back(r);
        }
        for (size_t i = 0; i < made.size(); ++i)
        {
            if (i % 2)
                delete made[i];
            else
                SIM_Isect::destroy(pool, made[i]);
        }
    }
    // Dropping nothing is harmless; with a list the storage of the record
    // dropped last is the next one made.
    SIM_Isect::destroy(pool, nullptr);
    SIM_Isect *a = SIM_Isect::create(pool);
    scribble(*a, 3);
    SIM_Isect::destroy(pool, a);
    SIM_Isect *b = SIM_Isect::create(pool);
    if (pool)
    {
        EXPECT_EQ(a, b);
    }
    expectFresh(*b);
    SIM_Isect::destroy(pool, b);
    // Without a list (address checking) the same calls go to the heap.
    SIM_Isect *c = SIM_Isect::create(nullptr);
    expectFresh(*c);
    SIM_Isect::destroy(nullptr, c);
}
