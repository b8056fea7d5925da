/*
 * Pins down the parameter tables of the two wire data types and the values that new data starts
 * with. Two helpers compare a SIM_DopDescription and its PRM_Template list with expected rows, and
 * the table tests pass them the description of each type. The last test creates both kinds of data
 * on an object and reads their options and type casts. Renaming, reordering or adding a parameter,
 * or changing a default or range, means changing the rows here too.
 */
#include "WireTest.h"

#include "PRM_Default.h"
#include "PRM_Range.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_Object.h"
#include "WIRE_ForceModel.h"
#include "WIRE_PhysicalParms.h"

#include <cstring>

namespace
{
// One expected parameter. The flag, min and max fields are compared only when hasRange is true;
// the other rows fill them with zeros.
struct ParmRow
{
    const char *token;
    const char *label;
    fpreal64 def;
    int minflag;
    fpreal64 min;
    int maxflag;
    fpreal64 max;
    bool hasRange;
};

// Rows are matched by position, so the order of the parameters counts.
void
expectTemplates(const PRM_Template *t, const std::vector<ParmRow> &rows)
{
    // The count is checked first because the loop indexes the template list by row. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(PRM_Template::countTemplates(t), (int)rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const ParmRow &r = rows[i];
        EXPECT_STREQ(t[i].getToken(), r.token);
        EXPECT_STREQ(t[i].getLabel(), r.label);
        EXPECT_DOUBLE_EQ(t[i].getDefaultFloat(0), r.def) << r.token;
        const PRM_Range *range = t[i].getRangePtr();
        // A range that is present but not expected fails too. This also stops before the null
        // pointer could be used.
        ASSERT_EQ(range != nullptr, r.hasRange) << r.token;
        if (!range)
            continue;
        EXPECT_EQ((int)range->getMinFlag(), r.minflag) << r.token;
        EXPECT_DOUBLE_EQ(range->getMin(), r.min) << r.token;
        EXPECT_EQ((int)range->getMaxFlag(), r.maxflag) << r.token;
        EXPECT_DOUBLE_EQ(range->getMax(), r.max) << r.token;
    }
}

void
expectDescription(const SIM_DopDescription *d, const char *node, const char *label,
                  const char *data, const char *type)
{
    // Stops the helper on null, since every check below goes through the pointer.
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->getCreateDop());
    EXPECT_STREQ(d->getDopName(), node);
    EXPECT_STREQ(d->getDopEnglish(), label);
    EXPECT_STREQ(d->getDataName(), data);
    EXPECT_STREQ(d->getDataTypeName(), type);
}
} // namespace

// Adds nothing to WireTest; it only gives these tests a suite name of their own.
class WireParmsTest : public WireTest
{
};

TEST_F(WireParmsTest, PhysicalParmsTable)
{
    const SIM_DopDescription *d = WIRE_PhysicalParms::getPhysicalParmsDopDescription();
    // Repeated calls must return the same description object, not a fresh copy.
    EXPECT_EQ(d, WIRE_PhysicalParms::getPhysicalParmsDopDescription());
    expectDescription(d, "wirephysparms", "Wire Physical Parameters", "PhysicalParms",
                      "WIRE_PhysicalParms");
    // Toggles are compared as numbers, so computemass being on reads as 1. Width is the only
    // ranged row with a minimum flag of 1 instead of 3, and dynamicfriction the only one with a
    // maximum flag of 3.
    expectTemplates(d->getTemplates(),
                    {{"computemass", "Compute Mass", 1, 0, 0, 0, 0, false},
                     {"density", "Density", 1000, 3, 0.00001, 1, 1000, true},
                     {"mass", "Mass", 1, 3, 0.00001, 1, 10, true},
                     {"width", "Width", 0.01, 1, 0.00001, 1, 10, true},
                     {"bounce", "Bounce", 0.5, 0, 0, 0, 0, false},
                     {"friction", "Friction", 1, 3, 0, 1, 1, true},
                     {"dynamicfriction", "Dynamic Friction Scale", 1, 3, 0, 3, 1, true}});
}

TEST_F(WireParmsTest, ForceModelTable)
{
    const SIM_DopDescription *d = WIRE_ForceModel::getForceModelDopDescription();
    EXPECT_EQ(d, WIRE_ForceModel::getForceModelDopDescription());
    expectDescription(d, "wireforcemodel", "Wire Force Model", "ForceModel", "WIRE_ForceModel");
    // The four constants share the same flags and a minimum of 0; the angular ones have an upper
    // bound of 10 instead of 1000.
    expectTemplates(d->getTemplates(),
                    {{"klinear", "Linear Spring Constant", 100, 3, 0, 1, 1000, true},
                     {"damplinear", "Linear Damping Constant", 0, 3, 0, 1, 1000, true},
                     {"kangular", "Angular Spring Constant", 1, 3, 0, 1, 10, true},
                     {"dampangular", "Angular Damping Constant", 0, 3, 0, 1, 10, true},
                     {"adjustforlength", "Adjust For Length", 1, 0, 0, 0, 0, false}});
}

TEST_F(WireParmsTest, ItemsStartAtDefaultsAndCast)
{
    SIM_Object *obj = newObject();
    SIM_Data *pp = subData(obj, "PhysicalParms", "WIRE_PhysicalParms");
    SIM_Data *fm = subData(obj, "ForceModel", "WIRE_ForceModel");
    ASSERT_TRUE(pp && fm);
    // The wire parameters must also be reachable under the base type name, so code that knows only
    // SIM_PhysicalParms can use them. The force model must refuse that cast.
    EXPECT_NE(SIM_Data::castPointerToType(pp, "SIM_PhysicalParms"), nullptr);
    EXPECT_NE(SIM_Data::castPointerToType(pp, "WIRE_PhysicalParms"), nullptr);
    EXPECT_EQ(SIM_Data::castPointerToType(fm, "SIM_PhysicalParms"), nullptr);
    const UT_Options &po =
        static_cast<WIRE_PhysicalParms *>(SIM_Data::castPointerToType(pp, "WIRE_PhysicalParms"))
            ->getOptions();
    // Nothing has been set on this data, so these values show that the table defaults are in the
    // options from creation.
    EXPECT_TRUE(po.getOptionB("computemass"));
    // Options return double precision; the value is narrowed so that it compares with the float
    // literal.
    EXPECT_FLOAT_EQ((fpreal32)po.getOptionF("width"), 0.01f);
    EXPECT_FLOAT_EQ((fpreal32)po.getOptionF("bounce"), 0.5f);
    const UT_Options &fo =
        static_cast<WIRE_ForceModel *>(SIM_Data::castPointerToType(fm, "WIRE_ForceModel"))
            ->getOptions();
    EXPECT_FLOAT_EQ((fpreal32)fo.getOptionF("klinear"), 100.0f);
    EXPECT_TRUE(fo.getOptionB("adjustforlength"));
}
