#include "SimTestTypes.h"

#include "SIM_Container.h"
#include "SIM_DataFactory.h"
#include "SIM_DataHint.h"
#include "SIM_DopDescription.h"
#include "UT_StringArray.h"

namespace
{

class SIM_DataFactoryTest : public SimFrameworkTest
{
};

TEST_F(SIM_DataFactoryTest, FirstRegistrationWinsAndRefusedFactoryIsDeleted)
{
    const int refused = SimTestCounts::theRefusedDestroyed;
    const int destroyed = SimTestCounts::theFactoriesDestroyed;
    {
        SimTestEngine engine;
        // The second factory of the name was refused and freed at once.
        EXPECT_EQ(SimTestCounts::theRefusedDestroyed, refused + 1);
        const SIM_DataFactory *f = engine.getDataFactory("SIM_TestCounted");
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(f->getDescription(), "Counted");
        EXPECT_EQ(SimTestCounts::theFactoriesDestroyed, destroyed);
    }
    // The kept factory dies with its engine.
    EXPECT_EQ(SimTestCounts::theFactoriesDestroyed, destroyed + 1);
    EXPECT_EQ(SimTestCounts::theRefusedDestroyed, refused + 1);
}

TEST_F(SIM_DataFactoryTest, LifetimeFollowsReferenceCounts)
{
    const int made = SimTestCounts::theMade;
    const int deleted = SimTestCounts::theDeleted;
    SIM_Data *root = make("SIM_Container");
    SIM_Data *a = myEngine->newData("SIM_TestCounted");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getReferenceCount(), 0);
    EXPECT_EQ(myEngine->getDataWithId(a->getUniqueId()), a);
    EXPECT_EQ(SimTestCounts::theMade, made + 1);

    // Held twice: under two names of one parent and under a second parent.
    root->setNamedSubData("A", a, 0);
    SIM_Data *other = make("SIM_Container");
    other->setNamedSubData("A", a, 0);
    EXPECT_EQ(a->getReferenceCount(), 2);
    root->removeNamedSubData("A");
    EXPECT_EQ(SimTestCounts::theDeleted, deleted);
    EXPECT_EQ(a->getReferenceCount(), 1);

    const UT_Guid id = a->getUniqueId();
    other->removeNamedSubData("A");
    // The last release deleted it through the factory and the engine forgot it.
    EXPECT_EQ(SimTestCounts::theDeleted, deleted + 1);
    EXPECT_EQ(myEngine->getDataWithId(id), nullptr);

    // An engine releases what nobody holds before its factories go.
    {
        SimTestEngine engine;
        SIM_Data *loose = engine.newData("SIM_TestCounted");
        SIM_Data *holder = engine.newData("SIM_Container");
        holder->createNamedSubData("x/y", "SIM_TestCounted", 0);
        ASSERT_NE(loose, nullptr);
        EXPECT_EQ(SimTestCounts::theMade, made + 3);
    }
    EXPECT_EQ(SimTestCounts::theDeleted, deleted + 3);
}

TEST_F(SIM_DataFactoryTest, PurgeDeletesUnheldDataOnly)
{
    const int deleted = SimTestCounts::theDeleted;
    SIM_Data *root = make("SIM_Container");
    root->createNamedSubData("kept", "SIM_TestCounted", 0);
    myEngine->newData("SIM_TestCounted");
    SIM_Data *unheldroot = myEngine->newData("SIM_TestRoot");
    const int live = myEngine->getNumLiveData();
    myEngine->purgeUnusedData();
    EXPECT_EQ(SimTestCounts::theDeleted, deleted + 1);
    EXPECT_EQ(myEngine->getNumLiveData(), live - 1);
    // Root data is left for its state to free.
    EXPECT_EQ(myEngine->getDataWithId(unheldroot->getUniqueId()), unheldroot);
}

// Whatever way an item came to be held by nobody, the purge finds it;
// items held again, or deleted meanwhile, it leaves alone.
TEST_F(SIM_DataFactoryTest, PurgeFindsEveryItemLetGo)
{
    const int deleted = SimTestCounts::theDeleted;
    SIM_Data *root = make("SIM_Container");
    SIM_Data *kept = myEngine->newData("SIM_TestCounted");
    SIM_Data *letgo = myEngine->newData("SIM_TestCounted");
    SIM_Data *dropped = myEngine->newData("SIM_TestCounted");
    ASSERT_TRUE(kept && letgo && dropped);
    root->setNamedSubData("kept", kept, 0);
    letgo->incrementReferenceCount();
    dropped->incrementReferenceCount();
    dropped->decrementReferenceCount();
    EXPECT_EQ(SimTestCounts::theDeleted, deleted + 1);
    myEngine->purgeUnusedData();
    EXPECT_EQ(SimTestCounts::theDeleted, deleted + 1);

    // Held by a count alone, then let go without deleting.
    const UT_Guid id = letgo->getUniqueId();
    letgo->decrementReferenceCountNoDelete();
    EXPECT_EQ(myEngine->getDataWithId(id), letgo);
    myEngine->purgeUnusedData();
    EXPECT_EQ(SimTestCounts::theDeleted, deleted + 2);
    EXPECT_EQ(myEngine->getDataWithId(id), nullptr);

    // Let go twice over (count -1) the purge leaves it; back at 0 it goes.
    SIM_Data *twice = myEngine->newData("SIM_TestCounted");
    twice->incrementReferenceCount();
    twice->decrementReferenceCountNoDelete();
    twice->decrementReferenceCountNoDelete();
    myEngine->purgeUnusedData();
    EXPECT_EQ(SimTestCounts::theDeleted, deleted + 2);
    twice->incrementReferenceCount();
    myEngine->purgeUnusedData();
    EXPECT_EQ(SimTestCounts::theDeleted, deleted + 3);
    EXPECT_EQ(myEngine->getDataWithId(kept->getUniqueId()), kept);
}

TEST_F(SIM_DataFactoryTest, LookupsAliasesAndTypeLists)
{
    EXPECT_EQ(myEngine->newData("NoSuchType"), nullptr);
    EXPECT_EQ(myEngine->getDescription("NoSuchType"), nullptr);
    EXPECT_EQ(myEngine->getDopDescription("NoSuchType"), nullptr);
    EXPECT_STREQ(myEngine->getDescription("SIM_Container"), "Data Container");
    const SIM_DopDescription *desc = myEngine->getDopDescription("SIM_Container");
    ASSERT_NE(desc, nullptr);
    EXPECT_STREQ(desc->getDopName(), "container");
    EXPECT_STREQ(desc->getDataName(), "Container");

    SIM_DataHint::addAlias("SIM_Container", "OldContainer");
    SIM_Data *viaalias = make("OldContainer");
    EXPECT_EQ(viaalias->getDataType(), "SIM_Container");
    SIM_DataHint::addAlias("", "OldContainer");
    EXPECT_EQ(SIM_DataHint::getDataTypeFromAlias("OldContainer"), nullptr);
    EXPECT_EQ(myEngine->newData("OldContainer"), nullptr);

    UT_StringArray all;
    myEngine->getDataTypes(all, "");
    EXPECT_GE(all.find("SIM_Container"), 0);
    EXPECT_GE(all.find("SIM_TestCounted"), 0);

    UT_StringArray containers;
    myEngine->getDataTypes(containers, "SIM_Container");
    containers.sort();
    ASSERT_EQ(containers.entries(), 2);
    EXPECT_EQ(containers(0), "SIM_Container");
    EXPECT_EQ(containers(1), "SIM_ContainerAlt");

    UT_StringArray types, sources;
    myEngine->getDataTypeSources(types, sources);
    ASSERT_EQ(types.entries(), sources.entries());
    for (int i = 1; i < types.entries(); ++i)
        EXPECT_LE(UT_String::compareNumberedString(types(i - 1), types(i)), 0);
    // Every type here came from a creator, which named this test program.
    EXPECT_TRUE(sources(types.find("SIM_Container")).isstring());

    // A factory made outside a creator's callback has no source.
    SIM_DataFactory loose("SIM_Loose", "Loose", nullptr, nullptr,
                          SIM_Data::getEmptyDopDescription(), myEngine);
    EXPECT_STREQ(loose.getSource(), "");
    EXPECT_EQ(loose.newData(), nullptr);
}

} // namespace
