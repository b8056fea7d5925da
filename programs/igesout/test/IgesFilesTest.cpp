// igesout run as a hostile user and a failing machine would: damaged IGES
// input, geometry IGES cannot hold, kills mid-write, a full disk, a
// planted link, help and option order.

#include "IgesTestFile.h"

#include "HeldProcess.h"
#include "ProgramRun.h"
#include "SmallDisk.h"

#include "GU_Detail.h"
#include "GEO_Point.h"
#include "GU_PrimPoly.h"
#include "GU_PrimSphere.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const std::string theProgram = IGESOUT_PROGRAM;
const std::string theBox = std::string(CORVANE_TEST_DATA_DIR) + "/occt_box.igs";

bool
contains(const std::string &s, const std::string &part)
{
    return s.find(part) != std::string::npos;
}

// Spheres (which IGES output cannot hold) and polygon triangles.
void
saveGeometry(const std::string &path, int spheres, int triangles)
{
    GU_Detail gdp;
    for (int i = 0; i < spheres; ++i)
    {
        GU_PrimSphereParms parms(&gdp);
        GU_PrimSphere::build(parms);
    }
    for (int i = 0; i < triangles; ++i)
    {
        GU_PrimPoly *p = GU_PrimPoly::build(&gdp, 3, 0, 1);
        p->getVertex(0).getPt()->setPos(float(i), 0, 0);
        p->getVertex(1).getPt()->setPos(float(i) + 1, 0, 0);
        p->getVertex(2).getPt()->setPos(float(i), 1, 0);
    }
    ASSERT_EQ(gdp.save(path.c_str()), 0);
}
} // namespace

TEST(IgesFiles, DamagedInputIsRefusedNamingFileAndLine)
{
    progtest::ScratchDir dir;
    const std::string box = progtest::readFile(theBox);
    std::string cards;
    for (size_t at = 0; at < box.size();)
    {
        const size_t nl = box.find('\n', at);
        cards += box.substr(at, 72) + "\n";
        at = nl == std::string::npos ? box.size() : nl + 1;
    }
    std::mt19937 rng(14);
    std::string noise;
    for (int i = 0; i < 3000; ++i)
        noise += char(rng() & 0xff);
    std::string badParms =
        igesFile({ent(110, "110,0,0,0,1,1,1;"), ent(314, "314,1.,0.,0.,5Xname;")});
    const struct
    {
        const char *name;
        std::string text;
        std::string where; // what the message says after the file name
    } cases[] = {
        {"empty.igs", "", ": line 1: empty file"},
        {"noise.igs", noise, ": line 1: no IGES section"},
        {"cards.igs", cards, ": line 1: no IGES section"},
        {"half.igs", box.substr(0, box.size() / 2), ": line 150: no parameter data for directory entry 1"},
        // S 1 line, G 2, D 4: the second record is line 9
        {"parms.igs", badParms, ": line 9: unreadable parameters of directory entry 3"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string in = dir.file(c.name), out = dir.file("out.geo");
        progtest::writeFile(in, c.text);
        progtest::writeFile(out, "old geometry");
        // These used to end with status 0 and an empty geometry.
        const progtest::Result r = progtest::run({theProgram, in, out});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(contains(r.err, "Unable to load from " + in + c.where)) << r.err;
        EXPECT_EQ(progtest::readFile(out), "old geometry");
    }
}

TEST(IgesFiles, SkippedEntitiesAreCounted)
{
    progtest::ScratchDir dir;
    const std::string in = dir.file("in.igs"), out = dir.file("out.geo");
    progtest::writeFile(in, igesFile({ent(100, "100,1,2;"), ent(110, "110,0,0,0,1,1,1;"),
                                      ent(116, "116,0,0,0,0;")}));
    const progtest::Result r = progtest::run({theProgram, in, out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "igesout: warning: 2 entities of " + in +
                         " skipped (types that build no geometry, or records naming no entity)\n");
    GU_Detail gdp;
    ASSERT_EQ(gdp.load(out.c_str()), 0);
    EXPECT_EQ(gdp.getNumPrimitives(), 1);
}

TEST(IgesFiles, PrimitivesIGESCannotHoldAreReported)
{
    progtest::ScratchDir dir;
    const std::string spheres = dir.file("spheres.bgeo"), mixed = dir.file("mixed.bgeo");
    saveGeometry(spheres, 1, 0);
    saveGeometry(mixed, 2, 1);
    const std::string out = dir.file("out.igs");
    // Nothing to write: status 1 and no file (a 405-byte file of no entity
    // used to be written).
    progtest::Result r = progtest::run({theProgram, spheres, out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "igesout: warning: 1 sphere primitive of " + spheres +
                         " skipped: IGES output has no entity for it\n"
                         "Unable to save into " + out + ": no geometry that IGES can hold\n");
    EXPECT_FALSE(fs::exists(out));
    // Once per kind with its count, also without -v.
    r = progtest::run({theProgram, mixed, out});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "igesout: warning: 2 sphere primitives of " + mixed +
                         " skipped: IGES output has no entity for them\n");
    EXPECT_TRUE(contains(progtest::readFile(out), "106,"));
}

TEST(IgesFiles, InconsistentCurvesAreSkippedAndTheFileReadsBack)
{
    // Found by fuzz_iges_write: a trim curve whose knots do not match its
    // vertices used to make a record with a negative count, which the
    // reader then refused.
    progtest::ScratchDir dir;
    const std::string in = std::string(CORVANE_TEST_DATA_DIR) + "/inconsistent_trim.bgeo";
    const std::string out = dir.file("out.igs");
    progtest::Result r = progtest::run({theProgram, in, out});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "igesout: warning: 1 inconsistent trim curve primitive of " + in +
                         " skipped: counts and orders that do not agree\n");
    r = progtest::run({theProgram, out, dir.file("back.geo")});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(IgesFiles, HelpAndOptionOrder)
{
    for (const char *h : {"-h", "--help"})
    {
        const progtest::Result r = progtest::run({theProgram, h});
        EXPECT_EQ(r.status, 0) << h;
        EXPECT_EQ(r.out.rfind("Usages: \n   " + theProgram + " [-r] [-c] [-v] infile.{igs,iges}", 0),
                  0u);
        EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(progtest::run({theProgram, "-h"}, "", {}, "/dev/full").status, 1);
    // -c after the names is taken as the output name, and the name before
    // it as the input
    progtest::ScratchDir dir;
    const std::string geo = dir.file("box.geo"), igs = dir.file("box.igs");
    ASSERT_EQ(progtest::run({theProgram, theBox, geo}).status, 0);
    const std::string hint =
        "(options go before the two file names: igesout [-r] [-c] [-v] infile outfile)\n";
    progtest::Result r = progtest::run({theProgram, geo, igs, "-c"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Unable to load from " + igs + ": No such file or directory\n" + hint);
    r = progtest::run({theProgram, igs, geo, "-c"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "One of the specified files must must be IGES.\n" + hint);
}

TEST(IgesFiles, KilledMidWriteKeepsTheOldFile)
{
    progtest::ScratchDir dir;
    const std::string in = dir.file("many.bgeo"), out = dir.file("out.igs");
    saveGeometry(in, 0, 100000);
    int killed = 0;
    for (int sig : {SIGKILL, SIGTERM, SIGHUP})
    {
        SCOPED_TRACE(sig);
        progtest::writeFile(out, "old iges");
        progtest::HeldProcess p;
        ASSERT_TRUE(p.start({theProgram, in, out}));
        p.run();
        // The new file stands beside the old one from the start of the
        // write to its end.
        const std::string temp = progtest::waitForFile(dir.path(), ".out.", 60000);
        ASSERT_FALSE(temp.empty());
        p.signal(sig);
        const int status = p.wait();
        if (status == 0)
        {
            // finished before the signal came: the new file, whole
            EXPECT_TRUE(contains(progtest::readFile(out), "T      1\n"));
            continue;
        }
        ++killed;
        EXPECT_EQ(status, 128 + sig);
        EXPECT_EQ(progtest::readFile(out), "old iges");
        if (sig != SIGKILL)
            EXPECT_EQ(progtest::filesIn(dir.path()), (std::vector<std::string>{"many.bgeo", "out.igs"}));
        else if (!temp.empty())
            fs::remove(temp);
    }
    EXPECT_GT(killed, 0) << "every run ended before its signal";
}

TEST(IgesFiles, FullDiskKeepsTheOldFile)
{
    progtest::SmallDisk disk(64);
    if (!disk.ok())
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    progtest::ScratchDir dir;
    const std::string in = dir.file("tri.bgeo");
    saveGeometry(in, 0, 50);
    for (const char *name : {"out.igs", "out.geo"})
    {
        SCOPED_TRACE(name);
        const std::string out = disk.file(name);
        progtest::writeFile(out, "old file");
        disk.fill();
        const progtest::Result r =
            progtest::run({theProgram, name == std::string("out.igs") ? in : theBox, out});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(contains(r.err, "Unable to save into " + out)) << r.err;
        EXPECT_EQ(progtest::readFile(out), "old file");
        EXPECT_EQ(progtest::filesIn(disk.path()), (std::vector<std::string>{".filler", name}));
        fs::remove(disk.file(".filler"));
        fs::remove(out);
    }
}

TEST(IgesFiles, PlantedLinkAtTheOldTemporaryNameIsNotFollowed)
{
    // The file used to be written to "<target>.tmp<pid>", through any link
    // found there, and a 0600 file became 0644.
    progtest::ScratchDir dir;
    const std::string in = dir.file("tri.bgeo"), out = dir.file("out.igs");
    const std::string victim = dir.file("victim");
    saveGeometry(in, 0, 2);
    progtest::writeFile(victim, "not yours");
    progtest::writeFile(out, "old iges");
    ::chmod(out.c_str(), 0600);
    progtest::HeldProcess p;
    ASSERT_TRUE(p.start({theProgram, in, out}));
    fs::create_symlink(victim, out + ".tmp" + std::to_string(p.pid()));
    p.run();
    ASSERT_EQ(p.wait(), 0) << p.err();
    EXPECT_EQ(progtest::readFile(victim), "not yours");
    EXPECT_FALSE(fs::is_symlink(out));
    EXPECT_TRUE(contains(progtest::readFile(out), "S      1\n"));
    struct stat st;
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
