#ifndef TBF_VOXELARRAY_H
#define TBF_VOXELARRAY_H

// Moves one voxel array into and out of one channel of a tiled binary
// file: three dimensions, one component, the array's resolution, and the
// tile size of the array's first tile (min(16, resolution) per axis, or 16
// on every axis when any resolution is 0).  Float arrays use the 32-bit
// float storage, 64-bit integer arrays the 64-bit integer storage.

#include "SYS_Types.h"
#include "UT_VoxelArray.h"

class TBF_Channel;
class TBF_File;

// Saves and loads voxel arrays of T in tiled binary files.
template <typename T> class TBF_VoxelArray
{
public:
    // The channel storage of T.
    static int getStorage();
    // Adds a one-component channel of T's storage named name; null when the file refuses it.
    static TBF_Channel *addChannel(TBF_File &file, const char *name);
    // A channel of this value type with one component.
    static bool checkDataFormat(const TBF_Channel *channel);
    static bool save(const UT_VoxelArray<T> &array, TBF_File &file, TBF_Channel *channel);
    // The channel must have the array's resolution and the tile size a save
    // of it writes; the array changes only when every tile loaded.
    static bool load(UT_VoxelArray<T> &array, const TBF_File &file, const TBF_Channel *channel);
    // The channel tile size for an array of that resolution.
    static void getTileSize(const int *res, int *tile);
};

#endif
