/*
 * Checks how files are looked up through HOME, two root variables and separated path lists, using
 * files made in a scratch directory. EnvVars changes the private environment for one test and puts
 * it back when the test ends. The first test compares whole paths returned by findLegacyFile; the
 * second steps through lists candidate by candidate, then runs the readable-file searches on a
 * list of real directories.
 */
#include "UT_LegacyFile.h"

#include "ProgramRun.h"

#include "UT_Environment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace
{

// Variables of the private environment set for one test and restored.
class EnvVars
{
public:
    // A saved value is set again; nullopt means the variable did not exist before, so it is
    // removed.
    ~EnvVars()
    {
        for (const auto &kv : mySaved)
        {
            if (kv.second)
                CorvaneSetenv(kv.first.c_str(), kv.second->c_str());
            else
                CorvaneUnsetenv(kv.first.c_str());
        }
    }
    // Only the first call for a name saves the old value. VORTELROOT is set three times below, yet
    // what comes back is its value from before the test. A null value unsets the variable.
    void set(const std::string &name, const char *value)
    {
        if (!mySaved.count(name))
        {
            const char *old = CorvaneGetenv(name.c_str());
            mySaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            CorvaneSetenv(name.c_str(), value);
        else
            CorvaneUnsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> mySaved;
};

// Frees the path it gets, so callers compare plain strings. A null result becomes "(null)" and
// shows up as a failed comparison.
std::string
legacy(const char *name)
{
    char *p = findLegacyFile(name);
    std::string s = p ? p : "(null)";
    std::free(p);
    return s;
}

} // namespace

TEST(UT_LegacyFile, FindLegacyFile)
{
    progtest::ScratchDir dir;
    const std::string home = dir.file("home"), root = dir.file("root");
    ::mkdir(home.c_str(), 0700);
    ::mkdir((home + "/.dravix").c_str(), 0700);
    ::mkdir(root.c_str(), 0700);
    progtest::writeFile(home + "/.dravix/gbin", "k");
    progtest::writeFile(root + "/gbin", "k");
    progtest::writeFile(root + "/present", "k");

    // Declared after dir, so the variables are restored before the scratch directory object is
    // destroyed.
    EnvVars env;
    env.set("HOME", home.c_str());
    env.set("VORTELROOT", nullptr);
    env.set("DRAVIXROOT", root.c_str());
    // gbin exists under both home and root: the home copy wins.
    EXPECT_EQ(legacy("gbin"), home + "/.dravix/gbin");
    EXPECT_EQ(legacy("some/dir/gbin"), home + "/.dravix/gbin");
    EXPECT_EQ(legacy("present"), root + "/present");
    // A file found nowhere still gives a path, here below root/corvane; corvane.conf gets one
    // directly below root.
    EXPECT_EQ(legacy("absent"), root + "/corvane/absent");
    EXPECT_EQ(legacy("corvane.conf"), root + "/corvane.conf");
    EXPECT_EQ(legacy(nullptr), root);

    env.set("VORTELROOT", "/opt/x");
    env.set("HOME", nullptr);
    // With both roots set VORTELROOT wins, so the gbin that exists under DRAVIXROOT is not picked.
    EXPECT_EQ(legacy("gbin"), "/opt/x/corvane/gbin");
    env.set("VORTELROOT", nullptr);
    env.set("DRAVIXROOT", nullptr);
    EXPECT_EQ(legacy(nullptr), "/ufs/dravix");
}

TEST(UT_LegacyFile, PathLists)
{
    struct Case
    {
        const char *list;
        std::vector<std::string> candidates;
    } cases[] = {
        {"/a:/b;/c", {"/a/f", "/b/f", "/c/f"}},
        {"/a/::x/", {"/a/f", "f", "x/f"}},
        {"", {"f"}},
    };
    for (const auto &c : cases)
    {
        std::vector<std::string> got;
        char buf[64];
        // Each call writes one candidate and returns the rest of the list, or null with the last
        // one, so buf is stored before p is tested. An empty element gives the bare name:
        // "/a/::x/" yields "/a/f", "f", "x/f".
        for (const char *p = c.list; p;)
        {
            p = nextPathCandidate(p, "f", buf, sizeof(buf));
            got.push_back(buf);
        }
        EXPECT_EQ(got, c.candidates) << c.list;
    }
    // A candidate longer than the buffer is never written past it.
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(nextPathCandidate("/long/dir", "f", small, sizeof(small)), nullptr);
    // A candidate that does not fit leaves an empty string, not a cut-off path.
    EXPECT_STREQ(small, "");

    progtest::ScratchDir dir;
    const std::string a = dir.file("a"), b = dir.file("b");
    ::mkdir(a.c_str(), 0700);
    ::mkdir(b.c_str(), 0700);
    progtest::writeFile(b + "/f", "1");
    progtest::writeFile(a + "/g", "1");
    progtest::writeFile(b + "/g", "1");
    // The first directory does not exist, and both separators are used, so a search must get past
    // a missing entry to reach a and b.
    const std::string list = dir.file("none") + ":" + a + ";" + b;
    char buf[512];
    EXPECT_TRUE(findReadableFile("f", list.c_str(), buf, sizeof(buf)));
    EXPECT_EQ(std::string(buf), b + "/f");
    EXPECT_FALSE(findReadableFile("h", list.c_str(), buf, sizeof(buf)));
    EXPECT_FALSE(findReadableFile("f", nullptr, buf, sizeof(buf)));
    std::string explicit_path = b + "/f";
    // A full path needs no list, while the bare name above fails without one.
    EXPECT_TRUE(findReadableFile(explicit_path.c_str(), nullptr, buf, sizeof(buf)));
    EXPECT_EQ(std::string(buf), explicit_path);

    char *all[4];
    // Hits come in list order with a null after the last; the caller frees each string.
    ASSERT_EQ(findAllReadableFiles("g", list.c_str(), all, 4), 2);
    EXPECT_EQ(std::string(all[0]), a + "/g");
    EXPECT_EQ(std::string(all[1]), b + "/g");
    EXPECT_EQ(all[2], nullptr);
    std::free(all[0]);
    std::free(all[1]);
    // The null takes one of the two slots, so only the first hit is returned.
    ASSERT_EQ(findAllReadableFiles("g", list.c_str(), all, 2), 1);
    std::free(all[0]);

    EnvVars env;
    env.set("LEGACY_TEST_PATH", list.c_str());
    env.set("LEGACY_TEST_UNSET", nullptr);
    EXPECT_TRUE(findFileOnVariablePath("f", "LEGACY_TEST_PATH", buf, sizeof(buf)));
    EXPECT_FALSE(findFileOnVariablePath("f", "LEGACY_TEST_UNSET", buf, sizeof(buf)));
    // The fallback list stands in for the unset variable: g comes from b, though a has one too.
    EXPECT_TRUE(findFileOnVariablePathOr("g", "LEGACY_TEST_UNSET", b.c_str(), buf, sizeof(buf)));
    EXPECT_EQ(std::string(buf), b + "/g");
}
