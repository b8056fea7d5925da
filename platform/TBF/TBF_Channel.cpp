/*
 * Lays a channel out in tiles and turns tile values into stored records and back. checkLayout
 * tests a layout and works out the tile counts, and setLayout then adopts them and drops the
 * records held so far. saveTile puts values into big-endian order, compresses them with zlib if
 * the file asks for it, and appends a record to myData; loadTile follows the tile's offset and
 * undoes those steps. The resolution has to be set before saving, because a channel without a
 * layout has no tiles.
 */
#include "TBF_Channel.h"
#include "TBF_File.h"

#include <zlib.h>

#include <cstring>

namespace
{
// Copies count values of the given size, swapping each between host and
// big-endian order (the swap is its own inverse).
template <typename W, W (*Swap)(W)>
void
swapCopyAs(uint8 *dst, const uint8 *src, int64 count)
{
    for (int64 i = 0; i < count; ++i)
    {
        W v;
        // The copy through a local value avoids unaligned access: a block starts 4 bytes into its
        // record, so 8-byte values need not lie on an 8-byte boundary.
        std::memcpy(&v, src + i * (int64)sizeof(W), sizeof(W));
        v = Swap(v);
        std::memcpy(dst + i * (int64)sizeof(W), &v, sizeof(W));
    }
}

// The builtins cannot be passed as template arguments themselves, so these two functions stand in
// for them.
uint32 swap32(uint32 v) { return __builtin_bswap32(v); }
uint64 swap64(uint64 v) { return __builtin_bswap64(v); }

void
swapCopy(void *dst, const void *src, int64 bytes, int valueSize)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    (void)valueSize;
    std::memcpy(dst, src, (size_t)bytes);
#else
    uint8 *d = static_cast<uint8 *>(dst);
    const uint8 *s = static_cast<const uint8 *>(src);
    // Only sizes 8 and 4 get here, because a storage of size 0 makes getTileBytes return 0 and
    // both callers stop on that.
    if (valueSize == 8)
        swapCopyAs<uint64, swap64>(d, s, bytes / 8);
    else
        swapCopyAs<uint32, swap32>(d, s, bytes / 4);
#endif
}

void
putU32(uint8 *p, uint32 v)
{
    p[0] = (uint8)(v >> 24);
    p[1] = (uint8)(v >> 16);
    p[2] = (uint8)(v >> 8);
    p[3] = (uint8)v;
}

uint32
getU32(const uint8 *p)
{
    return ((uint32)p[0] << 24) | ((uint32)p[1] << 16) | ((uint32)p[2] << 8) | p[3];
}

// Per-thread room for one tile in file order.
uint8 *
scratch(int64 bytes)
{
    // The buffer grows but never shrinks, and its contents last only until the next call on the
    // same thread. One buffer per thread lets parallel loads run without a lock.
    thread_local std::vector<uint8> theScratch;
    if ((int64)theScratch.size() < bytes)
        theScratch.resize((size_t)bytes);
    return theScratch.data();
}
} // namespace

TBF_Channel::TBF_Channel(const TBF_File *owner, const char *name, int storage,
                         int components, int typeInfo)
    : myName(name)
    , myOwner(owner)
    , myStorage(storage)
    , myComponents(components)
    , myTypeInfo(typeInfo)
    , myDimensions(0)
    , myRes{0, 0, 0}
    , myTileSize{0, 0, 0}
    , myTileCounts{0, 0, 0}
    , myTileCount(0)
{
}

TBF_Channel::~TBF_Channel() = default;

int
TBF_Channel::getStorageSize(int storage)
{
    switch (storage)
    {
    case TBF_STORAGE_INT64:
        return 8;
    case TBF_STORAGE_FLOAT32:
        return 4;
    default:
        return 0;
    }
}

int
TBF_Channel::getResolution(int axis) const
{
    return axis >= 0 && axis < myDimensions ? myRes[axis] : 0;
}

int
TBF_Channel::getTileSize(int axis) const
{
    return axis >= 0 && axis < myDimensions ? myTileSize[axis] : 0;
}

int
TBF_Channel::getTileCount(int axis) const
{
    return axis >= 0 && axis < myDimensions ? myTileCounts[axis] : 0;
}

// Zero dimensions pass and give zero tiles; that is how a channel whose resolution was never set
// comes back from a file. tileCount is written only on success, but tileCounts may be partly
// filled on failure.
bool
TBF_Channel::checkLayout(int dimensions, const int *resolution,
                         const int *tileSize, int storage, int components,
                         int *tileCounts, int64 *tileCount)
{
    const int valueSize = getStorageSize(storage);
    if (dimensions < 0 || dimensions > MAX_DIMENSIONS || valueSize == 0 ||
        components < 1 || components > MAX_COMPONENTS)
        return false;
    if (dimensions > 0 && (!resolution || !tileSize))
        return false;

    int64 tileBytes = (int64)valueSize * components;
    bool empty = dimensions == 0;
    for (int i = 0; i < dimensions; ++i)
    {
        if (resolution[i] < 0 || tileSize[i] < 1)
            return false;
        // Testing the limit after each factor keeps the product from overflowing: it is at most
        // 2^24 before being multiplied by an int, which fits easily in 64 bits.
        tileBytes *= tileSize[i];
        if (tileBytes > MAX_TILE_BYTES)
            return false;
        // Rounds up without adding to the resolution, which could overflow an int. Resolution 10
        // with tile size 4 gives 9 / 4 + 1 = 3 tiles.
        tileCounts[i] = resolution[i] == 0 ? 0 : (resolution[i] - 1) / tileSize[i] + 1;
        if (tileCounts[i] == 0)
            empty = true;
    }

    int64 count = 0;
    // One axis of resolution 0 empties the whole channel, so the product is skipped and large
    // counts on other axes cannot cause a refusal.
    if (!empty)
    {
        count = 1;
        for (int i = 0; i < dimensions; ++i)
        {
            count *= tileCounts[i];
            if (count > MAX_TILES)
                return false;
        }
    }
    *tileCount = count;
    return true;
}

void
TBF_Channel::setLayout(int dimensions, const int *resolution, const int *tileSize,
                       const int *tileCounts, int64 tileCount)
{
    myDimensions = dimensions;
    for (int i = 0; i < MAX_DIMENSIONS; ++i)
    {
        myRes[i] = i < dimensions ? resolution[i] : 0;
        myTileSize[i] = i < dimensions ? tileSize[i] : 0;
        myTileCounts[i] = i < dimensions ? tileCounts[i] : 0;
    }
    myTileCount = (int)tileCount;
    // Old offsets mean nothing in the new layout. The offset table is left empty here:
    // setResolution fills it with NO_TILE, while TBF_File::open appends one entry per tile.
    myData.clear();
    myTileOffset.clear();
}

bool
TBF_Channel::setResolution(int dimensions, const int *resolution, const int *tileSize)
{
    if (!myOwner || !myOwner->isWriting() || dimensions < 1)
        return false;
    // The counts go into locals first, so a refused layout leaves the channel as it was.
    int counts[MAX_DIMENSIONS];
    int64 count;
    if (!checkLayout(dimensions, resolution, tileSize, myStorage, myComponents,
                     counts, &count))
        return false;
    setLayout(dimensions, resolution, tileSize, counts, count);
    myTileOffset.assign((size_t)count, NO_TILE);
    return true;
}

bool
TBF_Channel::mapTileToCoord(int tile, int *coord) const
{
    if (tile < 0 || tile >= myTileCount || !coord)
        return false;
    // Peels off one axis at a time, first axis fastest. With 3 by 2 tiles, tile 4 gives 4 % 3 = 1
    // and then 4 / 3 = 1, so its position is (1, 1). No count is zero here, since an empty channel
    // has no valid tile number.
    int rest = tile;
    for (int i = 0; i < myDimensions; ++i)
    {
        coord[i] = rest % myTileCounts[i];
        rest /= myTileCounts[i];
    }
    return true;
}

bool
TBF_Channel::getTileResolution(int tile, int *resolution) const
{
    int coord[MAX_DIMENSIONS];
    if (!resolution || !mapTileToCoord(tile, coord))
        return false;
    for (int i = 0; i < myDimensions; ++i)
    {
        const int start = coord[i] * myTileSize[i];
        // The last tile on an axis may be cut short: with resolution 10 and tile size 4, the tile
        // at position 2 starts at 8 and has 2 left.
        const int left = myRes[i] - start;
        resolution[i] = left < myTileSize[i] ? left : myTileSize[i];
    }
    return true;
}

int64
TBF_Channel::getTileBytes(int tile) const
{
    int res[MAX_DIMENSIONS];
    if (!getTileResolution(tile, res))
        return 0;
    int64 bytes = (int64)getStorageSize(myStorage) * myComponents;
    for (int i = 0; i < myDimensions; ++i)
        bytes *= res[i];
    return bytes;
}

bool
TBF_Channel::saveTile(TBF_File &file, int tile, const void *values, int64 byteCount)
{
    if (&file != myOwner || !file.isWriting() || !values || byteCount < -1)
        return false;
    const int64 bytes = getTileBytes(tile);
    // A tile outside the channel has 0 bytes, so this test also guards the index into
    // myTileOffset. With a byteCount of -1 the size of the buffer is taken on the caller's word.
    if (bytes <= 0 || (byteCount >= 0 && byteCount < bytes))
        return false;

    const int valueSize = getStorageSize(myStorage);
    const size_t offset = myData.size();
    if (file.getCompression() == TBF_COMPRESS_NONE)
    {
        myData.resize(offset + 4 + (size_t)bytes);
        swapCopy(myData.data() + offset + 4, values, bytes, valueSize);
        putU32(myData.data() + offset, (uint32)bytes);
    }
    else
    {
        uint8 *ordered = scratch(bytes);
        swapCopy(ordered, values, bytes, valueSize);
        uLongf length = compressBound((uLong)bytes);
        // Makes room for the worst case that zlib can produce; compress2 then sets length to the
        // real size and the store is trimmed to it.
        myData.resize(offset + 4 + (size_t)length);
        if (compress2(myData.data() + offset + 4, &length, ordered, (uLong)bytes,
                      Z_BEST_SPEED) != Z_OK)
        {
            // Drops the unfinished record. The tile's offset has not been touched, so an earlier
            // save of it stays readable.
            myData.resize(offset);
            return false;
        }
        myData.resize(offset + 4 + (size_t)length);
        putU32(myData.data() + offset, (uint32)length);
    }
    // A repeated save only points the tile at its new record; the old bytes stay in myData until
    // the layout is reset or the file is closed.
    myTileOffset[(size_t)tile] = offset;
    return true;
}

bool
TBF_Channel::loadTile(const TBF_File &file, int tile, void *values, int64 byteCount) const
{
    if (&file != myOwner || !values || byteCount < -1)
        return false;
    const int64 bytes = getTileBytes(tile);
    if (bytes <= 0 || (byteCount >= 0 && byteCount < bytes) ||
        (size_t)tile >= myTileOffset.size())
        return false;
    const uint64 offset = myTileOffset[(size_t)tile];
    if (offset == NO_TILE)
        return false;

    const uint8 *record = myData.data() + offset;
    const uint32 length = getU32(record);
    const int valueSize = getStorageSize(myStorage);
    if (file.getCompression() == TBF_COMPRESS_NONE)
    {
        if (length != (uint64)bytes)
            return false;
        swapCopy(values, record + 4, bytes, valueSize);
        return true;
    }

    // Unpacking into scratch first keeps values untouched when the data turns out to be damaged.
    uint8 *ordered = scratch(bytes);
    uLongf outLength = (uLongf)bytes;
    uLong inLength = length;
    // uncompress2 reports how much input it used, so a block with bytes left over after the zlib
    // stream is refused, as is one that unpacks to the wrong size.
    if (uncompress2(ordered, &outLength, record + 4, &inLength) != Z_OK ||
        outLength != (uLongf)bytes || inLength != length)
        return false;
    swapCopy(values, ordered, bytes, valueSize);
    return true;
}
