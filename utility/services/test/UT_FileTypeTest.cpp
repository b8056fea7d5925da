/*
 * Checks the mapping from a file name's extension to an integer type code, and the reverse mapping
 * from code to suffix, which gives null for codes without one.
 */
#include "UT_FileType.h"

#include <gtest/gtest.h>

namespace
{

TEST(FileType, FromName)
{
    struct Case
    {
        const char *name;
        int code;
    } cases[] = {
        {"scene.CHAN", 768}, {"a.b.bpatch", 32}, {"curve.bpolyx", -1},
        {"noext", -1},       {"x.bpoly", 1},     {"x.BRAMP", 1},
        {"x.ramp", 257},     {"x.poly", 257},    {"x.d", 128},
        {"x.bchan", 512},    {"x.patch", 288},   {".chan", 768},
        {"x.", -1},          {"dir.chan/file", -1}, {nullptr, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fileTypeFromName(c.name), c.code) << (c.name ? c.name : "(null)");
}

TEST(FileType, Suffix)
{
    // Code 257 belongs to both .ramp and .poly, so the reverse lookup can give only one: .ramp.
    EXPECT_STREQ(fileTypeSuffix(257), ".ramp");
    EXPECT_STREQ(fileTypeSuffix(1), ".bpoly");
    EXPECT_STREQ(fileTypeSuffix(768), ".chan");
    EXPECT_STREQ(fileTypeSuffix(32), ".bpatch");
    EXPECT_EQ(fileTypeSuffix(2), nullptr);
    EXPECT_EQ(fileTypeSuffix(-1), nullptr);
}

} // namespace
