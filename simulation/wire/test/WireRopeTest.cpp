/*
 * Lets soft ropes settle under gravity and compares the final shape with the known static one: a
 * straight vertical line for one pinned end, a catenary for two. Each test adds the wire, gives it
 * forces through rope(), fixes points through pin(), and only then calls run(), whose driver sets
 * up the objects and steps them. The positions are read back afterwards. Drag takes out the swing,
 * so the end state can be checked against statics.
 */
#include "WireDriver.h"
#include "WireScene.h"

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "SIM_ConAnchor.h"
#include "SIM_Constraint.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "SIM_OptionsUser.h"
#include "WIRE_ForceModel.h"

#include <cmath>
#include <vector>

namespace
{
const char *const thePointPos = "SIM_ConAnchorObjPointNumPos";
const char *const theWorldPos = "SIM_ConAnchorWorldSpacePos";

// Arc length L of the catenary y = a cosh(x / a) over a span S:
// 2 a sinh(S / (2 a)) = L, solved for a.
fpreal64
catenaryParameter(fpreal64 S, fpreal64 L)
{
    // Needs 0 < S < L. The arc length falls as a grows, so a length above L means a is too small
    // and raises the lower bound. For S = 1.2 and L = 2 the first try a = 1 gives about 1.27,
    // which is too short, so hi becomes 1.
    fpreal64 lo = 1e-3, hi = 1e3;
    for (int i = 0; i < 200; ++i)
    {
        // The geometric mean halves the bracket on a logarithmic scale, which suits bounds six
        // powers of ten apart.
        const fpreal64 a = std::sqrt(lo * hi);
        if (2 * a * std::sinh(S / (2 * a)) > L)
            lo = a;
        else
            hi = a;
    }
    return std::sqrt(lo * hi);
}
} // namespace

class WireRopeTest : public WireSceneTest
{
protected:
    // A soft rope with gravity and drag that settles it.
    void rope(SIM_Object *obj)
    {
        UT_Options &o = static_cast<WIRE_ForceModel *>(
                            SIM_Data::castPointerToType(
                                subData(obj, "ForceModel", "WIRE_ForceModel"), "WIRE_ForceModel"))
                            ->getOptions();
        o.setOptionF("klinear", 1000);
        o.setOptionF("damplinear", 1);
        o.setOptionF("kangular", 0.0005);
        o.setOptionF("dampangular", 0.0001);
        // A failing ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_NE(obj->createNamedSubData("Forces/Gravity", "SIM_ForceGravity", 0), nullptr);
        SIM_Data *drag = obj->createNamedSubData("Forces/Drag", "SIM_ForceDrag", 0);
        ASSERT_NE(drag, nullptr);
        UT_Options &d = dynamic_cast<SIM_OptionsUser *>(drag)->getOptions();
        d.setOptionF("forcescale", 0.05);
        // Drag is left to act on the motion of the points, not on their turning.
        d.setOptionF("torquescale", 0);
    }
    void pin(SIM_Object *obj, int point, const UT_Vector3 &at)
    {
        SIM_Constraint *c = constrain("SIM_ConRelHard", obj, point, thePointPos, theWorldPos);
        goal(c)->getOptions().setOptionV3("t", at);
        // The target stands still, so the pin asks for zero velocity as well as a fixed place.
        goal(c)->getOptions().setOptionV3("vel", UT_Vector3(0, 0, 0));
    }
    void run(int substeps, SIM_Time h)
    {
        // the settled shape does not hang on the solve tolerance; a loose
        // one keeps the scenes short
        WireDriver driver(*myEngine, myObjects, 1e-2f);
        ASSERT_TRUE(driver.initialize());
        // Passing true each time makes every substep count as the first of its own step. The 300
        // substeps of 1/96 used below cover 3.125 seconds.
        for (int i = 0; i < substeps; ++i)
            ASSERT_TRUE(driver.substep(i * h, (i + 1) * h, true)) << i;
    }
    std::vector<UT_Vector3> positions(SIM_Object *obj)
    {
        const SIM_Geometry *geo = static_cast<const SIM_Geometry *>(
            SIM_Data::castConstPointerToType(obj->getConstNamedSubData("Geometry"),
                                             "SIM_Geometry"));
        GU_DetailHandle gdh = geo->getGeometry();
        const GU_Detail *gdp = gdh.readLock();
        // Copies the positions while the read lock is held, so the result stays valid after the
        // unlock.
        std::vector<UT_Vector3> out;
        for (int i = 0; i < gdp->points().entries(); ++i)
        {
            const UT_Vector4 &p = gdp->points()(i)->getPos();
            out.emplace_back(p.x(), p.y(), p.z());
        }
        gdh.unlock(gdp);
        return out;
    }
};

TEST_F(WireRopeTest, RopePinnedAtOneEndHangsStraightDown)
{
    // 20 segments of 0.1 start straight, 60 degrees from the vertical
    const fpreal32 tilt = 1.0471976f;
    SIM_Object *obj = addWire(
        "rope", makeLine(20, UT_Vector3(0, 0, 0),
                         UT_Vector3(0.1f * std::sin(tilt), -0.1f * std::cos(tilt), 0)));
    rope(obj);
    pin(obj, 0, UT_Vector3(0, 0, 0));
    run(300, 1.0 / 96);
    const std::vector<UT_Vector3> p = positions(obj);
    ASSERT_EQ(p.size(), 21u);
    for (size_t i = 0; i < p.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(p[i].x()) && std::isfinite(p[i].y()) && std::isfinite(p[i].z()));
        EXPECT_NEAR(p[i].x(), 0, 0.02) << i;
        EXPECT_NEAR(p[i].z(), 0, 0.02) << i;
        if (i > 0)
        {
            // Each point must lie below the one before it, which rules out a rope folded back on
            // itself.
            EXPECT_LT(p[i].y(), p[i - 1].y()) << i;
            // The tolerance leaves room for the stretch under load, which is largest at the top at
            // about 0.0003.
            EXPECT_NEAR((p[i] - p[i - 1]).length(), 0.1, 0.001) << i;
        }
    }
    // the top segment carries the weight below it: 39 segment masses (every
    // segment gives both its ends pi L (w/2)^2 rho), over k = klinear / L
    const fpreal64 m = 3.141592653589793 * 0.1 * 0.005 * 0.005 * 1000;
    // Points 1 to 19 carry two segment masses each and point 20 carries one: 38 + 1 = 39. With m
    // about 0.00785 the load is about 3.0, and over k = 10000 the stretch is about 0.0003.
    const fpreal64 stretch = 39 * m * 9.80665 / (1000 / 0.1);
    EXPECT_NEAR((p[1] - p[0]).length() - 0.1, stretch, 0.05 * stretch);
}

TEST_F(WireRopeTest, RopePinnedAtBothEndsSettlesToTheCatenary)
{
    // length 2 over a span of 1.2, starting as a V of the right length
    const int n = 20;
    const fpreal64 L = 2.0, S = 1.2;
    // Half the length is 1 and half the span 0.6, so the V is 0.8 deep. One segment then spans
    // 0.06 across and 0.08 down, exactly the 0.1 of the straight input.
    const fpreal32 depth = fpreal32(std::sqrt(L * L / 4 - S * S / 4));
    std::vector<UT_Vector3> v;
    WirePrim prim{{}, false};
    for (int i = 0; i <= n; ++i)
    {
        const fpreal32 t = fpreal32(i) / n;
        v.emplace_back(fpreal32(S) * t, -depth * (1 - std::fabs(2 * t - 1)), 0.0f);
        prim.points.push_back(i);
    }
    SIM_Object *obj = addWire("rope", makeLine(n, UT_Vector3(0, 0, 0), UT_Vector3(0.1f, 0, 0)),
                              makeWire(v, {prim}));
    rope(obj);
    pin(obj, 0, UT_Vector3(0, 0, 0));
    pin(obj, n, UT_Vector3(fpreal32(S), 0, 0));
    run(300, 1.0 / 96);
    const fpreal64 a = catenaryParameter(S, L);
    const std::vector<UT_Vector3> p = positions(obj);
    for (size_t i = 0; i < p.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(p[i].x()) && std::isfinite(p[i].y()) && std::isfinite(p[i].z()));
        const fpreal64 x = p[i].x();
        // The curve is shifted to pass through both pins, y = 0 at x = 0 and x = S. Here a is
        // about 0.326 and the lowest point about -0.726, so the rope has to rise from the V's
        // -0.8. Using the point's own x tests the shape, not where each point sits along it.
        const fpreal64 y = a * std::cosh((x - S / 2) / a) - a * std::cosh(S / (2 * a));
        EXPECT_NEAR(p[i].y(), y, 0.01 * S) << i;
        EXPECT_NEAR(p[i].z(), 0, 0.01 * S) << i;
    }
}
