#ifndef GAS_CALCULATE_H
#define GAS_CALCULATE_H

// Per-voxel arithmetic: each destination voxel combines its own value with
// a source field's value or a property of the object an index field names,
// through affine constants, optionally blended by two weight fields.

#include "GAS_SubSolver.h"
#include "UT_ThreadedAlgorithm.h"

#include <tuple>

class SIM_IndexField;
class SIM_RawField;

class GAS_Calculate : public GAS_SubSolver
{
public:
    static const SIM_DopDescription *getDopDescription();

    void mixEachVoxelPartial(SIM_RawField *dst, const SIM_RawField *src, const UT_JobInfo &info);
    void mixEachVoxelIndexPartial(const SIM_Engine &engine, SIM_RawField *dst,
                                  const SIM_IndexField *index, int component,
                                  const UT_JobInfo &info);
    void blendEachVoxelPartial(SIM_RawField *dst, const SIM_RawField *src,
                               const SIM_RawField *dstblend, const SIM_RawField *srcblend,
                               const UT_JobInfo &info);
    void blendEachVoxelIndexPartial(const SIM_Engine &engine, SIM_RawField *dst,
                                    const SIM_IndexField *index, int component,
                                    const SIM_RawField *dstblend, const SIM_RawField *srcblend,
                                    const UT_JobInfo &info);

    typedef std::tuple<SIM_RawField *, const SIM_RawField *> MixArgs;
    typedef std::tuple<SIM_RawField *, const SIM_RawField *, const SIM_RawField *,
                       const SIM_RawField *>
        BlendArgs;
    UT_INVOKE_PARTIAL(mixEachVoxel, MixArgs)
    UT_INVOKE_PARTIAL(blendEachVoxel, BlendArgs)

protected:
    explicit GAS_Calculate(const SIM_DataFactory *factory);
    ~GAS_Calculate() override;

    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    SIM_DECLARE_DATATYPE(GAS_Calculate)

    // One body for the four job kinds; index null: read src.
    void eachVoxel(SIM_RawField *dst, const SIM_RawField *src, const SIM_Engine *engine,
                   const SIM_IndexField *index, int component, bool blend,
                   const SIM_RawField *dstblend, const SIM_RawField *srcblend,
                   const UT_JobInfo &info);

    float myTimeStep;
};

#endif
