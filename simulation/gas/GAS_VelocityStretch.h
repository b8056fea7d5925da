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
    // The velocity field (m/s), or null for particles.
    const SIM_VectorField *myVelocity;
    // The particles' sampler and geometry when there is no field; null when unusable.
    GAS_SPH *mySPH;
    const GU_Detail *myGdp;
    // The step (s) the deformation spans.
    float myDt;
};

class GAS_VelocityStretch : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // The packs of the three field jobs: the written field, its component, the source and the
    // velocity.
    typedef std::tuple<SIM_RawField *, const gas_VelInfo *> ScalarArgs;
    typedef std::tuple<SIM_RawField *, int, const SIM_VectorField *, const gas_VelInfo *>
        VectorArgs;
    typedef std::tuple<SIM_RawField *, int, int, const SIM_MatrixField *, const gas_VelInfo *>
        MatrixArgs;

    // Deforms the "attribs" point attributes and, by the two toggles, the primitive transforms
    // by A = I + M; gdp must be write-locked by the caller. Nothing without a usable source.
    void stretchByVelocity(GU_Detail *gdp, const gas_VelInfo &info);
    // Turns each vector of the field by A at its voxel, keeping its length.
    void stretchByVelocity(SIM_VectorField *field, const gas_VelInfo &info);
    // Transforms each matrix of the field by A; nothing with both transform toggles off.
    void stretchByVelocity(SIM_MatrixField *field, const gas_VelInfo &info);

    // Job body: each voxel scaled by 1 / cbrt(det A) at its place; non-finite results leave it.
    void stretchScalarFieldPartial(SIM_RawField *field, const gas_VelInfo *info,
                                   const UT_JobInfo &job);
    // Job body: component axis of source's vectors turned by A into out.
    void stretchVectorFieldPartial(SIM_RawField *out, int axis, const SIM_VectorField *source,
                                   const gas_VelInfo *info, const UT_JobInfo &job);
    // Job body: element (row, col) of source's matrices transformed by A into out.
    void stretchMatrixFieldPartial(SIM_RawField *out, int row, int col,
                                   const SIM_MatrixField *source, const gas_VelInfo *info,
                                   const UT_JobInfo &job);
    // The job adapters of the three bodies above.
    UT_INVOKE_PARTIAL(stretchScalarField, ScalarArgs)
    UT_INVOKE_PARTIAL(stretchVectorField, VectorArgs)
    UT_INVOKE_PARTIAL(stretchMatrixField, MatrixArgs)

    // M = dt G at a position (false when the source cannot be sampled).
    bool getDeformation(const gas_VelInfo &info, const UT_Vector3 &pos, UT_DMatrix3 &M) const;

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_VelocityStretch(const SIM_DataFactory *factory);
    ~GAS_VelocityStretch() override;

    // Stretches the "field" fields and "geo" geometries by the gradient of "velocity" (a field,
    // else particles) over the step; false without a velocity of either kind.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The matrix applied to transforms, by the two toggles.
    UT_DMatrix3 transformMatrix(const UT_DMatrix3 &A) const;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_VelocityStretch)
};

#endif
