// The cloth example scenes through simhost, as a user runs them: a sheet
// pinned at two corners draping over a sphere, a sheet falling on the
// ground, a strip folded onto itself lying on the ground and sheets on an
// inclined plane, read back from the written geometry and held to what
// physics demands of them; a state saved at frame 25 continues as the
// straight run.

#include "ProgramRun.h"

#include "GB_AttributeDict.h"
#include "GB_Group.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "UT_Vector3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
const std::string theProgram = SIMHOST_PROGRAM;
const std::string theScenes = std::string(CORVANE_SOURCE_DIR) + "/examples/cloth/";
const double theGravity = 9.80665;
const double theFrame = 0.0416667;
// The sheet of the examples: 21 x 21 points 0.1 m apart, pinned (in the
// drape) at points 420 and 440.
const int theSide = 21;
const float theSpacing = 0.1f;

struct SheetPoint
{
    UT_Vector3 pos, vel;
    float mass;
};

// The points of the object's primitives, by point number.
std::vector<SheetPoint>
sheetOf(const GU_Detail &gdp, const char *object)
{
    std::vector<SheetPoint> out;
    const GB_Group *group = gdp.primitiveGroups().find(object);
    if (!group)
        return out;
    std::set<int> pts;
    for (int p = 0; p < (int)gdp.primitives().entries(); ++p)
    {
        const GEO_Primitive *prim = gdp.primitives()(p);
        if (group->contains(prim))
            for (int v = 0; v < prim->getVertexCount(); ++v)
                pts.insert(prim->getVertex(v).getPt()->getNum());
    }
    const int voff = gdp.pointAttribs().getOffset("v", 12, GB_ATTRIB_VECTOR);
    const int moff = gdp.pointAttribs().getOffset("mass", 4, GB_ATTRIB_FLOAT);
    for (int n : pts)
    {
        const GEO_Point *pt = gdp.points()(n);
        SheetPoint s;
        s.pos = UT_Vector3(pt->getPos());
        s.vel = voff >= 0 ? *pt->castAttribData<UT_Vector3>(voff) : UT_Vector3(0, 0, 0);
        s.mass = moff >= 0 ? *pt->castAttribData<float>(moff) : 0.0f;
        out.push_back(s);
    }
    return out;
}

// Runs simhost; false when it failed.  A sanitizer build on a small machine
// takes minutes, so the wait is long.
bool
simulate(const std::vector<std::string> &args, std::string &err)
{
    progtest::Process p;
    if (!p.start(args, "", progtest::EnvList()))
    {
        err = "spawn failed";
        return false;
    }
    const int st = p.wait(900000);
    err = p.err();
    return st == 0;
}

// One scene run once for all the tests of the file.
struct SceneRun
{
    progtest::ScratchDir dir;
    bool ok = false;
    std::string err;
    std::map<int, std::vector<SheetPoint>> frames;

    // extra: simhost options before the frames; "STATE" stands for the
    // run's state file in its directory.  A scene given as text (its files
    // named by full paths) is written into the run's directory; otherwise
    // scene names an example.  object: the cloth object read back.
    SceneRun(const std::string &scene, std::vector<std::string> extra, int first, int last,
             const std::string &text = "", const char *object = "sheet")
    {
        std::string path = theScenes + scene;
        if (!text.empty())
        {
            path = dir.file(scene);
            std::ofstream(path) << text;
        }
        std::vector<std::string> args = {theProgram};
        for (std::string &e : extra)
            if (e == "STATE")
                e = state();
        args.insert(args.end(), extra.begin(), extra.end());
        const std::vector<std::string> tail = {"-f", std::to_string(first),
                                               std::to_string(last), "-g",
                                               dir.file("frame$F4.geo"), path};
        args.insert(args.end(), tail.begin(), tail.end());
        ok = simulate(args, err);
        for (int f = first; ok && f <= last; ++f)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "frame%04d.geo", f);
            GU_Detail gdp;
            if (gdp.load(dir.file(name).c_str()) != 0)
            {
                ok = false;
                err = std::string("cannot read ") + name;
                break;
            }
            frames[f] = sheetOf(gdp, object);
        }
    }
    std::string state() const { return dir.file("run.state"); }
};

bool
finite(const UT_Vector3 &v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// The largest relative stretch of the grid's edges.
float
largestStretch(const std::vector<SheetPoint> &s)
{
    float worst = 0;
    for (int j = 0; j < theSide; ++j)
        for (int i = 0; i < theSide; ++i)
        {
            const UT_Vector3 &a = s[(size_t)(j * theSide + i)].pos;
            if (i + 1 < theSide)
                worst = std::max(
                    worst, (a - s[(size_t)(j * theSide + i + 1)].pos).length() / theSpacing - 1);
            if (j + 1 < theSide)
                worst = std::max(
                    worst, (a - s[(size_t)((j + 1) * theSide + i)].pos).length() / theSpacing - 1);
        }
    return worst;
}

// Kinetic plus gravitational energy with the masses of the given frame
// (the first frame is written before the solver has set them).
double
energy(const std::vector<SheetPoint> &s, const std::vector<SheetPoint> &masses)
{
    double e = 0;
    for (size_t i = 0; i < s.size() && i < masses.size(); ++i)
        e += masses[i].mass * (0.5 * s[i].vel.length2() + theGravity * s[i].pos.y());
    return e;
}

class ClothSimhost : public ::testing::Test
{
protected:
    // Each scene runs once, when a test first needs it.  The drape goes
    // back to frame 25 at the end (from the cache) and saves its state.
    static const SceneRun &drape()
    {
        static SceneRun run("drape.json", {"-b", "25", "-s", "STATE"}, 1, 48);
        return run;
    }
    static const SceneRun &fall()
    {
        static SceneRun run("fall.json", {}, 1, 48);
        return run;
    }
};
} // namespace

TEST_F(ClothSimhost, SheetDrapesOverTheSphere)
{
    ASSERT_TRUE(drape().ok) << drape().err;
    const UT_Vector3 centre(0, 1.05f, 0.45f);
    const float radius = 0.4f;
    // Contact corrections lift the sheet at most 1 mm a frame: the
    // potential energy of that lift bounds what a frame may gain.
    const std::vector<SheetPoint> &masses = drape().frames.at(48);
    double total = 0;
    for (const SheetPoint &p : masses)
        total += p.mass;
    EXPECT_NEAR(total, 0.1 * 2 * 2, 1e-4); // density times area
    const double gain = total * theGravity * 1e-3;
    double last = energy(drape().frames.at(1), masses);
    float deepest = -1, stretch = 0;
    bool touched = false;
    for (const auto &f : drape().frames)
    {
        const std::vector<SheetPoint> &s = f.second;
        ASSERT_EQ(s.size(), (size_t)(theSide * theSide)) << f.first;
        for (const SheetPoint &p : s)
        {
            ASSERT_TRUE(finite(p.pos) && finite(p.vel)) << f.first;
            deepest = std::max(deepest, radius - (p.pos - centre).length());
            touched = touched || (p.pos - centre).length() < radius + 0.05f;
        }
        EXPECT_LT((s[420].pos - UT_Vector3(-1, 1.6f, 1)).length(), 1e-3f) << f.first;
        EXPECT_LT((s[440].pos - UT_Vector3(1, 1.6f, 1)).length(), 1e-3f) << f.first;
        stretch = std::max(stretch, largestStretch(s));
        const double e = energy(s, masses);
        EXPECT_LE(e, last + gain) << "frame " << f.first;
        last = e;
    }
    EXPECT_TRUE(touched);
    EXPECT_LE(deepest, 0.02f);
    EXPECT_LE(stretch, 0.2f);
    // The sheet comes to lie on the sphere: at the end some of it rests on
    // the upper half, the rest hangs below.
    const std::vector<SheetPoint> &end = drape().frames.at(48);
    int onTop = 0;
    for (const SheetPoint &p : end)
        if (p.pos.y() > centre.y() && (p.pos - centre).length() < radius + 0.03f)
            ++onTop;
    EXPECT_GT(onTop, 10);
}

TEST_F(ClothSimhost, SheetFallsFreelyThenLiesFlatOnTheGround)
{
    ASSERT_TRUE(fall().ok) << fall().err;
    const float start = 1.6f;
    bool landed = false;
    for (const auto &f : fall().frames)
    {
        const std::vector<SheetPoint> &s = f.second;
        ASSERT_EQ(s.size(), (size_t)(theSide * theSide)) << f.first;
        float low = 1e9f;
        for (const SheetPoint &p : s)
        {
            ASSERT_TRUE(finite(p.pos) && finite(p.vel)) << f.first;
            low = std::min(low, p.pos.y());
        }
        EXPECT_GE(low, -0.01f) << "frame " << f.first;
        // Backward Euler under gravity falls between the exact g t^2 / 2
        // and g t (t + h) / 2, h a substep no longer than the frame, as
        // long as nothing holds the sheet; the velocity solve stops at a
        // relative residual of 0.005, which widens both ends by 1 %.
        const double t = (f.first - 1) * theFrame;
        const double exact = 0.5 * theGravity * t * t;
        const double bound = 0.5 * theGravity * t * (t + theFrame);
        if (!landed && start - bound > 0.05)
            for (const SheetPoint &p : s)
            {
                EXPECT_GE(start - p.pos.y(), 0.99 * exact - 1e-5) << "frame " << f.first;
                EXPECT_LE(start - p.pos.y(), 1.01 * bound + 1e-5) << "frame " << f.first;
            }
        landed = landed || low < 0.05f;
    }
    EXPECT_TRUE(landed);
    float low = 1e9f, high = -1e9f, speed = 0;
    for (const SheetPoint &p : fall().frames.at(48))
    {
        low = std::min(low, p.pos.y());
        high = std::max(high, p.pos.y());
        speed = std::max(speed, p.vel.length());
    }
    EXPECT_LT(high - low, 2e-3f);
    EXPECT_LT(high, 0.03f);
    EXPECT_LT(speed, 1e-2f);
}

TEST_F(ClothSimhost, StateSavedAtFrame25ContinuesAsTheStraightRun)
{
    ASSERT_TRUE(drape().ok) << drape().err;
    // The loaded state is frame 1 of the continued run.
    SceneRun cont("drape.json", {"-l", drape().state()}, 1, 24);
    ASSERT_TRUE(cont.ok) << cont.err;
    for (int f = 1; f <= 24; ++f)
    {
        const std::vector<SheetPoint> &a = drape().frames.at(f + 24);
        const std::vector<SheetPoint> &b = cont.frames[f];
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_LT((a[i].pos - b[i].pos).length(), 1e-3f)
                << "frame " << f + 24 << " point " << i;
    }
}

namespace
{
// The centre of mass with the masses of the given frame.
UT_Vector3
centreOfMass(const std::vector<SheetPoint> &s, const std::vector<SheetPoint> &masses,
             UT_Vector3 *velocity = nullptr)
{
    UT_Vector3 c(0, 0, 0), v(0, 0, 0);
    double total = 0;
    for (size_t i = 0; i < s.size() && i < masses.size(); ++i)
    {
        c += masses[i].mass * s[i].pos;
        v += masses[i].mass * s[i].vel;
        total += masses[i].mass;
    }
    if (velocity)
        *velocity = total > 0 ? v / (float)total : v;
    return total > 0 ? c / (float)total : c;
}
} // namespace

// A strip folded onto itself (fold.json: two layers of 17 x 4 points 5 cm
// apart, 1 cm above each other, joined at one end) lies on the ground with
// self collision on.  Nothing pushes it sideways, so its centre of mass
// stays where it is; the upper layer settles on the lower one and never
// passes through it.  (The layers' own contacts once made kinetic friction
// against the ground push the strip along: 0.25 m in 48 frames.)
TEST_F(ClothSimhost, FoldedStripRestsWhereItLies)
{
    const SceneRun run("fold.json", {}, 1, 48, "", "strip");
    ASSERT_TRUE(run.ok) << run.err;
    const int row = 17, layer = row * 4;
    const std::vector<SheetPoint> &masses = run.frames.at(48);
    ASSERT_EQ(masses.size(), (size_t)(2 * layer));
    const UT_Vector3 start = centreOfMass(run.frames.at(1), masses);
    for (const auto &f : run.frames)
    {
        const std::vector<SheetPoint> &s = f.second;
        ASSERT_EQ(s.size(), masses.size()) << f.first;
        for (const SheetPoint &p : s)
            ASSERT_TRUE(finite(p.pos) && finite(p.vel)) << f.first;
        EXPECT_LT((centreOfMass(s, masses) - start).length(), 0.02f) << "frame " << f.first;
        // every point of the upper layer but the fold's stays above the
        // point of the lower layer it started on
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i + 1 < row; ++i)
                EXPECT_GT(s[(size_t)(layer + k * row + i)].pos.y(),
                          s[(size_t)(k * row + i)].pos.y())
                    << "frame " << f.first << " column " << i << " row " << k;
    }
    UT_Vector3 v;
    centreOfMass(run.frames.at(48), masses, &v);
    EXPECT_LT(v.length(), 0.01f);
}

namespace
{
const float theSlope = 20 * (float)M_PI / 180;

// A plane through the origin rising by theSlope along x, and a 0.5 m sheet
// of 6 x 6 points lying on it just inside its contact band (volume offset
// 0.01 plus half the default thickness, 0.015): the geometry files of the
// slope scene.  (A point exactly on the band's edge starts the first
// substep free.)
std::string
slopeGeometry(bool plane)
{
    const float c = std::cos(theSlope), s = std::sin(theSlope);
    std::vector<UT_Vector3> pts;
    std::vector<std::vector<int>> prims;
    if (plane)
    {
        const float e = 5;
        for (const UT_Vector3 &p : {UT_Vector3(-e, 0, -e), UT_Vector3(-e, 0, e),
                                    UT_Vector3(e, 0, e), UT_Vector3(e, 0, -e)})
            pts.emplace_back(p.x() * c, p.x() * s, p.z());
        prims.push_back({0, 1, 2, 3});
    }
    else
    {
        const int n = 6;
        const float h = 0.0145f;
        for (int k = 0; k < n; ++k)
            for (int i = 0; i < n; ++i)
            {
                const float u = 0.1f * (float)i - 0.25f, w = 0.1f * (float)k - 0.25f;
                pts.emplace_back(u * c - h * s, u * s + h * c, w);
            }
        for (int k = 0; k + 1 < n; ++k)
            for (int i = 0; i + 1 < n; ++i)
            {
                const int a = k * n + i;
                prims.push_back({a, a + n, a + n + 1});
                prims.push_back({a, a + n + 1, a + 1});
            }
    }
    std::string out = "CorvaneGeometry 2 ascii\ncounts " + std::to_string(pts.size()) + " " +
                      std::to_string(prims.size()) +
                      "\nattributes point 0\nattributes vertex 0\nattributes primitive 0\n"
                      "attributes detail 0\ndetail\npoints\n";
    char line[96];
    for (const UT_Vector3 &p : pts)
    {
        std::snprintf(line, sizeof(line), "%.9g %.9g %.9g 1\n", p.x(), p.y(), p.z());
        out += line;
    }
    out += "primitives\n";
    for (const std::vector<int> &q : prims)
    {
        out += "1 1 " + std::to_string(q.size());
        for (int v : q)
            out += " " + std::to_string(v);
        out += "\n";
    }
    return out + "pointgroups 0\nprimitivegroups 0\nend\n";
}

// The slope scene: the sheet's friction mu against a plane of friction 1.
std::string
slopeScene(const progtest::ScratchDir &dir, float mu)
{
    std::ofstream(dir.file("plane.geo")) << slopeGeometry(true);
    std::ofstream(dir.file("sheet.geo")) << slopeGeometry(false);
    return R"({"timestep": 0.0416667, "frames": [1, 25], "objects": [
  {"name": "plane", "solver": {"type": "SIM_SolverStatic"}, "data": [
    {"type": "SIM_GeometryCopy", "file": ")" +
           dir.file("plane.geo") + R"(", "data": [{"type": "SIM_SDF", "options": {"mode": 4}}]},
    {"type": "SIM_PhysicalParms", "options": {"friction": 1}},
    {"type": "SIM_ColliderLabel", "options": {"colliderlabel": "Volume"}}]},
  {"name": "sheet", "solver": {"type": "CLO_Solver"}, "data": [
    {"type": "SIM_GeometryCopy", "file": ")" +
           dir.file("sheet.geo") + R"("},
    {"type": "CLO_PhysicalParms", "options": {"density": 0.1, "friction": )" +
           std::to_string(mu) + R"(}},
    {"type": "SIM_ForceGravity"}]}],
 "relationships": [
  {"name": "rest", "type": "SIM_RelationshipCollide", "group": ["sheet"], "affectors": ["plane"]}]})";
}
} // namespace

// A sheet at rest on a 20 degree plane: Coulomb friction holds it when
// mu >= tan 20 = 0.364 and otherwise lets it slide down with the
// acceleration g (sin 20 - mu cos 20).  After 1 s the sliding sheets have
// gone g (sin - mu cos) / 2 within 5 %, the held ones less than 1 cm; no
// point ever lies more than 5 mm inside the plane.
TEST(ClothSimhostSlope, CoulombFrictionOnAnInclinedPlane)
{
    const float c = std::cos(theSlope), s = std::sin(theSlope);
    const UT_Vector3 down(-c, -s, 0), normal(-s, c, 0);
    for (const float mu : {0.2f, 0.3f, 0.4f, 0.5f})
    {
        progtest::ScratchDir files;
        const SceneRun run("slope.json", {}, 1, 25, slopeScene(files, mu));
        ASSERT_TRUE(run.ok) << run.err;
        const std::vector<SheetPoint> &first = run.frames.at(1);
        float deepest = 1;
        for (const auto &f : run.frames)
            for (const SheetPoint &p : f.second)
            {
                ASSERT_TRUE(finite(p.pos)) << "mu " << mu << " frame " << f.first;
                deepest = std::min(deepest, dot(p.pos, normal));
            }
        EXPECT_GT(deepest, -0.005f) << "mu " << mu;
        const std::vector<SheetPoint> &last = run.frames.at(25);
        ASSERT_EQ(last.size(), first.size());
        double along = 0;
        for (size_t i = 0; i < last.size(); ++i)
            along += dot(last[i].pos - first[i].pos, down);
        along /= (double)last.size();
        const double t = 24 * theFrame;
        const double a = theGravity * (s - mu * c);
        if (a > 0)
            EXPECT_NEAR(along, 0.5 * a * t * t, 0.05 * 0.5 * a * t * t) << "mu " << mu;
        else
            EXPECT_LT(std::abs(along), 0.01) << "mu " << mu;
    }
}

// The sheet of the drape pinned at the corners of its other edge (z = -1,
// 1.45 m from the sphere's top), with friction 0.5 on the sheet and on the
// sphere (product 0.25): it swings onto the sphere and friction holds it
// there; after 72 frames it still lies on the sphere (Bullet's deformable
// sheet keeps 72-84 nodes on it at frame 72).
TEST(ClothSimhostDrape, FrictionKeepsTheSheetOnTheSphere)
{
    std::ifstream in(theScenes + "drape.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto replace = [&](const std::string &a, const std::string &b) {
        const size_t at = text.find(a);
        ASSERT_NE(at, std::string::npos) << a;
        text.replace(at, a.size(), b);
    };
    replace("\"frames\": [1, 48]", "\"frames\": [1, 72]");
    replace("{\"density\": 0.1}", "{\"density\": 0.1, \"friction\": 0.5}");
    replace("{\"type\": \"SIM_ColliderLabel\"",
            "{\"type\": \"SIM_PhysicalParms\", \"options\": {\"friction\": 0.5}}, "
            "{\"type\": \"SIM_ColliderLabel\"");
    replace("\"pointnum\": 420", "\"pointnum\": 0");
    replace("\"pointnum\": 440", "\"pointnum\": 20");
    replace("\"t\": [-1, 1.6, 1]", "\"t\": [-1, 1.6, -1]");
    replace("\"t\": [1, 1.6, 1]", "\"t\": [1, 1.6, -1]");
    for (const char *geo : {"sphere.geo", "sheet.geo"})
        replace(std::string("\"") + geo + "\"", "\"" + theScenes + geo + "\"");
    const SceneRun run("drape72.json", {}, 72, 72, text);
    ASSERT_TRUE(run.ok) << run.err;
    const UT_Vector3 centre(0, 1.05f, 0.45f);
    int on = 0;
    for (const SheetPoint &p : run.frames.at(72))
        on += (p.pos - centre).length() < 0.4f + 0.03f;
    EXPECT_GT(on, 10);
}
