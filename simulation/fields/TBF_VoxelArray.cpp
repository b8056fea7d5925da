/*
 * Copies a voxel array to and from one channel of a tiled file, one tile at a time. Saving checks
 * the channel's format, gives it the array's resolution and tile size, then gathers each tile's
 * voxels with x running fastest; loading demands that same layout and scatters them back in the
 * same order. Both directions take a tile's extent and origin from one helper, so they agree on
 * where a voxel lies.
 */
#include "TBF_VoxelArray.h"

#include "TBF_Channel.h"
#include "TBF_File.h"

#include <cstring>
#include <vector>

template <> int
TBF_VoxelArray<float>::getStorage()
{
    return TBF_STORAGE_FLOAT32;
}

template <> int
TBF_VoxelArray<long long>::getStorage()
{
    return TBF_STORAGE_INT64;
}

template <typename T> TBF_Channel *
TBF_VoxelArray<T>::addChannel(TBF_File &file, const char *name)
{
    return file.addChannel(name, getStorage(), 1, 0);
}

template <typename T> bool
TBF_VoxelArray<T>::checkDataFormat(const TBF_Channel *channel)
{
    return channel && channel->getStorage() == getStorage() && channel->getComponents() == 1;
}

template <typename T> void
TBF_VoxelArray<T>::getTileSize(const int *res, int *tile)
{
    // One empty axis turns all three tile sizes into 16, so no size is ever 0. A 40 x 10 x 16
    // array gets tiles of 16 x 10 x 16.
    const bool empty = res[0] <= 0 || res[1] <= 0 || res[2] <= 0;
    for (int i = 0; i < 3; ++i)
        tile[i] = empty ? 16 : (res[i] < 16 ? res[i] : 16);
}

namespace
{
struct tbfTileBox
{
    int res[3];
    int origin[3];
};

bool
tbfTileBoxOf(const TBF_Channel &channel, int tile, tbfTileBox &box)
{
    int coord[3];
    if (!channel.getTileResolution(tile, box.res) || !channel.mapTileToCoord(tile, coord))
        return false;
    // The coordinate counts whole tiles, so it is scaled by the channel's tile size and not by
    // this tile's own resolution: with tiles of 16, coordinate 2 starts at voxel 32.
    for (int i = 0; i < 3; ++i)
        box.origin[i] = coord[i] * channel.getTileSize(i);
    return true;
}
} // namespace

template <typename T> bool
TBF_VoxelArray<T>::save(const UT_VoxelArray<T> &array, TBF_File &file, TBF_Channel *channel)
{
    if (!checkDataFormat(channel))
        return false;
    const int res[3] = {array.getXRes(), array.getYRes(), array.getZRes()};
    int tile[3];
    getTileSize(res, tile);
    if (!channel->setResolution(3, res, tile))
        return false;
    std::vector<T> buffer;
    for (int t = 0; t < channel->getTileCount(); ++t)
    {
        tbfTileBox box;
        if (!tbfTileBoxOf(*channel, t, box))
            return false;
        buffer.resize((size_t)box.res[0] * box.res[1] * box.res[2]);
        size_t n = 0;
        for (int z = 0; z < box.res[2]; ++z)
            for (int y = 0; y < box.res[1]; ++y)
                for (int x = 0; x < box.res[0]; ++x)
                    buffer[n++] = array(box.origin[0] + x, box.origin[1] + y, box.origin[2] + z);
        if (!channel->saveTile(file, t, buffer.data(), -1))
            return false;
    }
    return true;
}

template <typename T> bool
TBF_VoxelArray<T>::load(UT_VoxelArray<T> &array, const TBF_File &file,
                        const TBF_Channel *channel)
{
    if (!checkDataFormat(channel) || channel->getDimensions() != 3)
        return false;
    const int res[3] = {array.getXRes(), array.getYRes(), array.getZRes()};
    int tile[3];
    getTileSize(res, tile);
    for (int i = 0; i < 3; ++i)
        if (channel->getResolution(i) != res[i] || channel->getTileSize(i) != tile[i])
            return false;

    UT_VoxelArray<T> loaded;
    loaded.size(res[0], res[1], res[2]);
    // Sized once for a full tile; loadTile is told the capacity in bytes, and a tile with a
    // smaller box is read from the front.
    std::vector<T> buffer((size_t)tile[0] * tile[1] * tile[2]);
    for (int t = 0; t < channel->getTileCount(); ++t)
    {
        tbfTileBox box;
        if (!tbfTileBoxOf(*channel, t, box) ||
            !channel->loadTile(file, t, buffer.data(), (int64)(buffer.size() * sizeof(T))))
            return false;
        size_t n = 0;
        for (int z = 0; z < box.res[2]; ++z)
            for (int y = 0; y < box.res[1]; ++y)
                for (int x = 0; x < box.res[0]; ++x)
                {
                    const T v = buffer[n++];
                    // Zeros (not -0) keep their tile constant.
                    const T zero(0);
                    // Bytes are compared because == would take -0.0f for 0 and lose its sign.
                    // Skipping zeros relies on the freshly sized array already reading as zero.
                    if (std::memcmp(&v, &zero, sizeof(T)) != 0)
                        loaded.setValue(box.origin[0] + x, box.origin[1] + y, box.origin[2] + z,
                                        v);
                }
    }
    // The channel is not asked for border or tolerance; both come from the destination and must be
    // taken before it is overwritten.
    loaded.setBorder(array.getBorder(), array.getBorderValue());
    loaded.setTolerance(array.getTolerance());
    array = loaded;
    return true;
}

// The member templates are defined in this file, so a further value type needs both a getStorage
// specialisation above and an instantiation here.
template class TBF_VoxelArray<float>;
template class TBF_VoxelArray<long long>;
