/*
 * Checks which items the data filters accept and what the sub-data hints report for a small tree
 * of items. Filters are asked directly through acceptData, mostly from tables of filter, item,
 * name and expected answer. Hints go into a store shared by the whole process; processHintsForData
 * then compares a root's sub-data with them and leaves its complaints in the test engine's
 * myErrors, where order, codes and items are compared. As that store outlives an engine, the
 * fixture empties it after each test.
 */
#include "SimTestTypes.h"

#include "SIM_DataFilterAll.h"
#include "SIM_DataFilterByName.h"
#include "SIM_DataFilterByType.h"
#include "SIM_DataFilterByUniqueId.h"
#include "SIM_DataFilterNone.h"
#include "SIM_DataFilterNot.h"
#include "SIM_DataFilterNth.h"
#include "SIM_DataFilterRootData.h"
#include "SIM_DataHint.h"
#include "UT_IntArray.h"
#include "UT_StringArray.h"

namespace
{

class SIM_DataFilterHintTest : public SimFrameworkTest
{
protected:
    ~SIM_DataFilterHintTest() override { SIM_DataHint::destroyAllDataHints(); }
};

TEST_F(SIM_DataFilterHintTest, Filters)
{
    SIM_Data *alt = make("SIM_ContainerAlt");
    SIM_Data *empty = make("SIM_EmptyData");
    SIM_DataFilterAll all;
    SIM_DataFilterNone none;
    SIM_DataFilterNot notall(all);
    SIM_DataFilterByType container("SIM_Container");
    SIM_DataFilterByName names("Force*, Gravity");
    SIM_DataFilterByUniqueId byid(empty->getUniqueId());
    struct Case
    {
        const SIM_DataFilter *filter;
        const SIM_Data *data;
        const char *name;
        bool accept;
    } cases[] = {
        {&all, alt, "x", true},           {&none, alt, "x", false},
        {&notall, alt, "x", false},       {&container, alt, "x", true},
        {&container, empty, "x", false},  {&names, empty, "Force1", true},
        {&names, empty, "Gravity", true}, {&names, empty, "gravity", false},
        {&byid, empty, "x", true},        {&byid, alt, "x", false},
    };
    // Name patterns respect case: "gravity" is refused although "Gravity" is listed, while
    // "Force1" passes through the wildcard.
    for (const Case &c : cases)
        EXPECT_EQ(c.filter->acceptData(c.data, c.name), c.accept) << c.name;

    // This filter counts as it is asked, so the order of the calls matters. The refused empty item
    // does not use up index 0, alt takes it, and the same alt is refused the second time.
    SIM_DataFilterNth first(container, 0);
    EXPECT_FALSE(first.acceptData(empty, "e"));
    EXPECT_TRUE(first.acceptData(alt, "a"));
    EXPECT_FALSE(first.acceptData(alt, "a"));
}

TEST_F(SIM_DataFilterHintTest, RootDataWordsLastMatchDecides)
{
    SIM_TestRoot *box = static_cast<SIM_TestRoot *>(make("SIM_TestRoot"));
    SIM_TestRoot *ball = static_cast<SIM_TestRoot *>(make("SIM_TestRoot"));
    box->setName("box");
    ball->setName("ball");
    SIM_Data *plain = make("SIM_Container");
    struct Case
    {
        const char *words;
        bool box, ball;
    } cases[] = {{"* ^box", false, true}, {"^box *", true, true}, {"b*", true, true},
                 {"ball", false, true},   {"", false, false},     {"^ball", false, false}};
    // For "* ^box", box matches both words and ends refused, while ball matches just the star and
    // is accepted. In "^box *" the star comes last and takes box back in. Where no word matches,
    // as with "ball" for box, the answer is no.
    for (const Case &c : cases)
    {
        SIM_DataFilterRootData f(c.words);
        EXPECT_EQ(f.acceptData(box, ""), c.box) << c.words;
        EXPECT_EQ(f.acceptData(ball, ""), c.ball) << c.words;
        EXPECT_FALSE(f.acceptData(plain, "")) << c.words;
    }
}

TEST_F(SIM_DataFilterHintTest, HintsReportUnexpectedSubData)
{
    SIM_Data *root = make("SIM_TestRoot");
    SIM_Data *f1 = root->createNamedSubData("Force1", "SIM_TestCounted", 0);
    SIM_Data *f2 = root->createNamedSubData("Force2", "SIM_TestCounted", 0);
    // Creating Box/Inner also creates Box on the way, which is fetched by name below.
    SIM_Data *nested = root->createNamedSubData("Box/Inner", "SIM_EmptyData", 0);
    const SIM_Data *box = root->getConstNamedSubData("Box");
    const SIM_RootData *r = static_cast<const SIM_RootData *>(
        SIM_Data::castConstPointerToType(root, "SIM_RootData"));

    // No hints at all: nothing is reported.
    SIM_DataHint::processHintsForData(*myEngine, r, root);
    EXPECT_TRUE(myEngine->myErrors.empty());

    SIM_DataHint::addHint("SIM_TestRoot", "SIM_TestCounted", "", 1);
    SIM_DataHint::addHint("SIM_TestRoot", "", "Box", -1);
    // Empty parent, or neither type nor names: ignored.
    SIM_DataHint::addHint("", "SIM_TestCounted", "", -1);
    SIM_DataHint::addHint("SIM_TestRoot", "", "", -1);
    UT_StringArray parents, types, patterns;
    UT_IntArray counts;
    SIM_DataHint::getAllDataHints(parents, types, patterns, counts);
    EXPECT_EQ(parents.entries(), 2);

    // Force1 uses up the count of 1, so Force2 gives code 6 on the item itself and then code 7 on
    // its parent, with the name as message. Inner adds two more, again the item first and then its
    // parent Box.
    SIM_DataHint::processHintsForData(*myEngine, r, root);
    // Force2 is over the count; Box/Inner has no hints for containers.
    ASSERT_EQ(myEngine->myErrors.size(), 4u);
    EXPECT_EQ(myEngine->myErrors[0].myCode, 6);
    EXPECT_EQ(myEngine->myErrors[0].myData, f2);
    EXPECT_EQ(myEngine->myErrors[1].myCode, 7);
    EXPECT_EQ(myEngine->myErrors[1].myData, root);
    EXPECT_EQ(myEngine->myErrors[1].myMessage, "Force2");
    EXPECT_EQ(myEngine->myErrors[1].mySeverity, UT_ERROR_WARNING);
    EXPECT_EQ(myEngine->myErrors[2].myData, nested);
    EXPECT_EQ(myEngine->myErrors[3].myData, box);
    EXPECT_EQ(myEngine->myErrors[3].myMessage, "Inner");
    for (const SimTestEngine::Error &e : myEngine->myErrors)
        EXPECT_EQ(e.myRoot, r);
    (void)f1;

    // A name that matches but a type that does not is not taken.
    SIM_DataHint hint("SIM_TestRoot", "SIM_TestCounted", "Box", -1);
    EXPECT_FALSE(hint.getDataIsExpected(box, UT_String("Box")));
    EXPECT_TRUE(hint.getDataIsExpected(f1, UT_String("Box")));

    UT_StringArray subtypes;
    UT_IntArray tohint, maxcounts;
    SIM_DataHint::getAllSubdataTypes("SIM_TestRoot", subtypes, tohint, maxcounts);
    ASSERT_EQ(subtypes.entries(), 1);
    EXPECT_EQ(subtypes(0), "SIM_TestCounted");
    // tohint holds an index into the hint arrays, so the count is reached in two steps. The Box
    // hint names no type and therefore adds no subtype.
    ASSERT_EQ(tohint.entries(), 1u);
    EXPECT_EQ(maxcounts(tohint(0)), 1);
}

} // namespace
