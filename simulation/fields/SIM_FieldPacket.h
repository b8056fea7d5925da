#ifndef SIM_FIELDPACKET_H
#define SIM_FIELDPACKET_H

// The voxel part of a field's packet: one embedded tiled file (file type 0,
// zlib tiles) with one named channel per voxel array.

#include "UT_VoxelArray.h"

#include <iosfwd>

class UT_IStream;

// Writes and reads the voxel arrays of one field's packet.
template <typename T> class SIM_FieldPacket
{
public:
    // Writes count arrays under their names; false when the file or a channel could not be written.
    static bool save(std::ostream &os, const char *const *names,
                     const UT_VoxelArray<T> *const *arrays, int count);
    // Reads the file, then the channels in order while every earlier one
    // loaded; true only when all did.
    static bool load(UT_IStream &is, const char *const *names, UT_VoxelArray<T> *const *arrays,
                     int count);
};

#endif
