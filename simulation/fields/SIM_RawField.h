#ifndef SIM_RAWFIELD_H
#define SIM_RAWFIELD_H

#include "SIM_FieldBoundary.h"
#include "SIM_FieldPlacement.h"
#include "SIM_FieldSample.h"
#include "UT_Lock.h"
#include "UT_ThreadedAlgorithm.h"
#include "UT_Vector3.h"
#include "UT_VoxelArray.h"
#include "UT_VoxelArrayIterator.h"

#include <tuple>

class SIM_PointVelocity;
class SIM_RawIndexField;
class UT_IntArray;
class UT_JobInfo;

// One scalar voxel grid placed in world space.  The voxels cover the box of
// cells [cellOrigin, cellOrigin + cellSize]; on an axis shifted by the
// sample position the samples sit on the cells' lower faces and the array
// has one more voxel than there are cells.  Voxel i of an axis lies at
// sampleOrigin + (i + 0.5) voxelSize.
//
// Bulk operations are job bodies (suffix Partial) that write their job's
// share of whole tiles of this field; they run in parallel when the array
// has more than one tile, else as one job on the calling thread.  Long
// walks poll the interrupt once per tile and stop early without an error.
class SIM_RawField : public SIM_FieldPlacement
{
public:
    SIM_RawField();
    SIM_RawField(const SIM_RawField &src);
    virtual ~SIM_RawField();
    SIM_RawField &operator=(const SIM_RawField &src);

    // Layout: every voxel 0; boundary and border settings stay.
    void init(SIM_FieldSample sample, const UT_Vector3 &origin, const UT_Vector3 &size,
              int xres, int yres, int zres);
    // The other's layout (voxels 0), border and boundary settings.
    void match(const SIM_RawField &src);
    // Re-lays this field over source's cells with a new sample position and
    // fills it with the means of the surrounding source voxels.
    void resample(SIM_FieldSample sample, const SIM_RawField *source);
    // The voxels of this field around voxel (x, y, z) of a field of sample
    // destSample over the same cells: count (1, 2, 4 or 8) indices in
    // xs, ys, zs (room for 8 each).
    void getSamplePattern(SIM_FieldSample destSample, int x, int y, int z, int &count,
                          int *xs, int *ys, int *zs, bool clamp) const;

    UT_VoxelArrayF *fieldNC() { return myField; }
    const UT_VoxelArrayF *field() const { return myField; }
    // Takes ownership of array (not null) in place of the current one.
    void replaceField(UT_VoxelArrayF *array);
    SIM_FieldBoundary getBoundary(int axis) const { return myBoundary[axis]; }
    float getBoundaryValue(int axis) const { return myBoundaryValue[axis]; }
    void setBoundary(int axis, SIM_FieldBoundary type, float value = 0.0f)
    {
        myBoundary[axis] = type;
        myBoundaryValue[axis] = value;
    }

    // Cell resolution: the array's minus one on each shifted axis.
    void getVoxelRes(int &xres, int &yres, int &zres) const;
    int getVoxelRes(int axis) const;

    bool posToIndex(const UT_Vector3 &pos, int &x, int &y, int &z) const;
    // The voxel below pos and the weights toward the next one.
    bool posToIndex(const UT_Vector3 &pos, int &x, int &y, int &z, float &fx, float &fy,
                    float &fz) const;
    bool indexToPos(int x, int y, int z, UT_Vector3 &pos) const
    {
        const bool valid = myField->indexToPos(x, y, z, pos);
        pos = pos * mySampleSize + mySampleOrigin;
        return valid;
    }
    bool posToCellIndex(const UT_Vector3 &pos, int &x, int &y, int &z) const;
    bool cellIndexToPos(int x, int y, int z, UT_Vector3 &pos) const;

    // Trilinear value at a world position (border rule outside).
    float getValue(const UT_Vector3 &pos) const
    {
        return (*myField)((pos - mySampleOrigin) / mySampleSize);
    }
    UT_Vector3 getGradient(const UT_Vector3 &pos) const;
    UT_Vector3 getGradientAtIndex(int x, int y, int z) const;
    // Mean curvature, clamped to one over the smallest voxel size.
    float getCurvatureAtIndex(int x, int y, int z) const;
    // Curvature times |gradient|, unclamped.
    float getCurvatureTimesGradAtIndex(int x, int y, int z) const;
    float getCurvature(const UT_Vector3 &pos) const;

    // Cell values over the voxels of cell (x, y, z); no bounds check.
    float getCellValue(int x, int y, int z) const;
    void setCellValue(int x, int y, int z, float value);
    void addToCell(int x, int y, int z, float value);

    float average() const;
    float abstotal() const;

    // Same cells (resolution and box within 1e-5); samples may differ.
    bool isMatching(const SIM_RawField *other) const;
    // Same array resolution and box: combinable voxel by voxel.
    bool isAligned(const SIM_RawField *other) const;

    int64 getMemoryUsage() const;

    // ---- jobs and elementwise operations
    // Binds vit to this field's array and to the job's share of its tiles.
    void getPartialRange(UT_VoxelArrayIteratorF &vit, const UT_JobInfo &info) const;

    int negatePartial(const UT_JobInfo &info);
    int minimumPartial(const SIM_RawField *other, const UT_JobInfo &info);
    int maximumPartial(const SIM_RawField *other, const UT_JobInfo &info);
    int averagePartial(const SIM_RawField *other, const UT_JobInfo &info);
    int setScaleAddPartial(const SIM_RawField *a, float s, const SIM_RawField *b,
                           const UT_JobInfo &info);
    int negateInvokePartial(const std::tuple<> &, const UT_JobInfo &info);
    int minimumInvokePartial(const std::tuple<const SIM_RawField *> &args, const UT_JobInfo &info);
    int maximumInvokePartial(const std::tuple<const SIM_RawField *> &args, const UT_JobInfo &info);
    int averageInvokePartial(const std::tuple<const SIM_RawField *> &args, const UT_JobInfo &info);
    int setScaleAddInvokePartial(
        const std::tuple<const SIM_RawField *, float, const SIM_RawField *> &args,
        const UT_JobInfo &info);

    void negate();
    void minimum(const SIM_RawField *other);
    void maximum(const SIM_RawField *other);
    // this = a + s * b.
    void setScaleAdd(const SIM_RawField *a, float s, const SIM_RawField *b);

    // ---- advection and diffusion
    // Traces pos in place for time (negative: backwards); collision may be
    // null.  A step that is not finite ends the trace where it is, and a
    // trace takes at most getMaxAdvectSubsteps substeps.
    static void advect(UT_Vector3 &pos, const SIM_RawField *vx, const SIM_RawField *vy,
                       const SIM_RawField *vz, float time, const SIM_RawField *collision);
    static void advect(UT_Vector3 &pos, const SIM_PointVelocity &velocity, float time,
                       float voxelSize, int thread, const SIM_RawField *collision);
    static void advectMidpoint(UT_Vector3 &pos, const SIM_RawField *vx, const SIM_RawField *vy,
                               const SIM_RawField *vz, float time,
                               const SIM_RawField *collision);
    static void advectMidpoint(UT_Vector3 &pos, const SIM_PointVelocity &velocity, float time,
                               float voxelSize, int thread, const SIM_RawField *collision);
    static int getMaxAdvectSubsteps();

    int advectPartial(const SIM_RawField *source, const SIM_RawField *vx, const SIM_RawField *vy,
                      const SIM_RawField *vz, float time, const SIM_RawField *collision,
                      const UT_JobInfo &info);
    int advect2Partial(const SIM_RawField *source, const SIM_PointVelocity *velocity, float time,
                       float voxelSize, const SIM_RawField *collision, const UT_JobInfo &info);
    typedef std::tuple<const SIM_RawField *, const SIM_RawField *, const SIM_RawField *,
                       const SIM_RawField *, float, const SIM_RawField *>
        AdvectArgs;
    typedef std::tuple<const SIM_RawField *, const SIM_PointVelocity *, float, float,
                       const SIM_RawField *>
        Advect2Args;
    int advectInvokePartial(const AdvectArgs &args, const UT_JobInfo &info);
    int advect2InvokePartial(const Advect2Args &args, const UT_JobInfo &info);

    void advectSelf(const SIM_RawField *vx, const SIM_RawField *vy, const SIM_RawField *vz,
                    float time, const SIM_RawField *collision);
    void advectSelf(const SIM_PointVelocity &velocity, float time, float voxelSize,
                    const SIM_RawField *collision);
    void diffuse(float rate, int iterations, const SIM_RawField *collision);

    // ---- level sets
    static double calculateHJWENO(double d1, double d2, double d3, double d4, double d5);
    double calculateDerivative(int x, int y, int z, int axis, bool forward) const;
    int moveAlongNormalPartial(const SIM_RawField *speed, const SIM_RawField *phi, float dt,
                               const UT_JobInfo &info);
    int moveAlongNormalInvokePartial(
        const std::tuple<const SIM_RawField *, const SIM_RawField *, float> &args,
        const UT_JobInfo &info);
    void moveAlongNormal(const SIM_RawField *speed, const SIM_RawField *phi, float dt);
    void moveAlongNormalMidpoint(const SIM_RawField *speed, const SIM_RawField *phi, float dt);
    int moveAlongCurvaturePartial(float b, const SIM_RawField *phi, float dt,
                                  const UT_JobInfo &info);
    int moveAlongCurvatureInvokePartial(
        const std::tuple<float, const SIM_RawField *, float> &args, const UT_JobInfo &info);
    void moveAlongCurvature(float b, float cfl, int minIterations, int maxIterations);
    int smearedSignPartial(const SIM_RawField *phi, float epsilon, const UT_JobInfo &info);
    int smearedSignInvokePartial(const std::tuple<const SIM_RawField *, float> &args,
                                 const UT_JobInfo &info);
    void reinitializeSignedDistance(int iterations);
    int convertToHeavisidePartial(float width, const UT_JobInfo &info);
    int convertToHeavisideInvokePartial(const std::tuple<float> &args, const UT_JobInfo &info);
    void convertToHeaviside(float width);
    void extrapolate(const SIM_RawField *surface, float iso, float sign, float maxDistance);
    // Moves pos toward the iso-surface; true when within tolerance of it.
    // At most getMaxIsoSteps steps.
    bool movePtToIso(UT_Vector3 &pos, float iso, float maxDistance, float tolerance) const;
    static int getMaxIsoSteps();

    // ---- pressure
    // velocity: the x, y and z face-sampled components.
    int buildDivergenceFacePartial(const SIM_RawField *const *velocity, const UT_JobInfo &info);
    int buildDivergenceFaceInvokePartial(const std::tuple<const SIM_RawField *const *> &args,
                                         const UT_JobInfo &info);
    void buildDivergenceFace(const SIM_RawField *const *velocity);
    void solvePressure(const SIM_RawField *divergence, const SIM_RawField *collision);
    // Conjugate-gradient pressure over the voxels index numbers; velocity's
    // side boundary types (x, y, z components) close grid sides.  False, with
    // the pressure 0, when the fields' resolutions differ, an index or
    // component id is out of range or componentFlags is missing.
    bool solvePressurePCG(const SIM_RawField &divergence, const SIM_RawIndexField &index,
                          const SIM_RawField *const *velocity,
                          const SIM_RawIndexField *components,
                          const UT_IntArray *componentFlags);

    // ---- boundaries
    static float applyBoundary(SIM_FieldBoundary type, float value, float boundaryValue)
    {
        if (type == SIM_BOUNDARY_CONSTANT)
            return boundaryValue;
        if (type == SIM_BOUNDARY_NEGATE)
            return -value;
        return value;
    }
    void enforceSideBoundary(int axis, SIM_FieldBoundary type, float boundaryValue);
    void enforceCollisionBoundary(SIM_FieldBoundary type, const SIM_RawField *collision,
                                  const SIM_RawField *collisionValue);
    void enforceBoundary(SIM_FieldBoundary type, const SIM_RawField *collision,
                         const SIM_RawField *collisionValue);

    // Runs (this->*method)(args, info) as jobs when the array has more than
    // one tile, else once as job 0 of 1 on the calling thread.
    template <typename T, typename Pack>
    void runPartial(int (T::*method)(const Pack &, const UT_JobInfo &), const Pack &args)
    {
        if (myField->numTiles() > 1)
            UT_ThreadedAlgorithm::runInvokePartial(static_cast<T *>(this), method, args);
        else
        {
            UT_Lock lock;
            UT_JobInfo info(0, 1, &lock);
            (static_cast<T *>(this)->*method)(args, info);
        }
    }

private:
    void updateSampleLayout();

    UT_VoxelArrayF *myField;
    SIM_FieldBoundary myBoundary[3] = {SIM_BOUNDARY_NONE, SIM_BOUNDARY_NONE, SIM_BOUNDARY_NONE};
    float myBoundaryValue[3] = {0.0f, 0.0f, 0.0f};
};

#endif
