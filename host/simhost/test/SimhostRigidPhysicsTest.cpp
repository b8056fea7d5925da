// simhost on rigid-body scenes checked against closed forms and what a
// resting pile must be: a compound pendulum on a world pin, run with the
// cache on and off at several substep counts, and a small lattice of offset
// cubes falling into standing columns.  Unit cubes of 1 kg (implicit
// boxes), gravity 9.80665, frames of 1/30 s.

#include "ProgramRun.h"

#include "GU_Detail.h"
#include "GEO_Point.h"
#include "UT_Vector3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const std::string theProgram = SIMHOST_PROGRAM;
const double theG = 9.80665;
const double theFrame = 1.0 / 30.0;

// A closed cube of the given edge about the origin: 8 points, 6 quads.
std::string
cubeGeometry(double edge)
{
    const double h = 0.5 * edge;
    std::ostringstream out;
    out << "CorvaneGeometry 2 ascii\ncounts 8 6\nattributes point 0\nattributes vertex 0\n"
           "attributes primitive 0\nattributes detail 0\ndetail\npoints\n";
    for (int i = 0; i < 8; ++i)
        out << ((i & 1) ? h : -h) << " " << ((i & 2) ? h : -h) << " " << ((i & 4) ? h : -h)
            << " 1\n";
    out << "primitives\n1 1 4 0 2 3 1\n1 1 4 4 5 7 6\n1 1 4 0 1 5 4\n1 1 4 2 6 7 3\n"
           "1 1 4 0 4 6 2\n1 1 4 1 3 7 5\npointgroups 0\nprimitivegroups 0\nend\n";
    return out.str();
}

// The mean of the points of a frame's geometry; false when it cannot be
// read.
bool
centreOf(const std::string &path, UT_Vector3 &centre)
{
    GU_Detail gdp;
    if (gdp.load(path.c_str()) != 0 || gdp.points().entries() == 0)
        return false;
    centre = UT_Vector3(0, 0, 0);
    for (int i = 0; i < gdp.points().entries(); ++i)
        centre += UT_Vector3(gdp.points()(i)->getPos());
    centre *= 1.0f / (float)gdp.points().entries();
    return true;
}

// A unit cube's pose: its centre and the world directions of its local
// axes (axis[k] is local axis k).
struct CubePose
{
    UT_Vector3 c;
    UT_Vector3 axis[3];
};

// The poses of the last n cubes of a frame (8 points each, in the order of
// cubeGeometry); false when the frame cannot be read.
bool
cubePoses(const std::string &path, int n, std::vector<CubePose> &out)
{
    GU_Detail gdp;
    if (gdp.load(path.c_str()) != 0 || gdp.points().entries() < 8 * n)
        return false;
    out.assign((size_t)n, CubePose());
    const int first = gdp.points().entries() - 8 * n;
    for (int b = 0; b < n; ++b)
    {
        UT_Vector3 p[8], c(0, 0, 0);
        for (int k = 0; k < 8; ++k)
        {
            p[k] = UT_Vector3(gdp.points()(first + 8 * b + k)->getPos());
            c += p[k];
        }
        c *= 0.125f;
        out[(size_t)b].c = c;
        // sum over corners of (p - c) l^T with l = +-1/2 is 2 R
        for (int a = 0; a < 3; ++a)
        {
            UT_Vector3 v(0, 0, 0);
            for (int k = 0; k < 8; ++k)
                v += (p[k] - c) * ((k >> a & 1) ? 0.5f : -0.5f);
            out[(size_t)b].axis[a] = v * 0.5f;
        }
    }
    return true;
}

// How far two unit cubes overlap: the smallest overlap over the 15
// separating axes, 0 when one separates them.
double
overlap(const CubePose &a, const CubePose &b)
{
    const UT_Vector3 d = b.c - a.c;
    double best = 1e30;
    auto test = [&](const UT_Vector3 &n) {
        const double len = n.length();
        if (len < 1e-5)
            return;
        double e = 0;
        for (int k = 0; k < 3; ++k)
            e += 0.5 * (std::fabs(dot(a.axis[k], n)) + std::fabs(dot(b.axis[k], n)));
        best = std::min(best, (e - std::fabs(dot(d, n))) / len);
    };
    for (int k = 0; k < 3; ++k)
    {
        test(a.axis[k]);
        test(b.axis[k]);
        for (int j = 0; j < 3; ++j)
            test(cross(a.axis[k], b.axis[j]));
    }
    return std::max(0.0, best);
}

// Offsets of up to 0.1 m on every axis from a fixed stream.
double
jitter(uint64_t &s)
{
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return 0.2 * ((double)(s >> 11) / 9007199254740992.0 - 0.5);
}

class SimhostRigidPhysics : public ::testing::Test
{
protected:
    progtest::ScratchDir myDir;
};

// A unit cube pinned 2 m above its centre, let go at 30 degrees, for 20 s.
// Its tensor about the pin is m (1/6 + 4), so T0 = 2 pi sqrt((1/6 + 4) /
// 2 g), stretched by the amplitude to T0 / agm(1, cos 15 deg) = 2.9464 s;
// nothing damps it, so it swings to 30 degrees to the end.  The same with
// the cache kept and with it off (the engine then has no copy of the body
// at a substep's time), at 1, 2, 10 and 30 substeps.
TEST_F(SimhostRigidPhysics, CompoundPendulumKeepsItsSwingWithAndWithoutTheCache)
{
    const double l = 2, a0 = 30 * M_PI / 180;
    double x = 1, y = std::cos(a0 / 2);
    for (int i = 0; i < 8; ++i)
    {
        const double m = 0.5 * (x + y);
        y = std::sqrt(x * y);
        x = m;
    }
    const double period = 2 * M_PI * std::sqrt((1.0 / 6 + l * l) / (theG * l)) / x;
    ASSERT_NEAR(period, 2.9464, 1e-4);

    progtest::writeFile(myDir.file("cube.geo"), cubeGeometry(1));
    struct Run
    {
        bool cache;
        int substeps;
        std::string name;
        std::unique_ptr<progtest::Process> process;
    };
    std::vector<Run> runs;
    for (bool cache : {true, false})
        for (int n : {1, 2, 10, 30})
        {
            Run r{cache, n, std::string(cache ? "on" : "off") + std::to_string(n), nullptr};
            char scene[2048];
            std::snprintf(
                scene, sizeof(scene),
                "{\"timestep\": %.17g, \"frames\": [1, 601], \"cache\": {\"enabled\": %s},\n"
                " \"objects\": [{\"name\": \"bob\", \"solver\": {\"type\": \"RBD_Solver\", "
                "\"options\": {\"minimumsubsteps\": %d, \"maximumsubsteps\": %d}},\n"
                "  \"data\": [{\"type\": \"SIM_GeometryCopy\", \"file\": \"cube.geo\", "
                "\"data\": [{\"type\": \"SIM_SDF\", \"options\": {\"mode\": 2}}]},\n"
                "   {\"type\": \"RBD_State\", \"options\": {\"t\": [%.9g, %.9g, 0], "
                "\"r\": [0, 0, 30], \"density\": 1}},\n"
                "   {\"type\": \"SIM_ForceGravity\"}]}],\n"
                " \"relationships\": [{\"name\": \"pin\", \"type\": \"SIM_Constraint\", "
                "\"group\": [\"bob\"], \"data\": [{\"type\": \"SIM_ConRelHard\"},\n"
                "  {\"type\": \"SIM_ConAnchorObjSpacePos\", \"path\": \"CurrentAnchor\", "
                "\"options\": {\"object\": \"bob\", \"offset\": [0, 2, 0]}},\n"
                "  {\"type\": \"SIM_ConAnchorWorldSpacePos\", \"path\": \"GoalAnchor\", "
                "\"options\": {\"t\": [0, 2, 0]}}]}]}\n",
                theFrame, cache ? "true" : "false", n, n, l * std::sin(a0), 2 - l * std::cos(a0));
            progtest::writeFile(myDir.file(r.name + ".json"), scene);
            r.process.reset(new progtest::Process());
            EXPECT_TRUE(r.process->start({theProgram, "-g", myDir.file(r.name + "_$F4.geo"),
                                          myDir.file(r.name + ".json")},
                                         "", progtest::EnvList()))
                << r.name;
            runs.push_back(std::move(r));
        }
    for (Run &r : runs)
    {
        // a sanitizer build on a loaded 2-core machine takes minutes
        ASSERT_EQ(r.process->wait(900000), 0) << r.name << "\n" << r.process->err();
        EXPECT_EQ(r.process->err().find("warning"), std::string::npos) << r.process->err();
        // Upward crossings of the vertical, interpolated; the amplitude
        // over the last full swing.
        std::vector<double> crossings;
        double px = 0, pt = 0, amplitude = 0;
        const int last = 601;
        for (int f = 1; f <= last; ++f)
        {
            char name[64];
            std::snprintf(name, sizeof(name), "_%04d.geo", f);
            UT_Vector3 c;
            ASSERT_TRUE(centreOf(myDir.file(r.name + name), c)) << r.name << " " << f;
            const double t = (f - 1) * theFrame;
            if (f > 1 && px < 0 && c.x() >= 0)
                crossings.push_back(pt + (0 - px) / (c.x() - px) * (t - pt));
            if (f > last - 90)
                amplitude = std::max(amplitude, std::fabs(std::atan2((double)c.x(), 2.0 - c.y())));
            px = c.x();
            pt = t;
        }
        ASSERT_GE(crossings.size(), 6u) << r.name;
        const double measured =
            (crossings.back() - crossings.front()) / (double)(crossings.size() - 1);
        EXPECT_NEAR(measured, period, 0.005 * period) << r.name;
        EXPECT_NEAR(amplitude * 180 / M_PI, 30, 1) << r.name;
    }

    // Saved at frame 30 and continued (the loaded state is frame 1): the
    // next 20 frames are those of the whole run, byte for byte.
    for (const char *name : {"on10", "off10"})
    {
        const std::string scene = myDir.file(std::string(name) + ".json"),
                          state = myDir.file(std::string(name) + ".state");
        progtest::Result a =
            progtest::run({theProgram, "-f", "1", "30", "-s", state, scene}, "");
        ASSERT_EQ(a.status, 0) << a.err;
        progtest::Result b = progtest::run(
            {theProgram, "-l", state, "-f", "1", "21", "-g", myDir.file(std::string(name) + "c_$F4.geo"),
             scene},
            "");
        ASSERT_EQ(b.status, 0) << b.err;
        for (int f = 2; f <= 21; ++f)
        {
            char whole[64], cont[64];
            std::snprintf(whole, sizeof(whole), "%s_%04d.geo", name, f + 29);
            std::snprintf(cont, sizeof(cont), "%sc_%04d.geo", name, f);
            EXPECT_EQ(progtest::readFile(myDir.file(cont)), progtest::readFile(myDir.file(whole)))
                << name << " frame " << f + 29;
        }
    }
}

// 2 x 2 x 2 unit cubes (8 points each, implicit boxes) 1.5 m apart, each
// shifted by up to 0.1 m, on an implicit-plane ground, friction 0.5 and
// bounce 0.2 per contact.  With the sphere edge tree and the passes the
// README names for piles they fall into 4 standing columns of 2: every
// cube within 2 cm of its rest height and 5 degrees of upright, no cube
// 5 cm into the ground or another cube at any frame, the kinetic energy
// below 1 J by frame 90 and to the end (with the point tree 3 cubes do not
// stand).  Without the edge tree simhost warns once, naming the first box.
TEST_F(SimhostRigidPhysics, OffsetCubesFallIntoStandingColumns)
{
    progtest::writeFile(myDir.file("cube.geo"), cubeGeometry(1));
    progtest::writeFile(myDir.file("ground.geo"),
                        "CorvaneGeometry 2 ascii\ncounts 4 1\nattributes point 0\n"
                        "attributes vertex 0\nattributes primitive 0\nattributes detail 0\n"
                        "detail\npoints\n-20 0 -20 1\n20 0 -20 1\n20 0 20 1\n-20 0 20 1\n"
                        "primitives\n1 1 4 0 3 2 1\npointgroups 0\nprimitivegroups 0\nend\n");
    const int n = 2, layers = 2, cubes = n * n * layers, frames = 100;
    const double friction = std::sqrt(0.5), bounce = std::sqrt(0.2);
    auto scene = [&](bool edges) {
        std::ostringstream out;
        out.precision(9);
        out << "{\"timestep\": " << theFrame << ", \"frames\": [1, " << frames
            << "], \"cache\": {\"enabled\": false},\n \"objects\": [\n"
            << "  {\"name\": \"ground\", \"solver\": {\"type\": \"SIM_SolverStatic\"}, "
               "\"data\": [{\"type\": \"SIM_GeometryCopy\", \"file\": \"ground.geo\", "
               "\"data\": [{\"type\": \"SIM_SDF\", \"options\": {\"mode\": 4}}]}, "
               "{\"type\": \"SIM_PhysicalParms\", \"options\": {\"friction\": "
            << friction << ", \"bounce\": " << bounce
            << "}}, {\"type\": \"SIM_ColliderLabel\", \"options\": {\"colliderlabel\": "
               "\"Volume\"}}]}";
        uint64_t s = 88172645463325252ull;
        std::string names;
        for (int j = 0, b = 0; j < layers; ++j)
            for (int i = 0; i < n; ++i)
                for (int k = 0; k < n; ++k, ++b)
                {
                    const double x = 1.5 * i + jitter(s), y = 1.0 + 1.5 * j + jitter(s),
                                 z = 1.5 * k + jitter(s);
                    out << ",\n  {\"name\": \"c" << b << "\", ";
                    if (b == 0)
                        out << "\"solver\": {\"type\": \"RBD_Solver\""
                            << (edges ? ", \"options\": {\"contactgroupmethod\": 2, "
                                        "\"contactiterations\": 14, \"shockpropagation\": 6}"
                                      : "")
                            << "}, ";
                    else
                        out << "\"sharesolver\": \"c0\", ";
                    out << "\"data\": [{\"type\": \"SIM_GeometryCopy\", \"file\": "
                           "\"cube.geo\", \"data\": [{\"type\": \"SIM_SDF\", \"options\": "
                           "{\"mode\": 2}}"
                        << (edges ? ", {\"type\": \"RBD_SphereEdgeTree\"}" : "")
                        << "]}, {\"type\": \"RBD_State\", \"options\": {\"t\": [" << x << ", "
                        << y << ", " << z
                        << "], \"density\": 1}}, {\"type\": \"SIM_PhysicalParms\", "
                           "\"options\": {\"friction\": "
                        << friction << ", \"bounce\": " << bounce
                        << "}}, {\"type\": \"SIM_ForceGravity\"}]}";
                    names += std::string(b ? ", " : "") + "\"c" + std::to_string(b) + "\"";
                }
        out << "\n ],\n \"relationships\": [{\"name\": \"pile\", \"type\": "
               "\"SIM_RelationshipCollide\", \"group\": ["
            << names << "], \"affectors\": [\"ground\", " << names << "]}]}\n";
        return out.str();
    };

    // The point tree: warned about once, on the first box.
    progtest::writeFile(myDir.file("points.json"), scene(false));
    progtest::Result r =
        progtest::run({theProgram, "-f", "1", "2", myDir.file("points.json")}, "");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string warning = "simhost: warning: the box \"c0\" (/objects/1) rests in the "
                                "pile \"pile\" (/relationships/0) with the sphere point tree";
    EXPECT_NE(r.err.find(warning), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("warning"), r.err.rfind("warning")) << r.err;

    progtest::writeFile(myDir.file("edges.json"), scene(true));
    progtest::Process p;
    ASSERT_TRUE(p.start({theProgram, "-g", myDir.file("e$F4.geo"), myDir.file("edges.json")}, "",
                        progtest::EnvList()));
    ASSERT_EQ(p.wait(900000), 0) << p.err();
    EXPECT_EQ(p.err().find("warning"), std::string::npos) << p.err();

    std::vector<CubePose> poses, last;
    double deepest = 0, energy = 0;
    int lastAbove = 0;
    for (int f = 1; f <= frames; ++f)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "e%04d.geo", f);
        ASSERT_TRUE(cubePoses(myDir.file(name), cubes, poses)) << f;
        for (size_t a = 0; a < poses.size(); ++a)
        {
            fpreal32 reach = 0;
            for (int k = 0; k < 3; ++k)
                reach += 0.5f * std::fabs(poses[a].axis[k].y());
            deepest = std::max(deepest, (double)(reach - poses[a].c.y()));
            for (size_t b = a + 1; b < poses.size(); ++b)
                if ((poses[b].c - poses[a].c).length2() < 3)
                    deepest = std::max(deepest, overlap(poses[a], poses[b]));
        }
        // the motion since the last frame: v and the turn's rate
        energy = 0;
        if (f > 1)
            for (size_t a = 0; a < poses.size(); ++a)
            {
                const UT_Vector3 v = (poses[a].c - last[a].c) / (fpreal32)theFrame;
                double trace = 0;
                for (int k = 0; k < 3; ++k)
                    trace += dot(poses[a].axis[k], last[a].axis[k]);
                const double w = std::acos(std::max(-1.0, std::min(1.0, (trace - 1) / 2))) / theFrame;
                energy += 0.5 * v.length2() + 0.5 / 6 * w * w;
            }
        if (energy >= 1)
            lastAbove = f;
        last = poses;
    }
    EXPECT_LT(deepest, 0.05);
    EXPECT_LT(lastAbove, 90) << "the kinetic energy was 1 J or more at frame " << lastAbove;
    for (size_t a = 0; a < poses.size(); ++a)
    {
        const fpreal32 y = poses[a].c.y();
        EXPECT_NEAR(y, std::floor(y) + 0.5f, 0.02f) << "cube " << a;
        fpreal32 up = 0;
        for (int k = 0; k < 3; ++k)
            up = std::max(up, std::fabs(poses[a].axis[k].y()));
        EXPECT_GT(up, std::cos(5 * (fpreal32)M_PI / 180)) << "cube " << a;
    }
}
} // namespace
