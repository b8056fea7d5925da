/*
 * Derives a grid's cell box and sample box from its resolution, and compares cell boxes.
 */
#include "SIM_FieldPlacement.h"

#include <cmath>

namespace
{
// The negated test makes a NaN coordinate count as different.
bool
near5(const UT_Vector3 &a, const UT_Vector3 &b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a[i] - b[i]) <= 1e-5f))
            return false;
    return true;
}
} // namespace

void
SIM_FieldPlacement::placeCells(SIM_FieldSample sample, const UT_Vector3 &origin,
                               const UT_Vector3 &size, int res[3])
{
    for (int a = 0; a < 3; ++a)
        if (res[a] < 0)
            res[a] = 0;
    mySample = sample;
    for (int a = 0; a < 3; ++a)
        myVoxelSize[a] = res[a] > 0 ? size[a] / (float)res[a] : 0.0f;
    myVoxelDiameter = myVoxelSize.length();
    myCellOrigin = origin;
    myCellSize = size;
    mySampleOrigin = origin;
    mySampleSize = size;
    // Voxel sizes come from the cell counts, so they are set before res grows. Ten cells over 0 to
    // 1 with a face x sample give 11 voxels spanning -0.05 to 1.05.
    for (int a = 0; a < 3; ++a)
    {
        if (sample & (1 << a))
        {
            mySampleOrigin[a] -= myVoxelSize[a] * 0.5f;
            mySampleSize[a] += myVoxelSize[a];
            ++res[a];
        }
    }
}

bool
SIM_FieldPlacement::sameCellBox(const SIM_FieldPlacement &other) const
{
    return near5(myCellOrigin, other.myCellOrigin) && near5(myCellSize, other.myCellSize);
}
