#ifndef TBF_CHANNEL_H
#define TBF_CHANNEL_H

// One named channel of a tiled binary file (TBF_File): a grid of 1 to 3
// dimensions cut into tiles of a fixed size (smaller at the upper ends),
// each voxel holding `components` values of the channel's storage.
//
// Tiles are numbered with the first axis fastest.  A tile's values are
// passed in and out as one block over the tile's own resolution: the
// components of a voxel together, then x fastest, then y, then z.
//
// Channels belong to their file and die when it is closed.  Loads of
// different tiles may run on several threads; saves may not.

#include "SYS_Types.h"

#include <string>
#include <vector>

class TBF_File;

// Value storage of a channel; the codes are stored in files.
enum TBF_Storage
{
    TBF_STORAGE_INT64 = 4,   // signed 64-bit integers
    TBF_STORAGE_FLOAT32 = 10 // 32-bit floats
};

class TBF_Channel
{
public:
    static constexpr int MAX_DIMENSIONS = 3;
    static constexpr int MAX_COMPONENTS = 64;
    // Bytes of one whole tile's values, and tiles of one channel.
    static constexpr int64 MAX_TILE_BYTES = int64(1) << 24;
    static constexpr int64 MAX_TILES = int64(1) << 24;

    ~TBF_Channel();

    TBF_Channel(const TBF_Channel &) = delete;
    TBF_Channel &operator=(const TBF_Channel &) = delete;

    // Bytes of one value of the storage; 0 for an unknown code.
    static int getStorageSize(int storage);

    const char *getName() const { return myName.c_str(); }
    int getStorage() const { return myStorage; }
    int getComponents() const { return myComponents; }
    int getTypeInfo() const { return myTypeInfo; }
    // 0 until the resolution is set.
    int getDimensions() const { return myDimensions; }
    // Along one axis; 0 for an axis past the dimensions.
    int getResolution(int axis) const;
    int getTileSize(int axis) const;
    int getTileCount(int axis) const;
    int getTileCount() const { return myTileCount; }

    // Lays the channel out (files being written only) and forgets any tile
    // saved before.  False, with nothing changed, for dimensions outside
    // 1..MAX_DIMENSIONS, a negative resolution, a tile size below 1, or a
    // layout past the tile limits.
    bool setResolution(int dimensions, const int *resolution, const int *tileSize);

    // The tile's actual resolution, or its position in tile units, per
    // dimension; false for a tile outside the channel.
    bool getTileResolution(int tile, int *resolution) const;
    bool mapTileToCoord(int tile, int *coord) const;
    // Bytes of the tile's value block; 0 for a tile outside the channel.
    int64 getTileBytes(int tile) const;

    // Stores the tile's values into a file being written; byteCount is the
    // size of values (-1: the tile's own size).  Saving a tile again
    // replaces it.
    bool saveTile(TBF_File &file, int tile, const void *values, int64 byteCount);
    // Reads the tile's values into values, which holds byteCount bytes (-1:
    // at least the tile's own size).  False, with values untouched, for a
    // tile never saved or whose data is damaged.
    bool loadTile(const TBF_File &file, int tile, void *values, int64 byteCount) const;

private:
    friend class TBF_File;

    static constexpr uint64 NO_TILE = ~uint64(0);

    TBF_Channel(const TBF_File *owner, const char *name, int storage,
                int components, int typeInfo);

    // Checks a layout against the format; on success gives the tile counts.
    static bool checkLayout(int dimensions, const int *resolution,
                            const int *tileSize, int storage, int components,
                            int *tileCounts, int64 *tileCount);
    void setLayout(int dimensions, const int *resolution, const int *tileSize,
                   const int *tileCounts, int64 tileCount);

    std::string myName;
    const TBF_File *myOwner;
    int myStorage;
    int myComponents;
    int myTypeInfo;
    int myDimensions;
    int myRes[MAX_DIMENSIONS];
    int myTileSize[MAX_DIMENSIONS];
    int myTileCounts[MAX_DIMENSIONS];
    int myTileCount;
    // Each saved tile is a record in myData: its 32-bit big-endian block
    // length, then the block.  myTileOffset gives a tile's record, NO_TILE
    // when it was never saved.
    std::vector<uint8> myData;
    std::vector<uint64> myTileOffset;
};

#endif
