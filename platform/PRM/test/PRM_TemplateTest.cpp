/*
 * Checks parameter templates, choice menus and parameter lists against one small static table. The
 * table has four templates and a terminator, so positions 0 to 3 are expected values in both the
 * template test and the list test, and moving an entry breaks both. The names, defaults, menu and
 * disable list are defined ahead of the table because its templates take their addresses. Shared
 * ranges and menus are checked by value, and a callback covers menus built on demand.
 */
#include "PRM_ChoiceList.h"
#include "PRM_DisableList.h"
#include "PRM_Parm.h"
#include "PRM_ParmList.h"
#include "PRM_Range.h"
#include "PRM_Shared.h"
#include "PRM_SpareData.h"
#include "PRM_Template.h"
#include "UT_String.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

PRM_Name theActiveName("active", "Active");
PRM_Name thePosName("t", "Position");
PRM_Name theLabelName("colliderlabel", "Collider Finder Label");
PRM_Name theModeName("mode", "Mode");
PRM_Default theLabelDefault(0, "None");
// The empty name closes the items, so "first", "second" and "third" have the indices 0, 1 and 2.
PRM_Name theModeItems[] = {PRM_Name("first", "First"), PRM_Name("second", "Second"),
                           PRM_Name("third", "Third"), PRM_Name()};
PRM_ChoiceList theModeMenu(PRM_CHOICELIST_SINGLE, theModeItems);
// The default names its item by token. The list test expects the parameter to start at 2, the
// index of "third", and not at the 0 given here.
PRM_Default theModeDefault(0, "third");
PRM_DisableList theDisable("{ showguide 0 }");

PRM_Template theTemplates[] = {
    PRM_Template(PRM_FLT_J, 1, &theActiveName, PRMoneDefaults, nullptr, &PRMsofttoggleRange),
    PRM_Template(PRM_XYZ_J, 3, &thePosName, PRMzeroDefaults, nullptr, nullptr, nullptr,
                 &PRM_SpareData::unitsLength),
    PRM_Template(PRM_STRING, PRM_TYPE_DYNAMIC_PATH, PRM_EXPORT_MED, 1, &theLabelName,
                 &theLabelDefault, nullptr, nullptr, nullptr, nullptr, 1, "help", &theDisable),
    PRM_Template(PRM_ORD, 1, &theModeName, &theModeDefault, &theModeMenu),
    PRM_Template()};

TEST(PRM_Template, ListsAndAccessors)
{
    EXPECT_EQ(PRM_Template::countTemplates(theTemplates), 4);
    EXPECT_EQ(PRM_Template::countTemplates(nullptr), 0);
    EXPECT_TRUE(theTemplates[4].isTerminator());
    EXPECT_TRUE(theTemplates[4].getType() == PRM_LIST_TERMINATOR);
    EXPECT_EQ(PRM_Template::findTemplateIndex(theTemplates, "mode"), 3);
    EXPECT_EQ(PRM_Template::findTemplateIndex(theTemplates, "missing"), -1);

    const PRM_Template &pos = theTemplates[1];
    EXPECT_STREQ(pos.getToken(), "t");
    EXPECT_STREQ(pos.getLabel(), "Position");
    EXPECT_EQ(pos.getVectorSize(), 3);
    EXPECT_DOUBLE_EQ(pos.getDefaultFloat(2), 0.0);
    EXPECT_STREQ(pos.getSparePtr()->getUnits(), "m1");

    const PRM_Template &label = theTemplates[2];
    EXPECT_EQ(label.getTypeExtended(), PRM_TYPE_DYNAMIC_PATH);
    EXPECT_EQ(label.getExportLevel(), PRM_EXPORT_MED);
    EXPECT_STREQ(label.getDefault(0)->getString(), "None");
    EXPECT_STREQ(label.getDisableList()->getRules(), "{ showguide 0 }");
    EXPECT_STREQ(label.getHelpText(), "help");
    EXPECT_EQ(label.getDefault(0)->getStringMeaning(), CH_STRING_LITERAL);
}

TEST(PRM_Template, TypesCombine)
{
    const PRM_Type hidden = PRM_XYZ_J | PRM_TYPE_INVISIBLE;
    // The invisible flag carries no basic kind of its own, so combining it leaves the low byte at
    // the float kind and the type tests still hold.
    EXPECT_TRUE(hidden.isFloatType());
    EXPECT_TRUE(hidden.isInvisible());
    EXPECT_TRUE(hidden.hasAll(PRM_XYZ_J));
    EXPECT_FALSE(PRM_XYZ_J.isInvisible());
    EXPECT_TRUE(PRM_INT_XYZ_J.isIntegerType());
    EXPECT_FALSE(PRM_XYZ_J.isIntegerType());
    EXPECT_TRUE(PRM_TOGGLE.isToggle());
    EXPECT_TRUE(PRM_TOGGLE.isOrdinalType());
    EXPECT_FALSE(PRM_ORD.isToggle());
    EXPECT_TRUE(PRM_STRING.isStringType());
    EXPECT_TRUE(PRM_SWITCHER.isSwitcher());
    // The two types differ only in the animated bit, and equality compares every bit.
    EXPECT_TRUE(PRM_FLT != PRM_FLT_J);
}

TEST(PRM_Template, SharedTablesAndMenus)
{
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(PRMzeroDefaults[i].getFloat(), 0.0);
        EXPECT_EQ(PRMoneDefaults[i].getFloat(), 1.0);
        // The comparison is exact, so the table has to yield the same double as the literal 0.1; a
        // value rounded to single precision would fail.
        EXPECT_EQ(PRMpointOneDefaults[i].getFloat(), 0.1);
    }
    EXPECT_EQ(PRMyaxisDefaults[1].getFloat(), 1.0);
    EXPECT_EQ(PRMyaxisDefaults[0].getFloat(), 0.0);
    EXPECT_GT(PRMfitToleranceDefault.getFloat(), 0.0);

    // Restricting bounds hold values; slider bounds do not.
    EXPECT_EQ(PRMnonNegativeRange.clamp(-1.0), 0.0);
    EXPECT_EQ(PRMnonNegativeRange.clamp(50.0), 50.0);
    EXPECT_EQ(PRMsofttoggleRange.clamp(2.0), 1.0);
    // This range has the same upper end as the one above, but its ends only guide the slider, so
    // 2.0 passes through unchanged.
    EXPECT_EQ(PRMunitRange.clamp(2.0), 2.0);
    EXPECT_EQ(PRMunitRange.getMinFlag(), PRM_RANGE_UI);

    EXPECT_EQ(PRMplaneMenu.getNumItems(), 3);
    EXPECT_EQ(PRMplaneMenu.getType(), 0x1001);
    EXPECT_TRUE(PRMplaneMenu.isExclusive());
    EXPECT_EQ(PRMxyzMenu.findItemIndex("zyx"), 5);
    EXPECT_EQ(PRMtrsMenu.findItemIndex("srt"), 0);
    EXPECT_EQ(PRMtrsMenu.getItem(6), nullptr);
    EXPECT_STREQ(PRMplaneMenu.getItem(2)->getToken(), "zx");

    PRM_Name names[3];
    // Room for three names gives two items, since the last slot is kept for the end marker.
    EXPECT_EQ(PRMxyzMenu.getChoiceNames(names, 3), 2);
    EXPECT_STREQ(names[1].getToken(), "xzy");
    EXPECT_TRUE(names[2].isListEnd());
}

const char *const theTypeNames[] = {"SIM_A", "SIM_B", "SIM_C", "SIM_D"};

void
fillMenu(void *, PRM_Name *names, int size, const PRM_SpareData *, PRM_Parm *)
{
    int n = 0;
    // Stopping at size - 1 leaves a slot for the end marker. With size 2 only SIM_A is written, n
    // ends at 1, and the marker goes into names[1].
    for (; n < 4 && n < size - 1; ++n)
        names[n].setTokenAndLabel(theTypeNames[n], theTypeNames[n]);
    names[n].setAsListEnd();
}

TEST(PRM_Template, GeneratedMenu)
{
    PRM_ChoiceList menu(PRM_CHOICELIST_REPLACE, &fillMenu);
    PRM_Name names[8];
    EXPECT_EQ(menu.getChoiceNames(names, 8), 4);
    EXPECT_STREQ(names[3].getToken(), "SIM_D");
    // A short buffer still ends with the marker.
    EXPECT_EQ(menu.getChoiceNames(names, 2), 1);
    EXPECT_TRUE(names[1].isListEnd());
    // A generated menu has no fixed items to count, even after the callback has filled a buffer.
    EXPECT_EQ(menu.getNumItems(), 0);
}

TEST(PRM_ParmList, IndexValuesAndDefaults)
{
    PRM_ParmList list(theTemplates);
    ASSERT_EQ(list.getEntries(), 4);
    EXPECT_EQ(list.getParmIndex("active"), 0);
    EXPECT_EQ(list.getParmIndex("mode"), 3);
    // Tokens are matched with their case, so the label-like spelling finds nothing.
    EXPECT_EQ(list.getParmIndex("Mode"), -1);
    EXPECT_EQ(list.getParmIndex(""), -1);
    EXPECT_EQ(list.getParmIndex(nullptr), -1);
    EXPECT_EQ(list.getParmPtr(4), nullptr);
    EXPECT_EQ(list.getParmPtr(-1), nullptr);

    PRM_Parm *active = list.getParmPtr("active");
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->getFloat(0), 1.0);
    // The restricting range holds the value; an equal value is no change.
    EXPECT_TRUE(active->setFloat(0, 0.25));
    EXPECT_TRUE(active->setFloat(0, 5.0));
    EXPECT_EQ(active->getFloat(0), 1.0);
    // The comparison comes after clamping: 7.0 is held to 1.0, which is already stored, so nothing
    // changes and the call returns false.
    EXPECT_FALSE(active->setFloat(0, 7.0));
    EXPECT_TRUE(active->setFloat(0, 0.25));
    UT_String text;
    active->getString(text, 0);
    EXPECT_STREQ(text.buffer(), "0.25");

    PRM_Parm *pos = list.getParmPtr(1);
    EXPECT_EQ(pos->getVectorSize(), 3);
    EXPECT_TRUE(pos->setFloat(2, -3.5));
    EXPECT_EQ(pos->getFloat(2), -3.5);
    // A component past the vector size reads as zero, and writing it is refused.
    EXPECT_EQ(pos->getFloat(3), 0.0);
    EXPECT_FALSE(pos->setFloat(3, 1.0));

    PRM_Parm *label = list.getParmPtr(2);
    EXPECT_TRUE(label->isStringType());
    label->getString(text, 0);
    EXPECT_STREQ(text.buffer(), "None");
    EXPECT_TRUE(label->setString(0, "Cloth"));
    EXPECT_FALSE(label->setString(0, "Cloth"));
    label->getString(text, 0);
    EXPECT_STREQ(text.buffer(), "Cloth");

    // An ordinal default given by token is the item's index.
    EXPECT_EQ(list.getParmPtr(3)->getInt(0), 2);

    // A null template table stands for an empty list, so lookups simply find nothing.
    PRM_ParmList empty(nullptr);
    EXPECT_EQ(empty.getEntries(), 0);
    EXPECT_EQ(empty.getParmIndex("active"), -1);
}

} // namespace
