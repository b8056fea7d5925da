/*
 * Checks how search paths are built from patterns, environment variables and a base path, and how
 * lookups, condensed names and absolute names come out of them. The fixture makes a home tree in a
 * scratch directory and points HOME at it; a test then changes variables or directories, gets the
 * paths rebuilt, and compares the resulting lists with literal ones. Expanded lists keep entries
 * that do not exist on disk, while directory lists hold just the existing ones, so several tests
 * compare both. getInstance() hands out shared objects that are rebuilt in place, so a new setting
 * shows up after apply() or a rehash. The last two groups do without the fixture: one resolves
 * names against the working directory, the other needs a process that has built no path yet.
 */
#include "UT_PathSearch.h"

#include "UT_EnvControl.h"
#include "UT_EnvScope.h"
#include "UT_WorkBuffer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

typedef std::vector<std::string> Strings;

// Copies the array into a vector so that gtest can compare it whole and print both sides on a
// mismatch. nonNullBuffer() guards entries without text, because building a std::string from a
// null pointer is undefined.
Strings
list(const UT_StringArray &a)
{
    Strings out;
    for (int i = 0; i < a.entries(); ++i)
        out.push_back(a(i).nonNullBuffer());
    return out;
}

// Gives an empty string when getcwd() fails, for instance when the name does not fit in PATH_MAX,
// so callers can compare the result without a null check.
std::string
cwd()
{
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof(buf)) ? buf : "";
}

// HOME at a scratch directory holding corvane9.0; every other variable the
// paths read is unset.
class UT_PathSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body. Going on with an empty root would
        // leave the names below pointing outside the scratch directory.
        ASSERT_FALSE(myDir.path().empty());
        myHome = myDir.mkdir("home");
        // Has to exist on disk, or the general path would still list it as expanded but drop it
        // from its directories.
        myGeneral = myDir.mkdir("home/corvane9.0");
        myEnv.set("HOME", myHome);
        // Clears whatever the calling shell has set, since a single inherited value would add or
        // replace entries in the expected lists.
        for (const char *n :
             {"CORVANE_PATH", "CIP", "CSITE", "CFS", "JOB", "CORVANE_TEMP_DIR",
              "CORVANE_DSO_PATH", "CORVANE_OTL_PATH", "CORVANE_TEXTURE_PATH",
              "CORVANE_GEOMETRY_PATH", "CORVANE_ZEL_PATH", "CORVANE_UI_PATH",
              "CORVANE_UI_ICON_PATH", "CORVANE_MACRO_PATH"})
            myEnv.set(n, nullptr);
        // Comes after the last set(): changing a variable does not alter lists that are already
        // built.
        myEnv.apply();
    }

    // Only joins the name; the result need not exist, which suits expectations on expanded lists.
    std::string g(const std::string &rel) const { return myGeneral + "/" + rel; }

    UT_ScratchDir myDir;
    UT_EnvScope myEnv; // restored before the scratch directory goes
    std::string myHome;
    std::string myGeneral;
};

} // namespace

TEST_F(UT_PathSearchTest, GeneralPathDefault)
{
    const UT_PathSearch *p = UT_PathSearch::getInstance(UT_CORVANE_PATH);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(list(p->getDirectories()), Strings{myGeneral});
    EXPECT_EQ(list(p->getExpandedPaths()), Strings{myGeneral});
    EXPECT_EQ(list(p->getCondensedPaths()), Strings{"$HOME/corvane9.0"});
    // With one entry, the longest path length is simply the length of that entry, without a
    // terminating null.
    EXPECT_EQ(p->getMaxPathLength(), (int)myGeneral.size());
    EXPECT_EQ(p->getEntries(), 1);
    EXPECT_EQ(std::string(p->getPathName(0)), myGeneral);

    // Scene directory, user directory, site directory, install root.
    std::string scene = myDir.mkdir("scene");
    // The site entry is the corvane9.0 directory below CSITE, so CSITE is set to the parent of
    // this one.
    std::string site = myDir.mkdir("site/corvane9.0");
    myEnv.set("CIP", scene);
    myEnv.set("CSITE", myDir / "site");
    myEnv.set("CFS", myDir / "cfs");
    myEnv.apply();
    // p was fetched before the change, so this also shows that apply() leads to the same object
    // being rebuilt.
    EXPECT_EQ(list(p->getExpandedPaths()),
              (Strings{scene, myGeneral, site, myDir / "cfs/corvane"}));
    // cfs/corvane was not created, so it drops out here while the other three stay in the same
    // order.
    EXPECT_EQ(list(p->getDirectories()), (Strings{scene, myGeneral, site}));
}

TEST_F(UT_PathSearchTest, GeneralPathVariableWithDefault)
{
    std::string a = myDir.mkdir("a");
    // Both ':' and ';' separate entries, and '&' is replaced by the default path. The value
    // therefore reads as a, then the default (here just myGeneral), then missing with its trailing
    // slash removed.
    myEnv.set("CORVANE_PATH", a + ":&;" + (myDir / "missing") + "/");
    myEnv.apply();
    const UT_PathSearch *p = UT_PathSearch::getInstance(UT_CORVANE_PATH);
    EXPECT_EQ(list(p->getExpandedPaths()),
              (Strings{a, myGeneral, myDir / "missing"}));
    EXPECT_EQ(list(p->getDirectories()), (Strings{a, myGeneral}));
}

TEST_F(UT_PathSearchTest, TexturePathExtendsItsDefault)
{
    // tex, pic and maps are created but map is not, so the default's map entry appears in the
    // expanded list and not among the directories. The "." entry stays in both, as the current
    // directory exists.
    std::string tex = myDir.mkdir("tex");
    myDir.mkdir("home/corvane9.0/pic");
    myDir.mkdir("home/corvane9.0/maps");
    myEnv.set("CORVANE_TEXTURE_PATH", tex + ":&");
    myEnv.apply();
    const UT_PathSearch *p = UT_PathSearch::getInstance(UT_TEXTURE_PATH);
    EXPECT_EQ(list(p->getExpandedPaths()),
              (Strings{tex, ".", g("pic"), g("map"), g("maps")}));
    EXPECT_EQ(list(p->getDirectories()),
              (Strings{tex, ".", g("pic"), g("maps")}));
}

TEST_F(UT_PathSearchTest, KnownPathsExpandOverTheirBase)
{
    myDir.mkdir("home/corvane9.0/config");
    myEnv.apply();
    struct Case
    {
        UT_KnownPath id;
        Strings expanded;
    };
    // Entries starting with g() come from the general path, which in this fixture has one
    // directory, so a pattern part based on it gives one entry. With two base directories the
    // expected lists would be longer.
    const Case cases[] = {
        {UT_DSO_PATH, {g("dso_linux_intel"), g("dso")}},
        {UT_IMAGE_DSO_PATH, {g("dso/fb")}},
        {UT_OTL_PATH, {myGeneral}},
        {UT_OTLSCAN_PATH, {g("otls")}},
        {UT_GEOMETRY_PATH, {".", g("geo")}},
        {UT_CLIP_PATH, {".", g("clips"), g("clip")}},
        {UT_ZEL_DISPLACEMENT_PATH, {".", g("zel/Displacement")}},
        {UT_ZEL_SURFACE_PATH, {".", g("zel/Surface")}},
        {UT_ZEL_CZEL_PATH, {".", g("zel/CZel")}},
        {UT_UI_PATH, {".", g("config")}},
        {UT_UI_ICON_PATH, {"./Icons", g("config/Icons")}},
        {UT_MACRO_PATH, {g("scripts/opmacros")}},
        {UT_OUTLINEFONT_PATH, {g("fonts")}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.id);
        const UT_PathSearch *p = UT_PathSearch::getInstance(c.id);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(list(p->getExpandedPaths()), c.expanded);
    }
    // Ids just outside the range, at either end, give null rather than a path.
    EXPECT_EQ(UT_PathSearch::getInstance(UT_MAX_KNOWN_PATHS), nullptr);
    EXPECT_EQ(UT_PathSearch::getInstance((UT_KnownPath)-1), nullptr);

    // The expanded list already named this directory, but it was missing when the path was built.
    // The disk is looked at during a rebuild, so the new directory appears after rehashSpecific().
    std::string surface = myDir.mkdir("home/corvane9.0/zel/Surface");
    UT_PathSearch::rehashSpecific(UT_ZEL_SURFACE_PATH);
    EXPECT_EQ(list(UT_PathSearch::getInstance(UT_ZEL_SURFACE_PATH)
                       ->getDirectories()),
              (Strings{".", surface}));
}

TEST_F(UT_PathSearchTest, EntrySyntax)
{
    // CIP is what '=' stands for below. It also feeds the general path, so the "@" rows, which
    // expect myGeneral alone, count on /proj not being a real directory.
    myEnv.set("CIP", "/proj");
    myEnv.set("UTPS_ROOT", "/r");
    myEnv.apply();
    struct Case
    {
        const char *pattern;
        Strings expanded;
    };
    // Empty entries vanish and trailing slashes or backslashes are trimmed, though a lone "/"
    // survives. Only the first '=' and the first '^' of an entry are replaced: "/x/^/^" with "sub"
    // gives "/x/sub/^", and "/a=b=c" gives "/a/projb=c". '@' means the base path when it is a
    // whole leading component, so "a@b" and "@x" stay as they are.
    const Case cases[] = {
        {"/a//:;/b/", {"/a", "/b"}},
        {"/", {"/"}},
        {"/c\\\\", {"/c"}},
        {"::;", {}},
        {"=/shots", {"/proj/shots"}},
        {"/x/^/^", {"/x/sub/^"}},
        {"/a=b=c", {"/a/projb=c"}},
        {"a@b;@x", {"a@b", "@x"}},
        {"$UTPS_ROOT/lib", {"/r/lib"}},
        {"@", {myGeneral}},
        {"@/y/^", {g("y/sub")}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.pattern);
        // "sub" is the text that '^' takes, and the last argument names the path that '@' stands
        // for.
        UT_PathSearch p(c.pattern, -1, "sub", UT_CORVANE_PATH);
        EXPECT_EQ(list(p.getExpandedPaths()), c.expanded);
        // The two lists run in parallel, so an index into one is valid in the other, also when
        // both are empty.
        EXPECT_EQ(p.getCondensedPaths().entries(), (int)c.expanded.size());
    }
}

TEST_F(UT_PathSearchTest, VariableReplacesPatternAndEmptyKeepsIt)
{
    // The value has no '&', so it replaces the default pattern and neither "." nor the geo
    // directory remains.
    myEnv.set("CORVANE_GEOMETRY_PATH", "/g1//:;/g2/");
    myEnv.apply();
    EXPECT_EQ(list(UT_PathSearch::getInstance(UT_GEOMETRY_PATH)
                       ->getExpandedPaths()),
              (Strings{"/g1", "/g2"}));

    myEnv.set("CORVANE_GEOMETRY_PATH", "");
    myEnv.apply();
    EXPECT_EQ(list(UT_PathSearch::getInstance(UT_GEOMETRY_PATH)
                       ->getExpandedPaths()),
              (Strings{".", g("geo")}));
}

TEST_F(UT_PathSearchTest, BaseDirectoryNamesStayIntact)
{
    // The name holds the characters that have a meaning in patterns. Once a base directory has
    // been put in place of '@' it must not be expanded again, or '=' would turn into /proj and
    // $NAME into oops.
    std::string odd = myDir.mkdir("we=ird^$NAME");
    myDir.mkdir("we=ird^$NAME/corvane9.0/geo");
    myEnv.set("HOME", odd);
    myEnv.set("CIP", "/proj");
    myEnv.set("NAME", "oops");
    myEnv.apply();
    std::string geo = odd + "/corvane9.0/geo";
    const UT_PathSearch *p = UT_PathSearch::getInstance(UT_GEOMETRY_PATH);
    // Comparing existing directories makes the check strict: a name altered in any character would
    // not be found on disk and would drop out.
    EXPECT_EQ(list(p->getDirectories()), (Strings{".", geo}));
}

TEST_F(UT_PathSearchTest, RehashFollowsSettings)
{
    const UT_PathSearch *geo = UT_PathSearch::getInstance(UT_GEOMETRY_PATH);
    // Uses varChanged() instead of apply(), which announces the variable but leaves the rebuild to
    // the test.
    myEnv.set("CORVANE_GEOMETRY_PATH", "/g1");
    UT_EnvControl::varChanged("CORVANE_GEOMETRY_PATH");
    // Nothing changes until the path is rebuilt.
    EXPECT_EQ(list(geo->getExpandedPaths()), (Strings{".", g("geo")}));
    UT_PathSearch::rehashSpecific(UT_GEOMETRY_PATH);
    EXPECT_EQ(list(geo->getExpandedPaths()), Strings{"/g1"});

    // rehashAll rebuilds the general path before the paths on it.
    std::string home2 = myDir.mkdir("home2");
    std::string general2 = myDir.mkdir("home2/corvane9.0");
    myEnv.set("CORVANE_GEOMETRY_PATH", nullptr);
    myEnv.set("HOME", home2);
    UT_EnvControl::varChanged("HOME");
    UT_PathSearch::rehashAll();
    EXPECT_EQ(list(geo->getExpandedPaths()),
              (Strings{".", general2 + "/geo"}));
    // The object keeps its address through rebuilds, so callers may hold on to the pointer, though
    // not to the old contents of its lists.
    EXPECT_EQ(UT_PathSearch::getInstance(UT_GEOMETRY_PATH), geo);
}

TEST_F(UT_PathSearchTest, ExtendAppendClearAndCopies)
{
    UT_PathSearch p("/x1", -1, nullptr, UT_CORVANE_PATH);
    // CIP is unset in this test, so '=' expands to nothing, yet it still takes up an entry.
    p.extendPath("/x2:=");
    EXPECT_EQ(list(p.getExpandedPaths()), (Strings{"/x1", "/x2", ""}));
    // An entry that expands to nothing is not the root directory.
    EXPECT_EQ(p.getDirectories().entries(), 0);
    // Without arguments the path's own pattern is expanded once more and added at the end;
    // duplicates are kept.
    p.extendPath();
    EXPECT_EQ(list(p.getExpandedPaths()),
              (Strings{"/x1", "/x2", "", "/x1"}));
    // One condensed entry per expanded entry.
    EXPECT_EQ(p.getCondensedPaths().entries(), 4);
    // A rebuild starts again from the constructor's pattern, so what extendPath() added is lost.
    p.rehash();
    EXPECT_EQ(list(p.getExpandedPaths()), Strings{"/x1"});

    // myHome is a real directory, unlike /x1, so it is the sole entry in the directory list and
    // also the longest path.
    p.appendPath(myHome.c_str());
    EXPECT_EQ(list(p.getExpandedPaths()), (Strings{"/x1", myHome}));
    EXPECT_EQ(list(p.getDirectories()), Strings{myHome});
    EXPECT_EQ(list(p.getCondensedPaths()), (Strings{"/x1", "$HOME"}));
    EXPECT_EQ(p.getMaxPathLength(), (int)myHome.size());

    // The copy has its own lists and keeps the pattern: clearing p leaves it alone, and its
    // rehash() goes back to /x1 without the appended entry.
    UT_PathSearch copy(p);
    p.clearPath();
    EXPECT_EQ(p.getExpandedPaths().entries(), 0);
    EXPECT_EQ(p.getDirectories().entries(), 0);
    EXPECT_EQ(p.getCondensedPaths().entries(), 0);
    EXPECT_EQ(p.getMaxPathLength(), 0);
    EXPECT_EQ(list(copy.getDirectories()), Strings{myHome});
    EXPECT_EQ(copy.getMaxPathLength(), (int)myHome.size());
    copy.rehash();
    EXPECT_EQ(list(copy.getExpandedPaths()), Strings{"/x1"});

    UT_PathSearch zel("@/zel/^", -1, "Surface", UT_CORVANE_PATH);
    // A null pattern reuses "@/zel/^" with the new text for '^', giving zel/include after
    // zel/Surface.
    zel.extendPath(nullptr, -1, "include");
    EXPECT_EQ(list(zel.getExpandedPaths()),
              (Strings{g("zel/Surface"), g("zel/include")}));

    // getHardPath() returns a separate copy that the caller must delete. Clearing it leaves the
    // shared path with its three entries: ".", clips and clip.
    UT_PathSearch *hard = UT_PathSearch::getHardPath(UT_CLIP_PATH);
    ASSERT_NE(hard, nullptr);
    EXPECT_EQ(list(hard->getExpandedPaths()),
              list(UT_PathSearch::getInstance(UT_CLIP_PATH)->getExpandedPaths()));
    hard->clearPath();
    EXPECT_EQ(UT_PathSearch::getInstance(UT_CLIP_PATH)->getExpandedPaths().entries(), 3);
    delete hard;
}

TEST_F(UT_PathSearchTest, FindingFiles)
{
    std::string d1 = myDir.mkdir("d1"), d2 = myDir.mkdir("d2");
    // "both" lies in the two directories, so a single lookup shows which one is searched first;
    // only1 and only2 lie in one each.
    std::string both1 = myDir.touch("d1/both"), both2 = myDir.touch("d2/both");
    myDir.touch("d1/only1");
    std::string only2 = myDir.touch("d2/only2");
    std::string sub = myDir.mkdir("d2/sub");
    UT_PathSearch p((d1 + ":" + d2).c_str(), -1, nullptr, UT_CORVANE_PATH);
    ASSERT_EQ(list(p.getDirectories()), (Strings{d1, d2}));

    UT_WorkBuffer wb;
    EXPECT_TRUE(p.corvaneFindFile("both", wb));
    EXPECT_STREQ(wb.buffer(), both1.c_str());
    EXPECT_TRUE(p.corvaneFindFile("only2", wb));
    EXPECT_STREQ(wb.buffer(), only2.c_str());
    // A miss empties the work buffer, so the previous hit does not linger in it.
    EXPECT_FALSE(p.corvaneFindFile("missing", wb));
    EXPECT_STREQ(wb.buffer(), "");
    // Full paths are tested alone.
    EXPECT_FALSE(p.corvaneFindFile("./both", wb));
    EXPECT_TRUE(p.corvaneFindFile(only2.c_str(), wb));
    EXPECT_STREQ(wb.buffer(), only2.c_str());
    // The file exists in d2, but a full path that misses does not fall back to a search for its
    // last part.
    EXPECT_FALSE(p.corvaneFindFile((d1 + "/only2").c_str(), wb));
    // An empty name finds nothing (not the first directory).
    EXPECT_FALSE(p.corvaneFindFile("", wb));
    EXPECT_FALSE(p.corvaneFindFile((const char *)nullptr, wb));
    // The buffer's own text.
    wb.strcpy("both");
    EXPECT_FALSE(p.corvaneFindFile(wb.buffer(), wb));
    wb.strcpy(only2.c_str());
    EXPECT_TRUE(p.corvaneFindFile(wb.buffer(), wb));

    UT_String s;
    EXPECT_TRUE(p.corvaneFindFile("only2", s));
    EXPECT_STREQ(s.buffer(), only2.c_str());
    // With a UT_String result a miss leaves a null buffer, not an empty text as with the work
    // buffer.
    EXPECT_FALSE(p.corvaneFindFile("missing", s));
    EXPECT_EQ(s.buffer(), nullptr);

    EXPECT_TRUE(p.findFile(s, "both"));
    EXPECT_STREQ(s.buffer(), both1.c_str());
    // findFile() and findDirectory() put the requested name in the result on a miss, so the return
    // value is the way to tell a hit from a miss.
    EXPECT_FALSE(p.findFile(s, "missing"));
    EXPECT_STREQ(s.buffer(), "missing");

    EXPECT_TRUE(p.corvaneFindDirectory("sub", wb));
    EXPECT_STREQ(wb.buffer(), sub.c_str());
    // only1 exists but is a regular file, so the directory search passes over it.
    EXPECT_FALSE(p.corvaneFindDirectory("only1", wb));
    EXPECT_TRUE(p.findDirectory(s, "sub"));
    EXPECT_STREQ(s.buffer(), sub.c_str());
    EXPECT_FALSE(p.findDirectory(s, "both"));
    EXPECT_STREQ(s.buffer(), "both");

    UT_StringArray out;
    out.append("kept");
    // The return value counts the entries added by this call; "kept" is not included and stays in
    // front.
    EXPECT_EQ(p.findAllFiles("both", out), 2);
    EXPECT_EQ(list(out), (Strings{"kept", both1, both2}));
    EXPECT_EQ(p.findAllFiles(only2.c_str(), out), 1);
    EXPECT_EQ(p.findAllFiles("missing", out), 0);
    EXPECT_EQ(p.findAllFiles("", out), 0);
    EXPECT_EQ(p.findAllDirectories("sub", out), 1);
    EXPECT_EQ(out.last(), sub.c_str());

    // Directories first, then names.
    UT_StringArray names;
    names.append("only2");
    names.append("both");
    s = "unchanged";
    // d1 is tried with both names before d2 is looked at. So d1/both wins, although "only2" comes
    // first in the list and exists in d2.
    EXPECT_TRUE(p.findFileFromList(s, names));
    EXPECT_STREQ(s.buffer(), both1.c_str());
    UT_StringArray none;
    none.append("nope");
    s = "unchanged";
    // Unlike findFile(), a miss leaves the result string untouched.
    EXPECT_FALSE(p.findFileFromList(s, none));
    EXPECT_STREQ(s.buffer(), "unchanged");
    names.append("sub");
    // "only2" and "both" are regular files, so d2/sub is the single match.
    EXPECT_TRUE(p.findDirectoryFromList(s, names));
    EXPECT_STREQ(s.buffer(), sub.c_str());
}

TEST_F(UT_PathSearchTest, MatchAllFilesIgnoresCaseOfTheExtension)
{
    std::string d1 = myDir.mkdir("d1"), d2 = myDir.mkdir("d2");
    // "c.otl.bak" does not end in the extension, "otl" lacks the dot and "x.hda" has another one.
    // The file in sub is not reached, because a plain match does not descend.
    for (const char *f : {"d1/a.otl", "d1/b.OTL", "d1/c.otl.bak", "d1/otl",
                          "d1/x.hda", "d2/e.Otl", "d1/sub/f.otl"})
        myDir.touch(f);
    UT_PathSearch p((d1 + ";" + d2 + ";" + (myDir / "gone")).c_str(), -1,
                    nullptr, UT_CORVANE_PATH);

    UT_StringArray out;
    out.append("kept");
    // Returns the size of the array after the call, not the number of matches: one entry already
    // there plus three matches gives 4. This differs from findAllFiles().
    EXPECT_EQ(p.matchAllFiles(".OTL", false, out), 4);
    Strings got = list(out);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "kept");
    // The order of files within one directory depends on the file system, so the two matches from
    // d1 are sorted. The match from d2 stays last, since directories are taken in path order.
    std::sort(got.begin() + 1, got.begin() + 3);
    EXPECT_EQ(got, (Strings{"kept", "a.otl", "b.OTL", "e.Otl"}));

    UT_StringArray full;
    EXPECT_EQ(p.matchAllFiles(".otl", true, full), 3);
    EXPECT_EQ(full.last(), (d2 + "/e.Otl").c_str());

    UT_StringArray inSub;
    EXPECT_EQ(p.matchAllFilesInSubdirectory(".otl", "sub", true, inSub), 1);
    EXPECT_EQ(list(inSub), Strings{d1 + "/sub/f.otl"});
    // The same array is passed again, so the total is 2. With false the bare file name is added
    // instead of the full path.
    EXPECT_EQ(p.matchAllFilesInSubdirectory(".otl", "sub", false, inSub), 2);
    EXPECT_EQ(inSub.last(), "f.otl");
}

TEST_F(UT_PathSearchTest, Condensing)
{
    // The site directory lies inside HOME, so both variables fit a path below it and the longer
    // value, CSITE, must win.
    std::string site = myDir.mkdir("home/site");
    myEnv.set("CSITE", site);
    myEnv.set("JOB", myDir / "job");
    myEnv.set("CIP", myDir / "scene");
    myEnv.set("CORVANE_TEMP_DIR", "/unrelated");
    myEnv.apply();
    struct Case
    {
        std::string path;
        bool changed;
        std::string expected;
    };
    // A variable must match whole components: myHome + "y/z" begins with the text of HOME but
    // names a sibling directory, so it stays unchanged and the call returns false.
    const Case cases[] = {
        {site + "/x", true, "$CSITE/x"},
        {myHome + "/y", true, "$HOME/y"},
        {myHome, true, "$HOME"},
        {myHome + "y/z", false, myHome + "y/z"},
        {myDir / "job/shot", true, "$JOB/shot"},
        {myDir / "scene/a", true, "$CIP/a"},
        {"/elsewhere/x", false, "/elsewhere/x"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.path);
        UT_String s(c.path.c_str(), 1);
        EXPECT_EQ(UT_PathSearch::condenseCommon(s), c.changed);
        EXPECT_STREQ(s.buffer(), c.expected.c_str());
    }

    UT_String s((myDir / "scene/b").c_str(), 1);
    EXPECT_TRUE(UT_PathSearch::condenseCip(s));
    EXPECT_STREQ(s.buffer(), "$CIP/b");
    // "scenery" starts with the letters of "scene" but is a different component, so CIP does not
    // apply.
    s.harden((myDir / "scenery").c_str());
    EXPECT_FALSE(UT_PathSearch::condenseCip(s));

    // Longest wins, the earlier on ties; null values are skipped.
    const char *values[] = {nullptr, "/a", "/a", "/a/b"};
    const char *names[] = {"N", "X", "Y", "Z"};
    s.harden("/a/c");
    EXPECT_TRUE(UT_PathSearch::condensePath(s, values, names, 4));
    EXPECT_STREQ(s.buffer(), "$X/c");
    s.harden("/a/b/c");
    EXPECT_TRUE(UT_PathSearch::condensePath(s, values, names, 4));
    EXPECT_STREQ(s.buffer(), "$Z/c");
    s = (const char *)nullptr;
    EXPECT_FALSE(UT_PathSearch::condensePath(s, values, names, 4));
}

TEST_F(UT_PathSearchTest, StripLeadPath)
{
    std::string a = myDir.mkdir("a"), ab = myDir.mkdir("a/b");
    // The deeper directory is put first, so that both directories match a path below ab.
    myEnv.set("CORVANE_PATH", ab + ":" + a);
    myEnv.apply();
    struct Case
    {
        std::string path;
        bool first, longest;
        std::string firstResult, longestResult;
    };
    // For ab + "/c", stripLeadPath() removes a and leaves "b/c", although ab comes first on the
    // path; stripMaxLeadPath() removes the longest match and leaves "c". The row with a + "x/c"
    // shows that a partial component does not match.
    const Case cases[] = {
        {ab + "/c", true, true, "b/c", "c"},
        {a, true, true, "", ""},
        {ab, true, true, "b", ""},
        {a + "x/c", false, false, a + "x/c", a + "x/c"},
        {"rel/a", false, false, "rel/a", "rel/a"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.path);
        UT_String s(c.path.c_str(), 1);
        EXPECT_EQ(UT_PathSearch::stripLeadPath(s, UT_CORVANE_PATH), c.first);
        EXPECT_STREQ(s.buffer(), c.firstResult.c_str());
        // Each call edits its string in place, so the second one needs a fresh copy of the path.
        UT_String m(c.path.c_str(), 1);
        EXPECT_EQ(UT_PathSearch::stripMaxLeadPath(m, UT_CORVANE_PATH),
                  c.longest);
        EXPECT_STREQ(m.buffer(), c.longestResult.c_str());
    }
}

TEST_F(UT_PathSearchTest, HomeCorvane)
{
    UT_String s;
    UT_PathSearch::getHomeCorvane(s);
    EXPECT_EQ(std::string(s.buffer()), myGeneral);
}

TEST(UT_PathSearchResolveTest, ResolvesWithoutChangingTheWorkingDirectory)
{
    UT_ScratchDir dir;
    std::string d = dir.mkdir("d/e");
    std::string here = cwd();
    // A name relative to the current working directory is needed to exercise the resolving; an
    // absolute one would not depend on where the test runs.
    std::string rel = fs::relative(d, here).string();
    ASSERT_FALSE(rel.empty());

    UT_String result;
    // f.txt does not exist: only the directory part has to, as the case with "missing" below
    // shows.
    EXPECT_TRUE(UT_PathSearch::resolveAbsolutePath((rel + "/f.txt").c_str(),
                                                   result));
    EXPECT_STREQ(result.buffer(), (d + "/f.txt").c_str());
    EXPECT_EQ(cwd(), here);

    // Through a dot-dot inside the directory part.
    EXPECT_TRUE(UT_PathSearch::resolveAbsolutePath(
        (rel + "/../e/g").c_str(), result));
    EXPECT_STREQ(result.buffer(), (d + "/g").c_str());

    result = "kept";
    EXPECT_FALSE(UT_PathSearch::resolveAbsolutePath(
        (rel + "/missing/f").c_str(), result));
    EXPECT_EQ(cwd(), here);
    EXPECT_FALSE(UT_PathSearch::resolveAbsolutePath("", result));
    EXPECT_FALSE(UT_PathSearch::resolveAbsolutePath(nullptr, result));

    // An absolute path is returned as it is, even though its directories do not exist.
    EXPECT_TRUE(UT_PathSearch::resolveAbsolutePath("/no/such/x", result));
    EXPECT_STREQ(result.buffer(), "/no/such/x");
    // A name without a slash is joined to the working directory. At the root that would double the
    // slash, hence the two expected forms.
    EXPECT_TRUE(UT_PathSearch::resolveAbsolutePath("name", result));
    EXPECT_EQ(std::string(result.buffer()),
              here == "/" ? "/name" : here + "/name");

    // The root gives one slash.
    std::string up;
    // ".." at the root stays at the root, so 64 steps reach it from any working directory less
    // than 64 levels deep, and extra steps do no harm.
    for (int i = 0; i < 64; ++i)
        up += "../";
    EXPECT_TRUE(UT_PathSearch::resolveAbsolutePath((up + "x").c_str(), result));
    EXPECT_STREQ(result.buffer(), "/x");

    // The result may be the path's own string.
    UT_String self((rel + "/h").c_str(), 1);
    EXPECT_TRUE(UT_PathSearch::resolveAbsolutePath(self.buffer(), self));
    EXPECT_STREQ(self.buffer(), (d + "/h").c_str());
}

TEST(UT_PathSearchFreshTest, FirstPathCreatesTheUserDirectory)
{
    // The user directory is made once per process, so the tests above would already have used up
    // that chance. HOME names a directory whose parent is missing too, which shows that the whole
    // chain is created. After HOME moves to "other", neither a second path nor rehashAll() creates
    // anything there.
    UT_RUN_IN_FRESH_PROCESS({
        UT_ScratchDir dir;
        for (const char *n : {"CORVANE_PATH", "CIP", "CSITE", "CFS"})
            ::unsetenv(n);
        ::setenv("HOME", (dir / "new/deep").c_str(), 1);
        std::string user = dir / "new/deep/corvane9.0";

        UT_PathSearch first("/nothing");
        EXPECT_TRUE(fs::is_directory(user));
        EXPECT_EQ(list(UT_PathSearch::getInstance(UT_CORVANE_PATH)
                           ->getDirectories()),
                  Strings{user});

        // Only the first path of the process does it.
        ::setenv("HOME", (dir / "other").c_str(), 1);
        UT_EnvControl::varChanged("HOME");
        UT_PathSearch second("/nothing");
        UT_PathSearch::rehashAll();
        EXPECT_FALSE(fs::exists(dir / "other"));
    });
}
