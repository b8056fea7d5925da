#ifndef UT_VOXELARRAY_H
#define UT_VOXELARRAY_H

#include "UT_Vector3.h"
#include "UT_VoxelBorderType.h"
#include "UT_VoxelTile.h"

// A grid of voxels cut into tiles of at most 16 x 16 x 16 (UT_VoxelTile).
// Tile (tx, ty, tz) has linear index (tz * tiles y + ty) * tiles x + tx;
// along an axis every tile is 16 wide but the last, which holds the rest.
// Positions are normalised to the unit cube of the array: voxel i covers
// [i / res, (i + 1) / res) and its sample lies at its centre.
//
// setValue and operator() take indices inside the grid; getValue applies
// the border rule to any index.  Instantiated for float and long long;
// trilinear lookups (operator() of a position) exist for float only.
//
// Not locked: jobs writing one array in parallel each take whole tiles.
template <typename T>
class UT_VoxelArray
{
public:
    UT_VoxelArray();
    UT_VoxelArray(const UT_VoxelArray &src);
    virtual ~UT_VoxelArray();

    UT_VoxelArray &operator=(const UT_VoxelArray &src);

    // Discards the voxels and lays out a new grid, every tile constant 0.
    // Tolerance and border settings stay.  Negative resolutions count as 0.
    void size(int xres, int yres, int zres);
    void deleteVoxels();
    // Every tile constant value.
    void constant(T value);
    // Resizes (to constant 0) only when the resolutions differ, then copies
    // the border settings; the tolerance stays.
    void match(const UT_VoxelArray &src);

    int getXRes() const { return myRes[0]; }
    int getYRes() const { return myRes[1]; }
    int getZRes() const { return myRes[2]; }
    int getRes(int axis) const { return myRes[axis]; }
    int getTileRes(int axis) const { return myTileCount[axis]; }
    int numTiles() const { return myTileCount[0] * myTileCount[1] * myTileCount[2]; }
    int64 numVoxels() const { return (int64)myRes[0] * myRes[1] * myRes[2]; }

    float getTolerance() const { return myTolerance; }
    void setTolerance(float tol) { myTolerance = tol; }
    UT_VoxelBorderType getBorder() const { return (UT_VoxelBorderType)myBorderType; }
    T getBorderValue() const { return myBorderValue; }
    void setBorder(UT_VoxelBorderType type, T value)
    {
        myBorderType = type;
        myBorderValue = value;
    }

    bool isValidIndex(int x, int y, int z) const
    {
        return x >= 0 && x < myRes[0] && y >= 0 && y < myRes[1] && z >= 0 && z < myRes[2];
    }

    // No bounds check.
    T operator()(int x, int y, int z) const
    {
        return (*getTile(x >> 4, y >> 4, z >> 4))(x & 15, y & 15, z & 15);
    }
    void setValue(int x, int y, int z, T value)
    {
        getTile(x >> 4, y >> 4, z >> 4)->setValue(x & 15, y & 15, z & 15, value);
    }
    // Any index, through the border rule.
    T getValue(int x, int y, int z) const
    {
        if (isValidIndex(x, y, z))
            return (*this)(x, y, z);
        return getBorderedValue(x, y, z);
    }

    // Trilinear interpolation at a normalised position, the border rule
    // giving the voxels outside (float arrays only).
    T operator()(const UT_Vector3 &pos) const;
    // The parts of that lookup where all eight voxels are inside the grid:
    // insideCell finds the voxel below pos and the weights toward the next
    // (false when the eight are not all inside); lerpInside interpolates.
    // Arrays of one resolution can share one insideCell (float only).
    bool insideCell(const UT_Vector3 &pos, int &x, int &y, int &z, float &fx, float &fy,
                    float &fz) const;
    T lerpInside(int x, int y, int z, float fx, float fy, float fz) const;
    // Trilinear blend of the corners (x fastest, then y, then z).
    static float lerp8(const float v[8], float fx, float fy, float fz)
    {
        const float x00 = (1 - fx) * v[0] + fx * v[1];
        const float x10 = (1 - fx) * v[2] + fx * v[3];
        const float x01 = (1 - fx) * v[4] + fx * v[5];
        const float x11 = (1 - fx) * v[6] + fx * v[7];
        const float y0 = (1 - fy) * x00 + fy * x10;
        const float y1 = (1 - fy) * x01 + fy * x11;
        return (1 - fz) * y0 + fz * y1;
    }

    UT_VoxelTile<T> *getTile(int tx, int ty, int tz) const
    {
        return myTiles[xyzTileToLinear(tx, ty, tz)];
    }
    UT_VoxelTile<T> *getLinearTile(int i) const { return myTiles[i]; }
    int xyzTileToLinear(int tx, int ty, int tz) const
    {
        return (tz * myTileCount[1] + ty) * myTileCount[0] + tx;
    }
    void linearTileToXYZ(int i, int &tx, int &ty, int &tz) const
    {
        tx = i % myTileCount[0];
        i /= myTileCount[0];
        ty = i % myTileCount[1];
        tz = i / myTileCount[1];
    }

    // The voxel containing a normalised position; true when it is inside.
    bool posToIndex(const UT_Vector3 &pos, int &x, int &y, int &z) const;
    // The continuous index pos * res - 0.5; true when inside [0, res).
    bool posToIndex(const UT_Vector3 &pos, UT_Vector3 &index) const;
    // The normalised position of a voxel's centre; true when it is valid.
    bool indexToPos(int x, int y, int z, UT_Vector3 &pos) const
    {
        const int i[3] = {x, y, z};
        for (int a = 0; a < 3; ++a)
        {
            pos[a] = (float)i[a] + 0.5f;
            if (myRes[a] != 0)
                pos[a] /= (float)myRes[a];
        }
        return isValidIndex(x, y, z);
    }

    int64 getMemoryUsage() const;

    // Offers every tile to the tile compression with the array's tolerance.
    void collapseAllTiles();

private:
    T getBorderedValue(int x, int y, int z) const;
    // operator() of a position whose eight voxels are not all inside the
    // grid.
    T sampleGeneral(const UT_Vector3 &pos) const;
    // lerpInside where the eight voxels are not all in one raw tile.
    T lerpAcrossTiles(int x, int y, int z, float fx, float fy, float fz) const;

    int myRes[3] = {0, 0, 0};
    int myTileCount[3] = {0, 0, 0};
    float myTolerance = 0.0f;
    UT_VoxelTile<T> **myTiles = nullptr;
    T myBorderValue = T(0);
    int myBorderType = UT_VOXELBORDER_STREAK;
};

template <>
float UT_VoxelArray<float>::sampleGeneral(const UT_Vector3 &pos) const;
template <>
float UT_VoxelArray<float>::lerpAcrossTiles(int x, int y, int z, float fx, float fy,
                                            float fz) const;

template <>
inline bool
UT_VoxelArray<float>::insideCell(const UT_Vector3 &pos, int &x, int &y, int &z, float &fx,
                                 float &fy, float &fz) const
{
    const float qx = pos[0] * (float)myRes[0] - 0.5f;
    const float qy = pos[1] * (float)myRes[1] - 0.5f;
    const float qz = pos[2] * (float)myRes[2] - 0.5f;
    if (!(qx >= 0.0f && qy >= 0.0f && qz >= 0.0f && qx < (float)(myRes[0] - 1) &&
          qy < (float)(myRes[1] - 1) && qz < (float)(myRes[2] - 1)))
        return false;
    // q >= 0: truncation is the floor.
    x = (int)qx;
    y = (int)qy;
    z = (int)qz;
    fx = qx - (float)x;
    fy = qy - (float)y;
    fz = qz - (float)z;
    return true;
}

template <>
inline float
UT_VoxelArray<float>::lerpInside(int x, int y, int z, float fx, float fy, float fz) const
{
    const UT_VoxelTile<float> *tile = getTile(x >> 4, y >> 4, z >> 4);
    if ((x & 15) == 15 || (y & 15) == 15 || (z & 15) == 15 || !tile->isRaw())
        return lerpAcrossTiles(x, y, z, fx, fy, fz);
    // All eight inside one raw tile: read its block directly.
    const int sx = tile->xres(), sxy = sx * tile->yres();
    const float *b = static_cast<const float *>(tile->getRawData()) +
                     ((z & 15) * tile->yres() + (y & 15)) * sx + (x & 15);
    const float v[8] = {b[0],   b[1],       b[sx],       b[sx + 1],
                        b[sxy], b[sxy + 1], b[sxy + sx], b[sxy + sx + 1]};
    return lerp8(v, fx, fy, fz);
}

// Inline where all eight voxels are inside the grid; the weights are those
// of the general path.
template <>
inline float
UT_VoxelArray<float>::operator()(const UT_Vector3 &pos) const
{
    int x, y, z;
    float fx, fy, fz;
    if (insideCell(pos, x, y, z, fx, fy, fz))
        return lerpInside(x, y, z, fx, fy, fz);
    return sampleGeneral(pos);
}

extern template class UT_VoxelArray<float>;
extern template class UT_VoxelArray<long long>;

typedef UT_VoxelArray<float> UT_VoxelArrayF;
typedef UT_VoxelArray<long long> UT_VoxelArrayI;

#endif
