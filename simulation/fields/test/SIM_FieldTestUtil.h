#ifndef SIM_FIELDTESTUTIL_H
#define SIM_FIELDTESTUTIL_H

#include "SIM_RawField.h"
#include "UT_ThreadedAlgorithm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

// Pins the job count for one test and restores the default afterwards.
class SIM_FieldJobsTest : public ::testing::Test
{
protected:
    void TearDown() override { UT_ThreadedAlgorithm::setMaxJobs(0); }
};

// Sets every voxel of a field from its world position.
inline void
simFill(SIM_RawField &f, const std::function<float(const UT_Vector3 &)> &fn)
{
    UT_VoxelArrayF &a = *f.fieldNC();
    UT_Vector3 p;
    for (int z = 0; z < a.getZRes(); ++z)
        for (int y = 0; y < a.getYRes(); ++y)
            for (int x = 0; x < a.getXRes(); ++x)
            {
                f.indexToPos(x, y, z, p);
                a.setValue(x, y, z, fn(p));
            }
}

// True when both arrays hold the same resolution and bit-identical values.
inline bool
simSameBits(const UT_VoxelArrayF &a, const UT_VoxelArrayF &b)
{
    if (a.getXRes() != b.getXRes() || a.getYRes() != b.getYRes() || a.getZRes() != b.getZRes())
        return false;
    for (int z = 0; z < a.getZRes(); ++z)
        for (int y = 0; y < a.getYRes(); ++y)
            for (int x = 0; x < a.getXRes(); ++x)
            {
                const float u = a(x, y, z), v = b(x, y, z);
                if (std::memcmp(&u, &v, sizeof(float)) != 0)
                    return false;
            }
    return true;
}

#endif
