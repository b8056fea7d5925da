#ifndef RBDSCENETEST_H
#define RBDSCENETEST_H

// A fresh engine per test with the core and every rigid-body type
// registered, and a small scene builder: boxes that share one rigid-body
// solver, a static ground plane, gravity, collide relationships and pins.

#include "SIM_Engine.h"
#include "SIM_Time.h"
#include "UT_Quaternion.h"
#include "UT_Vector3.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class GU_Detail;
class RBD_Solver;
class SIM_Object;

class RbdSceneEngine : public SIM_Engine
{
public:
    RbdSceneEngine() : SIM_Engine(nullptr) {}

    // Called once when the reset solves time 0, to build the objects.
    std::function<void()> myBuild;
    mutable int myErrorCount = 0;
    mutable int myWarningCount = 0;

protected:
    void preSimulationStep() override
    {
        SIM_Engine::preSimulationStep();
        if (myBuild)
        {
            std::function<void()> build;
            build.swap(myBuild);
            build();
        }
    }
    void addErrorSubclass(const SIM_RootData *, const SIM_Data *, int, const char *,
                          UT_ErrorSeverity severity) const override
    {
        if (severity >= UT_ERROR_ERROR)
            ++myErrorCount;
        else if (severity == UT_ERROR_WARNING)
            ++myWarningCount;
    }
};

class RbdSceneTest : public ::testing::Test
{
protected:
    RbdSceneTest();
    ~RbdSceneTest() override;

    struct Body
    {
        std::string name;
        UT_Vector3 t = UT_Vector3(0, 0, 0);
        UT_Vector3 size = UT_Vector3(1, 1, 1);
        UT_Vector3 vel = UT_Vector3(0, 0, 0);
        UT_Vector3 angvel = UT_Vector3(0, 0, 0); // degrees per second
        UT_Vector3 rotate = UT_Vector3(0, 0, 0); // degrees
        fpreal32 bounce = 0.5f;
        fpreal32 friction = 0.5f;
        fpreal32 dynamicfriction = 1;
        std::string glueobject;
        fpreal32 gluethreshold = -1;
        bool gravity = true;
        bool implicitBox = false; // an implicit box volume in place of a sampled one
        bool edgeTree = false;    // contacts from the edges, not only the points
        bool cornersOnly = false; // a box of its 8 corners (else 5 x 5 points a face)
        fpreal32 density = 0;     // 0 keeps the state's default
    };

    // A new engine in place of the current one, with no objects and no solver.
    void restart();
    // Starts the engine (time 0) and builds the scene on that first solve.
    void start(const std::function<void()> &build);
    // A box of the given size about t, solved by the shared solver.
    SIM_Object *addBox(const Body &body);
    // A static ground plane y = height (bounce and friction as given).
    SIM_Object *addGround(fpreal32 height = 0, fpreal32 bounce = 0.5f, fpreal32 friction = 0.5f);
    // Every solved body collides with every object.
    void collideAll();
    // A hard pin of a body's own-space point to a world point.
    void pinToWorld(SIM_Object *body, const UT_Vector3 &local, const UT_Vector3 &world);
    // A hard pin between two bodies' own-space points; both are in the
    // relationship's group and affect each other, so they are solved
    // together.
    void pinTogether(SIM_Object *a, const UT_Vector3 &localA, SIM_Object *b,
                     const UT_Vector3 &localB);

    void stepTo(int frame);
    SIM_Object *find(const char *name) const;
    UT_Vector3 position(const char *name) const; // "t" + "p": the centre of mass
    UT_Vector3 velocity(const char *name) const;
    // Where the body's own origin (its geometry's centre) is in the world.
    UT_Vector3 origin(const char *name) const;
    UT_Vector3 option3(const char *name, const char *option) const;
    std::string optionS(const char *name, const char *option) const;
    RBD_Solver *solver() const;
    // The binary state file of the engine's current state.
    std::string stateBytes() const;

    // Points and one closed polygon per list of point numbers.
    static GU_Detail *makeDetail(const std::vector<UT_Vector3> &points,
                                 const std::vector<std::vector<int>> &polys);
    static GU_Detail *makeBox(const UT_Vector3 &size);

    RbdSceneEngine *myEngine;
    std::vector<SIM_Object *> mySolved;
    std::vector<SIM_Object *> myAll;
    // Options set on the solver when it is made.
    std::vector<std::pair<std::string, fpreal64>> mySolverOptions;
    SIM_Data *mySolverData = nullptr;
};

#endif
