#ifndef UT_VOXELMIPMAP_H
#define UT_VOXELMIPMAP_H

// Levels of voxel arrays, each level one or more arrays of a coarser
// resolution than the one before.  Only ownership and memory accounting
// are offered here.

#include "SYS_Types.h"
#include "UT_VoxelArray.h"

#include <memory>
#include <vector>

template <typename T> class UT_VoxelMipMap
{
public:
    UT_VoxelMipMap() = default;
    UT_VoxelMipMap(const UT_VoxelMipMap &) = delete;
    UT_VoxelMipMap &operator=(const UT_VoxelMipMap &) = delete;

    int getNumLevels() const { return (int)myLevels.size(); }
    // Appends a level that takes ownership of the arrays.
    void appendLevel(std::vector<std::unique_ptr<UT_VoxelArray<T>>> arrays)
    {
        myLevels.push_back(std::move(arrays));
    }
    // 32 bytes plus every array of every level.
    int64 getMemoryUsage() const
    {
        int64 mem = 32;
        for (const auto &level : myLevels)
            for (const auto &array : level)
                mem += array->getMemoryUsage();
        return mem;
    }

private:
    std::vector<std::vector<std::unique_ptr<UT_VoxelArray<T>>>> myLevels;
};

#endif
