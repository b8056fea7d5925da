#include "WireScene.h"

#include "GU_Detail.h"
#include "PRM_Template.h"
#include "SIM_ConAnchor.h"
#include "SIM_Constraint.h"
#include "SIM_DopDescription.h"
#include "SIM_Object.h"
#include "UT_DMatrix3.h"
#include "UT_String.h"
#include "WIRE_ForceModel.h"
#include "SIM_Geometry.h"
#include "SIM_Impacts.h"
#include "WIRE_LiveDetail.h"
#include "WIRE_Solver.h"
#include "WireDriver.h"
#include "GEO_Point.h"
#include "GB_AttribType.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The passes i/n of one step, "(f)" marking a thrown-away pass, for a
// collision that resolves once the subdivision reaches resolvesAt.
std::vector<std::string>
schedule(int maxsubsteps, int resolvesAt)
{
    std::vector<std::string> passes;
    const int m = std::min(maxsubsteps, WIRE_Solver::theMaxSubsteps);
    int i = 0, n = 1;
    while (i < n && passes.size() < 100)
    {
        const int r = n >= resolvesAt ? 0 : 2;
        std::string pass = std::to_string(i) + "/" + std::to_string(n);
        if (!WIRE_Solver::advanceSubstep(i, n, r, m))
            pass += " (f)";
        passes.push_back(pass);
    }
    return passes;
}
} // namespace

class WireSolverTest : public WireSceneTest
{
protected:
    WIRE_Solver *solverOf(SIM_Object *obj)
    {
        return static_cast<WIRE_Solver *>(SIM_Data::castPointerToType(
            subData(obj, "Solver", "WIRE_Solver"), "WIRE_Solver"));
    }
    void forceModel(SIM_Object *obj, fpreal64 klinear, fpreal64 kangular)
    {
        UT_Options &o = static_cast<WIRE_ForceModel *>(
                            SIM_Data::castPointerToType(
                                subData(obj, "ForceModel", "WIRE_ForceModel"), "WIRE_ForceModel"))
                            ->getOptions();
        o.setOptionF("klinear", klinear);
        o.setOptionF("kangular", kangular);
    }
};

TEST_F(WireSolverTest, SubstepScheduleOnTheDyadicGrid)
{
    // a collision that never resolves, at most 8 substeps: every eighth is
    // accepted at the finest subdivision
    EXPECT_EQ(schedule(8, 1 << 30),
              (std::vector<std::string>{"0/1 (f)", "0/2 (f)", "0/4 (f)", "0/8", "1/8", "1/4 (f)",
                                        "2/8", "3/8", "2/4 (f)", "4/8", "5/8", "3/4 (f)", "6/8",
                                        "7/8"}));
    // resolved from quarters on
    EXPECT_EQ(schedule(8, 4), (std::vector<std::string>{"0/1 (f)", "0/2 (f)", "0/4", "1/4",
                                                        "1/2 (f)", "2/4", "3/4"}));
    // one substep at most: the unresolved pass is accepted at once
    EXPECT_EQ(schedule(1, 1 << 30), (std::vector<std::string>{"0/1"}));
    EXPECT_EQ(schedule(0, 1 << 30), (std::vector<std::string>{"0/1"}));
    // the finest subdivision is the first power of two not below the limit
    EXPECT_EQ(schedule(5, 1 << 30).size(), 14u);
    // a success at i = 1 of 4 moves on to the second half of the step
    int i = 1, n = 4;
    EXPECT_TRUE(WIRE_Solver::advanceSubstep(i, n, 0, 8));
    EXPECT_EQ(i, 1);
    EXPECT_EQ(n, 2);
    // a limit beyond the cap ends at the cap: the subdivision stays finite
    const std::vector<std::string> capped = schedule(1 << 30, 1 << 30);
    EXPECT_EQ(capped.front(), "0/1 (f)");
    EXPECT_EQ(capped[20], "0/" + std::to_string(WIRE_Solver::theMaxSubsteps));
}

TEST_F(WireSolverTest, DescriptionCollidersAndCache)
{
    const SIM_DopDescription *d = WIRE_Solver::getSolverWireDopDescription();
    EXPECT_EQ(d, WIRE_Solver::getSolverWireDopDescription());
    EXPECT_TRUE(d->getCreateDop());
    EXPECT_STREQ(d->getDopName(), "wiresolver");
    EXPECT_STREQ(d->getDopEnglish(), "Wire Solver");
    EXPECT_STREQ(d->getDataName(), "Solver");
    EXPECT_STREQ(d->getDataTypeName(), "WIRE_Solver");
    const struct
    {
        const char *token, *label;
        fpreal64 def;
    } rows[] = {{"maxsubsteps", "Maximum Substeps", 8},
                {"tol", "Solve Tolerance", 0.0001},
                {"finternal", "Create Internal Force Attributes", 0},
                {"fexternal", "Create External Force Attributes", 0}};
    const PRM_Template *t = d->getTemplates();
    ASSERT_EQ(PRM_Template::countTemplates(t), 4);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_STREQ(t[k].getToken(), rows[k].token);
        EXPECT_STREQ(t[k].getLabel(), rows[k].label);
        EXPECT_DOUBLE_EQ(t[k].getDefaultFloat(0), rows[k].def);
        EXPECT_EQ(t[k].getRangePtr(), nullptr);
    }

    SIM_Object *obj = newObject();
    WIRE_Solver *solver = solverOf(obj);
    ASSERT_NE(solver, nullptr);
    EXPECT_NE(SIM_Data::castPointerToType(solver, "SIM_Solver"), nullptr);
    EXPECT_EQ(solver->getRequestedCache(), 1);
    UT_String label;
    solver->getDefaultColliderLabel(*obj, label);
    EXPECT_STREQ(label.buffer(), "Wire");
    const struct
    {
        const char *other, *collider;
    } colliders[] = {{"Self", "WIRE_ColliderBFA"},
                     {"Wire", "WIRE_ColliderBFA"},
                     {"Volume", "WIRE_ColliderSDF"},
                     {"Cloth", "SIM_ColliderNone"},
                     {"wire", "SIM_ColliderNone"}};
    for (const auto &c : colliders)
    {
        UT_String type;
        bool reverse = true;
        solver->getDefaultCollider(*obj, UT_String(c.other), type, reverse);
        EXPECT_STREQ(type.buffer(), c.collider) << c.other;
        EXPECT_FALSE(reverse) << c.other;
    }
}

TEST_F(WireSolverTest, PointImpulseMassMatrix)
{
    // one free segment of length 0.5: each end carries the segment's mass
    const fpreal64 L = 0.5, w = 0.01, rho = 1000, h = myEngine->getTimeStep();
    const fpreal64 m = 3.141592653589793 * L * (w / 2) * (w / 2) * rho;
    SIM_Object *free = addWire("free", makeLine(1, UT_Vector3(0, 0, 0), UT_Vector3(0.5f, 0, 0)));
    SIM_Object *pinned =
        addWire("pinned", makeLine(1, UT_Vector3(0, 1, 0), UT_Vector3(0.5f, 0, 0)));
    const fpreal64 k = 50;
    for (SIM_Object *o : {free, pinned})
        forceModel(o, k * L, 0);
    SIM_Constraint *c = constrain("SIM_ConRelHard", pinned, 0, "SIM_ConAnchorObjPointNumPos",
                                  "SIM_ConAnchorWorldSpacePos");
    goal(c)->getOptions().setOptionV3("t", UT_Vector3(0, 1, 0));
    ASSERT_TRUE(lockAll());
    unlockAll();
    WIRE_Solver *solver = solverOf(free);
    solver->getOptions().setOptionF("tol", 1e-7);

    // along the segment the implicit step of two masses joined by the
    // spring: (m + h^2 k) / (m^2 + 2 m h^2 k); across it the spring between
    // the carried midpoints is softened by the ends turning: between that
    // and a free point's 1 / m
    UT_DMatrix3 K;
    solver->getPointImpulseMassMatrix(*free, 0, K);
    const fpreal64 axial = (m + h * h * k) / (m * m + 2 * m * h * h * k);
    EXPECT_NEAR(K(0, 0), axial, 1e-3 * axial);
    for (int a = 1; a < 3; ++a)
    {
        EXPECT_GT(K(a, a), axial);
        EXPECT_LT(K(a, a), 1 / m);
    }
    EXPECT_NEAR(K(1, 1), K(2, 2), 1e-4 * K(1, 1));
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
        {
            if (a == b)
                continue;
            EXPECT_NEAR(K(a, b), 0, 1e-4 / m) << a << b;
        }
    // without springs every direction answers 1 / m
    forceModel(free, 0, 0);
    solver->getPointImpulseMassMatrix(*free, 1, K);
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(K(a, a), 1 / m, 1e-4 / m);
    forceModel(free, k * L, 0);
    // the same through a position: the nearest point
    UT_DMatrix3 P;
    solver->getImpulseMassMatrix(*free, UT_Vector3(-0.1f, 0.05f, 0), P);
    EXPECT_NEAR(P(0, 0), axial, 1e-3 * axial);

    // a pinned point and a point number past the last give nothing
    for (int pt : {0, 2})
    {
        UT_DMatrix3 Z;
        Z(0, 0) = 7;
        solver->getPointImpulseMassMatrix(*pinned, pt, Z);
        EXPECT_EQ(Z, UT_DMatrix3()) << pt;
    }
    // an object without input geometry: error 2, nothing
    SIM_Object *bare = newObject("bare");
    attachGeometry(bare, "Geometry", makeLine(1, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)));
    myEngine->myErrors.clear();
    UT_DMatrix3 Z;
    solver->getPointImpulseMassMatrix(*bare, 0, Z);
    EXPECT_EQ(Z, UT_DMatrix3());
    ASSERT_EQ(myEngine->myErrors.size(), 1u);
    EXPECT_EQ(myEngine->myErrors[0].code, 2);
    EXPECT_EQ(myEngine->myErrors[0].msg, "InputGeometry");
}

TEST_F(WireSolverTest, ImpactsActInTheFirstSubstepOnlyAndShowAsCollisionForce)
{
    // a free segment without springs: an impulse J along x at point 0 over
    // a substep h is the force J / h, a velocity change J / m
    const fpreal64 m = 3.141592653589793 * 1.0 * 0.005 * 0.005 * 1000;
    SIM_Object *obj = addWire("wire", makeLine(1, UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)));
    forceModel(obj, 0, 0);
    SIM_Impacts *imp = static_cast<SIM_Impacts *>(SIM_Data::castPointerToType(
        obj->createNamedSubData("Impacts", "SIM_Impacts", 0), "SIM_Impacts"));
    const fpreal32 J = 0.002f;
    imp->addPointImpact(UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0), J, 0, -1, -1, -1, 0, 0, 0, 0);
    WireDriver driver(*myEngine, myObjects, 1e-7f);
    ASSERT_TRUE(driver.initialize(false, true));
    const SIM_Time h = 0.01;
    auto state = [&](UT_Vector3 &v, UT_Vector3 &fc) {
        const SIM_Geometry *geo = obj->getGeometry();
        GU_DetailHandle gdh = geo->getGeometry();
        const GU_Detail *gdp = gdh.readLock();
        const GEO_Point *pt = gdp->points()(0);
        v = *pt->castAttribData<UT_Vector3>(
            gdp->pointAttribs().getOffset("v", 12, GB_ATTRIB_VECTOR));
        fc = *pt->castAttribData<UT_Vector3>(
            gdp->pointAttribs().getOffset("fcollision", 12, GB_ATTRIB_VECTOR));
        gdh.unlock(gdp);
    };
    UT_Vector3 v, fc;
    ASSERT_TRUE(driver.substep(0, h, true));
    state(v, fc);
    EXPECT_NEAR(v.x(), J / m, 1e-4 * J / m);
    EXPECT_NEAR(fc.x(), J / h, 1e-4 * J / h);
    // a later substep of the same step leaves the impulse out
    ASSERT_TRUE(driver.substep(h, 2 * h, false));
    state(v, fc);
    EXPECT_NEAR(v.x(), J / m, 1e-4 * J / m);
    EXPECT_EQ(fc, UT_Vector3(0, 0, 0));
}
