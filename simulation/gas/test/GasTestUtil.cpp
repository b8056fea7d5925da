/*
 * Builds the small world in which the gas tests run. The fixture's constructor registers the types
 * once per process, makes a new engine and clears the recorders' static lists. The helpers then
 * hang fields, points and attributes on objects of that engine, and solve runs one solver on one
 * object. What the solvers saw is read back from the static lists rather than from the solver
 * instances, so a test needs no pointer to them. Points must exist before attributes are written
 * to them or an SDF is placed under their geometry.
 */
#include "GasTestUtil.h"

#include "GAS_Initialize.h"
#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "SIM_DataUtils.h"
#include "SIM_Initialize.h"
#include "SIM_SDF.h"
#include "SIM_SimulationState.h"

#include <limits>

std::vector<GasTestRecorder::Call> GasTestRecorder::theLog;
std::vector<double> GasTestStepper::theSteps;
std::vector<double> GasTestStepper::theStarts;
int GasTestStepper::theRepeats = 0;
UT_DMatrix3 GasTestStepper::theMatrix(0.0);

SIM_IMPLEMENT_DATATYPE(GasTestRecorder, GAS_SubSolver, "Gas Test Recorder",
                       SIM_Data::getEmptyDopDescription())
SIM_IMPLEMENT_DATATYPE(GasTestBoundary, GAS_EnforceBoundary, "Gas Test Boundary",
                       GAS_EnforceBoundary::getDopDescription())
SIM_IMPLEMENT_DATATYPE(GasTestStepper, SIM_Solver, "Gas Test Stepper",
                       SIM_Data::getEmptyDopDescription())

int
GasTestStepper::solveObjectsSubclass(SIM_Engine &, SIM_ObjectArray &, SIM_ObjectArray &,
                                     SIM_ObjectArray &, const SIM_Time &step)
{
    theSteps.push_back(step);
    SIM_Time start;
    // A call without a start-time override records -999, which keeps theStarts the same length as
    // theSteps, so entry i of both belongs to the same call.
    theStarts.push_back(getSubStepTime(start) ? start : -999.0);
    // A negative count is left as it is, so the answer stays 1 however often the solver is called.
    if (theRepeats < 0)
        return 1;
    if (theRepeats > 0)
    {
        // Counts down before answering: theRepeats = 2 gives 1, 1 and then 0, so three steps are
        // recorded.
        --theRepeats;
        return 1;
    }
    return 0;
}

GasTest::GasTest()
{
    // GoogleTest constructs the fixture anew for each test, while the initializer of a static
    // local runs only once, so the types are registered by the first test alone.
    static bool once = [] {
        initializeSIM();
        initializeGAS();
        // Static, because a plain local creator would be destroyed when the lambda returns and
        // take its registration with it.
        static SIM_DataFactoryCreator recorder(GasTestRecorder::createDataFactory);
        static SIM_DataFactoryCreator stepper(GasTestStepper::createDataFactory);
        static SIM_DataFactoryCreator boundary(GasTestBoundary::createDataFactory);
        return true;
    }();
    (void)once;
    // Made after the registration above, so that the engine has the factories of the test types
    // too.
    myEngine = new SIM_Engine(nullptr);
    // The lists are static and would otherwise still hold the calls of the test before.
    GasTestRecorder::theLog.clear();
    GasTestStepper::theSteps.clear();
    GasTestStepper::theStarts.clear();
    GasTestStepper::theRepeats = 0;
}

GasTest::~GasTest() { delete myEngine; }

SIM_Object *
GasTest::object()
{
    return myEngine->addSimulationObject(false);
}

SIM_ScalarField *
GasTest::scalar(SIM_Object *obj, const char *name, const UT_Vector3 &div, const UT_Vector3 &size,
                const UT_Vector3 &t, float initial)
{
    SIM_ScalarField *f = add<SIM_ScalarField>(obj, name, "SIM_ScalarField");
    f->getOptions().setOptionF("initialvalue", initial);
    f->getOptions().setOptionI("uniformvoxels", 0);
    f->getOptions().setOptionV3("size", size);
    f->getOptions().setOptionV3("div", div);
    f->getOptions().setOptionV3("t", t);
    return f;
}

SIM_VectorField *
GasTest::vector(SIM_Object *obj, const char *name, const UT_Vector3 &div, const UT_Vector3 &size,
                bool faces, const UT_Vector3 &t)
{
    SIM_VectorField *f = add<SIM_VectorField>(obj, name, "SIM_VectorField");
    f->getOptions().setOptionI("voxelsample", faces ? 1 : 0);
    f->getOptions().setOptionI("uniformvoxels", 0);
    f->getOptions().setOptionV3("size", size);
    f->getOptions().setOptionV3("div", div);
    f->getOptions().setOptionV3("t", t);
    return f;
}

GU_Detail *
GasTest::points(SIM_Object *obj, const char *name, const std::vector<UT_Vector3> &pos)
{
    SIM_GeometryCopy *geo = add<SIM_GeometryCopy>(obj, name, "SIM_GeometryCopy");
    GU_Detail *gdp = new GU_Detail;
    for (const UT_Vector3 &p : pos)
        gdp->insertPoint()->setPos(p);
    // The geometry is handed over and not deleted here; the returned pointer lets the caller add
    // attributes to the same points.
    geo->setOwnGeometry(gdp);
    return gdp;
}

// Point i gets values[i], so there may be no more values than points. With fewer, the remaining
// points keep the default: two values on three points leave the third at 0.
void
GasTest::addFloat(GU_Detail *gdp, const char *attrib, const std::vector<float> &values)
{
    const float zero = 0;
    gdp->pointAttribs().append(attrib, 4, GB_ATTRIB_FLOAT, &zero);
    GEO_AttributeHandle h = gdp->getPointAttribute(attrib);
    for (size_t i = 0; i < values.size(); ++i)
    {
        h.setElement(gdp->points()((int)i));
        h.setF(values[i]);
    }
}

void
GasTest::addVector(GU_Detail *gdp, const char *attrib, const std::vector<UT_Vector3> &values)
{
    const float zero[3] = {0, 0, 0};
    // The size is in bytes: three floats of 4 make 12.
    gdp->pointAttribs().append(attrib, 12, GB_ATTRIB_VECTOR, zero);
    GEO_AttributeHandle h = gdp->getPointAttribute(attrib);
    for (size_t i = 0; i < values.size(); ++i)
    {
        h.setElement(gdp->points()((int)i));
        h.setV3(values[i]);
    }
}

void
GasTest::setDetailFloat(GU_Detail *gdp, const char *attrib, float value)
{
    gdp->attribs().append(attrib, 4, GB_ATTRIB_FLOAT, &value);
    GEO_AttributeHandle h = gdp->getDetailAttribute(attrib);
    h.setDetailElement();
    h.setF(value);
}

SIM_ObjectArray
GasTest::objects()
{
    SIM_ObjectArray all;
    const SIM_ObjectArray &objs = myEngine->getSimulationObjects().getObjects();
    for (unsigned i = 0; i < objs.entries(); ++i)
        all.uniqueSortedInsert(objs(i));
    return all;
}

// Returns the solver's own answer, such as the 1 or 0 of GasTestStepper. One empty array serves as
// both of the other object lists.
int
GasTest::solve(SIM_Data *solver, SIM_Object *obj, double step)
{
    SIM_ObjectArray objs, none;
    objs.uniqueSortedInsert(obj);
    return static_cast<SIM_Solver *>(SIM_Data::castPointerToType(solver, "SIM_Solver"))
        ->solveObjects(*myEngine, objs, none, none, step);
}

// The voxels are visited in a fixed order, so an equally seeded generator gives the same field
// again. The NaN draw is made only when nans is set, so the two settings use up the generator
// differently and their values do not match.
void
randomizeField(SIM_RawField *f, bool nans, std::mt19937 &random)
{
    UT_VoxelArrayF &a = *f->fieldNC();
    std::uniform_real_distribution<float> value(-2, 2);
    for (int z = 0; z < a.getZRes(); ++z)
        for (int y = 0; y < a.getYRes(); ++y)
            for (int x = 0; x < a.getXRes(); ++x)
            {
                float v = random() % 5 == 0 ? 0.0f : value(random);
                // This draw can also replace a zero, so with nans about 1/5 x 6/7, or 17%, of the
                // voxels stay zero from the draw above.
                if (nans && random() % 7 == 0)
                    v = std::numeric_limits<float>::quiet_NaN();
                a.setValue(x, y, z, v);
            }
}

// The points lie at plus and minus radius along each axis: centre (1, 0, 0) and radius 2 give x =
// -1 and 3, and -2 and 2 on the other axes. Their bounding box is thus a cube about the centre.
SIM_Object *
GasTest::sphereVolume(const UT_Vector3 &centre, float radius)
{
    SIM_Object *o = object();
    std::vector<UT_Vector3> pts;
    for (int a = 0; a < 3; ++a)
        for (float s : {-radius, radius})
        {
            UT_Vector3 p = centre;
            p[a] += s;
            pts.push_back(p);
        }
    points(o, "Geometry", pts);
    // The SDF becomes subdata of the geometry, so points must have created "Geometry" first.
    SIM_SDF *sdf = add<SIM_SDF>(o->getNamedSubData("Geometry"), "Volume", "SIM_SDF");
    sdf->getOptions().setOptionI("mode", 3);
    return o;
}
