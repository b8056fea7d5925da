// zcc's reads of its sources are bounded: long tokens, includes that are
// no regular files, endless inputs.
#include "ProgramRun.h"
#include "ZccDir.h"

#include <gtest/gtest.h>

#include <chrono>

using progtest::Result;

namespace
{
// Puts an identifier, a string and a number of the given length into one valid shader, so that
// each kind of token is stretched. The number gets ".5" on top and is two bytes longer than the
// others.
std::string
shaderWithTokens(size_t length)
{
    return "surface s()\n{\n    float " + std::string(length, 'a') + " = 1;\n"
           + "    string t2 = \"" + std::string(length, 'b') + "\";\n"
           + "    float f = " + std::string(length, '1') + ".5;\n    Cf = f;\n}\n";
}

// Times a whole run of zcc, start of the process included, so short runs carry a fixed cost
// besides the scan. The check inside must be an EXPECT: a gtest ASSERT returns without a value and
// does not compile in a function that returns double.
double
secondsToCompile(const ZccDir &d, const std::string &file, const std::string &env)
{
    const auto t0 = std::chrono::steady_clock::now();
    Result r = d.zcc("-o out " + file, "", env);
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 300);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
}

TEST(ZccInputs, LongTokensAreScannedInLinearTime)
{
    ZccDir d;
    d.write("small.zsl", shaderWithTokens(1 << 19));
    d.write("large.zsl", shaderWithTokens(2 << 20));
    // The large tokens have 2097152 bytes, twice the default cap of 1048576, so the cap is raised
    // to keep error 1055 out of the measurement.
    const std::string env = "CORVANE_ZCC_MAX_TOKEN=16777216";
    const double small = secondsToCompile(d, "small.zsl", env);
    const double large = secondsToCompile(d, "large.zsl", env);
    // four times the length: about four times the time (a scan that grows
    // as the square takes sixteen)
    EXPECT_LT(large, 8 * small + 0.5) << small << " s, then " << large << " s";
}

TEST(ZccInputs, ATokenPastTheCapIsAnErrorNamingItsLine)
{
    ZccDir d;
    const struct
    {
        const char *env;
        size_t length;
        // Null means that the source must compile. The cap is inclusive: 100 bytes pass under a
        // cap of 100 and 101 do not.
        const char *message;
    } table[] = {
        {"", (1 << 20) + 1, "\"t.zsl\" line 3 ERROR (1055) A token is longer than 1048576 bytes "
                            "(CORVANE_ZCC_MAX_TOKEN)\n"},
        {"CORVANE_ZCC_MAX_TOKEN=100", 101, "\"t.zsl\" line 3 ERROR (1055) A token is longer "
                                           "than 100 bytes"},
        {"CORVANE_ZCC_MAX_TOKEN=100", 100, nullptr},
    };
    for (const auto &row : table)
    {
        d.write("t.zsl", "surface s()\n{\n    float " + std::string(row.length, 'a')
                             + " = 1;\n    Cf = 1;\n}\n");
        Result r = d.zcc("-o out t.zsl", "", row.env);
        if (!row.message)
        {
            EXPECT_EQ(r.status, 0) << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 1) << row.length;
        EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err.substr(0, 400);
        // the line is shown by its start only
        EXPECT_LT(r.err.size(), 12000u) << row.length;
        // The directory is shared by all rows, so the row that compiles, and writes out.zel, has
        // to stay last in the table.
        EXPECT_FALSE(d.exists("out.zel"));
    }
}

TEST(ZccInputs, IncludesMustBeRegularFilesAndEveryLineIsBounded)
{
    ZccDir d;
    d.write("good.h", "float two() { return 2; }\n");
    const struct
    {
        const char *include;
        const char *message;
    } table[] = {
        {"/dev/zero", "Unable to include \"/dev/zero\""},
        {".", "Unable to include \".\""},
        {"/dev/null", "Unable to include \"/dev/null\""},
        {"good.h", nullptr},
    };
    for (const auto &row : table)
    {
        // The shader after the include is valid by itself, so a failure can come from the include
        // alone.
        d.write("i.zsl", std::string("#include \"") + row.include
                             + "\"\nsurface s() { Cf = 1; }\n");
        Result r = d.zcc("-o out i.zsl");
        if (!row.message)
        {
            EXPECT_EQ(r.status, 0) << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 1) << row.include << r.err;
        EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("REMARK (3007)"), std::string::npos) << r.err;
    }
    // the main file may be a device, but its lines are bounded (sixteen
    // times the token cap)
    Result z = d.zcc("/dev/zero", "", "CORVANE_ZCC_MAX_TOKEN=1000");
    // /dev/zero delivers no newline and no end, so without the bound the first line would be read
    // forever.
    EXPECT_EQ(z.status, 1);
    EXPECT_NE(z.err.find("\"/dev/zero\":0 Unable to read the rest of the file: a line is "
                         "longer than 16000 bytes"),
              std::string::npos) << z.err;
}
