// The example wire scenes through simhost, positions read back from the
// geometry it writes: a rope hanging between two pins, a rope pendulum
// with a heavy end, a rope dropped over a box.

#include "SimhostRun.h"

#include "GB_AttribType.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "UT_IStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
const std::string theProgram = SIMHOST_PROGRAM;
const std::string theScenes = std::string(CORVANE_SOURCE_DIR) + "/examples/wire/";
const double theGravity = 9.80665;

using progtest::frameFile;

progtest::Result
simulate(const std::vector<std::string> &args)
{
    return progtest::simulate(args, 600000);
}

// Velocity and mass stay zero when the frame has no such point attribute, so only the position is
// certain to come from the file.
struct RopePoint
{
    UT_Vector3 p, v;
    double mass;
};

// The points of the frame's last primitive (the rope is the last object of
// every scene here), in vertex order.
bool
loadRope(const std::string &path, std::vector<RopePoint> &rope)
{
    GU_Detail gdp;
    UT_IStream is(path.c_str());
    if (!gdp.load(is))
        return false;
    // The sizes are in bytes: three 32-bit floats for v and one for mass. A negative offset means
    // the attribute is absent, and the reads below are skipped.
    const int vel = gdp.pointAttribs().getOffset("v", 12, GB_ATTRIB_VECTOR);
    const int mass = gdp.pointAttribs().getOffset("mass", 4, GB_ATTRIB_FLOAT);
    rope.clear();
    // The body returns at the end of its first pass, so only the last primitive is read. Geometry
    // without primitives skips the loop and counts as a failure, so callers that assert on the
    // result never go on with an empty frame.
    for (int j = gdp.primitives().entries() - 1; j >= 0; --j)
    {
        const GEO_Primitive *prim = gdp.primitives()(j);
        for (int k = 0; k < prim->getVertexCount(); ++k)
        {
            // Position, velocity and mass are copied out by value because gdp, which owns the
            // points, is destroyed on return.
            const GEO_Point *pt = prim->getVertex(k).getPt();
            const UT_Vector4 &x = pt->getPos();
            RopePoint r{UT_Vector3(x.x(), x.y(), x.z()), UT_Vector3(0, 0, 0), 0};
            if (vel >= 0)
            {
                const fpreal32 *v = pt->castAttribData<fpreal32>(vel);
                r.v = UT_Vector3(v[0], v[1], v[2]);
            }
            if (mass >= 0)
                r.mass = *pt->castAttribData<fpreal32>(mass);
            rope.push_back(r);
        }
        return true;
    }
    return false;
}

// Checks positions and velocities but not masses. An empty rope passes, so tests that need points
// check the size as well.
bool
finite(const std::vector<RopePoint> &rope)
{
    for (const RopePoint &r : rope)
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(r.p(c)) || !std::isfinite(r.v(c)))
                return false;
    return true;
}

double
length(const std::vector<RopePoint> &rope)
{
    double L = 0;
    // Starts at the second point so that a predecessor exists; a rope of one point or none has
    // length 0. The closing edge of a closed polyline is not counted.
    for (size_t i = 1; i < rope.size(); ++i)
        L += (rope[i].p - rope[i - 1].p).length();
    return L;
}

// The catenary y = a cosh(x / a) through two pins at the same height,
// S apart, of arc length L: 2 a sinh(S / 2a) = L.
double
catenaryParameter(double S, double L)
{
    // Bisection by geometric mean, since the bracket spans six decades. The arc length falls
    // toward S as a grows, so a length above L means a is too small and raises lo. With S = 1.6
    // and L = 2 the first a is 1, which gives 1.776, too short, so hi becomes 1; the search ends
    // near a = 0.676. L must be greater than S, or no such a exists.
    double lo = 1e-3, hi = 1e3;
    for (int i = 0; i < 200; ++i)
    {
        const double a = std::sqrt(lo * hi);
        (2 * a * std::sinh(S / (2 * a)) > L ? lo : hi) = a;
    }
    return std::sqrt(lo * hi);
}

// The distance (m) from p to the nearest of 4001 samples of the catenary of
// parameter a0 hanging between pins S apart at height 2.
double
catenaryDistance(const UT_Vector3 &p, double S, double a0)
{
    double best = 1e30;
    for (int k = 0; k <= 4000; ++k)
    {
        // For S = 1.6 the samples lie 0.4 mm apart in x and about 0.7 mm apart along the curve at
        // its steepest, far finer than the 1 cm the tests allow.
        const double x = -S / 2 + S * k / 4000.0;
        // Subtracting the cosh at x = S / 2 puts both ends at height 2. With S = 1.6 and a0 near
        // 0.676 the lowest point is about 1.47.
        const double y = 2 + a0 * std::cosh(x / a0) - a0 * std::cosh(S / (2 * a0));
        // Only x and y enter the distance; a rope swinging out of the plane has to be caught by a
        // separate check on z.
        best = std::min(best, std::hypot(p.x() - x, p.y() - y));
    }
    return best;
}

// An open polyline of the given points.
std::string
ropeGeometry(const std::vector<UT_Vector3> &pts)
{
    // The counts are points, then primitives. No attributes are declared, so the input carries no
    // velocity or mass of its own.
    std::string g = "CorvaneGeometry 2 ascii\ncounts " + std::to_string(pts.size()) +
                    " 1\nattributes point 0\nattributes vertex 0\nattributes primitive 0\n"
                    "attributes detail 0\ndetail\npoints\n";
    std::string verts;
    for (size_t i = 0; i < pts.size(); ++i)
    {
        char line[96];
        std::snprintf(line, sizeof(line), "%.7f %.7f %.7f 1\n", pts[i].x(), pts[i].y(),
                      pts[i].z());
        g += line;
        // Vertex i refers to point i, so the order of pts is the order loadRope gives back if the
        // solver keeps it. The last index ends the line instead of adding a space.
        verts += std::to_string(i) + (i + 1 < pts.size() ? " " : "\n");
    }
    // The 0 before the vertex count marks the polyline as open; the random test below writes 1
    // there for a closed one.
    return g + "primitives\n1 0 " + std::to_string(pts.size()) + "\n" + verts +
           "pointgroups 0\nprimitivegroups 0\nend\n";
}

// The implicit-plane ground of examples/wire, turned about z by the angle.
std::string
groundObject(double friction, double degrees)
{
    char text[640];
    // The text takes the angle first and the friction second, the reverse of this function's
    // parameters.
    std::snprintf(text, sizeof(text),
                  R"({"name": "ground", "solver": {"type": "SIM_SolverStatic"}, "data": [
    {"type": "SIM_GeometryCopy", "file": "ground.geo", "data": [{"type": "SIM_SDF", "options": {"mode": 4}}]},
    {"type": "SIM_PositionSimple", "options": {"r": [0, 0, %g]}},
    {"type": "SIM_PhysicalParms", "options": {"friction": %g, "dynamicfriction": 1, "bounce": 0}},
    {"type": "SIM_ColliderLabel", "options": {"colliderlabel": "Volume"}}]})",
                  degrees, friction);
    return text;
}

// A rope of width 0.02 (rope.geo) under gravity, with the example scenes'
// force model, colliding with the named affectors.
std::string
ropeScene(double step, int frames, const std::string &others, const std::string &affectors,
          const std::string &solver = "{}", const std::string &model =
              R"({"klinear": 1000, "damplinear": 1, "kangular": 0.0005, "dampangular": 0.0001})")
{
    // The pieces are spliced in as raw JSON: others must hold at least one object and no trailing
    // comma, and affectors must be quoted names separated by commas. The rope is written after the
    // others because loadRope reads the last primitive. std::to_string keeps six decimals, so a
    // step of 1/24 is written as 0.041667.
    return R"({"timestep": )" + std::to_string(step) + R"(, "frames": [1, )" +
           std::to_string(frames) + R"(], "objects": [)" + others +
           R"(,
  {"name": "rope", "solver": {"type": "WIRE_Solver", "options": )" + solver + R"(}, "data": [
    {"type": "SIM_GeometryCopy", "path": "InputGeometry", "file": "rope.geo"},
    {"type": "WIRE_PhysicalParms", "options": {"width": 0.02, "bounce": 0, "friction": 1}},
    {"type": "WIRE_ForceModel", "options": )" + model + R"(},
    {"type": "SIM_ForceGravity"}]}],
 "relationships": [{"name": "hits", "type": "SIM_RelationshipCollide", "group": ["rope"], "affectors": [)" +
           affectors + "]}]}";
}
} // namespace

TEST(WireSimhost, SimhostListsTheWireTypes)
{
    progtest::Result all = progtest::run({theProgram, "-t"});
    ASSERT_EQ(all.status, 0) << all.err;
    const std::string cells = progtest::typeCells(all.out);
    const char *const lines[] = {"WIRE_ColliderBFA|Wire/Wire Collider|Wire\n",
                                 "WIRE_ColliderSDF|Wire/Volume Collider|Volume\n",
                                 "WIRE_ForceModel|Wire Force Model|ForceModel\n",
                                 "WIRE_PhysicalParms|Wire Physical Parameters|PhysicalParms\n",
                                 "WIRE_Solver|Wire Solver|Solver\n",
                                 "WIRE_Visualization|Wire Visualization|Visualization\n"};
    // Each line must be found after the one before it, so the listing order is tested too. As the
    // first position must exceed 0, the wire types cannot open the list.
    size_t at = 0;
    for (const char *line : lines)
    {
        const size_t found = cells.find(line);
        ASSERT_NE(found, std::string::npos) << line << cells;
        EXPECT_GT(found, at) << line;
        at = found;
    }
    // Given a type name, -t describes that type. The test looks only for the option names, so
    // their order and default values may change freely.
    progtest::Result one = progtest::run({theProgram, "-t", "WIRE_Solver"});
    EXPECT_EQ(one.status, 0);
    for (const char *key : {"maxsubsteps", "tol", "finternal", "fexternal"})
        EXPECT_NE(one.out.find(key), std::string::npos) << key << one.out;
    progtest::Result sdf = progtest::run({theProgram, "-t", "WIRE_ColliderSDF"});
    EXPECT_NE(sdf.out.find("reverseobjectroles"), std::string::npos) << sdf.out;
}

TEST(WireSimhost, RopeBetweenTwoPinsSettlesToTheCatenaryAndRerunsTheSame)
{
    progtest::ScratchDir dir;
    const std::string scene = theScenes + "hang.json";
    const std::string whole = dir.file("whole$F4.geo");
    const std::string again = dir.file("again$F4.geo");
    const std::string cont = dir.file("cont$F4.geo");
    const std::string state = dir.file("frame60.sim");
    // Three runs of one scene: all 200 frames, the first 60 with the state saved at the end, and
    // 141 more started from that state. Frame 1 of the third run stands for frame 60 of the first,
    // so its frame 141 is frame 200.
    progtest::Result a = simulate({theProgram, "-f", "1", "200", "-g", whole, scene});
    ASSERT_EQ(a.status, 0) << a.err;
    progtest::Result b =
        simulate({theProgram, "-f", "1", "60", "-s", state, "-g", again, scene});
    ASSERT_EQ(b.status, 0) << b.err;
    progtest::Result c =
        simulate({theProgram, "-f", "1", "141", "-l", state, "-g", cont, scene});
    ASSERT_EQ(c.status, 0) << c.err;

    // 2 m of rope in 40 segments between pins 1.6 m apart at height 2
    std::vector<RopePoint> rope;
    ASSERT_TRUE(loadRope(frameFile(whole, 200), rope));
    ASSERT_EQ(rope.size(), 41u);
    ASSERT_TRUE(finite(rope));
    const double S = 1.6, L = 2.0;
    // One percent of 2 m allows 2 cm of stretch or slack over the whole rope.
    EXPECT_NEAR(length(rope), L, 0.01 * L);
    const double a0 = catenaryParameter(S, L);
    for (size_t i = 0; i < rope.size(); ++i)
    {
        // the nearest point of the curve
        EXPECT_LT(catenaryDistance(rope[i].p, S, a0), 0.01) << "point " << i;
        // The pins and gravity lie in the plane z = 0, and catenaryDistance ignores z, so drift
        // out of the plane is checked here.
        EXPECT_NEAR(rope[i].p.z(), 0, 1e-4) << "point " << i;
    }

    // a rerun is the same run; run on from the state of frame 60 it is
    // the same run too (well within the 1 mm asked of it)
    for (int frame = 1; frame <= 200; ++frame)
    {
        std::vector<RopePoint> w, o;
        ASSERT_TRUE(loadRope(frameFile(whole, frame), w)) << frame;
        ASSERT_TRUE(finite(w)) << frame;
        if (frame <= 60)
        {
            // Up to frame 60 the files are compared whole, so attributes and formatting must match
            // as well as positions.
            EXPECT_TRUE(progtest::readFile(frameFile(whole, frame)) ==
                        progtest::readFile(frameFile(again, frame)))
                << "frame " << frame;
            continue;
        }
        // Frame 61 of the whole run is frame 2 of the continued one, and frame 200 is frame 141.
        ASSERT_TRUE(loadRope(frameFile(cont, frame - 59), o)) << frame;
        ASSERT_EQ(o.size(), w.size());
        // Compared with exactly 0, so the saved state has to carry enough to continue without any
        // rounding difference in the positions.
        for (size_t i = 0; i < w.size(); ++i)
            ASSERT_EQ((w[i].p - o[i].p).length(), 0) << "frame " << frame << " point " << i;
    }
}

TEST(WireSimhost, RopePendulumSwingsWithTheCompoundPeriodAndLosesEnergy)
{
    progtest::ScratchDir dir;
    const std::string whole = dir.file("p$F4.geo");
    // No frame range is given, so the scene's own applies; it must reach at least the 300 frames
    // read below.
    progtest::Result a = simulate({theProgram, "-g", whole, theScenes + "pendulum.json"});
    ASSERT_EQ(a.status, 0) << a.err;
    const int frames = 300;
    const double dt = 0.0104167;
    // the spring energy of the segments: klinear / L per segment of 0.1
    const double k = 5000 / 0.1, rest = 0.1;
    std::vector<double> energy, endx;
    std::vector<RopePoint> first;
    for (int frame = 1; frame <= frames; ++frame)
    {
        std::vector<RopePoint> rope;
        ASSERT_TRUE(loadRope(frameFile(whole, frame), rope)) << frame;
        ASSERT_EQ(rope.size(), 11u);
        ASSERT_TRUE(finite(rope)) << frame;
        if (frame == 1)
            first = rope;
        // Sums kinetic energy, gravitational energy measured from y = 0, and the stretch of the
        // segments. Energy stored in bending is left out.
        double e = 0;
        for (const RopePoint &r : rope)
            e += 0.5 * r.mass * r.v.length2() + r.mass * theGravity * r.p.y();
        for (size_t i = 1; i < rope.size(); ++i)
        {
            // A segment stretched by 1 mm adds 0.5 * 50000 * 0.001^2 = 0.025. Squaring makes
            // compression count the same as stretch.
            const double s = (rope[i].p - rope[i - 1].p).length() - rest;
            e += 0.5 * k * s * s;
        }
        energy.push_back(e);
        endx.push_back(rope.back().p.x());
    }
    // the energy never rises above where it started, and is lost slowly
    for (int f = 1; f < frames; ++f)
        EXPECT_LE(energy[size_t(f)], energy[0] + 1e-6 * std::fabs(energy[0])) << "frame " << f + 1;
    // The bound above also admits a run that keeps its energy exactly; this asks for a real loss
    // by the last frame.
    EXPECT_LT(energy.back(), energy[0]);

    // the compound pendulum of the measured masses hanging straight from
    // the pivot: T = 2 pi sqrt(sum m r^2 / (g sum m r))
    double I = 0, Md = 0;
    for (size_t i = 0; i < first.size(); ++i)
    {
        // Distances are those of the unstretched rope, 0.1 per segment from the pivot at point 0.
        // The mass of the pivot point therefore has no effect on the period.
        const double r = 0.1 * double(i);
        I += first[i].mass * r * r;
        Md += first[i].mass * r;
    }
    const double T = 2 * 3.141592653589793 * std::sqrt(I / (theGravity * Md));
    std::vector<double> crossings;
    // A crossing is placed by linear interpolation between two frames: x going from 0.02 to -0.03
    // crosses 0.4 of a frame after the earlier one. A value of exactly 0 counts as not positive,
    // so a pass through it is counted once, and the divisor cannot be 0 because the two values
    // differ in sign class.
    for (size_t f = 1; f < endx.size(); ++f)
        if ((endx[f - 1] > 0) != (endx[f] > 0))
            crossings.push_back((double(f - 1) + endx[f - 1] / (endx[f - 1] - endx[f])) * dt);
    // Three crossings make at least one full period.
    ASSERT_GE(crossings.size(), 3u);
    // Neighbouring crossings are half a period apart, hence the factor 2. Using the first and last
    // averages over all the swings between them.
    const double measured = (crossings.back() - crossings.front()) / double(crossings.size() - 1) * 2;
    EXPECT_NEAR(measured, T, 0.03 * T);
}

// The test holds the rope out of the box in all 100 frames, but looks at how it drapes only in the
// last, when it has had time to come down.
TEST(WireSimhost, RopeDroppedOverABoxDrapesOnIt)
{
    progtest::ScratchDir dir;
    const std::string whole = dir.file("d$F4.geo");
    progtest::Result a = simulate({theProgram, "-g", whole, theScenes + "drape.json"});
    ASSERT_EQ(a.status, 0) << a.err;
    // the box spans x and z from -0.4 to 0.4 and y from 0 to 0.8
    for (int frame = 1; frame <= 100; ++frame)
    {
        std::vector<RopePoint> rope;
        ASSERT_TRUE(loadRope(frameFile(whole, frame), rope)) << frame;
        ASSERT_TRUE(finite(rope)) << frame;
        for (size_t i = 0; i < rope.size(); ++i)
        {
            const UT_Vector3 &p = rope[i].p;
            // The smallest distance to any face, positive only for a point inside on all three
            // axes. A point at (0, 0.79, 0) gives 0.01, the distance to the top; a point outside
            // gives a negative value, which passes the check below.
            const double inside = std::min<double>({0.4 - std::fabs(p.x()), p.y(), 0.8 - p.y(),
                                            0.4 - std::fabs(p.z())});
            EXPECT_LT(inside, 0.01) << "frame " << frame << " point " << i;
        }
        if (frame == 100)
        {
            // Both ends have to hang below the top face at 0.8, so a rope lying flat on the box or
            // thrown clear above it fails.
            EXPECT_LT(rope.front().p.y(), 0.8);
            EXPECT_LT(rope.back().p.y(), 0.8);
            // the middle rests on the top
            EXPECT_NEAR(rope[rope.size() / 2].p.y(), 0.81, 0.01);
        }
    }
}

TEST(WireSimhost, RopeDroppedOnTheGroundRestsAtHalfItsWidth)
{
    // a rope dropped flat onto an implicit plane (bounce 0): 2 m of 20
    // segments from 0.3 m alone, 3 m of 40 from 1.2 m across a box on that
    // ground, at the solver's defaults and 1/24 s: it lies at half its width
    // (0.01) on the ground, never sinks more than 5 mm, never enters the
    // box more than 1 cm (x and z within 0.4, y up to 0.8), and no substep
    // is left unresolved
    progtest::ScratchDir dir;
    // The scenes written below name their geometry by bare file name, so copies are placed in the
    // same directory.
    for (const char *file : {"ground.geo", "box.geo"})
        progtest::writeFile(dir.file(file), progtest::readFile(theScenes + file));
    const std::string box =
        R"({"name": "box", "solver": {"type": "SIM_SolverStatic"}, "data": [
    {"type": "SIM_GeometryCopy", "file": "box.geo", "data": [{"type": "SIM_SDF", "options": {"mode": 2}}]},
    {"type": "SIM_PhysicalParms", "options": {"friction": 0.8, "bounce": 0}},
    {"type": "SIM_ColliderLabel", "options": {"colliderlabel": "Volume"}}]})";
    const struct
    {
        bool box;
        double height, spacing;
        int segments, frames;
    } cases[] = {{false, 0.3, 0.1, 20, 36}, {true, 1.2, 0.075, 40, 60}};
    for (const auto &c : cases)
    {
        std::vector<UT_Vector3> pts;
        // Subtracting half the segment count centres the rope on x = 0: with 20 segments x runs
        // from -1 to 1, and with 40 from -1.5 to 1.5, well beyond the box on both sides. The
        // segment count must be even for this.
        for (int i = 0; i <= c.segments; ++i)
            pts.emplace_back(fpreal32(c.spacing * (i - c.segments / 2)), fpreal32(c.height),
                             0.05f);
        progtest::writeFile(dir.file("rope.geo"), ropeGeometry(pts));
        // Both cases use the same scene, rope and output names, so the frames of one must be
        // checked before the next is simulated.
        progtest::writeFile(dir.file("drop.json"),
                            ropeScene(1.0 / 24, c.frames, groundObject(0.8, 0) +
                                                              (c.box ? ",\n  " + box : ""),
                                      c.box ? R"("ground", "box")" : R"("ground")"));
        const std::string geo = dir.file("drop$F4.geo");
        progtest::Result r = simulate({theProgram, "-g", geo, dir.file("drop.json")});
        ASSERT_EQ(r.status, 0) << r.err;
        // Warning 3 is what the solver reports for a substep accepted unresolved, as the test of
        // unresolved substeps below expects.
        EXPECT_EQ(r.err.find("warning 3"), std::string::npos) << c.box << r.err;
        for (int frame = 1; frame <= c.frames; ++frame)
        {
            std::vector<RopePoint> rope;
            ASSERT_TRUE(loadRope(frameFile(geo, frame), rope)) << frame;
            ASSERT_EQ(rope.size(), size_t(c.segments + 1));
            ASSERT_TRUE(finite(rope)) << frame;
            // Counted afresh in each frame, so the total checked in the last frame belongs to that
            // frame alone.
            int lying = 0;
            for (size_t i = 0; i < rope.size(); ++i)
            {
                const UT_Vector3 &p = rope[i].p;
                EXPECT_GT(p.y(), -0.005) << "box " << c.box << " frame " << frame << " point " << i;
                const double inside = std::min<double>(
                    {0.4 - std::fabs(p.x()), p.y(), 0.8 - p.y(), 0.4 - std::fabs(p.z())});
                // The first condition lets any point through when the scene has no box, since the
                // space it would fill is then free.
                EXPECT_TRUE(!c.box || inside < 0.01)
                    << "inside the box by " << inside << " at frame " << frame << " point " << i;
                // lying: alone, every point; across the box, the two at
                // each end (further in, where the rope turns up the box's
                // side, its bending stiffness may lift a point a few mm)
                const bool low = !c.box || i < 2 || i + 2 >= rope.size();
                // Covers the last 13 frames, for instance 24 to 36 of 36, so the rope must have
                // come to rest about half a second before the end and stay there. With 41 points
                // the second condition picks points 0, 1, 39 and 40.
                if (frame >= c.frames - 12 && low)
                {
                    ++lying;
                    EXPECT_NEAR(p.y(), 0.01, 0.002)
                        << "box " << c.box << " frame " << frame << " point " << i;
                }
            }
            if (frame == c.frames)
            {
                // Guards the check above, which would pass silently if its condition were never
                // met: 21 points have to be tested for the rope alone and 4 across the box.
                EXPECT_EQ(lying, c.box ? 4 : c.segments + 1) << c.box;
            }
        }
    }
}

TEST(WireSimhost, RopeOnASlopeFollowsCoulombsLaw)
{
    // a 1 m rope of 20 segments laid down a 20 degree implicit plane, at
    // rest on it: with friction mu (the rope's is 1) it slides
    // 1/2 g (sin 20 - mu cos 20) t^2 when mu < tan 20 = 0.364, else it stays
    // (under 1 cm in 1 s); never more than 5 mm into the plane
    progtest::ScratchDir dir;
    progtest::writeFile(dir.file("ground.geo"), progtest::readFile(theScenes + "ground.geo"));
    const double theta = 20 * 3.141592653589793 / 180, c = std::cos(theta), s = std::sin(theta);
    // Unit vectors for a plane turned by theta about z, which rises toward positive x: normal
    // points out of it, and down points along the steepest descent, toward negative x.
    const UT_Vector3 normal(fpreal32(-s), fpreal32(c), 0), down(fpreal32(-c), fpreal32(-s), 0);
    std::vector<UT_Vector3> pts;
    for (int i = 0; i <= 20; ++i)
    {
        const double u = -0.5 + 0.05 * i;
        // Lifted by 0.01, half the rope's width, so that the rope starts in contact, neither
        // falling onto the plane nor pushed out of it.
        pts.push_back(UT_Vector3(fpreal32(u * c), fpreal32(u * s), 0) + 0.01f * normal);
    }
    progtest::writeFile(dir.file("rope.geo"), ropeGeometry(pts));
    const int frames = 49;
    // Frame 1 is the starting state, so 49 frames make 48 steps and T is 1 s.
    const double step = 1.0 / 48, T = (frames - 1) * step;
    // The two values lie on either side of tan 20, so one case must slide and the other must hold.
    for (double mu : {0.3, 0.4})
    {
        progtest::writeFile(dir.file("slope.json"),
                            ropeScene(step, frames, groundObject(mu, 20), R"("ground")"));
        const std::string geo = dir.file("slope$F4.geo");
        progtest::Result r = simulate({theProgram, "-g", geo, dir.file("slope.json")});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<RopePoint> first, rope;
        ASSERT_TRUE(loadRope(frameFile(geo, 1), first));
        for (int frame = 1; frame <= frames; ++frame)
        {
            ASSERT_TRUE(loadRope(frameFile(geo, frame), rope)) << frame;
            ASSERT_EQ(rope.size(), first.size());
            // The plane passes through the origin, so the dot product with the normal is a point's
            // height above it. Taking off the half width leaves the gap under the rope, which may
            // be at most 5 mm negative.
            for (size_t i = 0; i < rope.size(); ++i)
                EXPECT_GT(rope[i].p.dot(normal) - 0.01, -0.005)
                    << "mu " << mu << " frame " << frame << " point " << i;
        }
        // After the loop rope still holds the last frame, so this is the mean travel down the
        // slope over the full second.
        double moved = 0;
        for (size_t i = 0; i < rope.size(); ++i)
            moved += (rope[i].p - first[i].p).dot(down) / double(rope.size());
        // For mu = 0.3 this is 9.80665 * (0.342 - 0.282), about 0.59, so the rope should travel
        // about 0.295 m, give or take 5 percent. For mu = 0.4 it is negative: friction can hold
        // the rope, and the other branch applies.
        const double a = theGravity * (s - mu * c);
        if (a > 0)
            EXPECT_NEAR(moved, 0.5 * a * T * T, 0.05 * 0.5 * a * T * T) << "mu " << mu;
        else
            EXPECT_LT(std::fabs(moved), 0.01) << "mu " << mu;
    }
}

TEST(WireSimhost, CatenaryHoldsWithoutAngularSpringsAtTheFrameStep)
{
    // the hanging rope of hang.json with kangular = dampangular = 0 at
    // 1/24 s and the default tolerance: the catenary of its length within
    // 1 cm at every point after 60 frames, its length within 1 %
    progtest::ScratchDir dir;
    for (const char *file : {"rope40.geo", "hang.geo"})
        progtest::writeFile(dir.file(file), progtest::readFile(theScenes + file));
    std::string scene = progtest::readFile(theScenes + "hang.json");
    // The edits replace exact text, so the strings have to match hang.json character for
    // character. The assertion stops the test if the scene is reworded; otherwise it would go on
    // with the old values and test something else.
    for (const auto &edit :
         {std::make_pair(std::string(R"("kangular": 0.0005, "dampangular": 0.0001)"),
                         std::string(R"("kangular": 0, "dampangular": 0)")),
          std::make_pair(std::string(R"("timestep": 0.0104167)"),
                         std::string(R"("timestep": 0.0416667)")),
          std::make_pair(std::string(R"("tol": 0.001)"), std::string(R"("tol": 0.0001)"))})
    {
        const size_t at = scene.find(edit.first);
        ASSERT_NE(at, std::string::npos) << edit.first;
        scene.replace(at, edit.first.size(), edit.second);
    }
    progtest::writeFile(dir.file("hang.json"), scene);
    const std::string geo = dir.file("h$F4.geo");
    progtest::Result r = simulate({theProgram, "-f", "1", "60", "-g", geo, dir.file("hang.json")});
    ASSERT_EQ(r.status, 0) << r.err;
    const double S = 1.6, L = 2.0, a0 = catenaryParameter(S, L);
    for (int frame = 1; frame <= 60; ++frame)
    {
        std::vector<RopePoint> rope;
        ASSERT_TRUE(loadRope(frameFile(geo, frame), rope)) << frame;
        ASSERT_TRUE(finite(rope)) << frame;
        // While the rope is still moving it may stretch by up to 5 percent, to 2.1 m. Only the
        // last frame is held to 1 percent and to the shape of the curve.
        EXPECT_LT(length(rope), 1.05 * L) << frame;
        if (frame < 60)
            continue;
        EXPECT_NEAR(length(rope), L, 0.01 * L);
        for (size_t i = 0; i < rope.size(); ++i)
        {
            EXPECT_LT(catenaryDistance(rope[i].p, S, a0), 0.01) << "point " << i;
        }
    }
}

TEST(WireSimhost, UnresolvedSubstepsAreAcceptedWithAnErrorAtTheFinestSubdivision)
{
    // a rope lying 0.1 inside the box, under a lid that overlaps the box's
    // top by 0.05: pushed out of the one it is inside the other, so no
    // subdivision resolves it
    progtest::ScratchDir dir;
    progtest::writeFile(dir.file("box.geo"), progtest::readFile(theScenes + "box.geo"));
    std::string rope = "CorvaneGeometry 2 ascii\ncounts 5 1\nattributes point 0\n"
                       "attributes vertex 0\nattributes primitive 0\nattributes detail 0\n"
                       "detail\npoints\n";
    // Five points from x = -0.2 to 0.2 at height 0.7, well away from the sides of the box, so the
    // nearest way out is up through the top and into the lid.
    for (int i = 0; i <= 4; ++i)
        rope += std::to_string(-0.2 + 0.1 * i) + " 0.7 0 1\n";
    rope += "primitives\n1 0 5\n0 1 2 3 4\npointgroups 0\nprimitivegroups 0\nend\n";
    progtest::writeFile(dir.file("rope.geo"), rope);
    // the error of every accepted substep, counted by simhost
    const struct
    {
        // The scene runs from frame 1 to 2, a single step, so the errors count the substeps of
        // that step. A limit of 5 expects the same eight as a limit of 8, as halving the step
        // until there are at least that many pieces gives; a limit of 1 leaves the step whole.
        int maxsubsteps, errors;
    } cases[] = {{8, 8}, {5, 8}, {1, 1}};
    for (const auto &c : cases)
    {
        const std::string scene =
            R"({"timestep": 0.0416667, "frames": [1, 2], "objects": [
  {"name": "box", "solver": {"type": "SIM_SolverStatic"}, "data": [
    {"type": "SIM_GeometryCopy", "file": "box.geo", "data": [{"type": "SIM_SDF", "options": {"mode": 2}}]},
    {"type": "SIM_ColliderLabel", "options": {"colliderlabel": "Volume"}}]},
  {"name": "lid", "solver": {"type": "SIM_SolverStatic"}, "data": [
    {"type": "SIM_GeometryCopy", "file": "box.geo", "data": [{"type": "SIM_SDF", "options": {"mode": 2}}]},
    {"type": "SIM_PositionSimple", "options": {"t": [0, 0.75, 0]}},
    {"type": "SIM_ColliderLabel", "options": {"colliderlabel": "Volume"}}]},
  {"name": "rope", "solver": {"type": "WIRE_Solver", "options": {"maxsubsteps": )" +
            std::to_string(c.maxsubsteps) + R"(}}, "data": [
    {"type": "SIM_GeometryCopy", "path": "InputGeometry", "file": "rope.geo"},
    {"type": "SIM_ForceGravity"}]}],
 "relationships": [{"name": "hits", "type": "SIM_RelationshipCollide", "group": ["rope"], "affectors": ["box", "lid"]}]})";
        progtest::writeFile(dir.file("deep.json"), scene);
        const std::string geo = dir.file("deep$F4.geo");
        progtest::Result r = simulate({theProgram, "-g", geo, dir.file("deep.json")});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string line = "simhost: warning 3 from rope/Solver (WIRE_Solver)";
        ASSERT_NE(r.err.find(line), std::string::npos) << r.err;
        // A message that occurs once is printed without a total, so the case with one error checks
        // that the total is absent.
        if (c.errors == 1)
            EXPECT_EQ(r.err.find("times in all"), std::string::npos) << r.err;
        else
            EXPECT_NE(r.err.find("(" + std::to_string(c.errors) + " times in all)"),
                      std::string::npos)
                << c.maxsubsteps << r.err;
        std::vector<RopePoint> out;
        // Giving up on a substep must still leave usable geometry: the run ends with status 0 and
        // the last frame loads with finite values.
        ASSERT_TRUE(loadRope(frameFile(geo, 2), out));
        EXPECT_TRUE(finite(out));
    }
}

// Nothing here checks where the rope goes, only that the runs succeed, keep their point count,
// stay finite and repeat exactly. Warnings are not looked at, so unresolved substeps are allowed.
TEST(WireSimhost, RandomOptionsAndRopesStepSafelyAndRerunTheSame)
{
    progtest::ScratchDir dir;
    progtest::writeFile(dir.file("box.geo"), progtest::readFile(theScenes + "box.geo"));
    unsigned seed = 12345;
    // A linear congruential generator, relying on unsigned arithmetic wrapping around. The low 8
    // bits are dropped because they repeat with short periods, and the remaining 24 are scaled to
    // a value from lo up to but not including hi. The fixed seed lets a failing trial be repeated.
    auto uniform = [&seed](double lo, double hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * double(seed >> 8) / double(1u << 24);
    };
    for (int trial = 0; trial < 12; ++trial)
    {
        // Truncation turns the range into whole numbers from 1 to 12, so a rope of a single
        // segment can occur.
        const int n = int(uniform(1, 12.99));
        std::string rope = "CorvaneGeometry 2 ascii\ncounts " + std::to_string(n + 1) +
                           " 1\nattributes point 0\nattributes vertex 0\nattributes primitive 0\n"
                           "attributes detail 0\ndetail\npoints\n";
        // The start may fall within the box, whose top is at 0.8, so some ropes can begin in
        // collision.
        UT_Vector3 p(fpreal32(uniform(-0.5, 0.5)), fpreal32(uniform(0.5, 1.5)),
                     fpreal32(uniform(-0.5, 0.5)));
        std::string verts;
        for (int i = 0; i <= n; ++i)
        {
            char line[96];
            std::snprintf(line, sizeof(line), "%.6f %.6f %.6f 1\n", p.x(), p.y(), p.z());
            rope += line;
            verts += std::to_string(i) + (i < n ? " " : "\n");
            // A random walk: a segment may be anything from nearly zero length to about 0.35, so
            // the rope is bent and unevenly divided.
            p += UT_Vector3(fpreal32(uniform(-0.2, 0.2)), fpreal32(uniform(-0.2, 0.2)),
                            fpreal32(uniform(-0.2, 0.2)));
        }
        // Only ropes of at least four points may be closed, about three in ten of them. Shorter
        // ones skip the draw altogether, which shifts the numbers drawn afterwards.
        const bool closed = n > 2 && uniform(0, 1) < 0.3;
        rope += std::string("primitives\n1 ") + (closed ? "1 " : "0 ") + std::to_string(n + 1) +
                "\n" + verts + "pointgroups 0\nprimitivegroups 0\nend\n";
        progtest::writeFile(dir.file("rope.geo"), rope);
        char solver[256], model[256], parms[128];
        // The substep limit runs from 0 to 16, so the solver must also cope with a limit of 0.
        std::snprintf(solver, sizeof(solver),
                      R"({"maxsubsteps": %d, "tol": %g, "finternal": %s, "fexternal": %s})",
                      int(uniform(0, 16.99)), uniform(1e-5, 1e-2),
                      uniform(0, 1) < 0.5 ? "true" : "false", uniform(0, 1) < 0.5 ? "true" : "false");
        // The ranges start at 0, so stiffness and damping can nearly vanish, leaving a rope that
        // hardly resists stretching or bending.
        std::snprintf(model, sizeof(model),
                      R"({"klinear": %g, "damplinear": %g, "kangular": %g, "dampangular": %g, "adjustforlength": %s})",
                      uniform(0, 1000), uniform(0, 2), uniform(0, 1), uniform(0, 0.1),
                      uniform(0, 1) < 0.5 ? "true" : "false");
        std::snprintf(parms, sizeof(parms), R"({"width": %g, "bounce": %g, "friction": %g})",
                      uniform(0.005, 0.05), uniform(0, 1), uniform(0, 1));
        // In about half the trials point 0 is pinned at (0, 1.5, 0). The rope starts somewhere
        // else, so the hard constraint has to pull it there while it may also be colliding.
        const bool pinned = uniform(0, 1) < 0.5;
        const std::string scene =
            std::string(R"({"timestep": 0.0416667, "frames": [1, 11], "objects": [
  {"name": "box", "solver": {"type": "SIM_SolverStatic"}, "data": [
    {"type": "SIM_GeometryCopy", "file": "box.geo", "data": [{"type": "SIM_SDF", "options": {"mode": 2}}]},
    {"type": "SIM_ColliderLabel", "options": {"colliderlabel": "Volume"}}]},
  {"name": "rope", "solver": {"type": "WIRE_Solver", "options": )") +
            solver + R"(}, "data": [
    {"type": "SIM_GeometryCopy", "path": "InputGeometry", "file": "rope.geo"},
    {"type": "WIRE_PhysicalParms", "options": )" +
            parms + R"(},
    {"type": "WIRE_ForceModel", "options": )" +
            model + R"(},
    {"type": "SIM_ForceGravity"}]}],
 "relationships": [{"name": "hits", "type": "SIM_RelationshipCollide", "group": ["rope"], "affectors": ["box"]})" +
            (pinned ? R"(,
  {"name": "pin", "type": "SIM_Constraint", "group": ["rope"], "data": [{"type": "SIM_ConRelHard"}, {"type": "SIM_ConAnchorObjPointNumPos", "path": "CurrentAnchor", "options": {"object": "rope", "pointnum": 0}}, {"type": "SIM_ConAnchorWorldSpacePos", "path": "GoalAnchor", "options": {"t": [0, 1.5, 0]}}]})"
                    : "") +
            "]}";
        progtest::writeFile(dir.file("random.json"), scene);
        // The same scene file is run twice under different output names, so that the two sets of
        // frames can be compared byte for byte.
        const std::string a = dir.file("a$F4.geo"), b = dir.file("b$F4.geo");
        progtest::Result ra = simulate({theProgram, "-g", a, dir.file("random.json")});
        ASSERT_EQ(ra.status, 0) << trial << ra.err << scene;
        progtest::Result rb = simulate({theProgram, "-g", b, dir.file("random.json")});
        ASSERT_EQ(rb.status, 0) << trial << rb.err;
        for (int frame = 1; frame <= 11; ++frame)
        {
            std::vector<RopePoint> r;
            ASSERT_TRUE(loadRope(frameFile(a, frame), r)) << trial;
            ASSERT_EQ(r.size(), size_t(n + 1)) << trial;
            // The whole scene is printed on failure, since its options were drawn at random and
            // appear nowhere else in the output.
            EXPECT_TRUE(finite(r)) << "trial " << trial << " frame " << frame << "\n" << scene;
            EXPECT_TRUE(progtest::readFile(frameFile(a, frame)) ==
                        progtest::readFile(frameFile(b, frame)))
                << "trial " << trial << " frame " << frame;
        }
    }
}
