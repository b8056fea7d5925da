/*
 * Stores a 3D grid as tiles of up to 16 voxels a side and samples it with a border rule for
 * positions outside. size() drops the old tiles, allocates new ones and gives each its dimensions;
 * assignment and match() build on it. Sampling turns a position in [0, 1] into voxel indices and
 * blends eight neighbours, going through the border rule when one of them lies outside. An array
 * may have no tiles, after an empty size or a failed allocation, so the sampling code checks for
 * that first.
 */
#include "UT_VoxelArray.h"

#include <cmath>
#include <new>

namespace
{
// Tiles live in one block right after the pointer table, so the table and
// its tiles are one allocation.
template <typename T>
UT_VoxelTile<T> **
allocTiles(int n)
{
    const size_t tableBytes = sizeof(UT_VoxelTile<T> *) * (size_t)n;
    const size_t align = alignof(UT_VoxelTile<T>);
    // Rounds the table size up to the tile's alignment: 24 bytes with an alignment of 16 give an
    // offset of 32.
    const size_t offset = (tableBytes + align - 1) / align * align;
    char *raw = static_cast<char *>(
        ::operator new(offset + sizeof(UT_VoxelTile<T>) * (size_t)n, std::nothrow));
    if (!raw)
        return nullptr;
    UT_VoxelTile<T> **table = reinterpret_cast<UT_VoxelTile<T> **>(raw);
    UT_VoxelTile<T> *tiles = reinterpret_cast<UT_VoxelTile<T> *>(raw + offset);
    // The block is raw memory, so each tile is constructed in place.
    for (int i = 0; i < n; ++i)
        table[i] = new (tiles + i) UT_VoxelTile<T>();
    return table;
}

template <typename T>
void
freeTiles(UT_VoxelTile<T> **table, int n)
{
    if (!table)
        return;
    // Tiles built in place need their destructors called by hand; the single delete then releases
    // table and tiles together. n must be the count given to allocTiles.
    for (int i = 0; i < n; ++i)
        table[i]->~UT_VoxelTile<T>();
    ::operator delete(static_cast<void *>(table));
}

int
wrap(int i, int res)
{
    // In C++ the remainder takes the sign of i: with res = 5, -1 % 5 is -1 and becomes 4. res must
    // not be zero.
    int m = i % res;
    return m < 0 ? m + res : m;
}

// A float index as an int, kept far from overflow (NaN goes low).
int
toIndex(float q)
{
    if (!(q > -1.0e9f))
        return -1000000000;
    if (q > 1.0e9f)
        return 1000000000;
    // Converting a float beyond the range of int is undefined, hence the limits above. They also
    // leave room for callers to add 1.
    return (int)q;
}

int
clampIndex(int i, int res)
{
    // Gives a valid index only when res is at least 1.
    return i < 0 ? 0 : (i >= res ? res - 1 : i);
}
} // namespace

template <typename T>
UT_VoxelArray<T>::UT_VoxelArray()
{
}

template <typename T>
UT_VoxelArray<T>::UT_VoxelArray(const UT_VoxelArray &src)
{
    *this = src;
}

template <typename T>
UT_VoxelArray<T>::~UT_VoxelArray()
{
    deleteVoxels();
}

template <typename T>
void
UT_VoxelArray<T>::deleteVoxels()
{
    // The tile count has to be read before the loop below clears it.
    freeTiles(myTiles, numTiles());
    myTiles = nullptr;
    for (int a = 0; a < 3; ++a)
        myRes[a] = myTileCount[a] = 0;
}

template <typename T>
void
UT_VoxelArray<T>::size(int xres, int yres, int zres)
{
    deleteVoxels();
    const int res[3] = {xres < 0 ? 0 : xres, yres < 0 ? 0 : yres, zres < 0 ? 0 : zres};
    int count[3];
    // Rounds up, so a partly filled tile counts: 33 voxels need 3 tiles.
    for (int a = 0; a < 3; ++a)
        count[a] = (res[a] + 15) / 16;
    const int64 n = (int64)count[0] * count[1] * count[2];
    if (n == 0)
    {
        // Keep the resolution (an empty axis makes the grid empty) but no tiles.
        for (int a = 0; a < 3; ++a)
        {
            myRes[a] = res[a];
            myTileCount[a] = count[a];
        }
        return;
    }
    // Too many tiles for an int count. As with a failed allocation below, the array stays empty
    // with zero resolution.
    if (n > 0x7fffffff)
        return;
    UT_VoxelTile<T> **tiles = allocTiles<T>((int)n);
    if (!tiles)
        return;
    myTiles = tiles;
    for (int a = 0; a < 3; ++a)
    {
        myRes[a] = res[a];
        myTileCount[a] = count[a];
    }
    for (int tz = 0; tz < count[2]; ++tz)
        for (int ty = 0; ty < count[1]; ++ty)
            for (int tx = 0; tx < count[0]; ++tx)
            {
                const int t[3] = {tx, ty, tz};
                int r[3];
                // The last tile on an axis takes what is left: for 33 voxels the tiles are 16, 16
                // and 1 wide, for 32 they are 16 and 16.
                for (int a = 0; a < 3; ++a)
                    r[a] = t[a] == count[a] - 1 ? res[a] - 16 * t[a] : 16;
                *getTile(tx, ty, tz) = UT_VoxelTile<T>(r[0], r[1], r[2]);
            }
}

template <typename T>
void
UT_VoxelArray<T>::constant(T value)
{
    const int n = numTiles();
    for (int i = 0; i < n; ++i)
        myTiles[i]->makeConstant(value);
}

template <typename T>
void
UT_VoxelArray<T>::match(const UT_VoxelArray &src)
{
    // With equal resolutions the present voxels are kept; otherwise size() discards them. Values
    // are not copied from src, and neither is myTolerance.
    if (myRes[0] != src.myRes[0] || myRes[1] != src.myRes[1] || myRes[2] != src.myRes[2])
        size(src.myRes[0], src.myRes[1], src.myRes[2]);
    myBorderType = src.myBorderType;
    myBorderValue = src.myBorderValue;
}

template <typename T>
UT_VoxelArray<T> &
UT_VoxelArray<T>::operator=(const UT_VoxelArray &src)
{
    // Needed because deleteVoxels() would otherwise destroy the source.
    if (this == &src)
        return *this;
    deleteVoxels();
    myBorderValue = src.myBorderValue;
    myBorderType = src.myBorderType;
    myTolerance = src.myTolerance;
    size(src.myRes[0], src.myRes[1], src.myRes[2]);
    const int n = numTiles();
    // myTiles is null when src is empty or the allocation failed; the border settings and
    // tolerance are copied even so.
    if (myTiles)
        for (int i = 0; i < n; ++i)
            *myTiles[i] = *src.myTiles[i];
    return *this;
}

template <typename T>
T
UT_VoxelArray<T>::getBorderedValue(int x, int y, int z) const
{
    // Also keeps a zero resolution away from the remainder in wrap().
    if (!myTiles)
        return myBorderValue;
    switch (myBorderType)
    {
    case UT_VOXELBORDER_REPEAT:
        x = wrap(x, myRes[0]);
        y = wrap(y, myRes[1]);
        z = wrap(z, myRes[2]);
        break;
    case UT_VOXELBORDER_CONSTANT:
        // There is no test for an inside index, so callers must come here only with one outside
        // the grid.
        return myBorderValue;
    default:
        x = clampIndex(x, myRes[0]);
        y = clampIndex(y, myRes[1]);
        z = clampIndex(z, myRes[2]);
        break;
    }
    return (*this)(x, y, z);
}

template <>
float
UT_VoxelArray<float>::lerpAcrossTiles(int x, int y, int z, float fx, float fy, float fz) const
{
    // Corner (dx, dy, dz) sits at dx + 2 dy + 4 dz, so v[5] is (x + 1, y, z + 1). No bounds are
    // checked: all eight voxels must lie in the grid.
    const float v[8] = {(*this)(x, y, z),         (*this)(x + 1, y, z),
                        (*this)(x, y + 1, z),     (*this)(x + 1, y + 1, z),
                        (*this)(x, y, z + 1),     (*this)(x + 1, y, z + 1),
                        (*this)(x, y + 1, z + 1), (*this)(x + 1, y + 1, z + 1)};
    return lerp8(v, fx, fy, fz);
}

// Any position: voxels outside the grid come from the border rule.
template <>
float
UT_VoxelArray<float>::sampleGeneral(const UT_Vector3 &pos) const
{
    if (!myTiles)
        return myBorderValue;
    int i[3];
    float f[3];
    for (int a = 0; a < 3; ++a)
    {
        // Voxel centres lie at half steps. With 10 voxels, position 0.5 gives q = 4.5, halfway
        // between voxels 4 and 5.
        const float q = pos[a] * (float)myRes[a] - 0.5f;
        const float fl = std::floor(q);
        i[a] = toIndex(fl);
        f[a] = q - fl;
    }
    const int x = i[0], y = i[1], z = i[2];
    // The + 1 terms make sure the upper neighbours are inside too, so the border rule can be
    // skipped.
    if (x >= 0 && y >= 0 && z >= 0 && x + 1 < myRes[0] && y + 1 < myRes[1] && z + 1 < myRes[2])
        return lerpInside(x, y, z, f[0], f[1], f[2]);
    const float v[8] = {getValue(x, y, z),         getValue(x + 1, y, z),
                        getValue(x, y + 1, z),     getValue(x + 1, y + 1, z),
                        getValue(x, y, z + 1),     getValue(x + 1, y, z + 1),
                        getValue(x, y + 1, z + 1), getValue(x + 1, y + 1, z + 1)};
    return lerp8(v, f[0], f[1], f[2]);
}

template <typename T>
bool
UT_VoxelArray<T>::posToIndex(const UT_Vector3 &pos, int &x, int &y, int &z) const
{
    // No half-voxel shift here, as this finds the voxel containing pos: 0.57 of 10 voxels is voxel
    // 5, and 1.0 gives 10, which is outside. The indices are written even when the result is
    // false.
    x = toIndex(std::floor(pos[0] * (float)myRes[0]));
    y = toIndex(std::floor(pos[1] * (float)myRes[1]));
    z = toIndex(std::floor(pos[2] * (float)myRes[2]));
    return isValidIndex(x, y, z);
}

template <typename T>
bool
UT_VoxelArray<T>::posToIndex(const UT_Vector3 &pos, UT_Vector3 &index) const
{
    bool inside = true;
    for (int a = 0; a < 3; ++a)
    {
        // A fractional index that is whole at voxel centres: with 10 voxels, 0.05 gives 0.
        index[a] = pos[a] * (float)myRes[a] - 0.5f;
        if (!(index[a] >= 0 && index[a] < (float)myRes[a]))
            inside = false;
    }
    return inside;
}

template <typename T>
int64
UT_VoxelArray<T>::getMemoryUsage() const
{
    int64 mem = (int64)sizeof(*this);
    const int n = numTiles();
    if (myTiles)
    {
        mem += (int64)sizeof(UT_VoxelTile<T> *) * n;
        for (int i = 0; i < n; ++i)
            mem += myTiles[i]->getMemoryUsage();
    }
    return mem;
}

template <typename T>
void
UT_VoxelArray<T>::collapseAllTiles()
{
    const int n = myTiles ? numTiles() : 0;
    for (int i = 0; i < n; ++i)
        myTiles[i]->tryCompress(myTolerance);
}

// The float specialisations of lerpAcrossTiles and sampleGeneral must stay above this line, since
// a specialisation has to be declared before the instantiation that would use it.
template class UT_VoxelArray<float>;
template class UT_VoxelArray<long long>;
