#ifndef CLOTEST_H
#define CLOTEST_H

// A fresh engine per test with the core and the cloth types known.

#include "SIM_Data.h"
#include "SIM_Engine.h"
#include "UT_Matrix3.h"
#include "UT_Vector3.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

class CLO_MatrixPattern;
class GU_Detail;
class SIM_Geometry;
class SIM_Object;

class CloEngine : public SIM_Engine
{
public:
    CloEngine() : SIM_Engine(nullptr) {}

protected:
    void addErrorSubclass(const SIM_RootData *, const SIM_Data *, int, const char *,
                          UT_ErrorSeverity) const override
    {
    }
};

class CloTest : public ::testing::Test
{
protected:
    CloTest();
    ~CloTest() override;

    // A new item held by the test.
    SIM_Data *make(const char *type);
    template <typename T> T *makeAs(const char *type)
    {
        return static_cast<T *>(SIM_Data::castPointerToType(make(type), type));
    }
    CLO_MatrixPattern *makePattern() { return makeAs<CLO_MatrixPattern>("CLO_MatrixPattern"); }
    // A solving object with a cloth "State".
    SIM_Object *newObject(const char *name);
    // Geometry data of that name holding gdp (adopted).
    SIM_Geometry *attachGeometry(SIM_Object *object, const char *name, GU_Detail *gdp);
    // A hard (or spring) tie from point p of a to point q of b.
    void tie(SIM_Object *a, int p, SIM_Object *b, int q, const char *reltype = "SIM_ConRelHard");

public:
    // Points and one closed polygon per list of point numbers.
    static GU_Detail *makeDetail(const std::vector<UT_Vector3> &points,
                                 const std::vector<std::vector<int>> &polys);
    // An nx x ny grid of unit squares in the xy plane, each split into the
    // triangles (a, b, e) and (a, e, d) (a lower left, e upper right).
    static GU_Detail *makeSheet(int nx, int ny, float size = 1);

protected:
    int myTies = 0;

    CloEngine *myEngine;
    std::vector<SIM_Data *> myHeld;
};

void expectNear(const UT_Vector3 &a, const UT_Vector3 &b, float tol = 1e-5f);
void expectNear(const UT_Matrix3 &a, const UT_Matrix3 &b, float tol = 1e-5f);

#endif
