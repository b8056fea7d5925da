/*
 * Common base of the gas operators. A solve first runs the solvers attached below this one on the
 * whole object list, then calls the operator's own solveGasSubclass once per object. Operators
 * reach their data through parameters: an option holds the name of a sub-data item, and the typed
 * getters look it up, or create it, on the object being solved. The rest are helpers for blending
 * values, scaling by time, estimating stable steps and reading material properties.
 */
#include "GAS_SubSolver.h"

#include "GEO_AttributeHandle.h"
#include "GU_Detail.h"
#include "PRM_ChoiceList.h"
#include "PRM_Name.h"
#include "SIM_DataFilterByName.h"
#include "SIM_DataFilterByType.h"
#include "SIM_DataFilterNone.h"
#include "SIM_Engine.h"
#include "SIM_Geometry.h"
#include "SIM_GeometryCopy.h"
#include "SIM_IndexField.h"
#include "SIM_MatrixField.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_PhysicalParms.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"
#include "UT_Interrupt.h"
#include "UT_VoxelArrayIterator.h"
#include "UT_WorkBuffer.h"

#include <cfloat>
#include <cmath>

PRM_Name GAS_SubSolver::ourMixMethods[] = {
    PRM_Name("copy", "Copy"),     PRM_Name("add", "Add"),         PRM_Name("sub", "Subtract"),
    PRM_Name("mul", "Multiply"),  PRM_Name("div", "Divide"),      PRM_Name("max", "Maximum"),
    PRM_Name("min", "Minimum"),   PRM_Name("average", "Average"), PRM_Name()};
// Defined after the array it points at, since statics within one source file are initialised in
// order of definition. The empty PRM_Name closes the array.
PRM_ChoiceList GAS_SubSolver::ourMixMethodMenu(4097, GAS_SubSolver::ourMixMethods);
PRM_Name GAS_SubSolver::ourTimeScaleMethods[] = {PRM_Name("none", "None"), PRM_Name("add", "Add"),
                                                 PRM_Name("mul", "Multiply"),
                                                 PRM_Name("both", "Both"), PRM_Name()};
PRM_ChoiceList GAS_SubSolver::ourTimeScaleMenu(4097, GAS_SubSolver::ourTimeScaleMethods);

namespace
{
// Stands for "no restriction" in the step estimates; it is large enough to lose against a real
// step when callers take the minimum.
const float theNoLimit = 1e14f;
}

GAS_SubSolver::GAS_SubSolver(const SIM_DataFactory *factory)
    : SIM_Solver(factory), SIM_OptionsUser(this)
{
}

GAS_SubSolver::~GAS_SubSolver() {}

SIM_IMPLEMENT_CLASSTYPE(GAS_SubSolver, SIM_Solver)

int
GAS_SubSolver::solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                                    SIM_ObjectArray &newobjects,
                                    SIM_ObjectArray &feedbacktoobjects, const SIM_Time &timestep)
{
    SIM_DataArray solvers;
    // Takes SIM_Solver data of any kind, not just gas operators. These run to completion for all
    // objects before this operator touches the first one, so their results are its input.
    filterSubData(solvers, nullptr, SIM_DataFilterByType("SIM_Solver"), nullptr,
                  SIM_DataFilterNone());
    for (unsigned i = 0; i < solvers.entries(); ++i)
        if (SIM_Solver *s = static_cast<SIM_Solver *>(castPointerToType(solvers(i), "SIM_Solver")))
            s->solveObjects(engine, objects, newobjects, feedbacktoobjects, timestep);

    // The engine's time is taken as the end of the step, so the start lies one timestep back: time
    // 1.0 with a step of 0.04 gives 0.96. The result of solveGas is not used, so one object's
    // failure does not stop the others.
    const SIM_Time start = engine.getSimulationTime() - timestep;
    for (unsigned i = 0; i < objects.entries(); ++i)
        solveGas(engine, objects(i), start, timestep);
    return 0;
}

bool
GAS_SubSolver::solveGas(SIM_Engine &engine, SIM_Object *obj, SIM_Time time, SIM_Time timestep)
{
    UT_String path;
    obj->appendFullDataPath(this, false, path);
    UT_WorkBuffer text;
    text.sprintf("Performing %s at %g for %g", path.nonNullBuffer(), (double)time,
                 (double)timestep);
    UT_Interrupt *boss = UTgetInterrupt();
    boss->opStart(text.buffer());
    // The result is held until opEnd has run, because opStart and opEnd must stay paired.
    const bool ok = solveGasSubclass(engine, obj, time, timestep);
    boss->opEnd();
    return ok;
}

double
GAS_SubSolver::getTimeStepLength(SIM_Time timestep) const
{
    // With "usetimestep" off the base is 1, which makes the result independent of the frame step.
    // For a step of 0.04 and a time scale of 0.5 this returns 0.02 with the toggle on and 0.5 with
    // it off.
    double dt = getOptions().getOptionB("usetimestep") ? (double)timestep : 1.0;
    return dt * getOptions().getOptionF("timescale");
}

SIM_Data *
GAS_SubSolver::getNamed(SIM_Object *obj, const char *parm, const char *type)
{
    // Null covers several cases alike: no object, an operator without this parameter, a blank
    // name, no such sub-data, or sub-data of another type. Callers can only tell that there is
    // nothing to use.
    if (!obj || !getOptions().hasOption(parm))
        return nullptr;
    UT_String name;
    getOptions().getOptionS(parm, name);
    if (!name.isstring())
        return nullptr;
    return static_cast<SIM_Data *>(castPointerToType(obj->getNamedSubData(name), type));
}

SIM_Data *
GAS_SubSolver::getOrCreateNamed(SIM_Object *obj, const char *parm, const char *type)
{
    if (SIM_Data *d = getNamed(obj, parm, type))
        return d;
    // The checks are repeated because a null from getNamed does not say whether the data is
    // missing or could not be named; only a usable name may lead to creation.
    if (!obj || !getOptions().hasOption(parm))
        return nullptr;
    UT_String name;
    getOptions().getOptionS(parm, name);
    if (!name.isstring())
        return nullptr;
    return static_cast<SIM_Data *>(
        castPointerToType(obj->createNamedSubData(name, type, 0), type));
}

// The class name is used both as the C++ cast and, through #CLASS, as the run-time type name, so
// the two cannot drift apart.
#define GAS_ACCESSOR(NAME, CLASS)                                                       \
    CLASS *GAS_SubSolver::get##NAME(SIM_Object *obj, const char *parm)                  \
    {                                                                                   \
        return static_cast<CLASS *>(getNamed(obj, parm, #CLASS));                       \
    }
#define GAS_CREATOR(NAME, CLASS)                                                        \
    CLASS *GAS_SubSolver::getOrCreate##NAME(SIM_Object *obj, const char *parm)          \
    {                                                                                   \
        return static_cast<CLASS *>(getOrCreateNamed(obj, parm, #CLASS));               \
    }

// Geometry is uneven on purpose of type: getGeometry accepts any SIM_Geometry, while
// getOrCreateGeometry looks for and creates a SIM_GeometryCopy, so data found by the first may not
// satisfy the second.
GAS_ACCESSOR(Geometry, SIM_Geometry)
GAS_ACCESSOR(GeometryCopy, SIM_GeometryCopy)
GAS_ACCESSOR(ScalarField, SIM_ScalarField)
GAS_ACCESSOR(VectorField, SIM_VectorField)
GAS_ACCESSOR(MatrixField, SIM_MatrixField)
GAS_ACCESSOR(IndexField, SIM_IndexField)
GAS_CREATOR(Geometry, SIM_GeometryCopy)
GAS_CREATOR(ScalarField, SIM_ScalarField)
GAS_CREATOR(VectorField, SIM_VectorField)
GAS_CREATOR(MatrixField, SIM_MatrixField)
GAS_CREATOR(IndexField, SIM_IndexField)

void
GAS_SubSolver::getMatchingData(SIM_DataArray &data, SIM_Object *obj, const char *parm)
{
    // Emptied first, so a missing object or parameter yields an empty list and not the caller's
    // earlier contents.
    data.entries(0);
    if (!obj || !getOptions().hasOption(parm))
        return;
    UT_String pattern;
    getOptions().getOptionS(parm, pattern);
    obj->filterSubData(data, nullptr, SIM_DataFilterByName(pattern.nonNullBuffer()), nullptr,
                       SIM_DataFilterNone());
}

// This and the three overloads below ignore a null on either side, so results of the getters can
// be passed in unchecked.
void
GAS_SubSolver::matchField(SIM_ScalarField *dst, const SIM_ScalarField *src)
{
    if (dst && src)
        dst->matchField(src);
}

void
GAS_SubSolver::matchField(SIM_VectorField *dst, const SIM_ScalarField *src)
{
    if (dst && src)
        dst->matchField(src);
}

void
GAS_SubSolver::matchField(SIM_MatrixField *dst, const SIM_ScalarField *src)
{
    if (dst && src)
        dst->matchField(src);
}

void
GAS_SubSolver::matchField(SIM_IndexField *dst, const SIM_ScalarField *src)
{
    if (dst && src)
        dst->matchField(src);
}

float
GAS_SubSolver::mixValues(MIX_NAMES method, float a, float b)
{
    // Working in double avoids overflow midway: the average of 3e38 and 3e38 is 3e38, though their
    // sum does not fit a float. Division by zero is not caught and gives an infinity or NaN.
    const double x = a, y = b;
    switch (method)
    {
    case MIX_COPY: return b;
    case MIX_ADD: return (float)(x + y);
    case MIX_SUB: return (float)(x - y);
    case MIX_MUL: return (float)(x * y);
    case MIX_DIV: return (float)(x / y);
    case MIX_MAX: return x > y ? a : b;
    case MIX_MIN: return x > y ? b : a;
    case MIX_AVERAGE: return (float)((x + y) * 0.5);
    }
    // A method value outside the cases leaves the first operand unchanged.
    return a;
}

float
GAS_SubSolver::applyTimeScalePow(float a, float b) const
{
    // Computes a to the power b through the logarithm, for example 0.25 and 0.5 give 0.5. Zero,
    // negative and NaN bases have no usable logarithm and return 0, even when b is 0.
    if (a > 0)
        return expf(logf(a) * b);
    return 0;
}

float
GAS_SubSolver::calculateTimestep(const SIM_Engine &, const SIM_VectorField *velocity,
                                 float cfl) const
{
    if (!velocity)
        return theNoLimit;
    UT_Interrupt *boss = UTgetInterrupt();
    float sum = 0;
    // The largest absolute value is found per axis and the three are added. The sum is never below
    // the true top speed, so the step errs on the short side.
    for (int axis = 0; axis < 3; ++axis)
    {
        float biggest = 0;
        UT_VoxelArrayIteratorF vit(velocity->getField(axis)->fieldNC());
        for (vit.rewind(); !vit.atEnd(); vit.advance())
        {
            if (vit.isStartOfTile() && boss->opInterrupt())
                break;
            biggest = std::max(biggest, std::fabs(vit.getValue()));
        }
        sum += biggest;
    }
    const float d = velocity->getVoxelDiameter(0);
    // A field at rest would divide by about zero. Otherwise, with a voxel diameter of 0.1, axis
    // maxima of 2, 1 and 1 and a cfl of 1, the step is 0.1 / 4 = 0.025.
    if (sum >= -1e-5f && sum <= 1e-5f)
        return theNoLimit * cfl;
    return d / sum * cfl;
}

float
GAS_SubSolver::calculateTimestep(const GU_ConstDetailHandle &handle, float cfl) const
{
    // A local copy of the handle is locked because the parameter is const; each path past a
    // successful lock has to unlock it.
    GU_ConstDetailHandle gdh(handle);
    const GU_Detail *gdp = gdh.readLock();
    if (!gdp)
        return theNoLimit;
    GU_Detail *g = const_cast<GU_Detail *>(gdp);
    GEO_AttributeHandle pscale = g->getPointAttribute("pscale");
    GEO_AttributeHandle vel = g->getPointAttribute("v");
    // Both attributes are needed for an estimate. Without them the "timestep" detail attribute is
    // not consulted either.
    if (!pscale.isAttributeValid() || !vel.isAttributeValid())
    {
        gdh.unlock(gdp);
        return theNoLimit;
    }
    // The square root is monotonic: the largest squared speed gives the
    // largest speed.
    float speed2max = 0, scalemin = theNoLimit;
    const GEO_PointList &pts = gdp->points();
    for (int i = 0; i < (int)pts.entries(); ++i)
    {
        pscale.setElement(pts(i));
        vel.setElement(pts(i));
        speed2max = std::max(speed2max, vel.getV3().length2());
        const float s = std::fabs(pscale.getF());
        // Scales near zero are left out, as a single such point would force the step towards zero.
        if (s > 1e-5f)
            scalemin = std::min(scalemin, s);
    }
    const float speedmax = std::sqrt(speed2max);
    float suggested = -1;
    // Read before the unlock, since the handle refers to data in the locked detail. The -1 marks
    // that no suggestion was found.
    GEO_AttributeHandle step = g->getDetailAttribute("timestep");
    if (step.isAttributeValid())
    {
        step.setDetailElement();
        suggested = step.getF();
    }
    gdh.unlock(gdp);
    // The comparison replaces a test for zero speed: with speed 0, or no points, the right side is
    // 0 and no division takes place. A smallest scale of 0.05 at speed 2 and cfl 1 gives 0.025.
    const float cflstep =
        scalemin >= theNoLimit * speedmax ? theNoLimit : scalemin / speedmax * cfl;
    // A missing, tiny, negative or NaN suggestion is ignored. A valid one can only shorten the
    // step, and it is not multiplied by cfl.
    if (!(suggested > 1e-5f))
        return cflstep;
    return std::min(suggested, cflstep);
}

float
GAS_SubSolver::getPropertyFromState(const SIM_Object &object, const SIM_Property &property) const
{
    if (const SIM_PhysicalParms *parms = object.getPhysicalParms())
        return parms->getProperty(property);
    // Objects without physical parameters get a neutral factor of 1.
    return 1;
}

fpreal64
GAS_SubSolver::getPropertyAtPositionSubclass(const SIM_Object &object, const UT_Vector3 &pos,
                                             const SIM_Property &property) const
{
    // A scalar field on the object, named after the property, overrides the object-wide value and
    // lets the property vary in space. If the name or the field is missing, or the data is not a
    // scalar field, the object-wide value is used.
    if (const char *name = getPropertyAttribName(property))
        if (const SIM_ScalarField *f = static_cast<const SIM_ScalarField *>(
                castConstPointerToType(object.getConstNamedSubData(name), "SIM_ScalarField")))
            return f->getValue(pos);
    return getPropertyFromState(object, property);
}

fpreal64
GAS_SubSolver::getPropertyAtPointSubclass(const SIM_Object &object, int ptnum,
                                          const SIM_Property &property) const
{
    // Turns the point into its position and asks by position, so a field override applies to
    // points as well.
    return getPropertyAtPosition(object, object.getPositionOfPoint(ptnum), property);
}
