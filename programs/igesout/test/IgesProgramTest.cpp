// The igesout program: picking the direction by extension, usage and
// failure messages, options, both conversions.

#include "ProgramRun.h"

#include <gtest/gtest.h>

using progtest::run;

namespace
{
// The path serves twice: run gets it as the first word of the command line, and the usage text is
// expected to print it back.
const std::string theProgram = IGESOUT_PROGRAM;
const std::string theBox = std::string(CORVANE_TEST_DATA_DIR) + "/occt_box.igs";

// A printf format, not plain text: each of the two %s takes the program path. The result is
// compared whole, so the blanks at the ends of "Usages: " and "trim loops " count.
const char *const theUsage = "Usages: \n"
                             "   %s [-r] [-c] [-v] infile.{igs,iges} outfile.[b]geo\n"
                             "   %s [-r] [-c] [-v] infile.[b]geo outfile.{igs,iges}\n"
                             "\n"
                             "Options:\n"
                             "    -r\t\tReverse direction of trim loops \n"
                             "    -c\t\tRead/Write colors\n"
                             "    -v\t\tVerbose output\n";
} // namespace

TEST(IgesProgram, UsageWithOneName)
{
    // One name is too few to form an input and output pair, so the program must print its usage
    // and leave with 1.
    const progtest::Result r = run({theProgram, "a.igs"});
    EXPECT_EQ(r.status, 1);
    char want[1024];
    std::snprintf(want, sizeof(want), theUsage, theProgram.c_str(), theProgram.c_str());
    EXPECT_EQ(r.err, want);
}

TEST(IgesProgram, DirectionByExtension)
{
    progtest::ScratchDir dir;
    const std::string d = dir.path();
    // A directory with an IGES ending serves the third case: in x.igs/b the last component has no
    // extension, so the path must not count as IGES.
    std::filesystem::create_directory(d + "/x.igs");
    // Upper and mixed case endings count as IGES, so the first pair has one too many. In b.igs.bak
    // the last extension is .bak, so that pair has none.
    const struct
    {
        std::string in, out;
        const char *message;
    } cases[] = {
        {d + "/a.IGS", d + "/b.Iges", "Only one of the specified files can be IGES.\n"},
        {d + "/a.geo", d + "/b.igs.bak", "One of the specified files must must be IGES.\n"},
        {d + "/a.geo", d + "/x.igs/b", "One of the specified files must must be IGES.\n"},
    };
    for (const auto &c : cases)
    {
        // None of these inputs exists, and yet the message speaks of the names: the extension
        // check has to come before loading.
        const progtest::Result r = run({theProgram, c.in, c.out});
        EXPECT_EQ(r.status, 1) << c.in << " " << c.out;
        EXPECT_EQ(r.err, c.message) << c.in << " " << c.out;
    }
    // .IGS in upper case is an IGES name: reading it
    std::filesystem::copy_file(theBox, d + "/BOX.IGS");
    // The usage text does not list -x. The run must still convert and end with 0.
    const progtest::Result r = run({theProgram, "-x", d + "/BOX.IGS", d + "/box.geo"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(d + "/box.geo"));
}

TEST(IgesProgram, LoadAndSaveFailures)
{
    progtest::ScratchDir dir;
    const std::string d = dir.path();
    progtest::Result r = run({theProgram, d + "/missing.igs", d + "/out.geo"});
    EXPECT_EQ(r.status, 1);
    // each message names the file and the reason, on one line
    EXPECT_EQ(r.err, "Unable to load from " + d + "/missing.igs: No such file or directory\n");
    r = run({theProgram, d + "/missing.bgeo", d + "/out.igs"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Unable to load from " + d + "/missing.bgeo: No such file or directory\n");
    // The box loads, so the failure can come only from the output directory, which does not exist.
    r = run({theProgram, theBox, d + "/nodir/out.geo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Unable to save into " + d + "/nodir/out.geo: No such file or directory\n");
    // The next run reads this file; if it were missing, a load message would come up instead of
    // the save message under test.
    ASSERT_EQ(run({theProgram, theBox, d + "/box.bgeo"}).status, 0);
    r = run({theProgram, d + "/box.bgeo", d + "/nodir/out.igs"});
    EXPECT_EQ(r.status, 1);
    // This message differs from the one for geometry because the IGES side first creates a new
    // file beside the target.
    EXPECT_EQ(r.err, "Unable to save into " + d +
                         "/nodir/out.igs: cannot create a new file beside it: No such file or "
                         "directory\n");
}

TEST(IgesProgram, RoundTripAndVerbose)
{
    progtest::ScratchDir dir;
    const std::string d = dir.path();
    progtest::Result r = run({theProgram, theBox, d + "/box.geo"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Input is the file written by the run above, and the output feeds the run below, so the three
    // runs build on each other.
    r = run({theProgram, "-v", "-c", "-r", d + "/box.geo", d + "/box.igs"});
    EXPECT_EQ(r.status, 0);
    for (const char *m : {"Writing Start Section\n", "Writing Globals Section\n",
                          "Writing Directory Entry Section\n", "Writing Parameter Data Section\n",
                          "Writing Terminate Section\n"})
        EXPECT_NE(r.err.find(m), std::string::npos) << m;
    r = run({theProgram, "-v", d + "/box.igs", d + "/again.geo"});
    EXPECT_EQ(r.status, 0);
    // The text stops before the type number, so the test does not depend on which entity the
    // writer puts first.
    EXPECT_NE(r.err.find("Read directory entry 1, type "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Reading Terminate Section\n"), std::string::npos);
}
