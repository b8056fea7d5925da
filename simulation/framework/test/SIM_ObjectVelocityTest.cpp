#include "SimTestHostEngine.h"
#include "SimTestTypes.h"

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "SIM_Options.h"
#include "SIM_Position.h"
#include "SIM_SimulationState.h"
#include "UT_Matrix4.h"

#include <thread>
#include <vector>

namespace
{
// Points along x at the given offsets, with a velocity attribute when asked.
GU_DetailHandle
pointsAt(std::initializer_list<float> xs, const UT_Vector3 *velocity = nullptr)
{
    GU_Detail *gdp = new GU_Detail();
    for (float x : xs)
        gdp->insertPoint()->setPos(UT_Vector3(x, 0, 0));
    if (velocity)
    {
        const float zero[3] = {0, 0, 0};
        const int v = gdp->pointAttribs().append("v", 12, GB_ATTRIB_VECTOR, zero);
        for (int i = 0; i < gdp->getNumPoints(); ++i)
        {
            fpreal32 *d = gdp->points()(i)->castAttribData<fpreal32>(v);
            for (int c = 0; c < 3; ++c)
                d[c] = (*velocity)[c];
        }
    }
    GU_DetailHandle gdh;
    gdh.allocateAndSet(gdp, true);
    return gdh;
}

SIM_Geometry *
setGeometry(SIM_Object &o, const GU_DetailHandle &gdh)
{
    SIM_Geometry *g = static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(
        o.createNamedSubData("Geometry", "SIM_Geometry", 0), "SIM_Geometry"));
    g->setGeometry(gdh);
    return g;
}

void
expectVec(const UT_Vector3 &a, const UT_Vector3 &b, const char *what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-4f) << what << " axis " << i;
}
} // namespace

class SIM_ObjectVelocityTest : public SimFrameworkTest
{
protected:
    SIM_ObjectVelocityTest() : myHost(new SimTestHostEngine()) {}
    ~SIM_ObjectVelocityTest() override { delete myHost; }

    // An object stepped to frame 2 whose geometry moved from `before` to
    // `after` over that step.
    SIM_Object *moved(const GU_DetailHandle &before, const GU_DetailHandle &after)
    {
        myHost->setSimulationTime(0, false, false);
        SIM_Object *o = myHost->addSimulationObject(false);
        setGeometry(*o, before);
        const int id = o->getObjectId();
        myHost->setSimulationTime(myHost->getSimulationTime(2), false, false);
        SIM_Object *now = myHost->getSimulationObjectFromId(id);
        setGeometry(*now, after);
        return now;
    }

    SimTestHostEngine *myHost;
};

TEST_F(SIM_ObjectVelocityTest, PointVelocityFromAttributeOrFromTheLastStep)
{
    const float dt = (float)myHost->getTimeStep();
    SIM_Object *o = moved(pointsAt({0, 1}), pointsAt({0.5f, 1, 3}));
    expectVec(o->getPointVelocity(UT_Vector3(0.6f, 0, 0)), UT_Vector3(0.5f / dt, 0, 0),
              "finite difference");
    // Point 2 did not exist a step ago.
    expectVec(o->getPointVelocity(UT_Vector3(3, 0, 0)), UT_Vector3(0, 0, 0), "new point");
    // A plain position with both flags off: no velocity.
    expectVec(o->getVelocityAtPosition(UT_Vector3(0.6f, 0, 0), false, false),
              UT_Vector3(0, 0, 0), "no flags");
    expectVec(o->getVelocityAtPosition(UT_Vector3(0.6f, 0, 0), false, true),
              UT_Vector3(0.5f / dt, 0, 0), "point flag");

    // The attribute wins; the geometry's scale applies to it, its
    // translation does not.
    const UT_Vector3 v(1, 2, 0);
    SIM_Geometry *g = setGeometry(*o, pointsAt({0.5f, 1}, &v));
    UT_DMatrix4 xform(2.0);
    xform(3, 3) = 1.0;
    xform(3, 0) = 7.0;
    g->setTransform(xform);
    expectVec(o->getPointVelocity(UT_Vector3(0.5f, 0, 0)), UT_Vector3(2, 4, 0), "attribute");
    expectVec(o->getVelocityAtPoint(1), UT_Vector3(2, 4, 0), "at point");
    expectVec(o->getVelocityAtPoint(2), UT_Vector3(0, 0, 0), "no such point");
    // Both flags: the volume's velocity alone (a volume that did not move).
    expectVec(o->getLocalVelocityAtPosition(UT_Vector3(0.5f, 0, 0), true, true),
              UT_Vector3(0, 0, 0), "sdf wins");
}

TEST_F(SIM_ObjectVelocityTest, NearestPointAndPositionOfPoint)
{
    myHost->setSimulationTime(0, false, false);
    SIM_Object *o = myHost->addSimulationObject(false);
    EXPECT_EQ(o->getNearestPoint(UT_Vector3(0, 0, 0)), -1);
    expectVec(o->getPositionOfPoint(0), UT_Vector3(0, 0, 0), "no geometry");
    SIM_Geometry *g = setGeometry(*o, pointsAt({0, 10}));
    UT_DMatrix4 xform(1.0);
    xform(3, 0) = 5.0;
    g->setTransform(xform);
    // The nearest point is found in the geometry's own space; its position
    // carries the geometry's transform.
    EXPECT_EQ(o->getNearestPoint(UT_Vector3(1, 0, 0)), 0);
    expectVec(o->getPositionOfPoint(0), UT_Vector3(5, 0, 0), "placed");
    EXPECT_EQ(o->getNearestPoint(o->getPositionOfPoint(0) + UT_Vector3(1, 0, 0)), 1);
    expectVec(o->getPositionOfPoint(-1), UT_Vector3(0, 0, 0), "bad point");
}

TEST_F(SIM_ObjectVelocityTest, VolumeVelocityFollowsTheMovingSurface)
{
    // A sphere of points of radius 1 moving 0.1 along x over one step.
    auto sphere = [](float cx) {
        GU_Detail *gdp = new GU_Detail();
        for (int i = 0; i < 6; ++i)
        {
            UT_Vector3 p(cx, 0, 0);
            p[i / 2] += i & 1 ? 1.0f : -1.0f;
            gdp->insertPoint()->setPos(p);
        }
        GU_DetailHandle gdh;
        gdh.allocateAndSet(gdp, true);
        return gdh;
    };
    SIM_Object *o = moved(sphere(0), sphere(0.1f));
    for (int s = 0; s < 2; ++s)
    {
        const SIM_Data *geos[2] = {o->getGeometry(), myHost->getObjectAtTime(
            *o, myHost->getSimulationTime() - myHost->getTimeStep(), false)->getGeometry()};
        SIM_Data *volume = geos[s]->getOrCreateAlternateRepresentation("Volume", "SIM_SDF");
        ASSERT_TRUE(volume);
        // mode 3: the implicit sphere through the farthest point.
        volume->setParameters([] {
            SIM_Options opts;
            opts.setOptionI("mode", 3);
            return opts;
        }());
    }
    const float dt = (float)myHost->getTimeStep();
    // At (2, 0, 0) the surface came 0.1 closer: speed 0.1 / dt along +x.
    expectVec(o->getSDFVelocity(UT_Vector3(2, 0, 0)), UT_Vector3(0.1f / dt, 0, 0), "moving");
    expectVec(o->getVelocityAtPosition(UT_Vector3(2, 0, 0), true, false),
              UT_Vector3(0.1f / dt, 0, 0), "world");
}

TEST_F(SIM_ObjectVelocityTest, QueriesFromManyThreadsBuildOneTreeAndVolume)
{
    SIM_Object *o = moved(pointsAt({0, 1, 2, 3}), pointsAt({0.5f, 1.5f, 2.5f, 3.5f}));
    const SIM_Geometry *g = o->getGeometry();
    ASSERT_EQ(g->getNumSubData(), 0);
    std::vector<std::thread> jobs;
    std::vector<int> nearest(8, -2);
    std::vector<UT_Vector3> sdf(8);
    for (int j = 0; j < 8; ++j)
        jobs.emplace_back([&, j] {
            nearest[j] = o->getNearestPoint(UT_Vector3(2.4f, 0, 0));
            sdf[j] = o->getSDFVelocity(UT_Vector3(9, 0, 0));
        });
    for (std::thread &t : jobs)
        t.join();
    for (int j = 0; j < 8; ++j)
    {
        EXPECT_EQ(nearest[j], 2);
        EXPECT_EQ(sdf[j], sdf[0]);
    }
    // One "PointTree" and one "Volume" below the geometry.
    EXPECT_EQ(g->getNumSubData(), 2);
}
