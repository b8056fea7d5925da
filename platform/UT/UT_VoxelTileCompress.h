#ifndef UT_VOXELTILECOMPRESS_H
#define UT_VOXELTILECOMPRESS_H

// Tile compression engines of the voxel arrays, and their registry.
//
// An engine turns a tile's values into a block of its own layout and
// answers reads and writes on that block.  Engines are registered once at
// start-up, per value type; engine i of a list is tile compression code
// i + 2 (0 is a full tile, 1 a constant one).  Codes are signed 8-bit, so a
// list holds at most UT_VOXEL_MAX_COMPRESSION_ENGINES engines.  The registry
// does not own the engines: each is an object that lives for the process.
//
// Registration happens on one thread before any array uses the lists;
// reading the lists from several threads afterwards is safe.

#include "SYS_Types.h"
#include "UT_PtrArray.h"

template <typename T> class UT_VoxelTile;

// Codes 2 .. 127.
constexpr int UT_VOXEL_MAX_COMPRESSION_ENGINES = 126;

template <typename T>
class UT_VoxelTileCompress
{
public:
    // name is not copied: it must outlive the engine.
    explicit UT_VoxelTileCompress(const char *name) : myName(name) {}
    virtual ~UT_VoxelTileCompress() {}

    UT_VoxelTileCompress(const UT_VoxelTileCompress &) = delete;
    UT_VoxelTileCompress &operator=(const UT_VoxelTileCompress &) = delete;

    const char *getName() const { return myName; }

    // Stores one value in the compressed block; false when the block cannot
    // hold it (the tile then decompresses and writes).
    virtual bool writeThrough(UT_VoxelTile<T> &tile, int x, int y, int z,
                              T value) const = 0;
    virtual T getValue(const UT_VoxelTile<T> &tile, int x, int y, int z) const = 0;
    // Replaces the tile's block by this engine's form when it represents
    // the values within tolerance; true on success.
    virtual bool tryCompress(UT_VoxelTile<T> &tile, float tolerance,
                             T min, T max) const = 0;
    // Bytes of the tile's compressed block.
    virtual int64 getDataLength(const UT_VoxelTile<T> &tile) const = 0;
    virtual void findMinMax(const UT_VoxelTile<T> &tile, T &min, T &max) const = 0;

private:
    const char *myName;
};

// Adds the engines this library provides to the lists.  There are none
// yet: tiles are then only full or constant.  Calling it again adds
// nothing twice.
void UT_RegisterVoxelCompressionMethods();

// The registered engines for the value type; the pointer only selects the
// type (pass null).
const UT_PtrArray<UT_VoxelTileCompress<float> *> &
UTvoxelTileGetCompressionEngines(float *);
const UT_PtrArray<UT_VoxelTileCompress<long long> *> &
UTvoxelTileGetCompressionEngines(long long *);

// Appends an engine; returns its list index, or -1 for a null engine or
// name, a name already registered for the type, or a full list.
int UTvoxelTileRegisterCompressionEngine(UT_VoxelTileCompress<float> *engine);
int UTvoxelTileRegisterCompressionEngine(UT_VoxelTileCompress<long long> *engine);

// Engine at a list index; null when the index is outside the list.
UT_VoxelTileCompress<float> *UTvoxelTileGetCompressionEngine(int index, float *);
UT_VoxelTileCompress<long long> *UTvoxelTileGetCompressionEngine(int index, long long *);

// List index of the engine with that name, -1 when none.
int UTvoxelTileFindCompressionEngine(const char *name, float *);
int UTvoxelTileFindCompressionEngine(const char *name, long long *);

#endif
