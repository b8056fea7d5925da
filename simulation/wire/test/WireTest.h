#ifndef WIRETEST_H
#define WIRETEST_H

// A fresh engine per test with the core and wire types known, and helpers
// for wire objects: polyline geometry, input geometry and parameters.

#include "SIM_Engine.h"
#include "UT_Vector3.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

class GU_Detail;
class SIM_Data;
class SIM_Object;

class WireEngine : public SIM_Engine
{
public:
    WireEngine() : SIM_Engine(nullptr) {}

    struct Error
    {
        int code;
        std::string msg;
        int severity;
    };
    mutable std::vector<Error> myErrors;

protected:
    void addErrorSubclass(const SIM_RootData *, const SIM_Data *, int code, const char *msg,
                          UT_ErrorSeverity severity) const override
    {
        myErrors.push_back({code, msg ? msg : "", int(severity)});
    }
};

struct WirePrim
{
    std::vector<int> points;
    bool closed;
};

class WireTest : public ::testing::Test
{
protected:
    WireTest();
    ~WireTest() override;

    SIM_Object *newObject(const char *name = "wire");
    // Points and one open or closed polygon per list.
    static GU_Detail *makeWire(const std::vector<UT_Vector3> &points,
                               const std::vector<WirePrim> &prims);
    // A straight open polyline of n segments from start, each step long.
    static GU_Detail *makeLine(int n, const UT_Vector3 &start, const UT_Vector3 &step);
    // Geometry data of the name on the object, owning gdp.
    void attachGeometry(SIM_Object *object, const char *name, GU_Detail *gdp);
    // The object's sub-data of that name and type, made when missing.
    SIM_Data *subData(SIM_Object *object, const char *name, const char *type);

    // Adds a float attribute of the class (0 point, 1 vertex, 2 primitive,
    // 3 detail) filled with value.
    static void addFloat(GU_Detail *gdp, int cls, const char *name, fpreal32 value);
    static void addPointVector(GU_Detail *gdp, const char *name, const UT_Vector3 &value);

    WireEngine *myEngine;
};

void expectNear(const UT_Vector3 &a, const UT_Vector3 &b, fpreal32 tol = 1e-5f);

#endif
