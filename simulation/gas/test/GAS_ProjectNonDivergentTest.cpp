#include "GasTestUtil.h"

#include "GAS_ProjectNonDivergent.h"
#include "GEO_Point.h"
#include "SIM_IndexField.h"

namespace
{
class GAS_ProjectNonDivergentTest : public GasTest
{
protected:
    GAS_ProjectNonDivergentTest() : myObj(object())
    {
        myOp = add<GAS_ProjectNonDivergent>(myObj, "Project", "GAS_ProjectNonDivergent");
    }
    static UT_Vector3 v(GU_Detail &gdp, int i)
    {
        GEO_AttributeHandle h = gdp.getPointAttribute("v");
        h.setElement(gdp.points()(i));
        return h.getV3();
    }
    SIM_Object *myObj;
    GAS_ProjectNonDivergent *myOp;
};

// Two particles that see each other, each with a virtual free-surface
// neighbour of weight 5 one unit away from the other.  By hand: b = (-1,
// -1), A = [[6, -1], [-1, 6]], so both pressures are -1/5 and the
// corrections c_A = 5 (0 - x_A)(-1, 0, 0) = (-1, 0, 0) and c_B = (1, 0, 0):
// the two velocities are exchanged.
TEST_F(GAS_ProjectNonDivergentTest, ParticlePairAgainstItsHandSolution)
{
    GU_Detail gdp;
    gdp.insertPoint()->setPos(UT_Vector3(0, 0, 0));
    gdp.insertPoint()->setPos(UT_Vector3(1, 0, 0));
    gdp.insertPoint()->setPos(UT_Vector3(10, 0, 0)); // alone
    addFloat(&gdp, "pscale", {0.6f, 0.6f, 0.5f});
    addVector(&gdp, "v", {UT_Vector3(1, 0, 0), UT_Vector3(0, 0, 0), UT_Vector3(0, 3, 0)});
    myOp->projectToNonDivergent(&gdp);
    EXPECT_NEAR(v(gdp, 0).x(), 0, 1e-5);
    EXPECT_NEAR(v(gdp, 1).x(), 1, 1e-5);
    EXPECT_NEAR(v(gdp, 0).y(), 0, 1e-6);
    // A particle without neighbours has its virtual one at its own place:
    // zero directions, pressure 0, velocity unchanged.
    EXPECT_EQ(v(gdp, 2), UT_Vector3(0, 3, 0));
}

TEST_F(GAS_ProjectNonDivergentTest, MissingInputsChangeNothing)
{
    GU_Detail gdp;
    myOp->projectToNonDivergent(&gdp); // no attributes, no points
    gdp.insertPoint()->setPos(UT_Vector3(0, 0, 0));
    addVector(&gdp, "v", {UT_Vector3(1, 2, 3)});
    myOp->projectToNonDivergent(&gdp); // no pscale
    EXPECT_EQ(v(gdp, 0), UT_Vector3(1, 2, 3));

    EXPECT_TRUE(myOp->solveGas(*myEngine, myObj, 0, 0.1)); // no velocity field
}

TEST_F(GAS_ProjectNonDivergentTest, OperatorProjectsIntoThePressureField)
{
    SIM_VectorField *vel = vector(myObj, "vel", UT_Vector3(8, 8, 8), UT_Vector3(1, 1, 1), true);
    // A source in the middle: velocity pointing out of one face.
    vel->getField(0)->fieldNC()->setValue(4, 4, 4, 1);
    SIM_ScalarField *p = scalar(myObj, "pressure", UT_Vector3(2, 2, 2), UT_Vector3(1, 1, 1));
    myOp->getOptions().setOptionS("velocity", "vel");
    myOp->getOptions().setOptionS("pressure", "pressure");
    EXPECT_TRUE(myOp->solveGas(*myEngine, myObj, 0, 0.1));
    // The pressure takes the velocity's layout and the face divergence is
    // gone within the solve's tolerance.
    EXPECT_EQ(p->getField()->field()->getXRes(), 8);
    double worst = 0;
    const SIM_RawField *vx = vel->getField(0), *vy = vel->getField(1), *vz = vel->getField(2);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            for (int z = 0; z < 8; ++z)
            {
                const double div = at(vx, x + 1, y, z) - at(vx, x, y, z) + at(vy, x, y + 1, z) -
                                   at(vy, x, y, z) + at(vz, x, y, z + 1) - at(vz, x, y, z);
                worst = std::max(worst, std::fabs(div));
            }
    EXPECT_LT(worst, 0.01);
}
} // namespace
