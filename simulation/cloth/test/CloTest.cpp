#include "CloTest.h"

#include "CLO_Initialize.h"
#include "SIM_Initialize.h"
#include "SIM_ObjectSolveInfo.h"

void
expectNear(const UT_Vector3 &a, const UT_Vector3 &b, float tol)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], tol) << "component " << i;
}

void
expectNear(const UT_Matrix3 &a, const UT_Matrix3 &b, float tol)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(a(i, j), b(i, j), tol) << "entry " << i << "," << j;
}

CloTest::CloTest()
{
    initializeSIM();
    initializeCLO();
    myEngine = new CloEngine();
}

CloTest::~CloTest()
{
    SIM_ObjectSolveInfo::clearAllSolveInfo();
    for (SIM_Data *d : myHeld)
        d->decrementReferenceCount();
    delete myEngine;
}

SIM_Data *
CloTest::make(const char *type)
{
    SIM_Data *d = myEngine->newData(type);
    EXPECT_NE(d, nullptr) << type;
    if (d)
    {
        d->incrementReferenceCount();
        myHeld.push_back(d);
    }
    return d;
}
