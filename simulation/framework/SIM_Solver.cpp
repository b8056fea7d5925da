/*
 * Wraps the solver hooks in the work that is common to solvers: timing a solve, resetting output
 * matrices and collecting sub-solvers. Public calls do this work and then pass to a Subclass hook,
 * for which a default stands here except for the solve itself. Property queries end in the two
 * static functions, which try a point attribute before the object's physical parameters.
 */
#include "SIM_Solver.h"

#include "SIM_DataFilterByType.h"
#include "SIM_DataFilterNone.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "UT_Performance.h"
#include "UT_StringArray.h"

SIM_Solver::SIM_Solver(const SIM_DataFactory *factory)
    : SIM_Data(factory), mySubStepTime(0), myIsSubStep(false)
{
}

SIM_Solver::~SIM_Solver() {}

int
SIM_Solver::solveObjects(SIM_Engine &engine, SIM_ObjectArray &objects,
                         SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                         const SIM_Time &timestep)
{
    UT_Performance *perf = UTgetPerformance();
    // Remembers whether an event was started, so that stopEvent matches startEvent even if the
    // recording state changes during the solve.
    bool event = false;
    if (perf && perf->isRecordingSolverEvents())
    {
        UT_String path("");
        // One object stands for the whole call in the event's path: the first existing one, else
        // the first new one. With both lists empty the path stays empty.
        const SIM_Object *first =
            objects.entries() ? objects(0) : (newobjects.entries() ? newobjects(0) : nullptr);
        if (first)
            first->appendFullDataPath(this, false, path);
        perf->startEvent("solve", path.nonNullBuffer(), getDataType().nonNullBuffer(), -1);
        event = true;
    }
    int result = solveObjectsSubclass(engine, objects, newobjects, feedbacktoobjects, timestep);
    if (event)
        perf->stopEvent();
    return result;
}

void
SIM_Solver::getImpulseMassMatrix(const SIM_Object &object, const UT_Vector3 &pos,
                                 UT_DMatrix3 &matrix) const
{
    // The reset must come before the hook, because the default hook writes nothing and the
    // caller's old values would otherwise come back as the answer.
    matrix = UT_DMatrix3();
    getImpulseMassMatrixSubclass(object, pos, matrix);
}

void
SIM_Solver::getPointImpulseMassMatrix(const SIM_Object &object, int ptnum,
                                      UT_DMatrix3 &matrix) const
{
    matrix = UT_DMatrix3();
    getPointImpulseMassMatrixSubclass(object, ptnum, matrix);
}

void
SIM_Solver::getSolverSubdata(UT_PtrArray<SIM_Solver *> &solvers, UT_StringArray *names)
{
    SIM_DataFilterByType type("SIM_Solver");
    SIM_DataFilterNone none;
    SIM_DataArray found;
    filterSubData(found, names, type, nullptr, none);
    // Drops what the caller's array held, so the result is the found solvers alone, in the order
    // of the filter.
    solvers.entries(0);
    for (unsigned i = 0; i < found.entries(); ++i)
        solvers.append(static_cast<SIM_Solver *>(castPointerToType(found(i), "SIM_Solver")));
}

void
SIM_Solver::getConstSolverSubdata(UT_PtrArray<const SIM_Solver *> &solvers,
                                  UT_StringArray *names) const
{
    SIM_DataFilterByType type("SIM_Solver");
    SIM_DataFilterNone none;
    SIM_ConstDataArray found;
    filterConstSubData(found, names, type, nullptr, none);
    solvers.entries(0);
    for (unsigned i = 0; i < found.entries(); ++i)
        solvers.append(
            static_cast<const SIM_Solver *>(castConstPointerToType(found(i), "SIM_Solver")));
}

const char *
SIM_Solver::getPropertyAttribName(const SIM_Property &property)
{
    // Properties not listed give null, which sends the callers straight to the physical
    // parameters.
    switch (property)
    {
    case SIM_PROPERTY_FRICTION:
        return "friction";
    case SIM_PROPERTY_DYNAMICFRICTION:
        return "dynamicfriction";
    case SIM_PROPERTY_BOUNCE:
        return "bounce";
    case SIM_PROPERTY_TEMPERATURE:
        return "temperature";
    }
    return nullptr;
}

fpreal64
SIM_Solver::getPropertyAtPointStatic(const SIM_Object &object, int ptnum,
                                     const SIM_Property &property)
{
    // A point attribute named after the property overrides the parameters.
    const char *attrib = getPropertyAttribName(property);
    fpreal32 value;
    // The null test comes first so that the attribute is looked up only with a real name. The
    // value is read in single precision and widened on return.
    if (attrib && object.getPointAttribute(ptnum, attrib, value))
        return value;
    return object.getPhysicalParmsProperty(property);
}

fpreal64
SIM_Solver::getPropertyAtPositionStatic(const SIM_Object &object, const UT_Vector3 &pos,
                                        const SIM_Property &property)
{
    const char *attrib = getPropertyAttribName(property);
    fpreal32 value;
    // Point 0 is only a probe for the attribute, and its value is dropped. The nearest-point
    // search is thus left out when the attribute cannot be read there.
    if (attrib && object.getPointAttribute(0, attrib, value))
    {
        const int ptnum = object.getNearestPoint(pos);
        // A negative index means that no nearest point was found; the result is then 1.0, not the
        // physical parameter.
        return ptnum < 0 ? 1.0 : getPropertyAtPointStatic(object, ptnum, property);
    }
    return object.getPhysicalParmsProperty(property);
}

int SIM_Solver::getRequestedCacheSubclass() { return 0; }
void SIM_Solver::getImpulseMassMatrixSubclass(const SIM_Object &, const UT_Vector3 &,
                                              UT_DMatrix3 &) const
{
}
void SIM_Solver::getPointImpulseMassMatrixSubclass(const SIM_Object &, int, UT_DMatrix3 &) const
{
}

fpreal64
SIM_Solver::getPropertyAtPositionSubclass(const SIM_Object &object, const UT_Vector3 &pos,
                                          const SIM_Property &property) const
{
    // Goes to the static version, so an override can still call that one directly for the plain
    // lookup.
    return getPropertyAtPositionStatic(object, pos, property);
}

fpreal64
SIM_Solver::getPropertyAtPointSubclass(const SIM_Object &object, int ptnum,
                                       const SIM_Property &property) const
{
    return getPropertyAtPointStatic(object, ptnum, property);
}

void
SIM_Solver::getDefaultColliderLabelSubclass(const SIM_Object &, UT_String &label) const
{
    label.harden("None");
}

void
SIM_Solver::getDefaultColliderSubclass(const SIM_Object &, const UT_String &,
                                       UT_String &collidertype, bool &reverse) const
{
    collidertype.harden("SIM_ColliderNone");
    reverse = false;
}

void *
SIM_Solver::getCastToType(const UT_String &datatype) const
{
    // The pointer leaves as void *, so a caller may cast it back only to SIM_Solver *, the type it
    // has here. In a class with several bases, another type could mean another address.
    if (datatype == "SIM_Solver")
        return const_cast<SIM_Solver *>(this);
    return SIM_Data::getCastToType(datatype);
}

const UT_String &
SIM_Solver::getDataTypeSubclass() const
{
    static const UT_String theType(UT_String::ALWAYS_DEEP, "SIM_Solver");
    return theType;
}
