/*
 * Checks that a simulation saved halfway and loaded into a fresh engine ends with exactly the same
 * bits as one that ran through. The scene is a rope between two pins, built from inside the
 * engine's first step rather than before it. The test runs the full length once, runs half of it
 * again and saves, then restarts without a scene builder, loads the file as initial state and runs
 * the other half. Point positions are compared as raw bytes, so even a difference in the last bit
 * fails.
 */
#include "WireTest.h"

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "SIM_CacheOptions.h"
#include "SIM_Constraint.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "SIM_ObjectSolveInfo.h"
#include "SIM_OptionsUser.h"
#include "SIM_Relationship.h"
#include "SIM_SimulationState.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
// Builds the scene in the reset step, so that the objects are new at time 0.
class ContinueEngine : public WireEngine
{
public:
    // Scene builder for one use; it stays empty in a run that gets its scene from a saved state.
    std::function<void()> myBuild;

protected:
    void preSimulationStep() override
    {
        // The base class does its own work first, so that the objects are added after it.
        SIM_Engine::preSimulationStep();
        std::function<void()> build;
        // Swapping empties myBuild before the call, so later steps do not add a second rope.
        build.swap(myBuild);
        if (build)
            build();
    }
};
} // namespace

// A rope pinned at both ends swinging down from a slant, run through the
// engine's own steps.
class WireContinueTest : public WireTest
{
protected:
    void restart()
    {
        // A static call, so what it clears is not tied to one engine; it keeps solve info of the
        // last run from reaching the next.
        SIM_ObjectSolveInfo::clearAllSolveInfo();
        delete myEngine;
        myEngine = new ContinueEngine();
        myEngine->setTimeStep(1.0 / 96);
    }

    void start()
    {
        restart();
        // Has to be set before the time is, because setting time 0 runs the step that calls the
        // builder.
        static_cast<ContinueEngine *>(myEngine)->myBuild = [this] { build(); };
        myEngine->setSimulationTime(0, false, false);
    }

    static void setF(SIM_Data *d, const char *name, fpreal64 v)
    {
        // The data must also derive from SIM_OptionsUser, as the result of the cast is used
        // directly.
        dynamic_cast<SIM_OptionsUser *>(d)->getOptions().setOptionF(name, v);
    }

    static SIM_Data *make(SIM_Object *o, const char *name, const char *type)
    {
        SIM_Data *d = o->createNamedSubData(name, type, 0);
        // Defaults go in at creation, so values set by the caller afterwards are the ones that
        // stand.
        d->initializeFromParmDefaults();
        return d;
    }

    void build()
    {
        SIM_Object *o = myEngine->addSimulationObject(false);
        o->setName("rope");
        make(o, "Solver", "WIRE_Solver");
        const int n = 12;
        attachGeometry(o, "InputGeometry",
                       makeLine(n, UT_Vector3(0, 2, 0), UT_Vector3(0.1f, 0, 0)));
        // a V of the rope's length between the pins, leaning out of their plane
        std::vector<UT_Vector3> v;
        WirePrim prim{{}, false};
        // Half the rope is 0.6 long (6 segments of 0.1) and half the span is 0.5, so each leg of
        // the V drops by sqrt(0.36 - 0.25), about 0.332.
        const fpreal32 depth = std::sqrt(0.36f - 0.25f);
        for (int i = 0; i <= n; ++i)
        {
            const fpreal32 t = fpreal32(i) / n;
            const fpreal32 down = depth * (1 - std::fabs(2 * t - 1));
            // The drop is split 0.8 down and 0.6 sideways. As 0.64 + 0.36 = 1, the legs keep their
            // length while the rope starts out of the vertical plane and has to swing.
            v.emplace_back(t, 2 - 0.8f * down, 0.6f * down);
            prim.points.push_back(i);
        }
        attachGeometry(o, "Geometry", makeWire(v, {prim}));
        setF(make(o, "PhysicalParms", "WIRE_PhysicalParms"), "width", 0.02);
        SIM_Data *model = make(o, "ForceModel", "WIRE_ForceModel");
        setF(model, "klinear", 1000);
        setF(model, "damplinear", 1);
        setF(model, "kangular", 0.001);
        make(o, "Forces/Gravity", "SIM_ForceGravity");
        for (int end = 0; end < 2; ++end)
        {
            // One relationship for each end: point 0 is held at (0, 2, 0) and point 12 at (1, 2,
            // 0), the places where the V starts.
            SIM_Relationship *rel = myEngine->addRelationship(end ? "pin1" : "pin0", 0);
            SIM_Data *c = rel->createNamedSubData("Constraint", "SIM_Constraint", 0);
            c->createNamedSubData("Rel", "SIM_ConRelHard", 0)->initializeFromParmDefaults();
            SIM_Data *cur =
                c->createNamedSubData("CurrentAnchor", "SIM_ConAnchorObjPointNumPos", 0);
            SIM_Data *goal = c->createNamedSubData("GoalAnchor", "SIM_ConAnchorWorldSpacePos", 0);
            cur->initializeFromParmDefaults();
            goal->initializeFromParmDefaults();
            UT_Options &co = dynamic_cast<SIM_OptionsUser *>(cur)->getOptions();
            // The anchor finds its object by name, so this must match the setName call above.
            co.setOptionS("object", "rope");
            co.setOptionI("pointnum", end ? n : 0);
            dynamic_cast<SIM_OptionsUser *>(goal)->getOptions().setOptionV3(
                "t", UT_Vector3(end ? 1.0f : 0.0f, 2, 0));
            rel->addGroup(o);
        }
    }

    void stepTo(int frame)
    {
        myEngine->setSimulationTime(myEngine->getSimulationTime(frame), false, false);
    }

    // The rope's live point positions as bytes.
    std::string pointBytes() const
    {
        // Appends three floats, 12 bytes, for each point. Failures are reported with EXPECT and an
        // early return because the fatal ASSERT macros need a function returning void.
        std::string out;
        const SIM_ObjectArray &all = myEngine->getSimulationObjects().getObjects();
        EXPECT_EQ(all.entries(), 1u);
        if (all.entries() != 1)
            return out;
        const SIM_Geometry *geo = static_cast<const SIM_Geometry *>(SIM_Data::castConstPointerToType(
            all(0)->getConstNamedSubData("Geometry"), "SIM_Geometry"));
        EXPECT_NE(geo, nullptr);
        if (!geo)
            return out;
        GU_DetailHandle gdh = geo->getGeometry();
        const GU_Detail *gdp = gdh.readLock();
        for (int i = 0; gdp && i < gdp->points().entries(); ++i)
        {
            const UT_Vector4 &p = gdp->points()(i)->getPos();
            EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z()));
            out.append(reinterpret_cast<const char *>(p.data()), sizeof(fpreal32) * 3);
        }
        gdh.unlock(gdp);
        return out;
    }
};

TEST_F(WireContinueTest, SavedStateContinuesBitForBit)
{
    start();
    stepTo(121);
    const std::string straight = pointBytes();
    // 12 segments have 13 points. A short or empty string would make the comparisons below
    // meaningless.
    ASSERT_EQ(straight.size(), 13 * 12u);

    start();
    stepTo(61);
    const std::string half = pointBytes();
    // A rope already at rest would pass the final comparison without the second half being
    // simulated properly.
    EXPECT_NE(half, straight); // still swinging at frame 60
    // The process id keeps test runs going on at the same time from sharing a file.
    const std::string file = "/tmp/wire_continue_" + std::to_string(::getpid()) + ".state";
    {
        // The inner scope closes the stream, so the file is completely written before it is read
        // back.
        std::ofstream os(file, std::ios::binary);
        ASSERT_TRUE(myEngine->saveSimulationState(os));
    }
    // Uses restart() and not start(): no builder is set, so the rope can come only from the saved
    // state.
    restart();
    SIM_CacheOptions opts(myEngine->getCacheOptions());
    opts.setInitialState(file.c_str());
    // The initial state must be in the options before time 0 is set, which is when it gets loaded.
    myEngine->setCacheOptions(opts);
    myEngine->setSimulationTime(0, false, false);
    // frame 60 of the first run is the start of this one
    EXPECT_EQ(pointBytes(), half);
    // The loaded state sits at time 0 of this run, so the same 60 steps again make up the 120 of
    // the straight run.
    stepTo(61);
    std::remove(file.c_str());
    EXPECT_EQ(pointBytes(), straight);
    EXPECT_TRUE(myEngine->myErrors.empty());
}
