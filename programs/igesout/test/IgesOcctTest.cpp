// Against the peer CAD kernel: IGES files its DRAWEXE wrote (faces as
// B-spline surfaces trimmed by curves on surface) convert to the expected
// geometry, and DRAWEXE reads our output of the same shapes back as valid
// shapes with the same bounding boxes.  Tests that run DRAWEXE skip when it
// is not installed.

#include "IGES_File.h"
#include "ProgramRun.h"

#include "GD_TrimRegion.h"
#include "GEO_Curve.h"
#include "GEO_PrimTypeCompat.h"
#include "GEO_Profiles.h"
#include "GEO_TPSurf.h"
#include "GU_Detail.h"
#include "UT_BoundingBox.h"
#include "UT_Vector3.h"
#include "UT_Vector4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

namespace
{
const std::string theData = CORVANE_TEST_DATA_DIR;

std::string
dataFile(const std::string &shape)
{
    return theData + "/occt_" + shape + ".igs";
}

// Entity counts by type, from the file's directory section.
std::map<int, int>
directoryTypes(const std::string &path)
{
    std::map<int, int> n;
    std::ifstream is(path);
    std::string l;
    int d = 0;
    // A directory entry takes two D lines, and the type stands in the first 8 columns of the
    // first. The order of the tests matters: the length check guards l[72], and d is advanced only
    // on D lines, so even values mark first lines.
    while (std::getline(is, l))
        if (l.size() >= 73 && l[72] == 'D' && d++ % 2 == 0)
            ++n[std::stoi(l.substr(0, 8))];
    return n;
}

// One row of the table both tests walk. The box holds the three minima, then the three maxima. A
// null off means that sampled points are not checked against a true surface.
struct Shape
{
    const char *name;
    int surfaces;
    int curves;
    int regions; // trim regions over all surfaces
    fpreal32 box[6];
    // distance of a point from the shape's true surface
    std::function<fpreal32(const UT_Vector4 &)> off;
};

// Distance to the nearest of the six face planes of a box from the origin to (x, y, z).
fpreal32
boxOff(const UT_Vector4 &p, fpreal32 x, fpreal32 y, fpreal32 z)
{
    const fpreal32 d[6] = {std::fabs(p.x()), std::fabs(p.x() - x), std::fabs(p.y()),
                           std::fabs(p.y() - y), std::fabs(p.z()), std::fabs(p.z() - z)};
    fpreal32 m = *std::min_element(d, d + 6);
    // A plane goes on beyond its face, so the distance alone is not enough: for a 10 x 20 x 30 box
    // the point (10, 50, 8) lies on the plane x = 10 and would give 0. Points outside get 1
    // instead, far above the 2e-3 the test allows.
    if (p.x() < -1e-4f || p.x() > x + 1e-4f || p.y() < -1e-4f || p.y() > y + 1e-4f ||
        p.z() < -1e-4f || p.z() > z + 1e-4f)
        m = 1;
    return m;
}

const std::vector<Shape> &
shapes()
{
    static const std::vector<Shape> s = {
        {"box", 6, 0, 6, {0, 0, 0, 10, 20, 30},
         [](const UT_Vector4 &p) { return boxOff(p, 10, 20, 30); }},
        {"cylinder", 3, 0, 3, {-5, -5, 0, 5, 5, 12},
         [](const UT_Vector4 &p) {
             // Distance from the z axis. The nearest of the side wall and the two caps counts, so
             // (3, 0, 12) gives min(2, 12, 0) = 0.
             const fpreal32 r = std::sqrt(p.x() * p.x() + p.y() * p.y());
             return std::min({std::fabs(r - 5), std::fabs(p.z()), std::fabs(p.z() - 12)});
         }},
        {"sphere", 1, 0, 1, {-4, -4, -4, 4, 4, 4},
         [](const UT_Vector4 &p) {
             return std::fabs(std::sqrt(p.x() * p.x() + p.y() * p.y() + p.z() * p.z()) - 4);
         }},
        {"plate", 7, 0, 9, {0, 0, 0, 40, 30, 2},
         [](const UT_Vector4 &p) {
             // Distance from the axis of the hole, radius 5 around (20, 15). A point on its wall
             // such as (25, 15, 1) is 1 away from the nearest box face, but r - 5 makes the result
             // 0.
             const fpreal32 r = std::hypot(p.x() - 20, p.y() - 15);
             return std::min(boxOff(p, 40, 30, 2), std::fabs(r - 5));
         }},
        {"surface", 1, 0, 1, {0, 0, 0, 2, 2, 2}, nullptr},
        {"curves", 0, 2, 0, {-2, -1, 0, 4, 5, 3}, nullptr},
    };
    return s;
}
} // namespace

TEST(IgesOcct, PeerFilesConvert)
{
    for (const Shape &sh : shapes())
    {
        SCOPED_TRACE(sh.name);
        const std::string path = dataFile(sh.name);
        IGES_File f(path.c_str());
        ASSERT_EQ(f.read(), 0);
        // The reader's entity count has to match a count taken from the raw directory lines, which
        // does not depend on the reader.
        int entities = 0;
        for (const auto &t : directoryTypes(path))
            entities += t.second;
        EXPECT_EQ(f.getNumEntities(), entities);
        GU_Detail *gdp = f.getDetail();
        int surfaces = 0, curves = 0, regions = 0;
        UT_BoundingBox sampled;
        // Empties the box, so that it grows from the sampled points alone.
        sampled.initBounds();
        for (int i = 0; i < gdp->getNumPrimitives(); ++i)
        {
            const GEO_Primitive *p = gdp->primitives()(i);
            if (p->getPrimitiveId() == GEOPRIMNURBSURF)
            {
                ++surfaces;
                const GEO_TPSurf *s = static_cast<const GEO_TPSurf *>(p);
                // A surface without profiles adds no regions.
                if (s->getProfiles())
                    regions += s->getProfiles()->getNumTrimRegions();
                // points of the surface lie on the shape
                for (int a = 0; a <= 16; ++a)
                    for (int b = 0; b <= 16; ++b)
                    {
                        // The 17 x 17 grid covers the whole unit square, whatever the trim regions
                        // leave of it.
                        UT_Vector4 pos;
                        ASSERT_EQ(s->evaluatePoint(pos, a / 16.0f, b / 16.0f), 0);
                        if (sh.off)
                        {
                            EXPECT_LT(sh.off(pos), 2e-3f) << pos.x() << " " << pos.y() << " "
                                                          << pos.z();
                        }
                        sampled.enlargeBounds(UT_Vector3(pos.x(), pos.y(), pos.z()));
                    }
            }
            else if (p->getPrimitiveId() == GEOPRIMNURBCURVE)
            {
                ++curves;
                const GEO_Curve *c = static_cast<const GEO_Curve *>(p);
                for (int a = 0; a <= 64; ++a)
                {
                    UT_Vector4 pos;
                    // Curves are only checked to evaluate without error at 65 parameters; their
                    // points are not compared with a shape.
                    ASSERT_EQ(c->evaluate(a / 64.0f, pos), 0);
                    sampled.enlargeBounds(UT_Vector3(pos.x(), pos.y(), pos.z()));
                }
            }
            else
                ADD_FAILURE() << "primitive type " << p->getPrimitiveId();
        }
        EXPECT_EQ(surfaces, sh.surfaces);
        EXPECT_EQ(curves, sh.curves);
        EXPECT_EQ(regions, sh.regions);
        const fpreal32 got[6] = {sampled.xmin(), sampled.ymin(), sampled.zmin(),
                                 sampled.xmax(), sampled.ymax(), sampled.zmax()};
        // These two rows are left out of the box comparison, so their box numbers are not tested
        // here. For the others the tolerance is wide because samples reach the true extent only
        // where a grid point falls on it.
        if (std::string(sh.name) != "surface" && std::string(sh.name) != "curves")
        {
            for (int i = 0; i < 6; ++i)
                EXPECT_NEAR(got[i], sh.box[i], 0.05f) << i;
        }
    }
}

namespace
{
// DRAWEXE from the PATH ("DRAWEXE" or Debian's "occt-draw"), or empty.
std::string
findDraw()
{
    // getenv gives null when PATH is not set; the empty string then leads to no folders and an
    // empty result.
    const char *path = std::getenv("PATH");
    std::stringstream ss(path ? path : "");
    std::string dir;
    // The first PATH folder holding either name wins, and within one folder DRAWEXE goes before
    // occt-draw. Empty PATH entries are skipped.
    while (std::getline(ss, dir, ':'))
        for (const char *n : {"DRAWEXE", "occt-draw"})
            if (!dir.empty() && access((dir + "/" + n).c_str(), X_OK) == 0)
                return dir + "/" + n;
    return "";
}

// Runs a Tcl script in DRAWEXE's batch mode.  DRAWEXE finds its resources
// under $CASROOT/src, so CASROOT names a scratch folder whose "src" is the
// installed resource folder.
std::string
runDraw(const std::string &draw, const progtest::ScratchDir &dir, const std::string &script)
{
    const std::string cas = dir.path() + "/cas";
    std::filesystem::create_directories(cas);
    std::error_code ec;
    // The form with an error code does not throw when the link cannot be made, for instance
    // because it is already there.
    std::filesystem::create_directory_symlink("/usr/share/opencascade/resources", cas + "/src", ec);
    const std::string tcl = dir.path() + "/script.tcl";
    // The wrapper turns a Tcl error in body.tcl into a line starting with "ERR", which the caller
    // looks for in the log.
    progtest::writeFile(tcl, "if {[catch {source " + dir.path() + "/body.tcl} e]} {puts \"ERR $e\"}\n");
    progtest::writeFile(dir.path() + "/body.tcl", script);
    const progtest::Result r =
        progtest::run({draw, "-b", "-c", "source " + tcl}, "", {{"CASROOT", cas}});
    // Standard error follows all of standard output, so the order of lines between the two is
    // lost.
    return r.out + r.err;
}

// Reads up to six numbers after the first place where tag stands. A missing tag gives an empty
// list and text that is no number ends it early, so callers must check the size before indexing.
std::vector<double>
numbersAfter(const std::string &text, const std::string &tag)
{
    std::vector<double> v;
    const size_t at = text.find(tag);
    if (at == std::string::npos)
        return v;
    std::stringstream ss(text.substr(at + tag.size()));
    double x;
    for (int i = 0; i < 6 && ss >> x; ++i)
        v.push_back(x);
    return v;
}
} // namespace

TEST(IgesOcct, PeerReadsOurOutput)
{
    const std::string draw = findDraw();
    if (draw.empty())
        GTEST_SKIP() << "DRAWEXE is not installed";
    progtest::ScratchDir dir;
    // The commands for all shapes are gathered into one script, so DRAWEXE is started only once.
    std::string script = "pload MODELING XSDRAW\n";
    for (const Shape &sh : shapes())
    {
        // ours: IGES to geometry and back to IGES
        IGES_File in(dataFile(sh.name).c_str());
        ASSERT_EQ(in.read(), 0);
        const std::string out = dir.path() + "/" + sh.name + ".igs";
        IGES_File o(out.c_str());
        // The detail is fetched from the reader, which stays alive until the end of this loop
        // step.
        ASSERT_EQ(o.write(in.getDetail()), 0) << sh.name;
        // ours are written in inches, the peer's in millimetres
        script += std::string("param xstep.cascade.unit INCH\n") + "igesread " + out + " ours_" +
                  sh.name + " *\n" + "puts \"CHECK_" + sh.name + " [checkshape ours_" + sh.name +
                  "]\"\n" + "puts \"OURS_" + sh.name + " [bounding ours_" + sh.name + "]\"\n" +
                  "param xstep.cascade.unit MM\n" + "igesread " + dataFile(sh.name) + " peer_" +
                  sh.name + " *\n" + "puts \"PEER_" + sh.name + " [bounding peer_" + sh.name +
                  "]\"\n";
    }
    const std::string log = runDraw(draw, dir, script);
    EXPECT_EQ(log.find("ERR"), std::string::npos) << log;
    for (const Shape &sh : shapes())
    {
        SCOPED_TRACE(sh.name);
        const std::string n = sh.name;
        const size_t c = log.find("CHECK_" + n);
        ASSERT_NE(c, std::string::npos) << log;
        // Compares the whole line from the tag to the line break, so any other verdict or added
        // text fails.
        EXPECT_EQ(log.substr(c, log.find('\n', c) - c),
                  "CHECK_" + n + " This shape seems to be valid");
        // The blank at the end of the tag closes the shape name, so a longer name with the same
        // start would not match.
        const std::vector<double> ours = numbersAfter(log, "OURS_" + n + " ");
        const std::vector<double> peer = numbersAfter(log, "PEER_" + n + " ");
        ASSERT_EQ(ours.size(), 6u) << log;
        ASSERT_EQ(peer.size(), 6u) << log;
        // The unit is set before each igesread to the one that file is written in, so the plain
        // numbers can be compared: a side of 10 should read as 10 in both.
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(ours[size_t(i)], peer[size_t(i)], 1e-3) << i;
    }
}
