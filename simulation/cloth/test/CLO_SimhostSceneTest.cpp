// The cloth example scenes through simhost, as a user runs them: a sheet
// pinned at two corners draping over a sphere and a sheet falling on the
// ground, read back from the written geometry and held to what physics
// demands of them; a state saved at frame 25 continues as the straight run.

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
    // run's state file in its directory.
    SceneRun(const std::string &scene, std::vector<std::string> extra, int first, int last)
    {
        std::vector<std::string> args = {theProgram};
        for (std::string &e : extra)
            if (e == "STATE")
                e = state();
        args.insert(args.end(), extra.begin(), extra.end());
        const std::vector<std::string> tail = {"-f", std::to_string(first),
                                               std::to_string(last), "-g",
                                               dir.file("frame$F4.geo"), theScenes + scene};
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
            frames[f] = sheetOf(gdp, "sheet");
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
