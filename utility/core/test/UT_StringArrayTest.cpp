/*
 * Checks an ordered array of strings that owns copies of its texts. Most tests build an array from
 * a brace list, run one operation and flatten the result to standard strings for comparison. Null
 * and empty texts run through the cases as a pair: lookup and equality keep them apart, while
 * sorting treats them as equal. The sorted calls take ascending and numbered flags, and these must
 * match the order the array is already in.
 */
#include "UT_StringArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Appends in list order; a null pointer is allowed and becomes an entry with a null buffer.
UT_StringArray
makeArray(std::initializer_list<const char *> texts)
{
    UT_StringArray a;
    for (const char *t : texts)
        a.append(t);
    return a;
}

std::vector<std::string>
texts(const UT_StringArray &a)
{
    std::vector<std::string> v;
    // A std::string cannot be built from a null pointer, so null entries appear as a marker and
    // stay distinct from empty ones.
    for (int i = 0; i < a.entries(); ++i)
        v.push_back(a(i).buffer() ? a(i).buffer() : "(null)");
    return v;
}

typedef std::vector<std::string> Strings;

} // namespace

TEST(UT_StringArray, OwnsCopiesOfItsTexts)
{
    char text[] = "volatile";
    UT_StringArray a;
    EXPECT_EQ(a.append(text), 0);
    EXPECT_EQ(a.append("b"), 1);
    // Changing the source after the append shows that the array kept its own copy.
    text[0] = 'X';
    EXPECT_STREQ(a(0).buffer(), "volatile");
    EXPECT_NE(a(0).buffer(), text);
    EXPECT_TRUE(a(0).isHard());

    UT_StringArray copy(a);
    ASSERT_EQ(copy.entries(), 2);
    EXPECT_NE(copy(0).buffer(), a(0).buffer());
    // Writing through the copy must leave the original alone, which proves that the two do not
    // share a buffer.
    copy(0).hardBuffer()[0] = 'Z';
    EXPECT_STREQ(a(0).buffer(), "volatile");
    EXPECT_STREQ(copy(0).buffer(), "Zolatile");

    UT_StringArray assigned = makeArray({"x", "y", "z"});
    assigned = a;
    EXPECT_EQ(texts(assigned), Strings({"volatile", "b"}));
    UT_StringArray &self = assigned;
    // Self-assignment must keep the texts; freeing the old strings before copying would lose them.
    assigned = self;
    EXPECT_EQ(texts(assigned), Strings({"volatile", "b"}));

    // The null pointer ends the list, so the text after it is not taken.
    const char *list[] = {"p", "q", nullptr, "never"};
    UT_StringArray from_list(list);
    EXPECT_EQ(texts(from_list), Strings({"p", "q"}));
    UT_StringArray from_null(static_cast<const char *const *>(nullptr));
    EXPECT_EQ(from_null.entries(), 0);

    UT_StringArray with_null;
    with_null.append(nullptr);
    EXPECT_EQ(with_null(0).buffer(), nullptr);
    UT_StringArray null_copy(with_null);
    EXPECT_EQ(null_copy(0).buffer(), nullptr);
}

TEST(UT_StringArray, InsertRemoveAndResize)
{
    UT_StringArray a = makeArray({"a", "c"});
    // Returns the index used. Inserting at 1 turns a, c into a, b, c, and inserting at 0 then
    // shifts the whole list up.
    EXPECT_EQ(a.insert("b", 1), 1);
    EXPECT_EQ(a.insert("start", 0), 0);
    EXPECT_EQ(texts(a), Strings({"start", "a", "b", "c"}));
    EXPECT_STREQ(a.last().buffer(), "c");

    // With four entries the valid indices are 0 to 3, so 4 and -1 both give -1 and change nothing.
    EXPECT_EQ(a.remove(4), -1);
    EXPECT_EQ(a.remove(-1), -1);
    EXPECT_EQ(a.remove(0), 0);
    EXPECT_EQ(texts(a), Strings({"a", "b", "c"}));
    a.removeLast();
    EXPECT_EQ(texts(a), Strings({"a", "b"}));

    // Past the end the gap is filled with empty strings.
    EXPECT_EQ(a.insert("far", 4), 4);
    // Two entries plus an insert at 4 fill slots 2 and 3, giving five entries.
    EXPECT_EQ(texts(a), Strings({"a", "b", "", "", "far"}));

    UT_StringArray e;
    EXPECT_EQ(e.removeLast(), 0);
    e.resize(3);
    ASSERT_EQ(e.entries(), 3);
    for (int i = 0; i < 3; ++i)
    {
        // Entries added by growing are empty strings, not null ones.
        ASSERT_NE(e(i).buffer(), nullptr);
        EXPECT_STREQ(e(i).buffer(), "");
    }
    e(0) = "kept";
    e(0).harden();
    // Shrinking drops entries from the end, so entry 0 survives.
    e.resize(1);
    EXPECT_EQ(texts(e), Strings({"kept"}));
    e.resize(0);
    EXPECT_EQ(e.entries(), 0);

    a.clear();
    EXPECT_EQ(a.entries(), 0);
    a.append("again");
    EXPECT_EQ(texts(a), Strings({"again"}));
}

TEST(UT_StringArray, MergeMovesStrings)
{
    UT_StringArray a = makeArray({"a"});
    UT_StringArray b = makeArray({"b", "c"});
    // Remembers the address of the first string. Finding it again in the target after the merge
    // shows that strings are handed over, not copied.
    const char *b0 = b(0).buffer();
    EXPECT_EQ(a.merge(b), 2);
    EXPECT_EQ(b.entries(), 0);
    EXPECT_EQ(texts(a), Strings({"a", "b", "c"}));
    EXPECT_EQ(a(1).buffer(), b0);

    // Merging an array with itself must be a no-op; emptying the source would lose the texts.
    EXPECT_EQ(a.merge(a), 0);
    EXPECT_EQ(texts(a), Strings({"a", "b", "c"}));
}

TEST(UT_StringArray, FindKeepsNullDistinct)
{
    UT_StringArray a = makeArray({"x", "dup", "y", "dup"});
    // The first of two equal texts is reported: 1, not 3.
    EXPECT_EQ(a.find("dup"), 1);
    EXPECT_EQ(a.find("missing"), -1);
    EXPECT_EQ(UT_StringArray().find("x"), -1);

    // The array is now null, x, dup, y, dup, empty, so x has moved to 1 and the empty text sits at
    // 5.
    a.insert(nullptr, 0);
    a.append("");
    EXPECT_EQ(a.find("x"), 1);
    EXPECT_EQ(a.find(nullptr), 0);
    EXPECT_EQ(a.find(""), 5);
    EXPECT_EQ(makeArray({"a"}).find(nullptr), -1);
}

TEST(UT_StringArray, SortOrders)
{
    // Numbered order compares digit runs by value, so frame2 comes before frame10. Plain order
    // compares characters, and '1' sorts before '2', so frame10 comes first.
    struct Case
    {
        bool ascending;
        bool numbered;
        Strings expected;
    };
    const Case cases[] = {
        {true, true, {"frame1", "frame2", "frame10"}},
        {true, false, {"frame1", "frame10", "frame2"}},
        {false, true, {"frame10", "frame2", "frame1"}},
        {false, false, {"frame2", "frame10", "frame1"}},
    };
    for (const Case &c : cases)
    {
        UT_StringArray a = makeArray({"frame10", "frame2", "frame1"});
        a.sort(c.ascending, c.numbered);
        EXPECT_EQ(texts(a), c.expected)
            << "ascending " << c.ascending << " numbered " << c.numbered;
    }

    UT_StringArray custom = makeArray({"bb", "a", "ccc"});
    // The comparator gets pointers to the array's string pointers, hence the double indirection.
    // Right minus left puts the longest text first.
    custom.sort([](UT_String *const *l, UT_String *const *r) {
        return (*r)->length() - (*l)->length();
    });
    EXPECT_EQ(texts(custom), Strings({"ccc", "bb", "a"}));
}

TEST(UT_StringArray, NullTextsSortAsEmpty)
{
    for (bool numbered : {false, true})
    {
        UT_StringArray a = makeArray({"b", nullptr, "a"});
        a.sort(true, numbered);
        EXPECT_EQ(texts(a), Strings({"(null)", "a", "b"}));
        a.sort(false, numbered);
        EXPECT_EQ(texts(a), Strings({"b", "a", "(null)"}));
        // In descending order the null entry is last, at index 2, and searching for null or for
        // empty text finds it there.
        EXPECT_EQ(a.sortedFind(nullptr, false, numbered), 2);
        EXPECT_EQ(a.sortedFind("", false, numbered), 2);
        EXPECT_EQ(a.sortedInsert(nullptr, false, numbered), 2);
        EXPECT_EQ(a.entries(), 4);
    }
    UT_String *n = new UT_String(nullptr, 1);
    UT_String *e = new UT_String("", 1);
    // The comparators also take pointers to string pointers, and must return 0 for null against
    // empty.
    EXPECT_EQ(cmpForward(&n, &e), 0);
    EXPECT_EQ(cmpBackwardNumbered(&n, &e), 0);
    delete n;
    delete e;
}

TEST(UT_StringArray, SortedInsertAndFind)
{
    UT_StringArray a = makeArray({"a", "c"});
    EXPECT_EQ(a.sortedInsert("b"), 1);
    EXPECT_EQ(texts(a), Strings({"a", "b", "c"}));

    UT_StringArray d = makeArray({"a", "b"});
    // An equal text does not block the insert; the new one goes in at the position of the existing
    // one.
    EXPECT_EQ(d.sortedInsert("a"), 0);
    EXPECT_EQ(texts(d), Strings({"a", "a", "b"}));

    UT_StringArray s;
    for (const char *t : {"f10", "f2", "f1", "f33", "f3"})
        s.sortedInsert(t, true, true);
    EXPECT_EQ(texts(s), Strings({"f1", "f2", "f3", "f10", "f33"}));
    // Must use the same flags as the inserts, because the search depends on the order they
    // produced.
    EXPECT_EQ(s.sortedFind("f10", true, true), 3);
    EXPECT_EQ(s.sortedFind("f4", true, true), -1);
    EXPECT_EQ(UT_StringArray().sortedFind("x"), -1);

    UT_StringArray back;
    for (const char *t : {"m", "z", "a"})
        back.sortedInsert(t, false, false);
    EXPECT_EQ(texts(back), Strings({"z", "m", "a"}));
    EXPECT_EQ(back.sortedFind("a", false, false), 2);
    EXPECT_EQ(back.sortedFind("b", false, false), -1);
}

TEST(UT_StringArray, EqualityAndPrefix)
{
    EXPECT_TRUE(UT_StringArray() == UT_StringArray());
    EXPECT_FALSE(makeArray({"a"}) == makeArray({"a", "b"}));
    EXPECT_TRUE(makeArray({"a", "b"}) == makeArray({"a", "b"}));
    EXPECT_TRUE(makeArray({"a", "b"}) != makeArray({"a", "c"}));
    EXPECT_TRUE(makeArray({nullptr}) == makeArray({nullptr}));
    // Null equals null but not the empty text, unlike in sorting.
    EXPECT_FALSE(makeArray({nullptr}) == makeArray({""}));
    EXPECT_FALSE(makeArray({"x"}) == makeArray({nullptr}));

    struct Case
    {
        std::initializer_list<const char *> texts;
        int expected;
    };
    // The shortest text bounds the prefix, a single text is its own prefix, and a null anywhere in
    // these lists gives 0.
    const Case cases[] = {
        {{"abc", "abd", "ab"}, 2},
        {{"abc"}, 3},
        {{}, 0},
        {{nullptr, "a"}, 0},
        {{"abc", nullptr}, 0},
        {{"abc", "xbc"}, 0},
        {{"same", "same"}, 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(makeArray(c.texts).getLongestPrefixLength(), c.expected);
}

TEST(UT_StringArray, StdVectorConversions)
{
    UT_StringArray a = makeArray({"old"});
    // Replaces the previous content: "old" is gone.
    a.fromStdVectorOfStrings({"one", "", "three"});
    EXPECT_EQ(texts(a), Strings({"one", "", "three"}));

    a.append(nullptr);
    std::vector<std::string> out = {"kept"};
    // Adds to what the vector already holds, and a null entry comes out as an empty string.
    a.toStdVectorOfStrings(out);
    EXPECT_EQ(out, Strings({"kept", "one", "", "three", ""}));
}
