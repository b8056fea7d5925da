/*
 * Checks path classification and the conversion to absolute paths, using tables of inputs and
 * expected results. The directory test works on a real temporary directory, and the conversion
 * test also reads the working directory. The prefix test registers a prefix that stays known after
 * it ends, so its name must not match a path used in another test.
 */
#include "UT_AbsolutePath.h"

#include "UT_String.h"
#include "UT_StringArray.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{

TEST(AbsolutePath, IsAbsolute)
{
    // The prefix op: is absolute by itself, while file: depends on the text after it: file:/a and
    // file:op:/x are absolute, file:a and a bare file: are not.
    struct Case
    {
        const char *path;
        bool absolute;
    } cases[] = {
        {nullptr, false},      {"", false},          {"/", true},
        {"/a/b", true},        {"a/b", false},       {"./a", false},
        {"op:", true},         {"op:/obj/geo", true}, {"opx", false},
        {"file:/a", true},     {"file:a", false},    {"file:", false},
        {"file:op:/x", true},  {"file:file:/a", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UTisAbsolutePath(c.path), c.absolute) << (c.path ? c.path : "(null)");
}

TEST(AbsolutePath, RegisteredPrefixes)
{
    int idx = UTaddAbsolutePathPrefix("utabstest:");
    EXPECT_GE(idx, 0);
    // A repeated prefix gets its first index back and adds no entry. The count check below expects
    // this prefix to be the last in the list, so one registered after it would break the test.
    EXPECT_EQ(UTaddAbsolutePathPrefix("utabstest:"), idx);
    EXPECT_EQ(UTgetAbsolutePathPrefixes().entries(), idx + 1);
    EXPECT_TRUE(UTisAbsolutePath("utabstest:anything"));
    EXPECT_TRUE(UTisAbsolutePath("file:utabstest:x"));
    EXPECT_TRUE(UTisRootPath("utabstest:"));
    EXPECT_TRUE(UTisRootPath("utabstest:/"));
    EXPECT_FALSE(UTisRootPath("utabstest:x"));
}

TEST(AbsolutePath, IsRoot)
{
    // One slash is a root but two are not. A bare op: is a root, whereas file: needs the slash,
    // and file:op: is refused.
    struct Case
    {
        const char *path;
        bool root;
    } cases[] = {
        {nullptr, false}, {"", false},       {"/", true},      {"//", false},
        {"/a", false},    {"op:", true},     {"op:/", true},   {"op:/a", false},
        {"file:/", true}, {"file:", false},  {"file:op:", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UTisRootPath(c.path), c.root) << (c.path ? c.path : "(null)");
}

TEST(AbsolutePath, FullPathSpecified)
{
    // A leading /, ./ or ../ counts. The slash is required, so a lone . or .. does not.
    struct Case
    {
        const char *path;
        bool full;
    } cases[] = {
        {nullptr, false}, {"", false},    {"/x", true},  {"./x", true},
        {"../x", true},   {".x", false},  {"..x", false}, {".", false},
        {"x/y", false},   {"..", false},
    };
    for (const Case &c : cases)
    {
        EXPECT_EQ(UTfullPathSpecified(c.path), c.full) << (c.path ? c.path : "(null)");
        EXPECT_EQ(UTunixFullPathSpecified(c.path), c.full);
    }
}

TEST(AbsolutePath, ValidDirectory)
{
    // mkdtemp() writes the final name over the X characters, so this must be a writable array.
    char tmpl[] = "/tmp/ut_abspath_test_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    std::string file = dir + "/plain";
    FILE *fp = ::fopen(file.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    ::fclose(fp);

    EXPECT_TRUE(UTisValidDirectory(dir.c_str()));
    EXPECT_TRUE(UTisValidDirectory((dir + "/").c_str()));
    EXPECT_FALSE(UTisValidDirectory(file.c_str()));
    EXPECT_FALSE(UTisValidDirectory((dir + "/missing").c_str()));
    EXPECT_FALSE(UTisValidDirectory(nullptr));
    // Empty: the root directory.
    EXPECT_TRUE(UTisValidDirectory(""));

    ::unlink(file.c_str());
    ::rmdir(dir.c_str());
}

TEST(AbsolutePath, MakeAbsolute)
{
    // A relative path is joined to the base and cleaned: a/../b on /c gives /c/b. A path that is
    // already absolute even keeps its /./ part. A file: prefix on the path or on the base ends up
    // in front of the result.
    struct Case
    {
        const char *path;
        const char *base;
        const char *result;
    } cases[] = {
        {"file:a/./b", "/c/", "file:/c/a/b"},
        {"a/../b", "/c", "/c/b"},
        {"x", "file:/base/dir", "file:/base/dir/x"},
        {"/abs/./path", "/c", "/abs/./path"},
        {"op:/obj", "/c", "op:/obj"},
        {"", "/c", ""},
    };
    for (const Case &c : cases)
    {
        UT_String path(c.path, 1);
        UTmakeAbsoluteFilePath(path, c.base);
        EXPECT_STREQ(path.nonNullBuffer(), c.result) << c.path;
    }

    char cwd[1024];
    ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
    UT_String rel("sub/./f.txt", 1);
    UTmakeAbsoluteFilePath(rel, nullptr);
    // In the root directory cwd[1] is the terminator, so no second slash is added and the result
    // is /sub/f.txt; from /tmp it is /tmp/sub/f.txt.
    std::string expect = std::string(cwd) + (cwd[1] ? "/" : "") + "sub/f.txt";
    EXPECT_STREQ(rel.buffer(), expect.c_str());
}

} // namespace
