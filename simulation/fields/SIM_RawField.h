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
    // An empty field: an empty voxel array, the placement's defaults.
    SIM_RawField();
    // A copy of src's layout, voxels, boundaries and border.
    SIM_RawField(const SIM_RawField &src);
    // Frees the voxel array.
    virtual ~SIM_RawField();
    // Takes src's layout, voxels, boundaries and border.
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

    // The voxel array, writable.
    UT_VoxelArrayF *fieldNC() { return myField; }
    // The voxel array.
    const UT_VoxelArrayF *field() const { return myField; }
    // Takes ownership of array (not null) in place of the current one.
    void replaceField(UT_VoxelArrayF *array);
    // The boundary rule of the sides of an axis and its value (for constant boundaries).
    SIM_FieldBoundary getBoundary(int axis) const { return myBoundary[axis]; }
    float getBoundaryValue(int axis) const { return myBoundaryValue[axis]; }
    // Sets the boundary rule of the sides of an axis, with the value of a constant boundary.
    void setBoundary(int axis, SIM_FieldBoundary type, float value = 0.0f)
    {
        myBoundary[axis] = type;
        myBoundaryValue[axis] = value;
    }

    // Cell resolution: the array's minus one on each shifted axis.
    void getVoxelRes(int &xres, int &yres, int &zres) const;
    int getVoxelRes(int axis) const;

    // The voxel nearest world position pos (m); false when it lies outside the array.
    bool posToIndex(const UT_Vector3 &pos, int &x, int &y, int &z) const;
    // The voxel below pos and the weights toward the next one.
    bool posToIndex(const UT_Vector3 &pos, int &x, int &y, int &z, float &fx, float &fy,
                    float &fz) const;
    // The world position (m) of voxel (x, y, z); false when the index is outside the array.
    bool indexToPos(int x, int y, int z, UT_Vector3 &pos) const
    {
        const bool valid = myField->indexToPos(x, y, z, pos);
        pos = pos * mySampleSize + mySampleOrigin;
        return valid;
    }
    // The cell holding world position pos (m); false (the index outside) when pos lies outside the
    // box.
    bool posToCellIndex(const UT_Vector3 &pos, int &x, int &y, int &z) const;
    // The world position (m) of the centre of cell (x, y, z); false when the cell is outside.
    bool cellIndexToPos(int x, int y, int z, UT_Vector3 &pos) const;

    // Trilinear value at a world position (border rule outside).
    float getValue(const UT_Vector3 &pos) const
    {
        return (*myField)((pos - mySampleOrigin) / mySampleSize);
    }
    // Central differences over one voxel at world position pos (m), in value per m.
    UT_Vector3 getGradient(const UT_Vector3 &pos) const;
    // Central differences at voxel (x, y, z), in value per m.
    UT_Vector3 getGradientAtIndex(int x, int y, int z) const;
    // Mean curvature, clamped to one over the smallest voxel size.
    float getCurvatureAtIndex(int x, int y, int z) const;
    // Curvature times |gradient|, unclamped.
    float getCurvatureTimesGradAtIndex(int x, int y, int z) const;
    // The clamped mean curvature (1/m) at a world position, trilinear between the voxels'.
    float getCurvature(const UT_Vector3 &pos) const;

    // Cell values over the voxels of cell (x, y, z); no bounds check.
    float getCellValue(int x, int y, int z) const;
    void setCellValue(int x, int y, int z, float value);
    void addToCell(int x, int y, int z, float value);

    // The mean of the voxels (0 for none); stops early when interrupted.
    float average() const;
    // The sum of the voxels' magnitudes; stops early when interrupted.
    float abstotal() const;

    // Same cells (resolution and box within 1e-5); samples may differ.
    bool isMatching(const SIM_RawField *other) const;
    // Same array resolution and box: combinable voxel by voxel.
    bool isAligned(const SIM_RawField *other) const;

    // The bytes the field and its array take.
    int64 getMemoryUsage() const;

    // ---- jobs and elementwise operations
    // Binds vit to this field's array and to the job's share of its tiles.
    void getPartialRange(UT_VoxelArrayIteratorF &vit, const UT_JobInfo &info) const;

    // Job bodies of negate, minimum, maximum, average (the mean with other) and setScaleAdd; each
    // returns 0.
    int negatePartial(const UT_JobInfo &info);
    int minimumPartial(const SIM_RawField *other, const UT_JobInfo &info);
    int maximumPartial(const SIM_RawField *other, const UT_JobInfo &info);
    int averagePartial(const SIM_RawField *other, const UT_JobInfo &info);
    int setScaleAddPartial(const SIM_RawField *a, float s, const SIM_RawField *b,
                           const UT_JobInfo &info);
    // The same taking their arguments packed, for runPartial.
    UT_INVOKE_PARTIAL(negate, std::tuple<>)
    UT_INVOKE_PARTIAL(minimum, std::tuple<const SIM_RawField *>)
    UT_INVOKE_PARTIAL(maximum, std::tuple<const SIM_RawField *>)
    UT_INVOKE_PARTIAL(average, std::tuple<const SIM_RawField *>)
    UT_INVOKE_PARTIAL(setScaleAdd, std::tuple<const SIM_RawField *, float, const SIM_RawField *>)

    // Every voxel v becomes -v.
    void negate();
    // Every voxel becomes the smaller of itself and other's value at the same place.
    void minimum(const SIM_RawField *other);
    // Every voxel becomes the larger of itself and other's value at the same place.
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
    // The most substeps one trace takes.
    static int getMaxAdvectSubsteps();

    // Job body of advectSelf: each voxel of this takes source's value where its trace back over
    // time (s) through the face velocities vx, vy, vz (m/s) starts.
    int advectPartial(const SIM_RawField *source, const SIM_RawField *vx, const SIM_RawField *vy,
                      const SIM_RawField *vz, float time, const SIM_RawField *collision,
                      const UT_JobInfo &info);
    // The same through a point velocity; voxelSize (m) limits the length of a substep.
    int advect2Partial(const SIM_RawField *source, const SIM_PointVelocity *velocity, float time,
                       float voxelSize, const SIM_RawField *collision, const UT_JobInfo &info);
    // The packed arguments of advectPartial and advect2Partial.
    typedef std::tuple<const SIM_RawField *, const SIM_RawField *, const SIM_RawField *,
                       const SIM_RawField *, float, const SIM_RawField *>
        AdvectArgs;
    typedef std::tuple<const SIM_RawField *, const SIM_PointVelocity *, float, float,
                       const SIM_RawField *>
        Advect2Args;
    // advectPartial and advect2Partial taking their arguments packed, for runPartial.
    UT_INVOKE_PARTIAL(advect, AdvectArgs)
    UT_INVOKE_PARTIAL(advect2, Advect2Args)

    // Moves the field's values along the face velocities (m/s) for time (s), tracing each voxel
    // back; nothing when a component is missing.
    void advectSelf(const SIM_RawField *vx, const SIM_RawField *vy, const SIM_RawField *vz,
                    float time, const SIM_RawField *collision);
    // Moves the field's values along a point velocity (m/s) for time (s); voxelSize (m) limits a
    // substep.
    void advectSelf(const SIM_PointVelocity &velocity, float time, float voxelSize,
                    const SIM_RawField *collision);
    // Implicit diffusion by Jacobi iterations of rate per voxel (dimensionless), the collision
    // voxels kept as boundary; stops early when interrupted.
    void diffuse(float rate, int iterations, const SIM_RawField *collision);

    // ---- level sets
    // The fifth-order WENO blend of five one-sided differences, for a Hamilton-Jacobi derivative.
    static double calculateHJWENO(double d1, double d2, double d3, double d4, double d5);
    // The WENO derivative (value per m) at voxel (x, y, z) along axis, forward or backward.
    double calculateDerivative(int x, int y, int z, int axis, bool forward) const;
    // Job body of moveAlongNormal; 0.
    int moveAlongNormalPartial(const SIM_RawField *speed, const SIM_RawField *phi, float dt,
                               const UT_JobInfo &info);
    // moveAlongNormalPartial taking its arguments packed, for runPartial.
    UT_INVOKE_PARTIAL(moveAlongNormal, std::tuple<const SIM_RawField *, const SIM_RawField *, float>)
    // This = phi moved along its normal at speed (m/s) for dt (s), one upwind step; nothing when
    // speed or phi is missing or is this field.
    void moveAlongNormal(const SIM_RawField *speed, const SIM_RawField *phi, float dt);
    // The same as a midpoint (second-order) step.
    void moveAlongNormalMidpoint(const SIM_RawField *speed, const SIM_RawField *phi, float dt);
    // Job body of one curvature step of phi over dt (s); 0.
    int moveAlongCurvaturePartial(float b, const SIM_RawField *phi, float dt,
                                  const UT_JobInfo &info);
    // moveAlongCurvaturePartial taking its arguments packed, for runPartial.
    UT_INVOKE_PARTIAL(moveAlongCurvature, std::tuple<float, const SIM_RawField *, float>)
    // Moves the level set by b (m^2) times its curvature in steps of cfl times the smallest voxel
    // squared, between minIterations and maxIterations steps; nothing for b = 0.
    void moveAlongCurvature(float b, float cfl, int minIterations, int maxIterations);
    // Job body of the smeared sign phi / sqrt(phi^2 + epsilon^2) (epsilon in m); 0.
    int smearedSignPartial(const SIM_RawField *phi, float epsilon, const UT_JobInfo &info);
    // smearedSignPartial taking its arguments packed, for runPartial.
    UT_INVOKE_PARTIAL(smearedSign, std::tuple<const SIM_RawField *, float>)
    // Brings the field toward a signed distance (|gradient| = 1) with its zero surface in place,
    // over iterations steps of half the smallest voxel.
    void reinitializeSignedDistance(int iterations);
    // Job body of convertToHeaviside; 0.
    int convertToHeavisidePartial(float width, const UT_JobInfo &info);
    // convertToHeavisidePartial taking its arguments packed, for runPartial.
    UT_INVOKE_PARTIAL(convertToHeaviside, std::tuple<float>)
    // Each signed distance v (m) becomes clamp((width/2 - v) / width, 0, 1): 1 inside, 0 outside.
    void convertToHeaviside(float width);
    // Carries the values at the iso surface of surface out to the voxels beyond it (the side sign
    // says, at most maxDistance m away); nothing without a surface.
    void extrapolate(const SIM_RawField *surface, float iso, float sign, float maxDistance);
    // Moves pos toward the iso-surface; true when within tolerance of it.
    // At most getMaxIsoSteps steps.
    bool movePtToIso(UT_Vector3 &pos, float iso, float maxDistance, float tolerance) const;
    static int getMaxIsoSteps();

    // ---- pressure
    // velocity: the x, y and z face-sampled components.
    int buildDivergenceFacePartial(const SIM_RawField *const *velocity, const UT_JobInfo &info);
    UT_INVOKE_PARTIAL(buildDivergenceFace, std::tuple<const SIM_RawField *const *>)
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
    // The value a boundary of type gives a voxel holding value: boundaryValue, -value, or value.
    static float applyBoundary(SIM_FieldBoundary type, float value, float boundaryValue)
    {
        if (type == SIM_BOUNDARY_CONSTANT)
            return boundaryValue;
        if (type == SIM_BOUNDARY_NEGATE)
            return -value;
        return value;
    }
    // Sets the first and last layers along axis by the rule type; nothing for no boundary or an
    // axis outside 0..2.
    void enforceSideBoundary(int axis, SIM_FieldBoundary type, float boundaryValue);
    // Sets the voxels inside collision (a value of 0 or more there) by the rule type: same and
    // negate from the neighbour deepest out, constant from collisionValue (0 without it); nothing
    // without collision.
    void enforceCollisionBoundary(SIM_FieldBoundary type, const SIM_RawField *collision,
                                  const SIM_RawField *collisionValue);
    // The collision boundary, then the side boundaries of every axis.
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
