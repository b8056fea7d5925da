// simhost with the rigid-body solver: its types are registered beside the
// framework's, and the example scenes of examples/rbd run as a user runs
// them, checked against what physics demands of them.

#include "ProgramRun.h"

#include "GB_Group.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GEO_Vertex.h"
#include "GU_Detail.h"
#include "UT_Vector3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const std::string theProgram = SIMHOST_PROGRAM;
const std::string theScenes = std::string(CORVANE_SOURCE_DIR) + "/examples/rbd/";

// The distinct points of the primitives in the object's group.
std::vector<UT_Vector3>
cornersOf(const GU_Detail &gdp, const char *object)
{
    std::vector<UT_Vector3> out;
    const GB_Group *group = gdp.primitiveGroups().find(object);
    if (!group)
        return out;
    std::set<const GEO_Point *> seen;
    for (int p = 0; p < gdp.primitives().entries(); ++p)
    {
        const GEO_Primitive *prim = gdp.primitives()(p);
        if (!group->contains(prim))
            continue;
        for (int v = 0; v < prim->getVertexCount(); ++v)
            if (seen.insert(prim->getVertex(v).getPt()).second)
                out.push_back(UT_Vector3(prim->getVertex(v).getPt()->getPos()));
    }
    return out;
}

UT_Vector3
mean(const std::vector<UT_Vector3> &pts)
{
    UT_Vector3 sum(0, 0, 0);
    for (const UT_Vector3 &p : pts)
        sum += p;
    return pts.empty() ? sum : sum * (1.0f / float(pts.size()));
}

// The middle of the end face of a long box nearest to the point.
UT_Vector3
endNear(const std::vector<UT_Vector3> &corners, const UT_Vector3 &to)
{
    std::vector<UT_Vector3> sorted = corners;
    std::sort(sorted.begin(), sorted.end(), [&](const UT_Vector3 &a, const UT_Vector3 &b) {
        return (a - to).length2() < (b - to).length2();
    });
    sorted.resize(std::min<size_t>(4, sorted.size()));
    return mean(sorted);
}

class SimhostRigid : public ::testing::Test
{
protected:
    // Runs the scene's 100 frames; false when simhost failed.  A sanitizer
    // build on a small machine takes minutes, so the wait is long.
    bool run(const std::string &scene)
    {
        progtest::Process p;
        if (!p.start({theProgram, "-f", "1", "100", "-g", myDir.file("frame$F4.geo"),
                      theScenes + scene},
                     "", progtest::EnvList()))
        {
            ADD_FAILURE() << "simhost did not start";
            return false;
        }
        const progtest::Result r{p.wait(280000), p.out(), p.err()};
        EXPECT_EQ(r.status, 0) << r.err;
        return r.status == 0;
    }
    bool load(int frame, GU_Detail &gdp)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "frame%04d.geo", frame);
        return gdp.load(myDir.file(name).c_str()) == 0;
    }
    progtest::ScratchDir myDir;
};

// The seven types of the rigid-body registration, with their labels and
// default data names.
TEST_F(SimhostRigid, ListsTheRigidBodyTypes)
{
    progtest::Result all = progtest::run({theProgram, "-t"});
    ASSERT_EQ(all.status, 0) << all.err;
    struct Row
    {
        const char *name, *label, *dataname;
    };
    const Row rows[] = {{"RBD_State", "RBD State", "Position"},
                        {"RBD_ColliderBFA", "ThinPlate/ThinPlate Collider (Bridson)", "ThinPlate"},
                        {"RBD_ColliderSDF", "Volume/Volume Collider", "Volume"},
                        {"RBD_Solver", "RBD Solver", "Solver"},
                        {"RBD_SpherePointTree", "Sphere Point Tree", "SphereTree"},
                        {"RBD_SphereEdgeTree", "Sphere Edge Tree", "SphereTree"},
                        {"RBD_Visualization", "RBD Visualization", "Visualization"}};
    for (const Row &row : rows)
    {
        std::istringstream in(all.out);
        std::string line, found;
        while (std::getline(in, line))
            if (line.compare(0, std::string(row.name).size() + 1, std::string(row.name) + " ") == 0)
                found = line;
        ASSERT_FALSE(found.empty()) << row.name << " not in\n" << all.out;
        EXPECT_NE(found.find(std::string(" ") + row.label + " "), std::string::npos) << found;
        EXPECT_EQ(found.substr(found.size() - std::string(row.dataname).size() - 1),
                  std::string(" ") + row.dataname)
            << found;
    }
}

// The block glued with strength -1 moves as one body; the weak glue (150)
// breaks when its block lands, so its pieces part; all come to rest on the
// ground.
TEST_F(SimhostRigid, WeakGlueBreaksOnImpactAndStrongGlueHolds)
{
    ASSERT_TRUE(run("glue.json"));
    GU_Detail first, last;
    ASSERT_TRUE(load(1, first));
    ASSERT_TRUE(load(100, last));
    for (int block = 0; block < 2; ++block)
    {
        std::vector<UT_Vector3> a, b;
        for (int k = 0; k < 8; ++k)
        {
            const std::string piece = "b" + std::to_string(block) + "p" + std::to_string(k);
            a.push_back(mean(cornersOf(first, piece.c_str())));
            b.push_back(mean(cornersOf(last, piece.c_str())));
            EXPECT_LT(b.back().y(), 1.0f) << piece << " did not come down";
        }
        float change = 0;
        for (int i = 0; i < 8; ++i)
            for (int j = i + 1; j < 8; ++j)
                change = std::max(change, std::abs((a[i] - a[j]).length() - (b[i] - b[j]).length()));
        if (block == 0)
            EXPECT_LT(change, 1e-3f) << "the strong glue gave";
        else
            EXPECT_GT(change, 0.1f) << "the weak glue held";
    }
    float lowest = 1e9f;
    for (int i = 0; i < last.points().entries(); ++i)
        lowest = std::min(lowest, last.points()(i)->getPos().y());
    EXPECT_GT(lowest, -0.05f) << "a piece sank into the ground";
}

// The first link keeps its end on the pivot and the second its end on the
// first link's free end, frame after frame, while both swing.
TEST_F(SimhostRigid, PendulumKeepsItsPins)
{
    ASSERT_TRUE(run("pendulum.json"));
    const UT_Vector3 pivot(0, 4, 0);
    float pinError = 0, hingeError = 0, swing = 0;
    UT_Vector3 start;
    for (int frame = 1; frame <= 100; ++frame)
    {
        GU_Detail gdp;
        ASSERT_TRUE(load(frame, gdp)) << frame;
        const std::vector<UT_Vector3> one = cornersOf(gdp, "link1"), two = cornersOf(gdp, "link2");
        ASSERT_EQ(one.size(), 8u);
        ASSERT_EQ(two.size(), 8u);
        pinError = std::max(pinError, (endNear(one, pivot) - pivot).length());
        const UT_Vector3 free1 = endNear(one, 2 * mean(one) - pivot);
        hingeError = std::max(hingeError, (endNear(two, free1) - free1).length());
        if (frame == 1)
            start = mean(two);
        swing = std::max(swing, (mean(two) - start).length());
    }
    EXPECT_LT(pinError, 0.02f);
    EXPECT_LT(hingeError, 0.02f);
    EXPECT_GT(swing, 1.0f) << "the pendulum hardly moved";
}
} // namespace
