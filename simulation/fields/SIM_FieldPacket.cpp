/*
 * Writes and reads a field's voxel arrays as named channels of one tiled file in a stream. load
 * finds arrays by name, so it needs the names given to save.
 */
#include "SIM_FieldPacket.h"

#include "TBF_Channel.h"
#include "TBF_File.h"
#include "TBF_VoxelArray.h"

template <typename T> bool
SIM_FieldPacket<T>::save(std::ostream &os, const char *const *names,
                         const UT_VoxelArray<T> *const *arrays, int count)
{
    TBF_File file;
    if (!file.create(os, 0, TBF_COMPRESS_ZLIB))
        return false;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i)
    {
        TBF_Channel *channel = TBF_VoxelArray<T>::addChannel(file, names[i]);
        ok = channel && TBF_VoxelArray<T>::save(*arrays[i], file, channel);
    }
    // close comes first so that it also runs after a failed channel.
    return file.close() && ok;
}

template <typename T> bool
SIM_FieldPacket<T>::load(UT_IStream &is, const char *const *names,
                         UT_VoxelArray<T> *const *arrays, int count)
{
    TBF_File file;
    if (!file.open(is))
        return false;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i)
        ok = TBF_VoxelArray<T>::load(*arrays[i], file, file.getChannel(names[i]));
    file.close();
    return ok;
}

// The member bodies are defined here, so another voxel type needs its own line.
template class SIM_FieldPacket<float>;
template class SIM_FieldPacket<long long>;
