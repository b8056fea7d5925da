/*
 * Tests the list of impact records: adding, reading, removing, merging, filtering, saving and
 * querying them, and the static functions that work out impulses. One helper adds records that
 * differ just in the other object's id and the time, for tests about selection. The other adds one
 * record of each kind with distinct values, for tests about fields and packets. Packets are
 * compared as byte strings, which covers every saved field at once. Tests that damage a packet
 * start from a good one and change only the count or the length.
 */
#include "SimDataTest.h"

#include "SIM_Impacts.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_Query.h"
#include "UT_IStream.h"

#include <sstream>

class SIM_ImpactsTest : public SimDataTest
{
protected:
    SIM_Impacts *impacts() { return makeAs<SIM_Impacts>("SIM_Impacts"); }
    static void addAt(SIM_Impacts *i, int other, SIM_Time t)
    {
        i->addPositionImpact(UT_Vector3(1, 2, 3), UT_Vector3(0, 1, 0), 0.5f, other, -1, -1, 0, 0,
                             t, 0);
    }
    // Some records of every kind, with values in each field.
    static void fill(SIM_Impacts *i)
    {
        // The order matters to the tests: index 0 is the position impact, 1 the point impact and 2
        // the primitive impact. The time 1/3 has no exact binary form, so any change of precision
        // shows.
        i->addPositionImpact(UT_Vector3(1, 2, 3), UT_Vector3(0, 0, 1), 0.25f, 4, 5, 6, 0.1f,
                             0.2f, 1.0 / 3.0, 7);
        i->addPointImpact(UT_Vector3(-1, 0.5f, 2), UT_Vector3(1, 0, 0), 2.5f, 11, 12, -1, 13,
                          0.3f, 0.4f, 0.75, 0);
        // An impulse as small as 1e-7 comes back unchanged from the text form only if enough
        // digits are written.
        i->addPrimitiveImpact(UT_Vector3(0, 0, 0), UT_Vector3(0, -1, 0), 1e-7f, 21, 0.6f, 0.7f,
                              22, 23, 24, 0.8f, 0.9f, 2.0, 0x40000000);
    }
};

TEST_F(SIM_ImpactsTest, RecordsOfEachKind)
{
    SIM_Impacts *i = impacts();
    EXPECT_EQ(i->getNumImpacts(), 0);
    fill(i);
    ASSERT_EQ(i->getNumImpacts(), 3);
    // A position impact has neither a point nor a primitive: both numbers read -1, and u and v
    // read 0.
    EXPECT_EQ(i->getPointNumber(0), -1);
    EXPECT_EQ(i->getPrimitiveNumber(0), -1);
    EXPECT_EQ(i->getPrimitiveU(0), 0.0f);
    EXPECT_EQ(i->getPrimitiveV(0), 0.0f);
    EXPECT_EQ(i->getFlags(0), 7);
    EXPECT_EQ(i->getPointNumber(1), 11);
    EXPECT_EQ(i->getPrimitiveNumber(1), -1);
    EXPECT_EQ(i->getPointNumber(2), -1);
    EXPECT_EQ(i->getPrimitiveNumber(2), 21);
    EXPECT_EQ(i->getPrimitiveU(2), 0.6f);
    EXPECT_EQ(i->getOtherObjPrimitiveV(2), 0.9f);
    // Times are kept in single precision.
    EXPECT_EQ(i->getTime(0), (SIM_Time)(fpreal32)(1.0 / 3.0));
    // Reads past the end answer a zero record instead of reading outside.
    EXPECT_EQ(i->getImpulse(3), 0.0f);
    // A negative index is handled like one past the end. The id answered is -1, while impulse and
    // position are zero.
    EXPECT_EQ(i->getOtherObjId(-1), -1);
    EXPECT_EQ(i->getPosition(3), UT_Vector3(0, 0, 0));

    i->setImpulse(1, 9);
    EXPECT_EQ(i->getImpulse(1), 9.0f);
    // Later records move down by one, so the point impact with point 11 is now at index 0.
    i->removeImpact(0);
    EXPECT_EQ(i->getNumImpacts(), 2);
    EXPECT_EQ(i->getPointNumber(0), 11);
    i->removeLastImpact();
    i->removeLastImpact();
    // Two records were left, so this third call meets an empty list and must leave the count at 0.
    i->removeLastImpact();
    EXPECT_EQ(i->getNumImpacts(), 0);
}

TEST_F(SIM_ImpactsTest, MergesByTimeWindow)
{
    SIM_Impacts *src = impacts();
    addAt(src, 1, 2.0);
    addAt(src, 2, 1.00002);
    addAt(src, 3, 1.000005);
    addAt(src, 4, 2.00002);
    SIM_Impacts *dst = impacts();
    // The window excludes its start and includes its end, both with a small tolerance. 1.000005
    // counts as the start and is dropped, 1.00002 is kept, 2.0 is kept and 2.00002 is dropped. The
    // kept records stay in source order, so the ids are 1 and then 2.
    dst->mergeImpactsInTimeRange(*src, 1, 2);
    ASSERT_EQ(dst->getNumImpacts(), 2);
    EXPECT_EQ(dst->getOtherObjId(0), 1);
    EXPECT_EQ(dst->getOtherObjId(1), 2);

    // All four records are appended to the two already held, without a search for duplicates, so
    // ids 1 and 2 are now in the list twice.
    dst->mergeImpacts(*src);
    EXPECT_EQ(dst->getNumImpacts(), 6);
    // Merging an empty list changes nothing.
    SIM_Impacts *empty = impacts();
    const std::string before = packet(*dst);
    dst->mergeImpacts(*empty);
    EXPECT_EQ(packet(*dst), before);
}

TEST_F(SIM_ImpactsTest, KeepsOnlyImpactsForAffectors)
{
    SIM_Object *a = newObject();
    SIM_Object *b = newObject();
    SIM_ObjectArray affectors;
    affectors.append(a);
    affectors.append(b);
    SIM_Impacts *i = impacts();
    addAt(i, 99, 0);             // before the start: stays
    addAt(i, a->getObjectId(), 0);
    addAt(i, 99, 0);             // not an affector
    addAt(i, b->getObjectId(), 0); // excluded
    addAt(i, a->getObjectId(), 0);
    SIM_Impacts *same = impacts();
    // The filter edits its list in place, so the first call works on a copy and i stays whole for
    // the second.
    same->makeEqual(i, SIM_SUBDATA_CLEAR_AND_SHARE);
    // The start index 5 equals the count, so no record is examined and all five stay.
    same->keepOnlyImpactsForAffectors(affectors, b->getObjectId(), 5);
    EXPECT_EQ(same->getNumImpacts(), 5);
    // From index 1 on, only affectors other than b stay. Records 1 and 4 carry a's id and are
    // kept; 2 is no affector, and 3 is dropped although b is in the array. With record 0 that
    // makes three.
    i->keepOnlyImpactsForAffectors(affectors, b->getObjectId(), 1);
    ASSERT_EQ(i->getNumImpacts(), 3);
    EXPECT_EQ(i->getOtherObjId(0), 99);
    EXPECT_EQ(i->getOtherObjId(1), a->getObjectId());
    EXPECT_EQ(i->getOtherObjId(2), a->getObjectId());
}

TEST_F(SIM_ImpactsTest, RequiredImpulse)
{
    // These are responses to an impulse: the unit matrix acts as mass 1, and the zero matrix is a
    // side that no impulse moves.
    const UT_DMatrix3 unit(1.0), none(0.0);
    const UT_Vector3 n(0, 1, 0), at(0, 0, 0);
    // Approach at -0.5e-5: counted as separating.
    EXPECT_EQ(SIM_Impacts::getRequiredImpulse(unit, UT_Vector3(0, -0.5e-5f, 0), at, n, nullptr,
                                              -1, false, 0.5f, 1, 1),
              UT_Vector3(0, 0, 0));
    // Approach at -1 with bounce 0.5 against a fixed affector: the normal
    // velocity becomes +0.5 (unit mass: the impulse is the change).
    const UT_Vector3 j = SIM_Impacts::getRequiredImpulse(unit, UT_Vector3(0, -1, 0), at, n,
                                                         nullptr, -1, false, 0.5f, 1, 1);
    // Stopping the approach takes 1 and the rebound another 0.5, together 1.5.
    EXPECT_FLOAT_EQ(j.y(), 1.5f);
    EXPECT_FLOAT_EQ(-1 + j.y(), 0.5f);

    // Sliding: tangential 4, normal -1, no bounce.
    const UT_Vector3 v(4, -1, 0), target(0, 0, 0);
    // Friction 0: along the normal only.
    UT_Vector3 s =
        SIM_Impacts::getRequiredImpulse(target, unit, v, none, UT_Vector3(0, 0, 0), at, n, 0, 1);
    EXPECT_FLOAT_EQ(s.x(), 0);
    EXPECT_FLOAT_EQ(s.y(), 1);
    // Friction 0.5 with dynamic friction 3 (clamped to 1): the tangential
    // share is the full 0.5 of the normal part, against the motion.
    s = SIM_Impacts::getRequiredImpulse(target, unit, v, none, UT_Vector3(0, 0, 0), at, n, 0.5f,
                                        3);
    EXPECT_FLOAT_EQ(s.y(), 1);
    // The normal part is 1, so friction allows 0.5 * 1 = 0.5 along the surface. The sign is
    // negative because v runs towards +x.
    EXPECT_FLOAT_EQ(s.x(), -0.5f);
    // Sticking when friction holds it: the full impulse.
    s = SIM_Impacts::getRequiredImpulse(target, unit, v, none, UT_Vector3(0, 0, 0), at, n, 10, 1);
    // Friction 10 allows a tangential part of up to 10, more than the 4 needed, so the impulse
    // cancels v = (4, -1, 0) completely.
    EXPECT_FLOAT_EQ(s.x(), -4);
    EXPECT_FLOAT_EQ(s.y(), 1);

    // A response that cannot move along the cone direction (here only
    // along z): the slide denominator is zero, and no impulse results
    // instead of a division by zero.
    UT_DMatrix3 zonly(0.0);
    // Neither v nor n has a z part, so the cone direction lies in the xy plane and this matrix
    // turns it into zero.
    zonly(2, 2) = 1;
    s = SIM_Impacts::getRequiredImpulse(target, zonly, v, none, UT_Vector3(0, 0, 0), at, n, 0.5f,
                                        1);
    EXPECT_TRUE(std::isfinite(s.x()) && std::isfinite(s.y()) && std::isfinite(s.z()));
    EXPECT_EQ(s, UT_Vector3(0, 0, 0));

    fpreal32 normal;
    UT_Vector3 tangent;
    // The normal part is the dot product with n, here 2; what remains is (3, 2, 1) - 2 * (0, 1, 0)
    // = (3, 0, 1).
    SIM_Impacts::splitImpulse(UT_Vector3(3, 2, 1), n, normal, tangent);
    EXPECT_EQ(normal, 2.0f);
    EXPECT_EQ(tangent, UT_Vector3(3, 0, 1));
}

TEST_F(SIM_ImpactsTest, PacketsRoundTripBitForBit)
{
    SIM_Impacts *i = impacts();
    fill(i);
    const std::string bytes = packet(*i);
    SIM_Impacts *back = impacts();
    ASSERT_TRUE(loadPacket(*back, bytes));
    EXPECT_EQ(packet(*back), bytes);
    // Equal bytes alone would not show a value changed the same way in each save, so two fields
    // are also compared with what was put in.
    EXPECT_EQ(back->getImpulse(2), 1e-7f);
    EXPECT_EQ(back->getFlags(2), 0x40000000);

    // An empty list ends in the count 0.
    const std::string empty = packet(*impacts());
    EXPECT_EQ(empty.substr(empty.size() - 4), std::string(4, '\0'));

    // The record part in both forms.
    for (bool binary : {true, false})
    {
        std::ostringstream os;
        ASSERT_TRUE(i->saveRecords(os, binary));
        const std::string text = os.str();
        UT_IStream is(text.data(), (int64)text.size(),
                      binary ? UT_ISTREAM_BINARY : UT_ISTREAM_ASCII);
        SIM_Impacts *r = impacts();
        ASSERT_TRUE(r->loadRecords(is)) << binary;
        // Loading just the records into a new item gives the full packet again, so in both forms
        // nothing may be lost, not even the last bit of a float.
        EXPECT_EQ(packet(*r), bytes);
    }
}

TEST_F(SIM_ImpactsTest, BadCountsFailTheLoad)
{
    SIM_Impacts *i = impacts();
    fill(i);
    const std::string bytes = packet(*i);
    std::ostringstream records;
    i->saveRecords(records, true);
    // The records end the packet and begin with their four-byte count, so the difference in length
    // is the offset of that count.
    const size_t at = bytes.size() - records.str().size();
    struct Case
    {
        const char *what;
        // The length 4 is given because a string built from a plain character pointer would end at
        // the first zero byte. The high byte comes first: the first case is -2 and the second is
        // 4, one more than the three records present.
        std::string count;
    } cases[] = {{"negative", std::string("\xff\xff\xff\xfe", 4)},
                 {"past the end", std::string("\x00\x00\x00\x04", 4)},
                 {"absurd", std::string("\x7f\xff\xff\xff", 4)}};
    for (const Case &c : cases)
    {
        std::string bad = bytes;
        bad.replace(at, 4, c.count);
        SIM_Impacts *r = impacts();
        EXPECT_FALSE(loadPacket(*r, bad)) << c.what;
        // A failed load leaves the list empty. With the count 4, three whole records could be
        // read, but none of them may remain.
        EXPECT_EQ(r->getNumImpacts(), 0) << c.what;
    }
    SIM_Impacts *r = impacts();
    EXPECT_FALSE(loadPacket(*r, bytes.substr(0, bytes.size() - 1)));
}

TEST_F(SIM_ImpactsTest, QueryListsFourteenFields)
{
    SIM_Impacts *i = impacts();
    // The reference is taken while the list is empty and used again after it is filled, so the
    // query has to read the current records.
    const SIM_Query &q = i->getQueryObject();
    ASSERT_EQ(q.getNumRecordTypes(), 2);
    EXPECT_STREQ(q.getRecordTypeName(0), "Basic");
    EXPECT_STREQ(q.getRecordTypeName(1), "Impacts");
    EXPECT_EQ(q.getNumFields("Impacts"), 14);
    EXPECT_EQ(q.getNumRecords("Impacts"), 0);
    fpreal32 v = 1;
    EXPECT_FALSE(q.getFieldFloat("Impacts", 0, "impulse", v));

    fill(i);
    EXPECT_EQ(q.getNumRecords("Impacts"), 3);
    const char *const names[] = {"position", "normal", "impulse", "flags", "ptnum",
                                 "primnum", "primu", "primv", "otherobjid", "otherobjptnum",
                                 "otherobjprimnum", "otherobjprimu", "otherobjprimv", "time"};
    for (int f = 0; f < 14; ++f)
        EXPECT_STREQ(q.getFieldName("Impacts", f), names[f]);
    // A component of a vector field is read by adding its letter to the field name; record 1 has
    // the position (-1, 0.5, 2).
    EXPECT_TRUE(q.getFieldFloat("Impacts", 1, "positiony", v));
    EXPECT_EQ(v, 0.5f);
    EXPECT_TRUE(q.getFieldFloat("Impacts", 1, "ptnum", v));
    EXPECT_EQ(v, 11.0f);
    EXPECT_FALSE(q.getFieldFloat("Impacts", 3, "impulse", v));
    EXPECT_FALSE(q.getFieldFloat("Impacts", -1, "impulse", v));
}
