#include "SIM_FieldDataTestUtil.h"

#include "SIM_FieldTestUtil.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"

namespace
{
struct Parms
{
    float bounce, friction, dynamicFriction;
};

void
physParms(const UT_Vector3 &, void *data, float &b, float &f, float &g)
{
    const Parms &p = *static_cast<const Parms *>(data);
    b = p.bounce;
    f = p.friction;
    g = p.dynamicFriction;
}

UT_Vector3
colliderVelocity(const UT_Vector3 &, void *data)
{
    return *static_cast<const UT_Vector3 *>(data);
}

// Sets the faces of component a in the column of cells x = 0 (faces x 0
// and 1 for a = 0) to value.
void
setWallColumn(SIM_VectorField &v, int a, float value)
{
    UT_VoxelArrayF &u = *v.getField(a)->fieldNC();
    for (int z = 0; z < u.getZRes(); ++z)
        for (int y = 0; y < u.getYRes(); ++y)
            for (int x = 0; x < (a == 0 ? 2 : 1); ++x)
                u.setValue(x, y, z, value);
}
} // namespace

class SIM_VectorFieldBoundaryTest : public SIM_FieldDataTest
{
protected:
    SIM_VectorField *faceField(bool closed, int sample = 1)
    {
        SIM_VectorField *v = make<SIM_VectorField>("SIM_VectorField");
        v->getOptions().setOptionB("closedends", closed);
        v->getOptions().setOptionV3("div", UT_Vector3(4, 4, 4));
        v->getOptions().setOptionI("voxelsample", sample);
        return v;
    }
};

TEST_F(SIM_VectorFieldBoundaryTest, WallCases)
{
    struct Case
    {
        const char *what;
        bool closed;
        float vx, vy;
        Parms parms;
        float wallFace, innerFace, tangential;
    } cases[] = {
        // Into the -x wall at 2: stopped, or bounced back at 2.
        {"stop", true, -2, 0, {0, 0, 0}, 0, -2, 0},
        {"bounce", true, -2, 0, {1, 0, 0}, 2, -2, 0},
        // Moving away: untouched.
        {"away", true, 2, 0, {1, 0, 0}, 2, 2, 0},
        // Sliding at 1 and approaching at 0.5: d = 0.5 < |r| = 1 slows the
        // slide to 0.5; friction 3 sticks.
        {"slide", true, -0.5f, 1, {0, 1, 1}, 0, -0.5f, 0.5f},
        {"stick", true, -0.5f, 1, {0, 3, 1}, 0, -0.5f, 0},
        // No walls and no collider: nothing changes.
        {"open", false, -2, 1, {1, 1, 1}, -2, -2, 1},
    };
    for (const Case &c : cases)
    {
        SIM_VectorField *v = faceField(c.closed);
        setWallColumn(*v, 0, c.vx);
        setWallColumn(*v, 1, c.vy);
        Parms parms = c.parms;
        UT_Vector3 still(0, 0, 0);
        v->enforceVelBoundary(nullptr, colliderVelocity, &still, physParms, &parms);
        const UT_VoxelArrayF &u = *v->getField(0)->field();
        EXPECT_FLOAT_EQ(u(0, 1, 1), c.wallFace) << c.what;
        // Face x 1 lies against an untouched fluid cell: kept.
        EXPECT_FLOAT_EQ(u(1, 1, 1), c.innerFace) << c.what;
        // Face y 2 between two corrected cells (0, 1, 1) and (0, 2, 1).
        EXPECT_FLOAT_EQ((*v->getField(1)->field())(0, 2, 1), c.tangential) << c.what;
    }
}

TEST_F(SIM_VectorFieldBoundaryTest, MovingCollider)
{
    for (float colliderSpeed : {0.0f, 0.5f})
    {
        SIM_VectorField *v = faceField(false);
        SIM_ScalarField *collision = make<SIM_ScalarField>("SIM_ScalarField");
        collision->getOptions().setOptionV3("div", UT_Vector3(4, 4, 4));
        // Cells x 2 and 3 lie inside the collider; its gradient points +x.
        simFill(*collision->getField(), [](const UT_Vector3 &p) { return p.x(); });
        v->getField(0)->fieldNC()->constant(2.0f);
        Parms parms = {0, 0, 0};
        UT_Vector3 velocity(colliderSpeed, 0, 0);
        v->enforceVelBoundary(collision, colliderVelocity, &velocity, physParms, &parms);
        const UT_VoxelArrayF &u = *v->getField(0)->field();
        // The face between the fluid cell 1 and the collider cell 2 takes
        // the corrected velocity; faces between fluid cells stay.
        EXPECT_FLOAT_EQ(u(2, 1, 1), colliderSpeed);
        EXPECT_FLOAT_EQ(u(1, 1, 1), 2.0f);
        EXPECT_FLOAT_EQ(u(3, 1, 1), 2.0f);
    }
}

TEST_F(SIM_VectorFieldBoundaryTest, OnlyFaceSampledFieldsChange)
{
    // Other samplings have no faces between cells: left alone.
    for (int sample : {0, 2, 3})
    {
        SIM_VectorField *v = faceField(true, sample);
        v->getField(0)->fieldNC()->constant(-2.0f);
        const UT_VoxelArrayF before = *v->getField(0)->field();
        Parms parms = {1, 0, 0};
        UT_Vector3 still(0, 0, 0);
        v->enforceVelBoundary(nullptr, colliderVelocity, &still, physParms, &parms);
        EXPECT_TRUE(simSameBits(before, *v->getField(0)->field())) << sample;
    }
}
