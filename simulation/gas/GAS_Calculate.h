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
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Job body: each voxel of dst combined with src's value at its place (src may be null).
    void mixEachVoxelPartial(SIM_RawField *dst, const SIM_RawField *src, const UT_JobInfo &info);
    // Job body: each voxel of dst combined with the property (its component) of the object index
    // names there.
    void mixEachVoxelIndexPartial(const SIM_Engine &engine, SIM_RawField *dst,
                                  const SIM_IndexField *index, int component,
                                  const UT_JobInfo &info);
    // Job body: mixEachVoxelPartial blended with the old value by the weight fields (either may be
    // null).
    void blendEachVoxelPartial(SIM_RawField *dst, const SIM_RawField *src,
                               const SIM_RawField *dstblend, const SIM_RawField *srcblend,
                               const UT_JobInfo &info);
    // Job body: mixEachVoxelIndexPartial blended by the weight fields (either may be null).
    void blendEachVoxelIndexPartial(const SIM_Engine &engine, SIM_RawField *dst,
                                    const SIM_IndexField *index, int component,
                                    const SIM_RawField *dstblend, const SIM_RawField *srcblend,
                                    const UT_JobInfo &info);

    // The packs of the two field jobs: (dst, src) and (dst, src, dstblend, srcblend).
    typedef std::tuple<SIM_RawField *, const SIM_RawField *> MixArgs;
    typedef std::tuple<SIM_RawField *, const SIM_RawField *, const SIM_RawField *,
                       const SIM_RawField *>
        BlendArgs;
    // The job adapters of mixEachVoxelPartial and blendEachVoxelPartial.
    UT_INVOKE_PARTIAL(mixEachVoxel, MixArgs)
    UT_INVOKE_PARTIAL(blendEachVoxel, BlendArgs)

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_Calculate(const SIM_DataFactory *factory);
    ~GAS_Calculate() override;

    // Combines the i-th "fieldsrc" field (or the property of the "indexsrc" objects) into the i-th
    // "fielddst" field; always true.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_Calculate)

    // One body for the four job kinds; index null: read src.
    void eachVoxel(SIM_RawField *dst, const SIM_RawField *src, const SIM_Engine *engine,
                   const SIM_IndexField *index, int component, bool blend,
                   const SIM_RawField *dstblend, const SIM_RawField *srcblend,
                   const UT_JobInfo &info);

    float myTimeStep;
};

#endif
