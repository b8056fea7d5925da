/*
 * Checks UTsameText and UTsameBytes on each ordered pair from a list of sample texts, expecting
 * the same equal-or-not answer as strcmp and memcmp.
 */
#include "UT_StringCompare.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Both agree with the library compares, across the 8-byte steps and on
// texts of unequal length.
TEST(UT_StringCompare, AgreesWithTheLibrary)
{
    const std::vector<std::string> texts = {"",          "a",         "b",          "ab",
                                            "creatorid", "creatorie", "creatorindex",
                                            "creationtime", "abcdefgh", "abcdefgi",
                                            "abcdefghijklmnopq", "abcdefghijklmnopr"};
    for (const std::string &a : texts)
        for (const std::string &b : texts)
        {
            EXPECT_EQ(UTsameText(a.c_str(), b.c_str()), std::strcmp(a.c_str(), b.c_str()) == 0)
                << a << " / " << b;
            // The shorter size bounds k, so neither text is read past its end. For "creatorid" and
            // "creatorie" the answer is equal up to 8 bytes and unequal at 9.
            const size_t n = std::min(a.size(), b.size());
            for (size_t k = 0; k <= n; ++k)
                EXPECT_EQ(UTsameBytes(a.data(), b.data(), k), std::memcmp(a.data(), b.data(), k) == 0)
                    << a << " / " << b << " " << k;
        }
}
