/*
 * Exercises the Corvane environment functions, which keep a sorted, null-terminated array of
 * NAME=value entries and share it with the C library through environ. The fixture tests start from
 * an empty environment, so exact contents and order can be checked. The Environment tests use the
 * real one and mix in setenv and unsetenv calls, after which the Corvane side must notice the
 * change and agree again.
 */
#include "UT_Environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

extern char **environ;

namespace
{

int
countEntries(char **list)
{
    int n = 0;
    while (list[n])
        ++n;
    return n;
}

// Runs the private environment over an empty process environment, then
// puts the process environment back.
class EmptyEnvironmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CorvaneGetenvlist(); // the private array exists
        // Saved after the call above, so any switch of environ made by that call is part of what
        // TearDown() restores.
        mySaved = environ;
        environ = myEmpty;
    }
    void TearDown() override { environ = mySaved; }

    char **mySaved = nullptr;
    // A lone terminator is a valid environment with no entries.
    char *myEmpty[1] = {nullptr};
};

TEST_F(EmptyEnvironmentTest, SetKeepsEntriesSorted)
{
    EXPECT_EQ(CorvaneSetenv("B", "2"), 0);
    EXPECT_EQ(CorvaneSetenv("A", "1"), 0);
    char **list = CorvaneGetenvlist();
    ASSERT_EQ(countEntries(list), 2);
    EXPECT_STREQ(list[0], "A=1");
    EXPECT_STREQ(list[1], "B=2");
    // Both names point at one array, which is how plain getenv sees Corvane's changes.
    EXPECT_EQ(environ, list);

    EXPECT_EQ(CorvaneSetenv("A", "one"), 0);
    // The list is fetched again after each change, since a change may move the array.
    list = CorvaneGetenvlist();
    ASSERT_EQ(countEntries(list), 2);
    EXPECT_STREQ(list[0], "A=one");

    EXPECT_EQ(CorvaneUnsetenv("A"), 0);
    EXPECT_LT(CorvaneUnsetenv("A"), 0);
    list = CorvaneGetenvlist();
    ASSERT_EQ(countEntries(list), 1);
    EXPECT_STREQ(list[0], "B=2");
    EXPECT_EQ(CorvaneUnsetenv("B"), 0);
    EXPECT_EQ(CorvaneGetenv("B"), nullptr);
    EXPECT_EQ(findVariable("B"), -1);
}

TEST_F(EmptyEnvironmentTest, ManyNamesStayFindable)
{
    // Names chosen so that '=' sorts against '-', '_' and digits.
    const char *names[] = {"A_B", "A", "A-B", "A0", "AB", "Z", "M", "A-", "_", "a"};
    for (int round = 0; round < 30; ++round)
    {
        for (const char *name : names)
        {
            // Rounds divisible by three share the suffix 0, so the 300 calls create 210 variables
            // and replace existing ones 90 times.
            std::string n = std::string(name) + std::to_string(round % 3 ? round : 0);
            ASSERT_EQ(CorvaneSetenv(n.c_str(), n.c_str()), 0);
        }
    }
    char **list = CorvaneGetenvlist();
    int n = countEntries(list);
    // Order is by whole entry, with '=' taking part: "A10=" comes before "A1=" because '0' sorts
    // below '='. Strict order also rules out duplicate entries.
    for (int i = 1; i < n; ++i)
        EXPECT_LT(std::strcmp(list[i - 1], list[i]), 0) << list[i];
    for (int round = 0; round < 30; ++round)
    {
        for (const char *name : names)
        {
            std::string v = std::string(name) + std::to_string(round % 3 ? round : 0);
            const char *got = CorvaneGetenv(v.c_str());
            ASSERT_NE(got, nullptr) << v;
            EXPECT_EQ(v, got);
        }
    }
    // "A_" is only the start of stored names such as "A_B0", and a prefix must not match.
    EXPECT_EQ(CorvaneGetenv("A_"), nullptr);
    EXPECT_EQ(CorvaneGetenv("Q"), nullptr);
}

TEST_F(EmptyEnvironmentTest, PutenvAndBadNames)
{
    // The name ends at the first '=', so later ones belong to the value.
    EXPECT_EQ(CorvanePutenv("X=a=b"), 0);
    EXPECT_STREQ(CorvaneGetenv("X"), "a=b");
    EXPECT_EQ(CorvanePutenv("NOEQUALS"), -1);
    EXPECT_EQ(CorvaneGetenv("NOEQUALS"), nullptr);
    EXPECT_EQ(CorvaneSetenv("A=B", "v"), -1);
    EXPECT_EQ(CorvaneSetenv("", "v"), -1);
    EXPECT_EQ(CorvaneSetenv(nullptr, "v"), -1);
    EXPECT_EQ(CorvaneGetenv("A"), nullptr);
    // A null value stores an empty string; it does not remove the variable.
    EXPECT_EQ(CorvaneSetenv("EMPTY", nullptr), 0);
    EXPECT_STREQ(CorvaneGetenv("EMPTY"), "");
    std::string longname(300, 'L');
    EXPECT_EQ(CorvanePutenv((longname + "=v").c_str()), 0);
    EXPECT_STREQ(CorvaneGetenv(longname.c_str()), "v");
}

TEST(Environment, InheritsTheProcessEnvironment)
{
    const char *path = ::getenv("PATH");
    ASSERT_NE(path, nullptr);
    // Copied, because the Corvane call may rebuild the storage that path points into.
    std::string expect = path;
    const char *got = CorvaneGetenv("PATH");
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(expect, got);
    EXPECT_FALSE(NEED_RESET());
}

TEST(Environment, VisibleToGetenvAndSurvivesOutsideChanges)
{
    ASSERT_EQ(CorvaneSetenv("UT_ENV_TEST_ONE", "1"), 0);
    EXPECT_STREQ(::getenv("UT_ENV_TEST_ONE"), "1");

    // The C library replaces an entry in place: ours is never freed twice.
    ASSERT_EQ(::setenv("UT_ENV_TEST_ONE", "libc", 1), 0);
    EXPECT_STREQ(CorvaneGetenv("UT_ENV_TEST_ONE"), "libc");
    ASSERT_EQ(CorvaneSetenv("UT_ENV_TEST_ONE", "2"), 0);
    EXPECT_STREQ(::getenv("UT_ENV_TEST_ONE"), "2");

    // A new variable makes the C library replace environ: rebuilt.
    ASSERT_EQ(::setenv("UT_ENV_TEST_TWO", "two", 1), 0);
    // environ no longer points at the private array; the next lookup rebuilds from it and clears
    // the condition.
    EXPECT_TRUE(NEED_RESET());
    EXPECT_STREQ(CorvaneGetenv("UT_ENV_TEST_TWO"), "two");
    EXPECT_FALSE(NEED_RESET());

    // The C library removes an entry in place: the count follows.
    ASSERT_EQ(CorvaneSetenv("ZZZZ_UT_ENV_TEST_LAST", "z"), 0);
    // Taken while the variable still exists, so its removal must lower the count by exactly one.
    int before = countEntries(CorvaneGetenvlist());
    ASSERT_EQ(::unsetenv("ZZZZ_UT_ENV_TEST_LAST"), 0);
    EXPECT_EQ(CorvaneGetenv("ZZZZ_UT_ENV_TEST_LAST"), nullptr);
    EXPECT_EQ(countEntries(CorvaneGetenvlist()), before - 1);
    EXPECT_STREQ(CorvaneGetenv("UT_ENV_TEST_TWO"), "two");

    CorvaneUnsetenv("UT_ENV_TEST_ONE");
    CorvaneUnsetenv("UT_ENV_TEST_TWO");
    EXPECT_EQ(::getenv("UT_ENV_TEST_ONE"), nullptr);
}

// The bare name compares as if it ended in '=', matching the order of the array. Hence "A" sorts
// after "A-B=1", as '=' is above '-', but before "AB=1", as '=' is below 'B'.
TEST(Environment, CompareNames)
{
    EXPECT_EQ(cmpVarName("AB", "AB=1"), 0);
    EXPECT_LT(cmpVarName("A", "AB=1"), 0);
    EXPECT_GT(cmpVarName("AB", "A=1"), 0);
    EXPECT_GT(cmpVarName("A", "A-B=1"), 0);
    EXPECT_NE(cmpVarName("AB", "ABC=1"), 0);
}

} // namespace
