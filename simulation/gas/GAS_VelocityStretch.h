#ifndef GAS_VELOCITYSTRETCH_H
#define GAS_VELOCITYSTRETCH_H

// Carries oriented and scaled quantities along a flow for one step: point
// directions, orientations and scales, primitive transforms and scalar,
// vector and matrix fields are deformed by A = I + dt G, G the velocity
// gradient of a vector field or of particles through an SPH sampler.

#include "GAS_SubSolver.h"
#include "UT_DMatrix3.h"
#include "UT_ThreadedAlgorithm.h"

#include <tuple>

class GAS_SPH;
class GU_Detail;

// The velocity source of one solve: the field, else sampler and geometry.
struct gas_VelInfo
{
    const SIM_VectorField *myVelocity;
    GAS_SPH *mySPH;
    const GU_Detail *myGdp;
    float myDt;
};

class GAS_VelocityStretch : public GAS_SubSolver
{
public:
    static const SIM_DopDescription *getDopDescription();

    typedef std::tuple<SIM_RawField *, const gas_VelInfo *> ScalarArgs;
    typedef std::tuple<SIM_RawField *, int, const SIM_VectorField *, const gas_VelInfo *>
        VectorArgs;
    typedef std::tuple<SIM_RawField *, int, int, const SIM_MatrixField *, const gas_VelInfo *>
        MatrixArgs;

    // gdp must be write-locked by the caller.
    void stretchByVelocity(GU_Detail *gdp, const gas_VelInfo &info);
    void stretchByVelocity(SIM_VectorField *field, const gas_VelInfo &info);
    void stretchByVelocity(SIM_MatrixField *field, const gas_VelInfo &info);

    void stretchScalarFieldPartial(SIM_RawField *field, const gas_VelInfo *info,
                                   const UT_JobInfo &job);
    void stretchVectorFieldPartial(SIM_RawField *out, int axis, const SIM_VectorField *source,
                                   const gas_VelInfo *info, const UT_JobInfo &job);
    void stretchMatrixFieldPartial(SIM_RawField *out, int row, int col,
                                   const SIM_MatrixField *source, const gas_VelInfo *info,
                                   const UT_JobInfo &job);
    UT_INVOKE_PARTIAL(stretchScalarField, ScalarArgs)
    UT_INVOKE_PARTIAL(stretchVectorField, VectorArgs)
    UT_INVOKE_PARTIAL(stretchMatrixField, MatrixArgs)

    // M = dt G at a position (false when the source cannot be sampled).
    bool getDeformation(const gas_VelInfo &info, const UT_Vector3 &pos, UT_DMatrix3 &M) const;

protected:
    explicit GAS_VelocityStretch(const SIM_DataFactory *factory);
    ~GAS_VelocityStretch() override;

    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The matrix applied to transforms, by the two toggles.
    UT_DMatrix3 transformMatrix(const UT_DMatrix3 &A) const;

    SIM_DECLARE_DATATYPE(GAS_VelocityStretch)
};

#endif
