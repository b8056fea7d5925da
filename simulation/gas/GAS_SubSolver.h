#ifndef GAS_SUBSOLVER_H
#define GAS_SUBSOLVER_H

// Base of every gas microsolver: runs its own solver sub-data, then
// solveGasSubclass once per object; gives the operators access to their
// named sub-data, value mixing and CFL time steps.

#include "GU_ConstDetailHandle.h"
#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"
#include "SIM_Solver.h"

class PRM_ChoiceList;
class PRM_Name;
class SIM_RawField;
class SIM_Geometry;
class SIM_GeometryCopy;
class SIM_IndexField;
class SIM_MatrixField;
class SIM_ScalarField;
class SIM_VectorField;

class GAS_SubSolver : public SIM_Solver, public SIM_OptionsUser
{
public:
    // How an operator combines a new value b with the old one a.
    enum MIX_NAMES : int
    {
        MIX_COPY = 0,
        MIX_ADD,
        MIX_SUB,
        MIX_MUL,
        MIX_DIV,
        MIX_MAX,
        MIX_MIN,
        MIX_AVERAGE
    };

    // The menus of the mix methods and of the time-scale methods.
    static PRM_Name ourMixMethods[];
    static PRM_ChoiceList ourMixMethodMenu;
    static PRM_Name ourTimeScaleMethods[];
    static PRM_ChoiceList ourTimeScaleMenu;

    // Runs the operator on one object for the step from time over timestep (s) under an
    // interrupt label; false when it failed.
    virtual bool solveGas(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep);

    // a combined with b by the method (division by 0 gives inf or NaN; an
    // unknown method gives a).
    static float mixValues(MIX_NAMES method, float a, float b);
    // a to the power b for positive a, else 0 (a decay over a scaled time).
    float applyTimeScalePow(float a, float b) const;
    // CFL steps; 1e14 (unscaled) without a field or without particles.
    float calculateTimestep(const SIM_Engine &engine, const SIM_VectorField *velocity,
                            float cfl) const;
    float calculateTimestep(const GU_ConstDetailHandle &gdh, float cfl) const;

    // Sub-data named by the value of the string option parm.
    // Each is null when the option is missing or empty, or the data is missing or of another
    // type.
    SIM_Geometry *getGeometry(SIM_Object *obj, const char *parm);
    SIM_GeometryCopy *getGeometryCopy(SIM_Object *obj, const char *parm);
    // The same, made when missing; null when the option names nothing or the data cannot be
    // made.
    SIM_GeometryCopy *getOrCreateGeometry(SIM_Object *obj, const char *parm);
    SIM_ScalarField *getScalarField(SIM_Object *obj, const char *parm);
    SIM_VectorField *getVectorField(SIM_Object *obj, const char *parm);
    SIM_MatrixField *getMatrixField(SIM_Object *obj, const char *parm);
    SIM_IndexField *getIndexField(SIM_Object *obj, const char *parm);
    SIM_ScalarField *getOrCreateScalarField(SIM_Object *obj, const char *parm);
    SIM_VectorField *getOrCreateVectorField(SIM_Object *obj, const char *parm);
    SIM_MatrixField *getOrCreateMatrixField(SIM_Object *obj, const char *parm);
    SIM_IndexField *getOrCreateIndexField(SIM_Object *obj, const char *parm);
    // The direct sub-data whose names match the option's patterns.
    void getMatchingData(SIM_DataArray &data, SIM_Object *obj, const char *parm);

    // Lays dst out on src's grid (size, divisions, placement); nothing when either is null.
    void matchField(SIM_ScalarField *dst, const SIM_ScalarField *src);
    void matchField(SIM_VectorField *dst, const SIM_ScalarField *src);
    void matchField(SIM_MatrixField *dst, const SIM_ScalarField *src);
    void matchField(SIM_IndexField *dst, const SIM_ScalarField *src);

    // The property from the object's physical parameters, 1 without them.
    float getPropertyFromState(const SIM_Object &object, const SIM_Property &property) const;

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_SubSolver(const SIM_DataFactory *factory);
    ~GAS_SubSolver() override;

    // Runs the solvers below it, then solveGas on every object from the step's start; 0.
    int solveObjectsSubclass(SIM_Engine &engine, SIM_ObjectArray &objects,
                             SIM_ObjectArray &newobjects, SIM_ObjectArray &feedbacktoobjects,
                             const SIM_Time &timestep) override;
    // The property from the scalar field named after it at a world position (m), else from the
    // object's parameters.
    fpreal64 getPropertyAtPositionSubclass(const SIM_Object &object, const UT_Vector3 &pos,
                                           const SIM_Property &property) const override;
    // The same at the position of a point.
    fpreal64 getPropertyAtPointSubclass(const SIM_Object &object, int ptnum,
                                        const SIM_Property &property) const override;

    // The operator's work on one object for the step from time over timestep (s); false when it
    // failed.
    virtual bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                                  SIM_Time timestep) = 0;

    // The step length of the operators' usetimestep and timescale options.
    double getTimeStepLength(SIM_Time timestep) const;

    // The type name casts compare.
    SIM_DECLARE_CLASSTYPE(GAS_SubSolver)

    SIM_Data *getNamed(SIM_Object *obj, const char *parm, const char *type);
    SIM_Data *getOrCreateNamed(SIM_Object *obj, const char *parm, const char *type);
};

#endif
