#ifndef GASTESTUTIL_H
#define GASTESTUTIL_H

// An engine with the gas types and two recording solvers, and helpers that
// put fields and particles on objects.

#include "GAS_EnforceBoundary.h"
#include "GAS_SubSolver.h"
#include "GB_AttribType.h"
#include "GU_Detail.h"
#include "SIM_Engine.h"
#include "SIM_GeometryCopy.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"
#include "UT_Vector3.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

// Records every solveGas call (object id, start, step).
class GasTestRecorder : public GAS_SubSolver
{
public:
    struct Call
    {
        int myObject;
        double myTime, myStep;
    };
    static std::vector<Call> theLog;

protected:
    explicit GasTestRecorder(const SIM_DataFactory *f) : GAS_SubSolver(f) {}
    ~GasTestRecorder() override {}
    bool solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time time, SIM_Time step) override
    {
        theLog.push_back({obj->getObjectId(), (double)time, (double)step});
        return false;
    }
    SIM_DECLARE_DATATYPE(GasTestRecorder)
};

// A solver run by the substep driver: records its steps and start-time
// overrides, and asks for a repeat while theRepeats is positive (always
// when it is negative).
class GasTestStepper : public SIM_Solver, public SIM_OptionsUser
{
public:
    static std::vector<double> theSteps, theStarts;
    static int theRepeats;
    static UT_DMatrix3 theMatrix;

protected:
    explicit GasTestStepper(const SIM_DataFactory *f) : SIM_Solver(f), SIM_OptionsUser(this) {}
    ~GasTestStepper() override {}
    int solveObjectsSubclass(SIM_Engine &, SIM_ObjectArray &, SIM_ObjectArray &,
                             SIM_ObjectArray &, const SIM_Time &step) override;
    void getImpulseMassMatrixSubclass(const SIM_Object &, const UT_Vector3 &,
                                      UT_DMatrix3 &m) const override
    {
        m = theMatrix;
    }
    SIM_DECLARE_DATATYPE(GasTestStepper)
};

// The boundary operator with its callback context open to the tests.
class GasTestBoundary : public GAS_EnforceBoundary
{
public:
    void setContext(SIM_Engine *engine, SIM_Object *obj, const SIM_IndexField *index,
                    bool physparms)
    {
        myEngine = engine;
        myObject = obj;
        myIndexField = index;
        myUsePhysParms = physparms;
    }
    bool contextCleared() const { return !myEngine && !myObject && !myIndexField; }

protected:
    explicit GasTestBoundary(const SIM_DataFactory *f) : GAS_EnforceBoundary(f) {}
    ~GasTestBoundary() override {}
    SIM_DECLARE_DATATYPE(GasTestBoundary)
};

// Fills the field from random: a fifth zeros, the rest in [-2, 2), and
// with nans a seventh of the voxels NaN.
void randomizeField(SIM_RawField *f, bool nans, std::mt19937 &random);

class GasTest : public ::testing::Test
{
public:
    static void addFloat(GU_Detail *gdp, const char *attrib, const std::vector<float> &values);
    static void addVector(GU_Detail *gdp, const char *attrib,
                          const std::vector<UT_Vector3> &values);
    static void setDetailFloat(GU_Detail *gdp, const char *attrib, float value);

protected:
    GasTest();
    ~GasTest() override;

    SIM_Object *object();
    template <typename T> T *add(SIM_Data *parent, const char *path, const char *type)
    {
        return static_cast<T *>(
            SIM_Data::castPointerToType(parent->createNamedSubData(path, type, 0), type));
    }
    // A field of div voxels over size, centred at t.
    SIM_ScalarField *scalar(SIM_Object *obj, const char *name, const UT_Vector3 &div,
                            const UT_Vector3 &size, const UT_Vector3 &t = UT_Vector3(0, 0, 0),
                            float initial = 0);
    SIM_VectorField *vector(SIM_Object *obj, const char *name, const UT_Vector3 &div,
                            const UT_Vector3 &size, bool faces = false,
                            const UT_Vector3 &t = UT_Vector3(0, 0, 0));
    // Geometry "name" on the object with the points and the listed float
    // point attributes (one value per point) and a "v" when vels is given.
    GU_Detail *points(SIM_Object *obj, const char *name, const std::vector<UT_Vector3> &pos);
    // A new object whose "Geometry" holds the six axis points of the sphere
    // and a "Volume" SDF of them as a sphere.
    SIM_Object *sphereVolume(const UT_Vector3 &centre, float radius);
    static void fill(SIM_RawField *f, float value) { f->fieldNC()->constant(value); }
    static float at(const SIM_RawField *f, int x, int y, int z) { return (*f->field())(x, y, z); }

    SIM_ObjectArray objects();
    int solve(SIM_Data *solver, SIM_Object *obj, double step);

    SIM_Engine *myEngine;
};

#endif
