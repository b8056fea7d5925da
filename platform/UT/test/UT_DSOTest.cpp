/*
 * Checks the name of the running file, then loads the system maths library, calls a function from
 * it and closes it. Failures must come back as null or false with an error text, not end the
 * program.
 */
#include "UT_DSO.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include <unistd.h>

TEST(UT_DSO, OutsideALoadTheRunningFileIsTheCallersFile)
{
    char buf[PATH_MAX];
    // readlink() doesn't terminate the text, so its length is passed on explicitly.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(UT_DSO::getRunningFile()), std::string(buf, (size_t)n));
}

TEST(UT_DSO, LoadsLibrariesAndFindsSymbols)
{
    void *lib = UT_DSO::loadLibrary("libm.so.6");
    ASSERT_NE(lib, nullptr) << UT_DSO::getLastError();
    auto cosine = reinterpret_cast<double (*)(double)>(UT_DSO::findSymbol(lib, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_FALSE(UT_DSO::callEntryPoint(lib, "no_such_entry_point"));
    EXPECT_STRNE(UT_DSO::getLastError(), "");
    EXPECT_TRUE(UT_DSO::closeLibrary(lib));

    EXPECT_EQ(UT_DSO::loadLibrary("/no/such/library.so"), nullptr);
    EXPECT_STRNE(UT_DSO::getLastError(), "");
    EXPECT_EQ(UT_DSO::loadLibrary(nullptr), nullptr);
    EXPECT_FALSE(UT_DSO::closeLibrary(nullptr));
}
