#ifndef SIM_SOLVER_H
#define SIM_SOLVER_H

// Base of every solver: a data item attached to objects as "Solver".

#include "SIM_Data.h"
#include "SIM_Property.h"
#include "UT_Matrix3.h"
#include "UT_Vector3.h"

class SIM_Object;
class SIM_ObjectArray;

class SIM_Solver : public SIM_Data
{
public:
    // Solves the objects (and those created this step) over the time step (s);
    // feedbacktoobjects are the other blocks' objects its impacts feed back to. Returns the
    // solver's own result code, which the engine does not read.
    int solveObjects(SIM_Engine &engine, SIM_ObjectArray &objects, SIM_ObjectArray &newobjects,
                     SIM_ObjectArray &feedbacktoobjects, const SIM_Time &timestep);
    // How many past states the solver needs cached (0: none); the engine warns (code 1) when
    // caching is off.
    int getRequestedCache() { return getRequestedCacheSubclass(); }
    // The matrix (1/kg) that turns an impulse (N s) at a world position or point into the
    // velocity change (m/s) there; zero for a solver that does not answer.
    void getImpulseMassMatrix(const SIM_Object &object, const UT_Vector3 &pos,
                              UT_DMatrix3 &matrix) const;
    void getPointImpulseMassMatrix(const SIM_Object &object, int ptnum, UT_DMatrix3 &matrix) const;
    // A physical property of the object at a world position (m) or a point, as this solver
    // reads it (by default: a point attribute, else the physical parameters, else 1).
    fpreal64 getPropertyAtPosition(const SIM_Object &object, const UT_Vector3 &pos,
                                   const SIM_Property &property) const
    {
        return getPropertyAtPositionSubclass(object, pos, property);
    }
    // The property at a point of the object's geometry (as getPropertyAtPosition).
    fpreal64 getPropertyAtPoint(const SIM_Object &object, int ptnum,
                                const SIM_Property &property) const
    {
        return getPropertyAtPointSubclass(object, ptnum, property);
    }
    // The collider label an object of this solver has without "Colliders" data (base: "None").
    void getDefaultColliderLabel(const SIM_Object &object, UT_String &label) const
    {
        getDefaultColliderLabelSubclass(object, label);
    }
    // The collider type this solver uses against a label, and whether it runs with the objects'
    // roles reversed (base: SIM_ColliderNone).
    void getDefaultCollider(const SIM_Object &object, const UT_String &label,
                            UT_String &collidertype, bool &reverse) const
    {
        getDefaultColliderSubclass(object, label, collidertype, reverse);
    }

    // The direct sub-data that are solvers, in sub-data order.
    void getSolverSubdata(UT_PtrArray<SIM_Solver *> &solvers, UT_StringArray *names);
    void getConstSolverSubdata(UT_PtrArray<const SIM_Solver *> &solvers,
                               UT_StringArray *names) const;

    // The start-time override that a sub-stepping solver sets on the
    // solvers it runs.
    void setSubStepTime(const SIM_Time &start)
    {
        mySubStepTime = start;
        myIsSubStep = true;
    }
    // The start of the substep being solved; false outside a substep.
    bool getSubStepTime(SIM_Time &start) const
    {
        start = mySubStepTime;
        return myIsSubStep;
    }

    // The point attribute that overrides a property (null when none does).
    static const char *getPropertyAttribName(const SIM_Property &property);
    // Physical parameters' value for the property at pos (m) or a point, in the property's
    // unit, else 1.
    static fpreal64 getPropertyAtPositionStatic(const SIM_Object &object, const UT_Vector3 &pos,
                                                const SIM_Property &property);
    static fpreal64 getPropertyAtPointStatic(const SIM_Object &object, int ptnum,
                                             const SIM_Property &property);

protected:
    // Made by the data factory only.
    explicit SIM_Solver(const SIM_DataFactory *factory);
    ~SIM_Solver() override;

    // The hooks a solver writes.  Advances objects over timestep (s), adding what it creates to
    // newobjects and the objects that take its impulses to feedbacktoobjects; the solver's own
    // result code (the engine does not read it).
    virtual int solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                                     SIM_ObjectArray &newobjects,
                                     SIM_ObjectArray &feedbacktoobjects,
                                     const SIM_Time &timestep) = 0;
    // How many earlier steps the solver needs cached (0 by default).
    virtual int getRequestedCacheSubclass();
    // The inverse mass matrix (1/kg) of the object at pos (m) and at a point; left as it is by
    // default.
    virtual void getImpulseMassMatrixSubclass(const SIM_Object &object, const UT_Vector3 &pos,
                                              UT_DMatrix3 &matrix) const;
    virtual void getPointImpulseMassMatrixSubclass(const SIM_Object &object, int ptnum,
                                                   UT_DMatrix3 &matrix) const;
    // A property of the object at pos (m) and at a point, in the property's unit; by default from
    // its physical parameters.
    virtual fpreal64 getPropertyAtPositionSubclass(const SIM_Object &object, const UT_Vector3 &pos,
                                                   const SIM_Property &property) const;
    virtual fpreal64 getPropertyAtPointSubclass(const SIM_Object &object, int ptnum,
                                                const SIM_Property &property) const;
    // The object's default collider label ("None" by default), and the collider type for a label
    // ("SIM_ColliderNone", not reversed, by default).
    virtual void getDefaultColliderLabelSubclass(const SIM_Object &object,
                                                 UT_String &label) const;
    virtual void getDefaultColliderSubclass(const SIM_Object &object, const UT_String &label,
                                            UT_String &collidertype, bool &reverse) const;

    // This item as the named type (null when it is not one), and the type's name.
    void *getCastToType(const UT_String &datatype) const override;
    const UT_String &getDataTypeSubclass() const override;

    // Set on its sub-solvers by a solver that runs them over sub-steps.
    SIM_Time mySubStepTime;
    bool myIsSubStep;
};

#endif
