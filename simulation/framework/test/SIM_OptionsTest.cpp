/*
 * Tests option sets, how items hold them and where their values come from. It follows a set from
 * the defaults built by a node description, through the copy each item gets, to changes that must
 * reach the owning item and the engine's memory total but no other item. It also turns point
 * attributes of different types and sizes into options and checks the type names, defaults and
 * shared parameter names of several small data types. Items come from the fixture's engine by type
 * name, while free-standing sets are used where no owner is wanted.
 */
#include "SimTestTypes.h"

#include "GB_Attribute.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "SIM_ActiveValue.h"
#include "SIM_BlendFactor.h"
#include "SIM_Container.h"
#include "SIM_DopDescription.h"
#include "SIM_EmptyData.h"
#include "SIM_Options.h"
#include "SIM_PRMShared.h"

#include <cstring>
#include <thread>
#include <vector>

namespace
{

class SIM_OptionsTest : public SimFrameworkTest
{
};

TEST_F(SIM_OptionsTest, ChangesReachTheOwnerOnly)
{
    SIM_EmptyData *d = static_cast<SIM_EmptyData *>(make("SIM_EmptyData"));
    EXPECT_EQ(d->getData().getNumOptions(), 0);
    d->getData().setOptionI("a", 1);
    // Asking for the sizes now means that any stored total is already in place before the changes
    // below, so a total that is not counted again would show.
    d->getMemorySize();
    myEngine->getTotalMemorySize();

    // A copy has no owner: changing it leaves the item alone.
    SIM_Options copy(d->getData());
    EXPECT_EQ(copy.getOwner(), nullptr);
    EXPECT_EQ(copy.getOptionI("a"), 1);
    const UT_Guid id = d->getUniqueId();
    const int64 before = myEngine->getTotalMemorySize();
    // The 4000 characters go into the free copy, so the engine's total must not move.
    copy.setOptionS("big", std::string(4000, 'x').c_str());
    EXPECT_EQ(myEngine->getTotalMemorySize(), before);

    // Assigning into the item's set keeps the owner: the item sees it and
    // its memory size is counted again.
    d->getData() = copy;
    // The source has no owner, and assigning it must not carry that null over to the item's set.
    EXPECT_NE(d->getData().getOwner(), nullptr);
    // The text is 4000 characters long; the bound of 3000 leaves room for how the set stores it
    // and for what it replaces.
    EXPECT_GT(myEngine->getTotalMemorySize(), before + 3000);
    // The item was changed in place, so it keeps its unique id.
    EXPECT_EQ(d->getUniqueId(), id);

    // Defaults come from the node description's templates.
    SIM_Data *t = make("SIM_TestOptData");
    const SIM_Options *o = t->getOptionsPointer();
    EXPECT_EQ(o->getOptionI("count"), 3);
    EXPECT_FALSE(o->getOptionB("flag"));
    EXPECT_EQ(o->getOptionF("scale"), 0.25);
    UT_String label;
    o->getOptionS("label", label);
    EXPECT_EQ(label, "hello");
    EXPECT_EQ(o->getOptionV3("t"), UT_Vector3(1, 2, 3));
}

TEST_F(SIM_OptionsTest, DefaultsAreBuiltOncePerDescription)
{
    // Threads asking at once share one set, kept by the description.
    const SIM_DopDescription *desc = SIM_TestOptData::getDescription();
    const SIM_Options *seen[4] = {};
    std::vector<std::thread> threads;
    // Each thread writes its own element of `seen`, so the array needs no lock, and it is read
    // only after the joins.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { seen[i] = desc->getParmDefaults(); });
    for (std::thread &t : threads)
        t.join();
    ASSERT_NE(seen[0], nullptr);
    // Pointers are compared, not values: two equal sets would mean that the defaults had been
    // built twice.
    for (const SIM_Options *o : seen)
        EXPECT_EQ(o, seen[0]);
    EXPECT_EQ(seen[0]->getOptionI("count"), 3);
    // A description without parameters gives an empty set and not a null pointer.
    EXPECT_EQ(SIM_Data::getEmptyDopDescription()->getParmDefaults()->getNumOptions(), 0);

    // Items copy the defaults: a changed item leaves them, and the next item,
    // as they were; so does a load that starts again from the defaults.
    SIM_TestOptData *a = static_cast<SIM_TestOptData *>(make("SIM_TestOptData"));
    a->getOptions().setOptionI("count", 9);
    a->getOptions().setOptionI("extra", 1);
    EXPECT_EQ(seen[0]->getOptionI("count"), 3);
    EXPECT_FALSE(seen[0]->hasOption("extra"));
    SIM_Data *b = make("SIM_TestOptData");
    EXPECT_EQ(b->getOptionsPointer()->getOptionI("count"), 3);
    // Starting again drops what the defaults do not have: count goes from 9 back to 3 and "extra"
    // disappears.
    a->initialize(SIM_SUBDATA_CLEAR_AND_SHARE);
    EXPECT_EQ(a->getOptionsPointer()->getOptionI("count"), 3);
    EXPECT_FALSE(a->getOptionsPointer()->hasOption("extra"));
}

TEST_F(SIM_OptionsTest, PointAttributesByTypeAndSize)
{
    GU_Detail gdp;
    // Sizes are in bytes, and for floats the number of components picks the option type: 12 bytes
    // are 3 floats and give a vector, 36 are 9 and give a 3x3 matrix. Five floats (20 bytes) match
    // no option type, so they and the mixed attribute are expected to stay invalid.
    struct Case
    {
        const char *name;
        int size;
        GB_AttribType type;
        UT_OptionType expect;
    } cases[] = {
        {"f1", 4, GB_ATTRIB_FLOAT, UT_OPTION_FPREAL},
        {"f2", 8, GB_ATTRIB_FLOAT, UT_OPTION_VECTOR2},
        {"f3", 12, GB_ATTRIB_FLOAT, UT_OPTION_VECTOR3},
        {"f4", 16, GB_ATTRIB_FLOAT, UT_OPTION_QUATERNION},
        {"f9", 36, GB_ATTRIB_FLOAT, UT_OPTION_MATRIX3},
        {"f16", 64, GB_ATTRIB_FLOAT, UT_OPTION_MATRIX4},
        {"f5", 20, GB_ATTRIB_FLOAT, UT_OPTION_INVALID},
        {"i1", 4, GB_ATTRIB_INT, UT_OPTION_INT},
        {"s", 6, GB_ATTRIB_STRING, UT_OPTION_STRING},
        {"idx", 4, GB_ATTRIB_INDEX, UT_OPTION_STRING},
        {"v", 12, GB_ATTRIB_VECTOR, UT_OPTION_VECTOR3},
        {"m", 8, GB_ATTRIB_MIXED, UT_OPTION_INVALID},
    };
    // Serves as the default value of each attribute, so it must be at least as long as the largest
    // one, the 64 bytes of "f16".
    std::vector<char> zeros(64, 0);
    for (const Case &c : cases)
        ASSERT_GE(gdp.pointAttribs().append(c.name, c.size, c.type, zeros.data()), 0) << c.name;
    GEO_Point *pt = gdp.insertPoint();
    GB_Attribute *idx = gdp.pointAttribs().find("idx");
    // An index attribute stores a number on the point and keeps the text in a table of its own;
    // the option has to hold the text.
    int entry = idx->addIndex("chosen");
    *pt->castAttribData<int32>(idx->getOffset()) = entry;
    // The six characters fill the attribute with no terminating null, so the text must be ended by
    // the attribute's size.
    std::memcpy(pt->castAttribData<char>(gdp.pointAttribs().find("s")->getOffset()), "abcdef", 6);
    // Only the third component is written; the other two keep the zero default, which gives (0, 0,
    // 4.5).
    pt->castAttribData<fpreal32>(gdp.pointAttribs().find("f3")->getOffset())[2] = 4.5f;

    SIM_Options opts;
    for (const Case &c : cases)
    {
        GB_Attribute *a = gdp.pointAttribs().find(c.name);
        opts.setOptionFromPointAttribute(*pt, *a, a->getOffset());
        EXPECT_EQ(opts.getOptionType(c.name), c.expect) << c.name;
    }
    UT_String text;
    opts.getOptionS("s", text);
    EXPECT_EQ(text, "abcdef");
    opts.getOptionS("idx", text);
    EXPECT_EQ(text, "chosen");
    EXPECT_EQ(opts.getOptionV3("f3"), UT_Vector3(0, 0, 4.5f));

    // An index outside the table sets a null string.
    *pt->castAttribData<int32>(idx->getOffset()) = 99;
    // The option held "chosen" until now. The old text has to go, but the option itself stays and
    // is still a string.
    opts.setOptionFromPointAttribute(*pt, *idx, idx->getOffset());
    opts.getOptionS("idx", text);
    EXPECT_EQ(text.buffer(), nullptr);
    EXPECT_EQ(opts.getOptionType("idx"), UT_OPTION_STRING);
}

TEST_F(SIM_OptionsTest, SimpleTypes)
{
    SIM_Data *alt = make("SIM_ContainerAlt");
    // A type counts as its own type and as each of its bases.
    for (const char *t : {"SIM_ContainerAlt", "SIM_Container", "SIM_Data"})
        EXPECT_TRUE(alt->getIsOfType(t)) << t;
    EXPECT_FALSE(alt->getIsOfType("SIM_EmptyData"));
    EXPECT_TRUE(alt->getIsAlternateRepresentation());
    EXPECT_FALSE(myEngine->getDopDescription("SIM_ContainerAlt")->getCreateDop());
    EXPECT_STREQ(myEngine->getDescription("SIM_EmptyData"), "Empty Data");

    // Active value: 1 by default; below 1 - 1e-5 counts as inactive.
    SIM_ActiveValue *active = static_cast<SIM_ActiveValue *>(make("SIM_ActiveValue"));
    EXPECT_EQ(active->getActive(), 1.0);
    EXPECT_STREQ(myEngine->getDopDescription("SIM_ActiveValue")->getDataName(),
                 "SolverParms/ActiveValue");

    // Blend factors take a unique name by default.
    SIM_BlendFactor *blend = static_cast<SIM_BlendFactor *>(make("SIM_BlendFactor"));
    EXPECT_EQ(blend->getBlend(), 0.0);
    EXPECT_FALSE(blend->getUseBlendedData());
    const SIM_DopDescription *bd = myEngine->getDopDescription("SIM_BlendFactor");
    EXPECT_EQ(bd->getDefaultUniqueDataName(), 1);
    EXPECT_EQ(myEngine->getDopDescription("SIM_ActiveValue")->getDefaultUniqueDataName(), 0);

    // Shared names.
    EXPECT_STREQ(SIMactiveName.getToken(), "active");
    EXPECT_STREQ(SIMisForDisplayName.getLabel(), "Display Geometry");
    EXPECT_STREQ(SIMfordisplayName.getLabel(), "Display");
    // The positions are part of the test: entry 5 is the last choice and entry 6 the end marker,
    // so a choice added to or taken from the table changes these lines.
    EXPECT_STREQ(SIMcolliderlabelChoices[5].getToken(), "ThinPlate");
    EXPECT_TRUE(SIMcolliderlabelChoices[6].isListEnd());
    // Index 1 is the y axis, so gravity points down along y by default.
    EXPECT_EQ(SIMgravityDefaults[1].getFloat(), -9.80665);
    EXPECT_STREQ(SIMobsoleteAnchorParms[1].getToken(), "iscurrentanchor");
    EXPECT_TRUE(SIMobsoleteAnchorParms[2].isTerminator());
}

} // namespace
