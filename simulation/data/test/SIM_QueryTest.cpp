/*
 * Checks what items and plain arrays answer when asked for a value by record name, row and field
 * name. Items come from the fixture and are read through getQueryObject(), some after their
 * options or transform have been changed, so the queries have to see the current values.
 * SIM_QueryArrays is filled by hand from local arrays instead. Reads within a test share an
 * out-variable, so their order matters.
 */
#include "SimDataTest.h"

#include "SIM_GeometryCopy.h"
#include "SIM_PositionSimple.h"
#include "SIM_Query.h"
#include "SIM_QueryArrays.h"
#include "UT_BitArray.h"
#include "UT_InfoTree.h"
#include "UT_IntArray.h"
#include "UT_OptionEntry.h"
#include "UT_StringArray.h"

TEST_F(SimDataTest, QuerySuffixes)
{
    SIM_PositionSimple *pos = makeAs<SIM_PositionSimple>("SIM_PositionSimple");
    pos->getOptions().setOptionV3("t", UT_Vector3(4, 5, 6));
    const SIM_Query &q = pos->getQueryObject();
    fpreal32 v = -1;
    EXPECT_TRUE(q.getFieldFloat("Options", 0, "tx", v));
    EXPECT_EQ(v, 4.0f);
    // A three-component vector has no w. The read fails but still writes v, taking it from 4 to 0,
    // while the type lookup for the same name answers with the type of the whole vector.
    EXPECT_FALSE(q.getFieldFloat("Options", 0, "tw", v));
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(q.getFieldTypeByName("Options", "tw"), UT_OPTION_VECTOR3);
    EXPECT_EQ(q.getFieldTypeByName("Options", "tz"), UT_OPTION_FPREAL);
    EXPECT_EQ(q.getFieldTypeByName("Options", "nothing"), UT_OPTION_INVALID);

    // The identity orientation reads as zero angles, by "r" and "orientr".
    UT_String text;
    EXPECT_TRUE(q.getFieldString("Options", 0, "r", text));
    UT_String same;
    EXPECT_TRUE(q.getFieldString("Options", 0, "orientr", same));
    EXPECT_EQ(text, same);
    EXPECT_EQ(q.getFieldTypeByName("Options", "r"), UT_OPTION_VECTOR3);
    EXPECT_TRUE(q.getFieldFloat("Options", 0, "orientw", v));
    EXPECT_EQ(v, 1.0f);
    pos->getOptions().setOptionV3("r", UT_Vector3(0, 0, 30));
    EXPECT_TRUE(q.getFieldFloat("Options", 0, "rz", v));
    EXPECT_NEAR(v, 30.0f, 1e-3f);
    // A one-character name is only ever itself.
    EXPECT_FALSE(q.getFieldFloat("Options", 0, "x", v));

    // Matrix suffixes: row digit, then column digit.
    SIM_GeometryCopy *geo = makeAs<SIM_GeometryCopy>("SIM_GeometryCopy");
    UT_DMatrix4 *m = geo->lockTransform();
    // Element (row, column) holds 4 * row + column, and the suffix digits count from one. So
    // transform23 is (1, 2), which holds 6, and transform41 is (3, 0), which holds 12.
    for (int i = 0; i < 16; ++i)
        (*m)(i / 4, i % 4) = i;
    geo->releaseTransform();
    const SIM_Query &gq = geo->getQueryObject();
    EXPECT_TRUE(gq.getFieldFloat("Transform", 0, "transform23", v));
    EXPECT_EQ(v, 6.0f);
    EXPECT_TRUE(gq.getFieldFloat("Transform", 0, "transform41", v));
    EXPECT_EQ(v, 12.0f);
    EXPECT_FALSE(gq.getFieldFloat("Transform", 0, "transform51", v));
    // The transform is a single record, so only row 0 can be read.
    EXPECT_FALSE(gq.getFieldFloat("Transform", 1, "transform11", v));

    // Record types in order: Basic, Options, Transform.
    ASSERT_EQ(gq.getNumRecordTypes(), 3);
    EXPECT_STREQ(gq.getRecordTypeName(2), "Transform");
    EXPECT_TRUE(gq.getFieldString("Basic", 0, "datatype", text));
    EXPECT_EQ(text, "SIM_GeometryCopy");
}

TEST_F(SimDataTest, FloatNamesAndInfoTree)
{
    SIM_PositionSimple *pos = makeAs<SIM_PositionSimple>("SIM_PositionSimple");
    const SIM_Query &q = pos->getQueryObject();
    UT_StringArray names;
    UT_RefArray<UT_OptionType> types;
    UT_IntArray indices;
    q.getAllFieldFloatNames("Options", names, types, indices);
    // t and p give x, y, z each; orient its eight; then rx, ry, rz.
    ASSERT_EQ(names.entries(), 3 + 3 + 8 + 3);
    EXPECT_EQ(names(names.entries() - 3), "rx");
    // The index is not the place in the list: rx stands at 14 of 0 to 16 but has index 4, and rz
    // at 16 has 6.
    EXPECT_EQ(indices((unsigned)names.entries() - 3), 4);
    EXPECT_EQ(indices((unsigned)names.entries() - 1), 6);

    UT_InfoTree tree;
    q.getInfoTree(tree, "Basic");
    ASSERT_EQ(tree.getNumColumns(), 2);
    EXPECT_STREQ(tree.getColumnHeading(0), "Property");
    EXPECT_EQ(tree.getNumRows(), 7);
    EXPECT_STREQ(tree.getRow(0)->getText(0), "datatype");
    EXPECT_STREQ(tree.getRow(0)->getText(1), "SIM_PositionSimple");
    // A tree with headings already gets none added.
    q.getInfoTree(tree, "Options");
    EXPECT_EQ(tree.getNumColumns(), 2);
}

TEST_F(SimDataTest, ArrayQueries)
{
    UT_BitArray bits(2);
    bits.setBit(1, true);
    UT_IntArray ints;
    ints.append(5);
    ints.append(6);
    UT_StringArray empty;
    SIM_QueryArrays q(nullptr);
    q.addArray("Recs", "on", &bits);
    q.addArray("Recs", "n", &ints);
    q.addArray("None", "s", &empty);
    // Asking for a record that was never added creates it with no rows, which is why three types
    // are counted below.
    q.getRecord("Nothing");
    EXPECT_EQ(q.getNumRecordTypes(), 3);
    EXPECT_EQ(q.getNumRecords("Recs"), 2);
    EXPECT_EQ(q.getNumRecords("Nothing"), 0);
    fpreal32 v = 0;
    EXPECT_TRUE(q.getFieldFloat("Recs", 1, "on", v));
    EXPECT_EQ(v, 1.0f);
    EXPECT_TRUE(q.getFieldFloat("Recs", 0, "n", v));
    EXPECT_EQ(v, 5.0f);
    // Both arrays have two entries, so row 2 is one past the end.
    EXPECT_FALSE(q.getFieldFloat("Recs", 2, "n", v));
    EXPECT_EQ(q.getFieldType("Recs", 5), UT_OPTION_INVALID);
}
