#ifndef RBDTEST_H
#define RBDTEST_H

// A fresh engine per test with the core and the rigid-body types known, and
// helpers for objects with rigid states and geometry.

#include "SIM_Data.h"
#include "SIM_Engine.h"
#include "UT_Vector3.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

class GU_Detail;
class RBD_Object;
class RBD_State;
class SIM_Geometry;
class SIM_Object;

class RbdEngine : public SIM_Engine
{
public:
    RbdEngine() : SIM_Engine(nullptr) {}

protected:
    void addErrorSubclass(const SIM_RootData *, const SIM_Data *, int, const char *,
                          UT_ErrorSeverity) const override
    {
    }
};

class RbdTest : public ::testing::Test
{
protected:
    RbdTest();
    ~RbdTest() override;

    // A new item held by the test.
    SIM_Data *make(const char *type);
    RBD_State *makeState();
    SIM_Object *newObject(const char *name = "obj");
    // A record for a new object that the solver is working on.
    RBD_Object *newRecord(const char *name = "obj");
    // Gives the object geometry data holding gdp (adopted).
    SIM_Geometry *attachGeometry(SIM_Object *object, GU_Detail *gdp);

  public:
    // Points and one closed polygon per list of point numbers.
    static GU_Detail *makeDetail(const std::vector<UT_Vector3> &points,
                                 const std::vector<std::vector<int>> &polys);

  protected:
    // The six unit squares of the unit cube [0, 1]^3.
    static GU_Detail *makeCubeSquares();

    RbdEngine *myEngine;
    std::vector<SIM_Data *> myHeld;
};

void expectNear(const UT_Vector3 &a, const UT_Vector3 &b, fpreal32 tol = 1e-4f);

#endif
