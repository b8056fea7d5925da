#ifndef UT_VOXELTILE_H
#define UT_VOXELTILE_H

#include "SYS_Types.h"

template <typename T> class UT_VoxelTileCompress;

// One tile of a voxel array: at most 16 x 16 x 16 values, held in one of
// three forms (getCompression):
//   0  full: every value, x fastest, then y, then z;
//   1  constant: a single value for the whole tile;
//   n  compressed by registered engine n - 2, whose block is opaque here.
// A new tile is constant 0.  Blocks live on the C heap.  Instantiated for
// float and long long.
template <typename T>
class UT_VoxelTile
{
public:
    enum { COMPRESS_RAW = 0, COMPRESS_CONSTANT = 1, COMPRESS_ENGINE = 2 };

    explicit UT_VoxelTile(int xres = 16, int yres = 16, int zres = 16);
    UT_VoxelTile(const UT_VoxelTile &src);
    virtual ~UT_VoxelTile();

    UT_VoxelTile &operator=(const UT_VoxelTile &src);

    int xres() const { return myRes[0]; }
    int yres() const { return myRes[1]; }
    int zres() const { return myRes[2]; }
    int numVoxels() const { return int(myRes[0]) * myRes[1] * myRes[2]; }

    int getCompression() const { return myCompression; }
    bool isConstant() const { return myCompression == COMPRESS_CONSTANT; }
    bool isRaw() const { return myCompression == COMPRESS_RAW; }
    bool isCompressed() const { return myCompression >= COMPRESS_ENGINE; }

    // Value at a local index; no bounds check.
    T operator()(int x, int y, int z) const
    {
        if (myCompression == COMPRESS_RAW)
            return static_cast<const T *>(myData)[(z * myRes[1] + y) * myRes[0] + x];
        if (myCompression == COMPRESS_CONSTANT)
            return myConstant;
        return engineValue(x, y, z);
    }

    // Stores a value, decompressing the tile when its form cannot hold it.
    void setValue(int x, int y, int z, T value)
    {
        if (myCompression == COMPRESS_RAW)
        {
            static_cast<T *>(myData)[(z * myRes[1] + y) * myRes[0] + x] = value;
            return;
        }
        if (!writeThrough(x, y, z, value))
        {
            uncompress();
            writeThrough(x, y, z, value);
        }
    }

    // Stores a value without changing the form; false when the form cannot
    // hold it (a constant tile holds only its constant).
    bool writeThrough(int x, int y, int z, T value);

    // Makes the tile full.  A tile whose full block cannot be allocated stays
    // as it was.
    void uncompress();
    void makeConstant(T value);
    // Constant at the midpoint when the values span at most the tolerance,
    // else the first engine that takes the tile; true when the form changed.
    bool tryCompress(float tolerance);

    void findMinMax(T &min, T &max) const;
    // Bytes of the tile's values in their current form.
    int64 getDataLength() const;
    int64 getMemoryUsage() const;

    // For compression engines: the block of a compressed or full tile (null
    // for a constant one), and handing over a new block in an engine's form
    // (code = engine index + 2).  The tile frees the old block and owns the
    // new one, which must come from the C heap.
    void *getRawData() { return myCompression == COMPRESS_CONSTANT ? nullptr : myData; }
    const void *getRawData() const
    {
        return myCompression == COMPRESS_CONSTANT ? nullptr : myData;
    }
    void setRawData(void *block, int code);

    // Engine of a compression code; null for 0, 1 or an unknown code.
    static UT_VoxelTileCompress<T> *getCompressionEngine(int code);

private:
    T engineValue(int x, int y, int z) const;
    void freeData();

    // The block (full or compressed); unused while constant.
    void *myData = nullptr;
    T myConstant = T(0);
    uint8 myRes[3];
    int8 myCompression = COMPRESS_CONSTANT;
};

extern template class UT_VoxelTile<float>;
extern template class UT_VoxelTile<long long>;

#endif
