// simhost on rigid-body scenes checked against closed forms: a compound
// pendulum on a world pin, run with the cache on and off at several substep
// counts.  Unit cubes of 1 kg (implicit boxes), gravity 9.80665, frames of
// 1/30 s.

#include "ProgramRun.h"

#include "GU_Detail.h"
#include "GEO_Point.h"
#include "UT_Vector3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
}
} // namespace
