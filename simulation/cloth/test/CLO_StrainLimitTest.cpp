// Strain-rate limiting through the solver instance: limits met with
// momentum kept, failure and its warning at the largest substep count,
// edge marks, held points taking no correction, edges without length.

#include "CloTest.h"

#include "CLO_Forces.h"
#include "CLO_GeometryHandle.h"
#include "CLO_Integrator.h"
#include "CLO_MatrixPattern.h"
#include "CLO_PhysicalParms.h"
#include "CLO_Solver.h"
#include "CLO_SolverInstance.h"
#include "CLO_State.h"
#include "GB_AttributeDict.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GEO_Vertex.h"
#include "GU_Detail.h"
#include "SIM_Object.h"

#include <cmath>
#include <memory>

namespace
{
// Predicted length over start length minus 1 of every triangle side.
float
worstRate(const GU_Detail &gdp, const CLO_Vector &x, const CLO_Vector &v, float h)
{
    float worst = -1;
    for (int i = 0; i < (int)gdp.primitives().entries(); ++i)
    {
        const GEO_Primitive *p = gdp.primitives()(i);
        for (int k = 0; k < 3; ++k)
        {
            const int a = p->getVertex(k).getPt()->getNum();
            const int b = p->getVertex((k + 1) % 3).getPt()->getNum();
            const float start = (x(b) - x(a)).length();
            const float end = (x(b) + h * v(b) - x(a) - h * v(a)).length();
            worst = std::max(worst, end / start - 1);
        }
    }
    return worst;
}
} // namespace

class CloStrainLimit : public CloTest
{
protected:
    // A sheet of 2 x 2 unit squares; point 4 (the middle) moves 0.5 m
    // along +x in the step of 1 s, the others rest.
    void build(bool atMax, int rateIters, GU_Detail *gdp = nullptr)
    {
        myObject = newObject("cloth");
        attachGeometry(myObject, "Geometry", gdp ? gdp : makeSheet(2, 2));
        myObject->createNamedSubData("PhysicalParms", "CLO_PhysicalParms", 0);
        myObject->createNamedSubData("ClothForces", "CLO_Forces_Mix", 0);
        mySolver = static_cast<CLO_Solver *>(
            SIM_Data::castPointerToType(make("CLO_Solver"), "CLO_Solver"));
        mySolver->getOptions().setOptionI("strainrateiter", rateIters);
        myIntegrator = static_cast<const CLO_Integrator *>(
            SIM_Data::castConstPointerToType(make("CLO_Integrator_BW"), "CLO_Integrator"));
        myObjects.append(myObject);
        myHandle = std::make_unique<CLO_GeometryHandle>(myObjects, 0, nullptr);
        myStates.append(static_cast<CLO_State *>(
            SIM_Data::castPointerToType(myObject->getNamedSubData("State"), "CLO_State")));
        myParms.append(static_cast<const CLO_PhysicalParms *>(SIM_Data::castConstPointerToType(
            myObject->getConstNamedSubData("PhysicalParms"), "CLO_PhysicalParms")));
        myForces.append(static_cast<const CLO_Forces *>(SIM_Data::castConstPointerToType(
            myObject->getConstNamedSubData("ClothForces"), "CLO_Forces")));
        CLO_MatrixPattern *pattern = static_cast<CLO_MatrixPattern *>(SIM_Data::castPointerToType(
            myObject->getNamedSubData("State/MatrixPattern"), "CLO_MatrixPattern"));
        myInstance = std::make_unique<CLO_SolverInstance>(
            *myEngine, *mySolver, *myHandle, myFeedback, *myIntegrator, pattern->getPool(),
            myStates, myForces, myParms, atMax, false);
        myInstance->initPosVelAccel(x, v, a);
        myInstance->initDOFs(x, v, a, 0, 1);
        if (v.entries() > 4)
            v(4) = UT_Vector3(0.5f, 0, 0);
    }
    UT_Vector3 momentum() const
    {
        UT_Vector3 p(0, 0, 0);
        for (int i = 0; i < (int)v.entries(); ++i)
            p += myInstance->masses(i) * v(i);
        return p;
    }

    SIM_Object *myObject = nullptr;
    CLO_Solver *mySolver = nullptr;
    const CLO_Integrator *myIntegrator = nullptr;
    SIM_ObjectArray myObjects, myFeedback;
    std::unique_ptr<CLO_GeometryHandle> myHandle;
    UT_PtrArray<CLO_State *> myStates;
    UT_PtrArray<const CLO_PhysicalParms *> myParms;
    UT_PtrArray<const CLO_Forces *> myForces;
    std::unique_ptr<CLO_SolverInstance> myInstance;
    CLO_Vector x, v, a;

    ~CloStrainLimit() override
    {
        myInstance.reset();
        myHandle.reset();
    }
};

// Enough Gauss-Seidel steps bring every side within 1.1 times the 0.1
// limit; corrections are equal and opposite impulses, so momentum stays.
TEST_F(CloStrainLimit, RateLimitIsMetAndMomentumKept)
{
    build(false, 200);
    ASSERT_GT(worstRate(*myInstance->getGdp(), x, v, 1), 0.4f);
    const UT_Vector3 before = momentum();
    EXPECT_EQ(myInstance->limitStrain(x, v, 1, CLO_FAILSTAGE_STRETCH, true, true), 3);
    EXPECT_LE(worstRate(*myInstance->getGdp(), x, v, 1), 0.11f);
    expectNear(momentum(), before, 1e-5f);
    for (int i = 0; i < (int)v.entries(); ++i)
        EXPECT_TRUE(std::isfinite(v(i).x()) && std::isfinite(v(i).y()));
}

// One step cannot fix all four sides of the moving point: the substep
// fails, the sides still too fast are marked with bit value 2; at the
// largest substep count the same is a warning and the result stands.
TEST_F(CloStrainLimit, UnmetRateFailsOrWarnsAtTheLargestCount)
{
    for (bool atMax : {false, true})
    {
        build(atMax, 1);
        EXPECT_EQ(myInstance->limitStrain(x, v, 1, CLO_FAILSTAGE_STRETCH, true, true),
                  atMax ? 3 : 1);
        const GU_Detail *gdp = myInstance->getGdp();
        const int err = gdp->vertexAttribs().getOffset("clotherror", 4, GB_ATTRIB_INT);
        ASSERT_GE(err, 0);
        int marked = 0;
        for (int i = 0; i < (int)gdp->primitives().entries(); ++i)
            for (int k = 0; k < 3; ++k)
                marked += (*gdp->primitives()(i)->getVertex(k).castAttribData<int>(err) & 2) != 0;
        EXPECT_GT(marked, 0);
        myInstance.reset();
        myHandle.reset();
        myObjects.entries(0);
        myStates.entries(0);
        myParms.entries(0);
        myForces.entries(0);
    }
}

// A held point (its whole velocity prescribed) takes no correction; its
// neighbour takes all of it and the held point the reaction.
TEST_F(CloStrainLimit, HeldPointsStayAndTakeTheReaction)
{
    build(false, 200);
    myInstance->dofFilter(0) = UT_Matrix3(0.0f);
    v(4) = UT_Vector3(0, 0, 0);
    v(1) = UT_Vector3(-0.5f, 0, 0);
    EXPECT_EQ(myInstance->limitStrain(x, v, 1, CLO_FAILSTAGE_STRETCH, true, true), 3);
    expectNear(v(0), UT_Vector3(0, 0, 0), 0);
    EXPECT_GT(myInstance->constraintForce(0).length(), 0.0f);
    EXPECT_LE(worstRate(*myInstance->getGdp(), x, v, 1), 0.11f);
}

// Two points at one place give an edge without rest length: it has no
// strain and is left alone instead of dividing by zero.
TEST_F(CloStrainLimit, EdgesWithoutLengthAreLeftAlone)
{
    build(false, 5, makeDetail({{0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}}));
    ASSERT_EQ(v.entries(), 4u);
    v(3) = UT_Vector3(0.5f, 0, 0);
    EXPECT_EQ(myInstance->limitStrain(x, v, 1, CLO_FAILSTAGE_STRETCH, false, true), 3);
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(std::isfinite(v(i)[c])) << i;
    // The edges of point 3 were still limited.
    EXPECT_LT(v(3).x(), 0.5f);
}
