/*
 * Exercises an ordered set of named, typed options: setting and reading, copying, merging,
 * clearing, memory reports, and saving and loading in a binary and a text form. RecordingOptions
 * logs the change notifications, and tests empty the log before the step they measure.
 * fillEveryType and fillEveryTypeOtherwise build sets with the same names and types but different
 * values, so that a load or merge has something to replace. saved and loadFrom carry a set through
 * bytes in memory, and expectSameSet then compares names, order and exact bits. Failing loads are
 * also checked for what they leave in the target.
 */
#include "UT_IStream.h"
#include "UT_OptionEntryImpl.h"
#include "UT_Options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Records every notification.
class RecordingOptions : public UT_Options
{
public:
    // Needed because declaring the copy constructor below removes the implicit default one.
    RecordingOptions() = default;
    // Copies the options but not the log, so a copy starts with an empty myChanges.
    RecordingOptions(const RecordingOptions &src) : UT_Options(src) {}

    // A null name stands for a change of the whole set and is logged as "<all>", since a
    // std::string cannot be built from null.
    void optionChanged(const char *name) override
    {
        myChanges.push_back(name ? name : "<all>");
    }
    std::vector<std::string> myChanges;
};

// memcpy keeps the bit pattern, where a cast would convert the integer's numeric value. This is
// how the tests make a NaN with chosen payload bits.
float
floatFromBits(uint32 bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// The 64-bit counterpart of floatFromBits.
double
doubleFromBits(uint64 bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof(d));
    return d;
}

// Same type and bit-identical value.
bool
sameEntry(const UT_OptionEntry *a, const UT_OptionEntry *b)
{
    // A null on either side counts as a difference, even when both are null, so a failed lookup
    // cannot pass as a match.
    if (!a || !b || a->getType() != b->getType())
        return false;
    switch (a->getType())
    {
        case UT_OPTION_INT:
            return static_cast<const UT_OptionInt *>(a)->getValue() ==
                   static_cast<const UT_OptionInt *>(b)->getValue();
        case UT_OPTION_BOOL:
            return static_cast<const UT_OptionBool *>(a)->getValue() ==
                   static_cast<const UT_OptionBool *>(b)->getValue();
        case UT_OPTION_FPREAL:
        {
            double x = static_cast<const UT_OptionFpreal *>(a)->getValue();
            double y = static_cast<const UT_OptionFpreal *>(b)->getValue();
            // Compares bytes because == would call a NaN different from itself and -0.0 equal to
            // 0.0.
            return std::memcmp(&x, &y, sizeof(x)) == 0;
        }
        case UT_OPTION_STRING:
        {
            const char *x = static_cast<const UT_OptionString *>(a)->getValue().buffer();
            const char *y = static_cast<const UT_OptionString *>(b)->getValue().buffer();
            // Null matches only null. A null string and an empty one are different values here.
            return (!x && !y) || (x && y && std::strcmp(x, y) == 0);
        }
        default: break;
    }
    UT_String ta, tb;
    const void *pa = nullptr, *pb = nullptr;
    size_t n = 0;
// The macro ends in its own break, so the case labels that use it need none. n becomes the byte
// size of the stored vector or matrix type.
#define SAME_FLOATS(TYPE)                                                     \
    pa = static_cast<const TYPE *>(a)->getValue().data();                     \
    pb = static_cast<const TYPE *>(b)->getValue().data();                     \
    n = sizeof(static_cast<const TYPE *>(a)->getValue());                     \
    break;
    switch (a->getType())
    {
        case UT_OPTION_VECTOR2: SAME_FLOATS(UT_OptionVector2)
        case UT_OPTION_VECTOR3: SAME_FLOATS(UT_OptionVector3)
        case UT_OPTION_VECTOR4: SAME_FLOATS(UT_OptionVector4)
        case UT_OPTION_QUATERNION: SAME_FLOATS(UT_OptionQuaternion)
        case UT_OPTION_MATRIX3: SAME_FLOATS(UT_OptionMatrix3)
        case UT_OPTION_MATRIX4: SAME_FLOATS(UT_OptionMatrix4)
        case UT_OPTION_UV: SAME_FLOATS(UT_OptionUV)
        case UT_OPTION_UVW: SAME_FLOATS(UT_OptionUVW)
        default: return false;
    }
#undef SAME_FLOATS
    // Reached only by the vector, quaternion and matrix types, which the second switch has given
    // their pointers and size.
    return std::memcmp(pa, pb, n) == 0;
}

// Same names in the same order, bit-identical values.
void
expectSameSet(const UT_Options &a, const UT_Options &b)
{
    // A failed ASSERT returns from this helper only, and the calling test goes on. Without the
    // return, the loop would run past the end of the shorter set.
    ASSERT_EQ(a.getNumOptions(), b.getNumOptions());
    for (int i = 0; i < a.getNumOptions(); ++i)
    {
        EXPECT_STREQ(a.getOptionName(i), b.getOptionName(i));
        EXPECT_TRUE(sameEntry(a.getOptionEntry(i), b.getOptionEntry(i))) << a.getOptionName(i);
    }
}

// One option of every type, with values that are hard to keep exact.
void
fillEveryType(UT_Options &o)
{
    UT_Matrix3 m3;
    UT_Matrix4 m4;
    for (int i = 0; i < 9; ++i)
        m3.data()[i] = 1.0f / (float)(i + 3);
    // Scales by powers of two from 2^-8 to 2^7, so magnitudes vary widely: entry 0 is 1/256 and
    // entry 15 is 22/7 * 128, about 402.3. Entries 5 to 8 are then overwritten with special
    // values.
    for (int i = 0; i < 16; ++i)
        m4.data()[i] = (float)std::ldexp(1.0 + i / 7.0, i - 8);
    m4.data()[5] = -0.0f;
    m4.data()[6] = floatFromBits(0x7fc12345);   // a NaN with a payload
    m4.data()[7] = std::numeric_limits<float>::infinity();
    m4.data()[8] = std::numeric_limits<float>::denorm_min();

    // The smallest int64 has no positive counterpart, so reading its digits first and negating
    // afterwards would overflow.
    o.setOptionI("int", std::numeric_limits<int64>::min());
    o.setOptionI("intmax", std::numeric_limits<int64>::max());
    o.setOptionB("on", true);
    o.setOptionB("off", false);
    o.setOptionF("third", 1.0 / 3.0);
    o.setOptionF("negzero", -0.0);
    // A NaN with its sign bit and some payload bits set, which a plain "nan" in the text form
    // could not restore.
    o.setOptionF("nan", doubleFromBits(0xfff8000000000abcULL));
    o.setOptionF("tiny", std::numeric_limits<double>::denorm_min());
    o.setOptionF("-inf", -std::numeric_limits<double>::infinity());
    // Holds a quote, a backslash, control characters and bytes above 127, so the text form has to
    // escape or pass through each kind correctly.
    o.setOptionS("text", "quote \" backslash \\ tab\tnewline\n\x01\x7f \xc3\xa9");
    o.setOptionS("empty", "");
    // Stored beside the empty string to check that the two stay apart through a save and a load.
    o.setOptionS("null", nullptr);
    o.setOptionV2("v2", UT_Vector2(0.1f, -2.5f));
    o.setOptionV3("v3", UT_Vector3(1e-30f, 3e38f, 0.7f));
    o.setOptionV4("v4", UT_Vector4(1, 2, 3, 4));
    o.setOptionQ("orient", UT_Quaternion(0.1f, 0.2f, 0.3f, 0.9f));
    o.setOptionM3("m3", m3);
    o.setOptionM4("m4", m4);
    o.setOptionUV("uv", UT_Vector2(0.25f, 0.75f));
    o.setOptionUVW("uvw", UT_Vector3(0.125f, 0.5f, 1.0f / 3.0f));
    // The name itself holds quotes and a line break, so names need the same escaping as values.
    o.setOptionS("odd \"name\"\n", "x");
    // An empty name is valid, unlike a null one.
    o.setOptionI("", 7);
}

// The names and types of fillEveryType, other values.
void
fillEveryTypeOtherwise(UT_Options &o)
{
    // Starts from the full set so that the calls below replace values in place, keeping the order
    // and types. The null and the empty string change roles: "null" gets a text and "empty"
    // becomes null.
    fillEveryType(o);
    o.setOptionI("int", 5);
    o.setOptionI("intmax", 0);
    o.setOptionS("text", "other");
    o.setOptionS("null", "now a text");
    o.setOptionS("empty", nullptr);
    o.setOptionF("nan", 0);
    o.setOptionV3("v3", UT_Vector3(-1, -2, -3));
    o.setOptionQ("orient", UT_Quaternion());
    o.setOptionM3("m3", UT_Matrix3());
    o.setOptionM4("m4", UT_Matrix4());
}

// Uses EXPECT, which reports a failed save but still lets the function return the bytes written so
// far.
std::string
saved(const UT_Options &o, const char *name, bool binary)
{
    std::ostringstream os;
    EXPECT_TRUE(o.save(name, os, binary));
    return os.str();
}

// binaryMode selects the read mode of the stream, not the form of the bytes. The two are
// independent, and the round-trip test crosses them on purpose.
bool
loadFrom(UT_Options &o, const char *name, const std::string &bytes, bool binaryMode = true)
{
    UT_IStream is(bytes.data(), (int64)bytes.size(),
                  binaryMode ? UT_ISTREAM_BINARY : UT_ISTREAM_ASCII);
    return o.load(name, is);
}
} // namespace

TEST(UT_Options, SetAddsOrReplacesInPlaceAndNotifies)
{
    RecordingOptions o;
    o.setOptionF("a", 1.5);
    o.setOptionI("b", 2);
    o.setOptionS("c", "x");
    o.setOptionI("a", 4);   // another type: same position
    // A null name is ignored: the count stays at 3 and no fifth notification is logged.
    o.setOptionB(nullptr, true);
    EXPECT_EQ(o.getNumOptions(), 3);
    EXPECT_STREQ(o.getOptionName(0), "a");
    EXPECT_EQ(o.getOptionType(0), UT_OPTION_INT);
    EXPECT_EQ(o.getOptionType("c"), UT_OPTION_STRING);
    EXPECT_EQ(o.getOptionI("a"), 4);
    EXPECT_EQ(o.myChanges, (std::vector<std::string>{"a", "b", "c", "a"}));

    EXPECT_EQ(o.getOptionName(3), nullptr);
    EXPECT_EQ(o.getOptionName(-1), nullptr);
    EXPECT_EQ(o.getOptionType(3), UT_OPTION_INVALID);
    EXPECT_EQ(o.getOptionType("zz"), UT_OPTION_INVALID);
    EXPECT_EQ(o.getOptionEntry("zz"), nullptr);
    // Only "a" exists, so a lookup without regard to case would find it.
    EXPECT_FALSE(o.hasOption("A"));   // no case folding
    EXPECT_FALSE(o.hasOption(nullptr));
}

TEST(UT_Options, EveryTypeReadsBackAndMissingReadsAsDefault)
{
    UT_Options o;
    UT_Matrix4 m4(2.0f);
    UT_Matrix3 m3(3.0f);
    o.setOptionB("b", true);
    o.setOptionI("i", -7);
    o.setOptionF("f", 0.25);
    o.setOptionS("s", "text");
    o.setOptionV2("v2", UT_Vector2(1, 2));
    o.setOptionV3("v3", UT_Vector3(1, 2, 3));
    o.setOptionV4("v4", UT_Vector4(1, 2, 3, 4));
    o.setOptionQ("q", UT_Quaternion(0, 0, 1, 0));
    o.setOptionM3("m3", m3);
    o.setOptionM4("m4", m4);
    o.setOptionUV("uv", UT_Vector2(5, 6));
    o.setOptionUVW("uvw", UT_Vector3(7, 8, 9));

    EXPECT_TRUE(o.getOptionB("b"));
    EXPECT_EQ(o.getOptionI("i"), -7);
    EXPECT_EQ(o.getOptionF("f"), 0.25);
    UT_String s;
    EXPECT_TRUE(o.getOptionS("s", s));
    EXPECT_STREQ(s.buffer(), "text");
    EXPECT_EQ(o.getOptionV2("v2"), UT_Vector2(1, 2));
    EXPECT_EQ(o.getOptionV3("v3"), UT_Vector3(1, 2, 3));
    EXPECT_EQ(o.getOptionV4("v4"), UT_Vector4(1, 2, 3, 4));
    EXPECT_TRUE(o.getOptionQ("q").isEqual(UT_Quaternion(0, 0, 1, 0), 0));
    EXPECT_EQ(o.getOptionM3("m3"), m3);
    EXPECT_EQ(o.getOptionM4("m4"), m4);
    EXPECT_EQ(o.getOptionUV("uv"), UT_Vector2(5, 6));
    EXPECT_EQ(o.getOptionUVW("uvw"), UT_Vector3(7, 8, 9));

    // Twins of one storage read as each other.
    EXPECT_EQ(o.getOptionV2("uv"), UT_Vector2(5, 6));
    EXPECT_EQ(o.getOptionUVW("v3"), UT_Vector3(1, 2, 3));
    // The quaternion's components come back in storage order, x, y, z, w.
    EXPECT_EQ(o.getOptionV4("q"), UT_Vector4(0, 0, 1, 0));
    EXPECT_TRUE(o.getOptionQ("v4").isEqual(UT_Quaternion(1, 2, 3, 4), 0));
    // Numbers read as one another.
    EXPECT_EQ(o.getOptionF("i"), -7.0);
    EXPECT_EQ(o.getOptionI("b"), 1);
    // 0.25 reads as true. Converting it to an integer first would give 0 and so false.
    EXPECT_TRUE(o.getOptionB("f"));
    o.setOptionF("big", 1e300);
    o.setOptionF("nan", std::nan(""));
    // 1e300 is far outside the int64 range and is clamped to the largest value. NaN has no nearest
    // integer and reads as 0.
    EXPECT_EQ(o.getOptionI("big"), std::numeric_limits<int64>::max());
    EXPECT_EQ(o.getOptionI("nan"), 0);

    // Missing, or of an unrelated type.
    EXPECT_FALSE(o.getOptionB("none"));
    // A string option is not parsed as a number, so it reads as the default.
    EXPECT_EQ(o.getOptionI("s"), 0);
    EXPECT_EQ(o.getOptionF("none"), 0.0);
    EXPECT_FALSE(o.getOptionS("i", s));
    // s held "text" from the earlier read; a failed read must reset it and not leave the old
    // value.
    EXPECT_STREQ(s.buffer(), "");
    // Vectors of different sizes do not stand in for each other, even though v2 has values for two
    // of the three components.
    EXPECT_EQ(o.getOptionV3("v2"), UT_Vector3(0, 0, 0));
    EXPECT_TRUE(o.getOptionQ("none").isEqual(UT_Quaternion(), 0));
    EXPECT_EQ(o.getOptionM4("m3"), UT_Matrix4());

    // A null string stays null; the empty string stays empty.
    o.setOptionS("null", nullptr);
    // Returns true because the option exists. A null buffer with true is thus distinct from a
    // missing option, which gives false and an empty string.
    EXPECT_TRUE(o.getOptionS("null", s));
    EXPECT_EQ(s.buffer(), nullptr);
}

// Past a handful of options lookups go through the hash index.
TEST(UT_Options, ManyOptionsKeepOrderAndLookups)
{
    UT_Options o;
    char name[32];
    for (int i = 0; i < 1000; ++i)
    {
        std::snprintf(name, sizeof(name), "opt%d", i);
        o.setOptionI(name, i);
    }
    // Replaces the values of 999, 996 and so on down to 0, in falling order. The positions must
    // still follow the first additions.
    for (int i = 999; i >= 0; i -= 3)
    {
        std::snprintf(name, sizeof(name), "opt%d", i);
        o.setOptionI(name, -i);
    }
    ASSERT_EQ(o.getNumOptions(), 1000);
    for (int i = 0; i < 1000; ++i)
    {
        std::snprintf(name, sizeof(name), "opt%d", i);
        EXPECT_STREQ(o.getOptionName(i), name);
        // Selects the same indices as the loop above: for 996, (999 - 996) % 3 is 0 and the value
        // is -996; for 998 the remainder is 1 and the value is still 998.
        EXPECT_EQ(o.getOptionI(name), (999 - i) % 3 == 0 ? -i : i);
    }
    EXPECT_FALSE(o.hasOption("opt1000"));
    UT_Options copy(o);
    // A copy must find names by itself, far past the size where a plain scan would do.
    EXPECT_EQ(copy.getOptionI("opt998"), 998);
    o.clear();
    EXPECT_EQ(o.getNumOptions(), 0);
    // The lookup must forget cleared names too, or it would point at entries that no longer exist.
    EXPECT_FALSE(o.hasOption("opt5"));
    o.setOptionI("opt5", 1);
    EXPECT_EQ(o.getOptionI("opt5"), 1);
}

TEST(UT_Options, WholeSetChangesCopyAndNotifyOnce)
{
    RecordingOptions a;
    a.setOptionI("x", 1);
    a.setOptionS("s", "a");
    UT_Options b;
    b.setOptionS("s", "b");
    b.setOptionV3("t", UT_Vector3(1, 2, 3));
    // Drops the entries logged while the set was being filled, so only the merges below are
    // counted.
    a.myChanges.clear();

    a.merge(b);
    EXPECT_EQ(a.getNumOptions(), 3);
    UT_String s;
    a.getOptionS("s", s);
    EXPECT_STREQ(s.buffer(), "b");
    // "s" was replaced at its old place, so the new "t" comes third, after "x" and "s".
    EXPECT_STREQ(a.getOptionName(2), "t");
    a.merge(UT_Options());   // nothing to merge: no notification
    EXPECT_EQ(a.myChanges, (std::vector<std::string>{"<all>"}));

    // The copy is independent.
    b.setOptionS("s", "changed");
    a.getOptionS("s", s);
    EXPECT_STREQ(s.buffer(), "b");

    a.myChanges.clear();
    // The cast reaches the base class assignment. A plain a = b would not compile, as
    // RecordingOptions cannot be made from a UT_Options.
    static_cast<UT_Options &>(a) = b;
    expectSameSet(a, b);
    a.clear();
    a.clear();
    // Three whole-set calls leave two reports: the second clear finds the set already empty.
    EXPECT_EQ(a.myChanges, (std::vector<std::string>{"<all>", "<all>"}));

    // A copy-constructed set does not report.
    RecordingOptions c;
    c.setOptionI("x", 1);
    RecordingOptions d(c);
    EXPECT_TRUE(d.myChanges.empty());
    EXPECT_EQ(d.getOptionI("x"), 1);

    // Merged into an emptied set, small and indexed sets alike keep their
    // order, find every name, take new ones and notify once.
    for (int n : {3, 40})
    {
        // Built anew for each size, as the source that the merges below must leave alone.
        UT_Options big;
        char name[16];
        for (int i = 0; i < n; ++i)
        {
            std::snprintf(name, sizeof(name), "m%d", i);
            big.setOptionI(name, i);
        }
        a.clear();
        a.myChanges.clear();
        a.merge(big);
        EXPECT_EQ(a.myChanges, (std::vector<std::string>{"<all>"}));
        expectSameSet(a, big);
        for (int i = 0; i < n; ++i)
        {
            std::snprintf(name, sizeof(name), "m%d", i);
            EXPECT_STREQ(a.getOptionName(i), name);
            EXPECT_EQ(a.getOptionI(name), i);
        }
        // Cleared and merged again with the same names: the same set.
        a.setOptionI("m0", 99);
        // "m0" was just set to 99, so a leftover value would show in the checks that follow: a
        // missing option reads as 0.
        a.clear();
        EXPECT_EQ(a.getNumOptions(), 0);
        EXPECT_FALSE(a.hasOption("m0"));
        EXPECT_EQ(a.getOptionI("m0"), 0);
        a.merge(big);
        expectSameSet(a, big);
        std::snprintf(name, sizeof(name), "m%d", n - 1);
        EXPECT_EQ(a.getOptionI(name), n - 1);
        a.setOptionI("m1", -1);
        a.setOptionI("new", 7);
        // "m1" exists and is replaced, so "new" alone raises the count.
        EXPECT_EQ(a.getNumOptions(), n + 1);
        EXPECT_EQ(a.getOptionI("m1"), -1);
        EXPECT_EQ(a.getOptionI("new"), 7);
        // The source still has its own value after the merged set changed "m1" to -1.
        EXPECT_EQ(big.getOptionI("m1"), 1);
    }
}

// What a cleared set held never shows again: a merge of other names or
// types, or a set after the clear, gives exactly the new contents.
TEST(UT_Options, ClearedSetsStartOver)
{
    UT_Options full;
    fillEveryType(full);
    UT_Options same;
    fillEveryTypeOtherwise(same);

    UT_Options retyped;
    fillEveryType(retyped);
    retyped.setOptionB("int", true);   // same name, another type
    UT_Options other;
    other.setOptionS("b", "x");
    other.setOptionI("a", 1);

    // The three sources differ from the cleared contents in values, in one type, and in their
    // names. Each is merged after a clear, then the full set is merged back, so stale contents
    // would show in both directions.
    for (const UT_Options *next : {&same, &retyped, &other})
    {
        UT_Options o(full);
        o.clear();
        o.merge(*next);
        expectSameSet(*next, o);
        o.clear();
        o.merge(full);
        expectSameSet(full, o);
    }
    UT_Options o(full);
    o.clear();
    o.setOptionI("only", 1);
    EXPECT_EQ(o.getNumOptions(), 1);
    EXPECT_EQ(o.getOptionI("int"), 0);
    o.clear();
    // Copying a cleared set must give an empty one, without bringing back what the source held.
    UT_Options copy(o);
    EXPECT_EQ(copy.getNumOptions(), 0);
    o.merge(full);
    copy = o;
    expectSameSet(full, copy);
}

// A copied set's names, made together, survive the set growing past them,
// losing some of them, clearing and being assigned, as a set built name
// by name does.
TEST(UT_Options, CopiedNamesSurviveGrowthRemovalAndClearing)
{
    UT_Options src;
    src.setOptionI("a", 1);
    src.setOptionS("bb", "two");
    src.setOptionF("ccc", 3.5);
    src.setOptionV3("dddd", UT_Vector3(4, 4, 4));
    struct Step
    {
        const char *what;
        void (*apply)(UT_Options &);
    };
    // The steps build on one another: each is applied to what the one before left. The lambdas
    // capture nothing, which lets them convert to plain function pointers.
    const Step steps[] = {
        {"grown", [](UT_Options &o) {
             char name[16];
             for (int i = 0; i < 30; ++i)
             {
                 std::snprintf(name, sizeof(name), "n%d", i);
                 o.setOptionI(name, i);
             }
         }},
        {"removed", [](UT_Options &o) {
             // Removes one of the original names from the middle, one added by the step before,
             // and then the first, so the remaining positions shift each time.
             o.removeOption("bb");
             o.removeOption("n3");
             o.removeOption("a");
         }},
        {"set again", [](UT_Options &o) { o.setOptionS("ccc", "now a string"); }},
        {"cleared, another name", [](UT_Options &o) {
             o.clear();
             o.setOptionI("other", 9);
         }},
    };
    UT_Options copy(src), built;
    // Builds the reference one name at a time. setOptionEntry adopts the entry it is given, so
    // each one is cloned and not shared with src.
    for (int i = 0; i < src.getNumOptions(); ++i)
        built.setOptionEntry(src.getOptionName(i), src.getOptionEntry(i)->clone());
    for (const Step &step : steps)
    {
        step.apply(copy);
        step.apply(built);
        expectSameSet(built, copy);
        for (int i = 0; i < copy.getNumOptions(); ++i)
            EXPECT_STREQ(copy.getOptionName(i), built.getOptionName(i)) << step.what;
    }
    // Assigned over and copied again.
    UT_Options again(src);
    // Assigns over a set that still holds the copied names, which the new contents must fully
    // replace.
    again = built;
    expectSameSet(built, again);
    UT_Options third(src);
    third.clear();
    third.merge(src);
    expectSameSet(src, third);
}

TEST(UT_Options, EntriesCloneAndAdopt)
{
    UT_Options o;
    o.setOptionS("s", "hello");
    const UT_OptionEntry *e = o.getOptionEntry("s");
    ASSERT_NE(e, nullptr);
    // The clone belongs to the caller until a set adopts it. It must keep "hello" when the option
    // it came from changes.
    UT_OptionEntry *copy = e->clone();
    o.setOptionS("s", "bye");
    ASSERT_EQ(copy->getType(), UT_OPTION_STRING);
    EXPECT_STREQ(static_cast<UT_OptionString *>(copy)->getValue().buffer(), "hello");

    o.setOptionEntry("adopted", copy);
    // The same pointer shows that the set took the entry itself and made no copy. The test
    // therefore must not delete it.
    EXPECT_EQ(o.getOptionEntry("adopted"), copy);
    o.setOptionEntry(nullptr, new UT_OptionInt(3));   // deleted, not added
    EXPECT_EQ(o.getNumOptions(), 2);
    EXPECT_EQ(o.getOptionEntry(1), copy);
}

TEST(UT_Options, OptionStringForms)
{
    UT_Options o;
    o.setOptionI("i", -42);
    o.setOptionB("b", true);
    o.setOptionF("f", 0.1);
    o.setOptionF("inf", -std::numeric_limits<double>::infinity());
    o.setOptionS("s", "a \"b\"");
    // Gives the same display text as an empty string, so this form cannot tell the two apart.
    o.setOptionS("null", nullptr);
    o.setOptionV3("v", UT_Vector3(1, 0.5f, -2));
    o.setOptionQ("q", UT_Quaternion());
    // A single number sets the diagonal, so 1 gives the identity matrix.
    o.setOptionM3("m", UT_Matrix3(1.0f));
    // 0.1f must print as 0.1. Widened to double and printed in full it would begin 0.100000001.
    o.setOptionUV("uv", UT_Vector2(0.1f, 2));
    const struct
    {
        const char *name;
        const char *text;
    } cases[] = {
        {"i", "-42"},
        {"b", "true"},
        {"f", "0.1"},
        {"inf", "-inf"},
        {"s", "a \"b\""},
        {"null", ""},
        {"v", "(1, 0.5, -2)"},
        {"q", "(0, 0, 0, 1)"},
        {"m", "((1, 0, 0), (0, 1, 0), (0, 0, 1))"},
        {"uv", "(0.1, 2)"},
    };
    for (const auto &c : cases)
    {
        UT_String text;
        UT_Options::getOptionString(o.getOptionEntry(c.name), text);
        EXPECT_STREQ(text.buffer(), c.text) << c.name;
    }
    // Starts with text in it to show that a null entry clears the result.
    UT_String text("junk");
    UT_Options::getOptionString(nullptr, text);
    EXPECT_STREQ(text.buffer(), "");
}

TEST(UT_Options, MemoryUsageFollowsContents)
{
    UT_Options o;
    EXPECT_EQ(o.getMemoryUsage(), 0);
    o.setOptionS("s", "short");
    int64 small = o.getMemoryUsage();
    EXPECT_GT(small, 0);
    o.setOptionS("s", std::string(1000, 'x').c_str());
    // The text grows from 5 to 1000 characters, 995 more. Asking for 990 leaves a little slack for
    // how the memory is counted.
    EXPECT_GE(o.getMemoryUsage(), small + 990);
    o.clear();
    EXPECT_EQ(o.getMemoryUsage(), 0);
}

// Copies of a small set come apart at the first change of any of them
// (the source, a copy, a copy of a copy): each change shows only where it
// was made, as on a set built name by name; unchanged ones keep the
// values, and a copy's memory does not depend on whether it was changed.
TEST(UT_Options, CopiesOfASmallSetComeApartAtTheirFirstChange)
{
    // Fixes the order n, s, t, b, which the hint and the positions used below depend on.
    auto fill = [](UT_Options &o) {
        o.setOptionI("n", 3);
        o.setOptionS("s", "text");
        o.setOptionV3("t", UT_Vector3(1, 2, 3));
        o.setOptionB("b", true);
    };
    struct Change
    {
        const char *what;
        void (*apply)(UT_Options &);
    };
    const Change changes[] = {
        {"set in place", [](UT_Options &o) { o.setOptionI("n", 4); }},
        {"retyped", [](UT_Options &o) { o.setOptionS("n", "four"); }},
        {"added", [](UT_Options &o) { o.setOptionF("f", 0.5); }},
        {"hinted", [](UT_Options &o) {
             // "t" is third in the order made by fill, so its index, 2, is a correct hint.
             int hint = 2;
             o.setOptionV3("t", UT_Vector3(7, 8, 9), hint);
         }},
        {"adopted", [](UT_Options &o) { o.setOptionEntry("s", new UT_OptionString("other")); }},
        {"removed", [](UT_Options &o) { o.removeOption("s"); }},
        {"cleared", [](UT_Options &o) { o.clear(); }},
        {"merged", [](UT_Options &o) {
             UT_Options m;
             m.setOptionI("n", -1);
             m.setOptionI("z", 26);
             o.merge(m);
         }},
        {"assigned", [](UT_Options &o) {
             UT_Options m;
             m.setOptionI("only", 1);
             o = m;
         }},
    };
    UT_Options original;
    fill(original);
    for (const Change &c : changes)
    {
        // Changes the source, the copy and the copy of the copy in turn, with fresh sets each
        // time.
        for (int which = 0; which < 3; ++which)
        {
            SCOPED_TRACE(std::string(c.what) + " in set " + std::to_string(which));
            UT_Options source;
            fill(source);
            UT_Options copy(source);
            UT_Options copyOfCopy(copy);
            UT_Options *sets[3] = {&source, &copy, &copyOfCopy};
            // Read before any change, while the three sets still have equal contents.
            const int64 shared = copy.getMemoryUsage();
            c.apply(*sets[which]);
            // Filled by name and not copied, so it has no link to the sets under test and can
            // serve as the reference.
            UT_Options expected;
            fill(expected);
            c.apply(expected);
            for (int k = 0; k < 3; ++k)
                expectSameSet(k == which ? expected : original, *sets[k]);
            // A copy made apart from the others by a change that leaves
            // its values as they were.
            UT_Options alone(copy);
            // Writes back the value already there. This counts as a change that separates the copy
            // but leaves its contents equal.
            alone.setOptionI("n", alone.getOptionI("n"));
            // When which is 1 the change went to copy itself, so its contents, and with them the
            // memory, may differ from the figure taken earlier.
            if (which != 1)
            {
                EXPECT_EQ(alone.getMemoryUsage(), shared);
            }
        }
    }
    // The last copy standing, changed through its own names.
    UT_Options source;
    fill(source);
    UT_Options last(source);
    source.setOptionI("n", 0);
    // The name passed in is the set's own pointer. The call must still be able to use it after
    // separating the set from its copies.
    last.setOptionI(last.getOptionName(0), 9);
    EXPECT_EQ(last.getOptionI("n"), 9);
    UT_Options other(last);
    UT_Options lastAgain(other);
    other.clear();
    last.setOptionI("n", 10);
    // Index 1 is "s". The pointer passed in belongs to the entry being removed, so the name must
    // not be freed before its last use.
    EXPECT_TRUE(lastAgain.removeOption(lastAgain.getOptionName(1)));
    lastAgain.setOptionI(lastAgain.getOptionName(0), 11);
    EXPECT_EQ(lastAgain.getNumOptions(), 3);
    EXPECT_FALSE(lastAgain.hasOption("s"));
    EXPECT_EQ(lastAgain.getOptionI("n"), 11);
    // The removal in lastAgain must not reach last, which keeps four options and its own value of
    // "n".
    EXPECT_EQ(last.getNumOptions(), 4);
    EXPECT_EQ(last.getOptionI("n"), 10);
}

// Loading over copies of a small set: the bytes they hold already leave
// them as they were (and still notify once), other bytes change only the
// copy loaded; a failed load changes none.
TEST(UT_Options, LoadOverCopiesOfASmallSet)
{
    UT_Options source;
    source.setOptionI("n", 3);
    source.setOptionV3("t", UT_Vector3(1, 2, 3));
    UT_Options changed(source);
    // Changes one component only, to a negative zero, so that a single value tells the two saved
    // forms apart.
    changed.setOptionV3("t", UT_Vector3(1, 2, -0.0f));
    const std::string same = saved(source, "x", true), other = saved(changed, "x", true);

    RecordingOptions a, b;
    // Fills both sets by merging into empty ones, so a, b and source hold equal contents before
    // the loads.
    a.merge(source);
    b.merge(source);
    a.myChanges.clear();
    ASSERT_TRUE(loadFrom(a, "x", same));
    EXPECT_EQ(a.myChanges, (std::vector<std::string>{"<all>"}));
    expectSameSet(source, a);
    ASSERT_TRUE(loadFrom(a, "x", other));
    expectSameSet(changed, a);
    // Loading into a must not write through to b or to the source they were both filled from.
    expectSameSet(source, b);
    EXPECT_EQ(source.getOptionV3("t").z(), 3.0f);
    // The last byte is cut off, so the load fails at the very end, after nearly all the data has
    // been seen. b must still be unchanged.
    ASSERT_FALSE(loadFrom(b, "x", other.substr(0, other.size() - 1)));
    expectSameSet(source, b);
    ASSERT_TRUE(loadFrom(b, "x", same));
    expectSameSet(source, b);
}

// Both forms restore every type bit for bit, the set name included.
TEST(UT_Options, SaveAndLoadRoundTripEveryTypeExactly)
{
    UT_Options src;
    fillEveryType(src);
    for (bool binary : {true, false})
    {
        // The cast gives both list elements the type const char *; a bare nullptr would have its
        // own type and the list would not compile. The null case saves a set without a name.
        for (const char *name : {"SIM_Options", (const char *)nullptr})
        {
            SCOPED_TRACE(binary ? "binary" : "text");
            std::string bytes = saved(src, name, binary);
            RecordingOptions dst;
            // Loading replaces the contents and does not merge, so this option must be gone
            // afterwards.
            dst.setOptionI("stale", 1);
            dst.myChanges.clear();
            // Either form loads from a stream in either read mode.
            ASSERT_TRUE(loadFrom(dst, name, bytes, !binary));
            expectSameSet(src, dst);
            EXPECT_EQ(dst.myChanges, (std::vector<std::string>{"<all>"}));
            // A null name accepts any saved name.
            UT_Options any;
            EXPECT_TRUE(loadFrom(any, nullptr, bytes));
            expectSameSet(src, any);
        }
    }
    // The empty set.
    UT_Options empty, dst;
    dst.setOptionI("x", 1);
    // A saved empty set is valid data, so the load succeeds and removes "x".
    EXPECT_TRUE(loadFrom(dst, "e", saved(empty, "e", true)));
    EXPECT_EQ(dst.getNumOptions(), 0);
}

// Loading over a set of the same names, or of the same names in another
// order or with other types, gives exactly the saved set.
TEST(UT_Options, LoadOverSimilarSetsGivesTheSavedSet)
{
    UT_Options src;
    fillEveryType(src);
    const std::string bytes = saved(src, "n", true);

    UT_Options shuffled;
    // Adds clones from last to first, giving the same names and values in reverse order.
    for (int i = src.getNumOptions() - 1; i >= 0; --i)
        shuffled.setOptionEntry(src.getOptionName(i), src.getOptionEntry(i)->clone());
    UT_Options retyped(src);
    retyped.setOptionS("int", "text now");
    UT_Options fewer(src);
    // Lacks one of the saved names, so the load has to add an option and not just overwrite
    // values.
    fewer.removeOption("uvw");

    RecordingOptions same;
    fillEveryTypeOtherwise(same);
    same.myChanges.clear();
    ASSERT_TRUE(loadFrom(same, "n", bytes));
    expectSameSet(src, same);
    EXPECT_EQ(same.myChanges, (std::vector<std::string>{"<all>"}));
    // Over a set holding the saved values already.
    ASSERT_TRUE(loadFrom(same, "n", bytes));
    // The repeated load finds equal values and must still leave exactly the saved set.
    expectSameSet(src, same);

    for (UT_Options *dst : {&shuffled, &retyped, &fewer})
    {
        ASSERT_TRUE(loadFrom(*dst, "n", bytes));
        expectSameSet(src, *dst);
    }
}

// A stream of several sets: each load stops where its set ends.
TEST(UT_Options, LoadStopsAtTheEndOfItsSet)
{
    UT_Options a, b;
    a.setOptionI("a", 1);
    b.setOptionS("b", "two");
    for (bool binary : {true, false})
    {
        std::ostringstream os;
        ASSERT_TRUE(a.save("A", os, binary));
        // Saved in the other form, so one stream holds a binary set next to a text set.
        ASSERT_TRUE(b.save("B", os, !binary));
        os << "rest";
        std::string bytes = os.str();
        UT_IStream is(bytes.data(), (int64)bytes.size(), UT_ISTREAM_BINARY);
        UT_Options ra, rb;
        ASSERT_TRUE(ra.load("A", is));
        ASSERT_TRUE(rb.load("B", is));
        expectSameSet(a, ra);
        expectSameSet(b, rb);
        char rest[5] = {};
        // If a load had read past the end of its set, these four bytes would not all be left. The
        // array's fifth byte stays 0 and ends the string.
        EXPECT_EQ(is.bread(rest, 4), 4);
        EXPECT_STREQ(rest, "rest");
    }
}

// Every cut of a saved set fails and leaves the set as it was.
TEST(UT_Options, TruncatedDataFailsAndKeepsTheSet)
{
    UT_Options src;
    fillEveryType(src);
    UT_Options other;
    other.setOptionS("keep", "me");
    // A set of the saved names, whose values the load would replace.
    UT_Options same;
    fillEveryTypeOtherwise(same);
    for (const UT_Options *before : {&other, &same})
    {
        for (bool binary : {true, false})
        {
            std::string bytes = saved(src, "n", binary);
            // The text form's closing line break may go.
            size_t complete = binary ? bytes.size() : bytes.size() - 1;
            // Tries each prefix length from 0 up, so the cuts fall inside names, counts and values
            // as well as between them.
            for (size_t len = 0; len < complete; ++len)
            {
                // Copied anew for each length, so a change made by one failed load cannot hide in
                // the next.
                UT_Options dst(*before);
                ASSERT_FALSE(loadFrom(dst, "n", bytes.substr(0, len))) << binary << " " << len;
                expectSameSet(*before, dst);
            }
        }
    }
}

TEST(UT_Options, DamagedDataFails)
{
    UT_Options src;
    src.setOptionB("b", true);
    src.setOptionI("i", 5);
    const std::string good = saved(src, "n", true);
    // Offsets: magic 0, size 4, name 8 (length 4 + 1 byte), count 13,
    // "b": name 17, type 22, value 23; "i": name 24, type 29, value 30.
    auto patched = [&](size_t at, const std::string &bytes) {
        // Overwrites bytes without changing the length, so the offsets listed above stay valid.
        // Patches that contain zero bytes are built with an explicit length, as a plain literal
        // would end at the first one.
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    auto dup = good;
    // The name's length field takes offsets 24 to 27, which puts its single character at 28.
    dup.replace(28, 1, "b");   // second name "i" becomes "b"
    const struct
    {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"magic", patched(1, "X")},
        {"huge payload", patched(4, std::string("\x7f\xff\xff\xff", 4))},
        {"payload too short", patched(4, std::string("\x00\x00\x00\x10", 4))},
        {"payload too long", good + "x"},
        {"huge count", patched(13, std::string("\xff\xff\xff\xf0", 4))},
        {"count too high", patched(13, std::string("\x00\x00\x00\x03", 4))},
        {"huge name", patched(17, std::string("\xff\xff\xff\xf0", 4))},
        {"null option name", patched(17, std::string("\xff\xff\xff\xff", 4))},
        {"bad type", patched(22, std::string("\x0c", 1))},
        {"bool not 0 or 1", patched(23, std::string("\x02", 1))},
        {"repeated name", dup},
        {"name with a NUL", patched(21, std::string("\0", 1))},
    };
    for (const auto &c : cases)
    {
        std::string bytes = c.bytes;
        // Comparing with a std::string compares the characters, not the pointers. Numbers are
        // stored high byte first, so byte 7 is the lowest of the size field at 4 to 7. Raising it
        // by 1 makes the frame fit, and the extra byte must then be rejected as left over after
        // the last option.
        if (c.what == std::string("payload too long"))
        {
            // Grow the declared size to cover the extra byte.
            bytes[7] = (char)(bytes[7] + 1);
        }
        UT_Options dst;
        EXPECT_FALSE(loadFrom(dst, "n", bytes)) << c.what;
        // A failure part way through must not leave the options read before it.
        EXPECT_EQ(dst.getNumOptions(), 0) << c.what;
        // Over a set of the same names the values stay as they were.
        UT_Options like;
        // Both values differ from the saved true and 5, so one written before the failure would
        // show.
        like.setOptionB("b", false);
        like.setOptionI("i", 9);
        EXPECT_FALSE(loadFrom(like, "n", bytes)) << c.what;
        EXPECT_FALSE(like.getOptionB("b")) << c.what;
        EXPECT_EQ(like.getOptionI("i"), 9) << c.what;
    }
    UT_Options dst;
    // The bytes are valid here; the load fails because the requested name does not match the saved
    // "n".
    EXPECT_FALSE(loadFrom(dst, "other", good));   // another set's name
    EXPECT_FALSE(loadFrom(dst, "n", ""));

    // Text that must be refused. For example, the integer in the second entry has 20 digits, while
    // the largest int64, 9223372036854775807, has 19. Other entries have too few components, an
    // unknown type name, an unknown escape, or a name without quotes.
    const char *texts[] = {
        "options \"n\" { \"a\" int 1 \"a\" int 2 }",   // repeated name
        "options \"n\" { \"a\" int 99999999999999999999 }",
        "options \"n\" { \"a\" int 1x }",
        "options \"n\" { \"a\" bool yes }",
        "options \"n\" { \"a\" float #123 }",
        "options \"n\" { \"a\" vector3 (1, 2) }",
        "options \"n\" { \"a\" matrix3 ((1, 0, 0), (0, 1, 0)) }",
        "options \"n\" { \"a\" colour (1, 2, 3) }",
        "options \"n\" { \"a\" string \"bad \\q escape\" }",
        "options \"n\" { \"a\" string \"nul \\x00\" }",
        "options \"n\" { a int 1 }",
        "options n { }",
        "opts \"n\" { }",
    };
    for (const char *t : texts)
    {
        UT_Options o;
        EXPECT_FALSE(loadFrom(o, "n", t)) << t;
        EXPECT_EQ(o.getNumOptions(), 0) << t;
    }
    UT_Options o;
    // White space may be left out or added between tokens, including line breaks and tabs. After #
    // come the 16 hex digits of a double's bits, here positive infinity.
    EXPECT_TRUE(loadFrom(o, "n", "  options \"n\" {\n\"a\" vector2 ( 1 ,2 )\t\"b\" float #7ff0000000000000 }"));
    EXPECT_EQ(o.getOptionV2("a"), UT_Vector2(1, 2));
    EXPECT_EQ(o.getOptionF("b"), std::numeric_limits<double>::infinity());
}

// The binary form held in memory loads as from a stream when its header
// frames exactly its bytes; other bytes are told apart before loading.
TEST(UT_Options, BinaryFormInMemory)
{
    UT_Options src;
    fillEveryType(src);
    const std::string bytes = saved(src, "n", true);
    const std::string text = saved(src, "n", false);
    struct Case
    {
        const char *what;
        std::string data;
        // Whether isSavedBinary should accept the data, that is, whether the header's size matches
        // the bytes exactly.
        bool framed;
    };
    // The header takes 8 bytes, so the prefixes of 8 and 7 test both sides of its end. Leading
    // white space, which the text form accepts, is refused for the binary form.
    const Case cases[] = {
        {"one set", bytes, true},
        {"a byte more", bytes + "x", false},
        {"a byte less", bytes.substr(0, bytes.size() - 1), false},
        {"only the header", bytes.substr(0, 8), false},
        {"short of a header", bytes.substr(0, 7), false},
        {"text form", text, false},
        {"white space first", " " + bytes, false},
        {"other magic", "\x88" + bytes.substr(1), false},
        {"nothing", "", false},
    };
    // Passes pointer and size, as the data contains zero bytes. The entry called "nothing" has
    // size 0.
    for (const Case &c : cases)
        EXPECT_EQ(UT_Options::isSavedBinary(c.data.data(), c.data.size()), c.framed) << c.what;

    RecordingOptions same;
    fillEveryTypeOtherwise(same);
    same.myChanges.clear();
    // Loads over a set with the same names and types but other values, which must all be replaced
    // with a single notification.
    ASSERT_TRUE(same.loadBinary("n", bytes.data(), bytes.size()));
    expectSameSet(src, same);
    EXPECT_EQ(same.myChanges, (std::vector<std::string>{"<all>"}));
    // A wrong name or unframed bytes change nothing.
    EXPECT_FALSE(same.loadBinary("m", bytes.data(), bytes.size()));
    EXPECT_FALSE(same.loadBinary("n", bytes.data(), bytes.size() - 1));
    expectSameSet(src, same);
    // The two failed loads did not notify, so the log still has the one entry from the successful
    // load.
    EXPECT_EQ(same.myChanges.size(), 1u);
    UT_Options any;
    // As with a stream, a null name accepts a set saved under any name.
    ASSERT_TRUE(any.loadBinary(nullptr, bytes.data(), bytes.size()));
    expectSameSet(src, any);
}
