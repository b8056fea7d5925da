/*
 * Checks two ways of making a directory: one that also creates missing parents, and one that makes
 * only the last component. A fresh temporary directory is set up for each test and removed
 * afterwards, so tests cannot see each other's results.
 */
#include "UT_MakeDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace
{

bool
isDir(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class MakeDirectoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X characters, so this must be a writable
        // array.
        char tmpl[] = "/tmp/ut_mkdir_test_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        myDir = tmpl;
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + myDir + "'";
        ASSERT_EQ(::system(cmd.c_str()), 0);
    }
    std::string myDir;
};

TEST_F(MakeDirectoryTest, MakesMissingParents)
{
    std::string path = myDir + "/x/y/z";
    EXPECT_TRUE(CorvaneMakeDirectory(path.c_str(), 0777));
    EXPECT_TRUE(isDir(myDir + "/x"));
    EXPECT_TRUE(isDir(myDir + "/x/y"));
    EXPECT_TRUE(isDir(path));
    // Existing directories, doubled and trailing slashes.
    EXPECT_TRUE(CorvaneMakeDirectory(path.c_str(), 0777));
    EXPECT_TRUE(CorvaneMakeDirectory((myDir + "//x//w/").c_str(), 0777));
    EXPECT_TRUE(isDir(myDir + "/x/w"));
    EXPECT_FALSE(CorvaneMakeDirectory(nullptr, 0777));
}

TEST_F(MakeDirectoryTest, PlainFileInTheWayFails)
{
    std::string file = myDir + "/x";
    FILE *fp = ::fopen(file.c_str(), "w");
    ASSERT_NE(fp, nullptr);
    ::fclose(fp);
    EXPECT_FALSE(CorvaneMakeDirectory((myDir + "/x/y/z").c_str(), 0777));
    EXPECT_FALSE(isDir(myDir + "/x/y"));
    // An existing path counts as success only if it is a directory: the file fails, the test
    // directory passes.
    EXPECT_FALSE(makeDirectory(file.c_str(), 0777));
    EXPECT_TRUE(makeDirectory(myDir.c_str(), 0777));
    EXPECT_TRUE(makeDirectory((myDir + "/new").c_str(), 0777));
    // The parent "a" does not exist, and this form does not create it.
    EXPECT_FALSE(makeDirectory((myDir + "/a/b").c_str(), 0777));
}

} // namespace
