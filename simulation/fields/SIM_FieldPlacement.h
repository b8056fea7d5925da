#ifndef SIM_FIELDPLACEMENT_H
#define SIM_FIELDPLACEMENT_H

#include "SIM_FieldSample.h"
#include "UT_Vector3.h"

// Where a voxel grid sits in world space: the box of its cells, the sample
// position of its voxels and the box those samples span.  The float and
// index fields share it; they own the voxel array themselves.
class SIM_FieldPlacement
{
public:
    // Where the voxels sample their cells (centre, faces, corners).
    SIM_FieldSample getSample() const { return mySample; }
    // The origin (m) of the box the samples span.
    const UT_Vector3 &getOrig() const { return mySampleOrigin; }
    // The size (m) of the box the samples span.
    const UT_Vector3 &getSize() const { return mySampleSize; }
    // The origin (m) of the box of cells.
    const UT_Vector3 &getBBoxOrig() const { return myCellOrigin; }
    // The size (m) of the box of cells.
    const UT_Vector3 &getBBoxSize() const { return myCellSize; }
    // The size (m) of one voxel on each axis.
    const UT_Vector3 &getVoxelSize() const { return myVoxelSize; }
    // The length (m) of a voxel's diagonal.
    float getVoxelDiameter() const { return myVoxelDiameter; }

protected:
    SIM_FieldPlacement() = default;
    SIM_FieldPlacement(const UT_Vector3 &sampleSize, const UT_Vector3 &cellSize)
        : mySampleSize(sampleSize), myCellSize(cellSize)
    {
    }
    ~SIM_FieldPlacement() = default;
    SIM_FieldPlacement(const SIM_FieldPlacement &) = default;
    SIM_FieldPlacement &operator=(const SIM_FieldPlacement &) = default;

    // Places res cells (negatives count as 0) over the box at origin of
    // size; res becomes the array resolution: one more voxel on each axis
    // that sample shifts.
    void placeCells(SIM_FieldSample sample, const UT_Vector3 &origin, const UT_Vector3 &size,
                    int res[3]);
    // Cell resolution of an axis whose array has arrayRes voxels.
    int cellRes(int axis, int arrayRes) const
    {
        return (mySample & (1 << axis)) && arrayRes > 0 ? arrayRes - 1 : arrayRes;
    }
    // Same cell box, within 1e-5 on every coordinate.
    bool sameCellBox(const SIM_FieldPlacement &other) const;
    // Same cell resolution and box (b may be null).
    template <typename Field>
    static bool sameCells(const Field &a, const Field *b)
    {
        if (!b)
            return false;
        for (int i = 0; i < 3; ++i)
            if (a.getVoxelRes(i) != b->getVoxelRes(i))
                return false;
        return static_cast<const SIM_FieldPlacement &>(a).sameCellBox(*b);
    }
    // Same array resolution and cell box (b may be null).
    template <typename Field>
    static bool sameVoxels(const Field &a, const Field *b)
    {
        if (!b)
            return false;
        for (int i = 0; i < 3; ++i)
            if (a.field()->getRes(i) != b->field()->getRes(i))
                return false;
        return static_cast<const SIM_FieldPlacement &>(a).sameCellBox(*b);
    }

    SIM_FieldSample mySample = SIM_SAMPLE_CENTER;
    UT_Vector3 mySampleOrigin;
    UT_Vector3 mySampleSize;
    UT_Vector3 myCellOrigin;
    UT_Vector3 myCellSize;
    UT_Vector3 myVoxelSize;
    float myVoxelDiameter = 0.0f;
};

#endif
