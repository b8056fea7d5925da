#ifndef GASPARTICLETESTUTIL_H
#define GASPARTICLETESTUTIL_H

// Particle geometry on objects, an integrator on it and a force operator
// that pushes the points (and can delete some) for the particle tests.

#include "GasTestUtil.h"

#include "GAS_Integrator.h"
#include "GEO_AttributeHandle.h"
#include "UT_Quaternion.h"

// Adds to "force" (and "torque") of every point of "Geometry": "force",
// mass x "gravity", "torque"; deletes the last "deletelast" points.
class GasTestPush : public GAS_SubSolver
{
protected:
    explicit GasTestPush(const SIM_DataFactory *f) : GAS_SubSolver(f) {}
    ~GasTestPush() override {}
    bool solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time) override;
    SIM_DECLARE_DATATYPE(GasTestPush)
};

class GasParticleTest : public GasTest
{
public:
    static UT_Vector3 pos(GU_Detail *gdp, int i);
    static UT_Vector3 vel(GU_Detail *gdp, int i) { return vec(gdp, "v", i); }
    static UT_Vector3 vec(GU_Detail *gdp, const char *name, int i);
    static float flt(GU_Detail *gdp, const char *name, int i);
    static UT_Quaternion quat(GU_Detail *gdp, int i);
    static void setVec(GU_Detail *gdp, const char *name, int i, const UT_Vector3 &v);
    static void setFloat(GU_Detail *gdp, const char *name, int i, float f);
    static float detailFloat(GU_Detail *gdp, const char *name);
    static void addOrientation(GU_Detail *gdp);
    static bool near(const UT_Vector3 &a, const UT_Vector3 &b, float tol)
    {
        return (a - b).length() <= tol;
    }
    static bool finite(const UT_Vector3 &a)
    {
        return std::isfinite(a.x()) && std::isfinite(a.y()) && std::isfinite(a.z());
    }

protected:
    GasParticleTest();

    // "Geometry" on the object: the points with "v", "force", "mass",
    // "pscale" (all points alike) and "density" 1.
    GU_Detail *particles(SIM_Object *obj, const std::vector<UT_Vector3> &p, float mass,
                         float pscale);
    GAS_Integrator *integrator(SIM_Object *obj, int type);
    GasTestPush *push(SIM_Data *parent);

    int myCount = 0;
};

#endif
