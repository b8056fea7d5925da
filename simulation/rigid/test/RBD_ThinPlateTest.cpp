// Thin plates against a thin-plate ground through an engine.

#include "RbdSceneTest.h"

#include "GU_Detail.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "SIM_OptionsUser.h"

#include <vector>

namespace
{
class RBD_ThinPlateTest : public RbdSceneTest
{
protected:
    static void labelThinPlate(SIM_Object *o)
    {
        SIM_Data *c = o->createNamedSubData("Colliders", "SIM_ColliderLabel", 0);
        ASSERT_NE(c, nullptr);
        dynamic_cast<SIM_OptionsUser *>(c)->getOptions().setOptionS("colliderlabel", "ThinPlate");
    }
    // A flat 1 x 1 sheet through its own origin, normal up, as 4 x 4 quads.
    static GU_Detail *makeSheet()
    {
        const int n = 4;
        std::vector<UT_Vector3> pts;
        std::vector<std::vector<int>> polys;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                pts.emplace_back((fpreal32)i / n - 0.5f, 0, (fpreal32)j / n - 0.5f);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
            {
                const int a = j * (n + 1) + i;
                polys.push_back({a, a + n + 1, a + n + 2, a + 1});
            }
        return makeDetail(pts, polys);
    }
    // A still sheet at the given height over a thin-plate ground at 0.
    void sheetScene(fpreal32 height, bool gravity)
    {
        start([this, height, gravity] {
            labelThinPlate(addGround());
            Body b;
            b.name = "sheet";
            b.t = UT_Vector3(0, height, 0);
            b.bounce = 0;
            b.gravity = gravity;
            SIM_Object *o = addBox(b);
            static_cast<SIM_Geometry *>(
                SIM_Data::castPointerToType(o->getNamedSubData("Geometry"), "SIM_Geometry"))
                ->setOwnGeometry(makeSheet());
            labelThinPlate(o);
            collideAll();
        });
    }
};

// A still sheet within the plates' thickness (0.001 each) of the ground,
// with penetration passes on. A thin-plate record is sorted by its event
// time, which is no depth: the sheet is only ever moved by the separation
// of its contact points, never by the time (which pushed it 0.1 up at the
// first step and through the ground once the clock was past 0.1).
TEST_F(RBD_ThinPlateTest, PenetrationPassMovesBySeparationNotTime)
{
    mySolverOptions = {{"resolvepenetration", 1}};
    sheetScene(0.001f, false);
    for (int f = 1; f <= 31; f += 6)
    {
        stepTo(f);
        const fpreal32 y = origin("sheet").y();
        EXPECT_GE(y, 0.001f - 1e-6f) << "frame " << f;
        // pushed out to the edge of the thickness band at most, once
        EXPECT_LE(y, 0.0045f) << "frame " << f;
        EXPECT_LT(velocity("sheet").length(), 1e-5f) << "frame " << f;
    }
    EXPECT_EQ(myEngine->myErrorCount, 0);
}
} // namespace
