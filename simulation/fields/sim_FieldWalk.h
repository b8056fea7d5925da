#ifndef SIM_FIELDWALK_H
#define SIM_FIELDWALK_H

#include "UT_Interrupt.h"
#include "UT_VoxelArray.h"
#include "UT_VoxelArrayIterator.h"

// Calls fn(iterator) for every voxel of the array in walk order, polling
// the interrupt at the start of each tile; false when interrupted.
template <typename T, typename Fn>
bool
sim_walkVoxels(const UT_VoxelArray<T> &array, bool compress, const Fn &fn)
{
    UT_VoxelArrayIterator<T> vit(const_cast<UT_VoxelArray<T> *>(&array));
    vit.setCompressOnExit(compress);
    for (; !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && UTgetInterrupt()->opInterrupt(-1))
            return false;
        fn(vit);
    }
    return true;
}

#endif
