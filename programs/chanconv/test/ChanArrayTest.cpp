/*
 * Exercises the array list through its public functions, using scratch files, example files and
 * allocated arrays. The tests share the one process-wide list, and ids restart only when it is
 * empty, so each test has to free what it creates or a later check on exact ids fails. Loaded does
 * this for files; arrays made with ArrayAllocate are freed by hand.
 */
#include "ChanArray.h"

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <string>

namespace
{

const std::string theExamples = CHANCONV_EXAMPLES;

// Loads a file and frees the array at the end.
class Loaded
{
public:
    // The error is captured here because later calls may change errno. This relies on myId being
    // declared before myErr: members are initialised in declaration order, so the load runs first.
    explicit Loaded(const std::string &name) : myId(ArrayLoad(name.c_str())), myErr(errno) {}
    ~Loaded()
    {
        // A failed load gives -1, which has nothing to free.
        if (myId > 0)
            ArrayFree(myId);
    }
    int id() const { return myId; }
    int err() const { return myErr; }

private:
    int myId;
    int myErr;
};

} // namespace

TEST(ChanArray, LoadBySuffixOrFirstCharacter)
{
    progtest::ScratchDir dir;
    // The first significant character is the "-" of "-1", found only after a comment line, a blank
    // line and an indented comment have been passed over.
    progtest::writeFile(dir.file("plain"), "# comment first\n\n  \t# and another\n-1 2\n3 4\n");
    progtest::writeFile(dir.file("UPPER.CHAN"), "5 6 7\n");
    progtest::writeFile(dir.file("keyed"), "| a\n-\n 3 | 9 8\n");
    // Stored without a suffix so that the content, not the name, has to select the binary form.
    progtest::writeFile(dir.file("binary"), progtest::readFile(theExamples + "/spin_le.bchan"));

    struct Case
    {
        const char *name;
        int type;
        float columns, rows;
        float value; // at column 0 of the last row
    } cases[] = {
        {"plain", ARRAY_TYPE_CHAN, 2, 2, 3},
        {"UPPER.CHAN", ARRAY_TYPE_CHAN, 3, 1, 5},
        {"keyed", ARRAY_TYPE_CHAN, 2, 1, 9},
        {"binary", ARRAY_TYPE_BCHAN, 3, 3, -7.25f},
    };
    for (const auto &c : cases)
    {
        Loaded a(dir.file(c.name));
        ASSERT_GT(a.id(), 0) << c.name;
        EXPECT_EQ(ArrayGetType(a.id()), c.type) << c.name;
        EXPECT_EQ(ArrayGetColumns(a.id()), c.columns) << c.name;
        EXPECT_EQ(ArrayGetRows(a.id()), c.rows) << c.name;
        // Row 1000 is past the end of each table and is clamped to the last row.
        EXPECT_EQ(ArrayGetValue(a.id(), 0, 1000), c.value) << c.name;
    }
}

TEST(ChanArray, LoadFailures)
{
    progtest::ScratchDir dir;
    progtest::writeFile(dir.file("empty"), "");
    progtest::writeFile(dir.file("blank"), "  \n# only a comment");
    progtest::writeFile(dir.file("words"), "hello 1 2\n");
    // The content would be a valid table; the unknown suffix alone causes the failure.
    progtest::writeFile(dir.file("a.poly"), "1 2 3\n");
    // Six bytes of text under a binary suffix cannot fill the 64-byte header.
    progtest::writeFile(dir.file("bad.bchan"), "1 2 3\n");
    struct Case
    {
        std::string name;
        int err;
    } cases[] = {
        {"", EINVAL},
        {dir.file("a.poly"), EINVAL},
        {dir.file("missing.chan"), ENOENT},
        {dir.file("empty"), EIO},
        {dir.file("blank"), EIO},
        {dir.file("words"), EIO},
        {dir.file("bad.bchan"), EIO},
    };
    for (const auto &c : cases)
    {
        Loaded a(c.name);
        EXPECT_EQ(a.id(), -1) << c.name;
        EXPECT_EQ(a.err(), c.err) << c.name;
    }
    // Cleared so that a value left by the cases above cannot be mistaken for this call's error.
    errno = 0;
    EXPECT_EQ(ArrayLoad(nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST(ChanArray, SaveFailuresAreReported)
{
    int id = ArrayAllocate(2, 3);
    ASSERT_GT(id, 0);
    progtest::ScratchDir dir;
    EXPECT_EQ(ArraySave(id, nullptr, 0), -1);
    EXPECT_EQ(ArraySave(id, "", 0), -1);
    EXPECT_EQ(ArraySave(id, dir.file("x.poly").c_str(), 0), -1);
    EXPECT_EQ(ArraySave(id, dir.file("no/such/dir.chan").c_str(), 0), -1);
    EXPECT_EQ(ArraySave(id + 100, dir.file("x.chan").c_str(), 0), -1);
    // Refers to the call just above, which asks for an id that is not in the list.
    EXPECT_EQ(errno, ENOMEM);
    // The device takes no bytes: the failure shows when the buffer is flushed.
    EXPECT_EQ(ArraySave(id, "/dev/full", 0), -1);
    // The name has no suffix, so the default type picks the form; the two calls cover both
    // writers.
    EXPECT_EQ(ArraySave(id, "/dev/full", ARRAY_TYPE_BCHAN), -1);
    EXPECT_EQ(ArraySave(id, dir.file("ok").c_str(), ARRAY_TYPE_BCHAN), 0);
    // A 64-byte header and 2 x 3 floats of 4 bytes give 88 bytes.
    EXPECT_EQ(progtest::readFile(dir.file("ok")).size(), 64u + 6 * 4);
    EXPECT_EQ(ArrayFree(id), 0);
}

TEST(ChanArray, ValuesInterpolationAndIds)
{
    int a = ArrayAllocate(3, 2); // rows, columns
    int b = ArrayAllocate(1, 1);
    // Holds only if the list was empty on entry, so a leak in an earlier test shows up here.
    ASSERT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    // A refused allocation uses up no id: the next successful one further down still gets 3.
    EXPECT_EQ(ArrayAllocate(0, 3), -1);
    EXPECT_EQ(ArrayAllocate(3, 0), -1);

    // v(column, row) = 10 * row + column
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(ArraySetValue(a, c, r, (float)(10 * r + c)), (float)(10 * r + c));
    // The raw table is indexed row first, the reverse of the argument order of the value
    // functions.
    EXPECT_EQ(ArrayGetArray(a)[2][1], 21.0f);

    struct Case
    {
        float x, y, want;
    } cases[] = {
        {0, 0, 0},       {1, 2, 21},      {0.5f, 0, 0.5f},   {0, 1.5f, 15},
        {0.5f, 0.5f, 5.5f}, {-3, -3, 0},  {9, 9, 21},        {0.25f, 1.75f, 17.75f},
    };
    // The test values are linear in both directions, so the exact answer is 10 * y + x within the
    // table: (0.25, 1.75) gives 17.5 + 0.25 = 17.75. Positions outside are clamped to a corner, so
    // (-3, -3) gives 0 and (9, 9) gives 21.
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(ArrayInterpolate(a, c.x, c.y), c.want) << c.x << "," << c.y;
    // Clamped to column 0 of row 2, which holds 20. The write that follows lands on column 1 of
    // row 0 in the same way.
    EXPECT_EQ(ArrayGetValue(a, -1, 99), 20.0f);
    EXPECT_EQ(ArraySetValue(a, 5, -5, 7.0f), 7.0f);
    EXPECT_EQ(ArrayGetValue(a, 1, 0), 7.0f);

    // Absent arrays.
    EXPECT_EQ(ArrayGetType(99), -1);
    EXPECT_EQ(ArrayGetArray(99), nullptr);
    EXPECT_EQ(ArrayGetColumns(99), -1.0f);
    EXPECT_EQ(ArrayGetValue(99, 0, 0), -1.0f);
    EXPECT_EQ(ArraySetValue(99, 0, 0, 1.0f), -1.0f);
    // Interpolation and key search answer 0 for an absent array, where the other float functions
    // give -1.
    EXPECT_EQ(ArrayInterpolate(99, 0, 0), 0.0f);
    EXPECT_EQ(ArrayFindKey(99, 1), 0.0f);
    EXPECT_EQ(ArrayFree(99), -1);
    // Not keyed.
    EXPECT_EQ(ArrayGetKey(a, 0), -1);
    EXPECT_EQ(ArrayFindKey(a, 0), -1.0f);

    // Ids keep counting while the list is not empty, and restart after.
    EXPECT_EQ(ArrayFree(a), 0);
    int c = ArrayAllocate(1, 1);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(ArrayFree(b), 0);
    EXPECT_EQ(ArrayFree(c), 0);
    EXPECT_EQ(ArrayFind(c), nullptr);
    int d = ArrayAllocate(1, 1);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(ArrayFree(d), 0);
}

TEST(ChanArray, KeysOfAKeyedTable)
{
    Loaded a(theExamples + "/lights.chan");
    ASSERT_GT(a.id(), 0);
    EXPECT_EQ(ArrayGetColumns(a.id()), 3.0f);
    EXPECT_EQ(ArrayGetRows(a.id()), 4.0f);
    struct KeyCase
    {
        // Unlike the value functions, the key lookup does not clamp: rows 4 and -1 are outside the
        // four rows and give -1.
        int row, key;
    } keys[] = {{0, 1}, {1, 12}, {3, 48}, {4, -1}, {-1, -1}};
    for (const auto &k : keys)
        EXPECT_EQ(ArrayGetKey(a.id(), k.row), k.key) << k.row;
    struct FindCase
    {
        int key;
        float row;
    } finds[] = {{1, 0}, {12, 1}, {18, 1.5f}, {36, 2.5f}, {0, -1}, {49, -1}};
    for (const auto &f : finds)
        EXPECT_FLOAT_EQ(ArrayFindKey(a.id(), f.key), f.row) << f.key;
    EXPECT_EQ(ArrayGetValue(a.id(), 2, 1), 0.3f);

    // Keys that no integer holds.
    progtest::ScratchDir dir;
    progtest::writeFile(dir.file("wild.chan"), "| v\n--\n4.4e25 | 1\nnan | 2\n-1e30 | 3\n");
    Loaded w(dir.file("wild.chan"));
    ASSERT_GT(w.id(), 0);
    // Keys are stored as floats, so the conversion to int has to saturate at either end and needs
    // a fixed answer, 0, for NaN.
    EXPECT_EQ(ArrayGetKey(w.id(), 0), INT_MAX);
    EXPECT_EQ(ArrayGetKey(w.id(), 1), 0);
    EXPECT_EQ(ArrayGetKey(w.id(), 2), INT_MIN);
}
