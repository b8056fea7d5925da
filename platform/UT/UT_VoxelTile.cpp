/*
 * Stores a tile's values and moves them between the full, constant and engine forms. The
 * compression code decides how the block is read, so block and code have to change together.
 * Writes that a form cannot hold go through uncompress, which builds a full block; tryCompress
 * goes the other way, first to a constant, then to the registered engines in list order. Each tile
 * owns its block and frees it when the form changes or the tile dies.
 */
#include "UT_VoxelTile.h"

#include "UT_VoxelTileCompress.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
int
clampRes(int r)
{
    // At least 1 per axis keeps numVoxels above 0, so findMinMax can read element 0 of a full
    // block; at most 16 fits the 4-bit local indices of the array.
    return r < 1 ? 1 : (r > 16 ? 16 : r);
}

float
spread(float min, float max)
{
    return std::fabs(max - min);
}

float
spread(long long min, long long max)
{
    // The difference as a float; computed unsigned so it cannot overflow.
    return (float)((unsigned long long)max - (unsigned long long)min);
}

float
midpoint(float min, float max)
{
    return (min + max) * 0.5f;
}

long long
midpoint(long long min, long long max)
{
    // (min + max) / 2 truncated toward zero, without overflow.
    const long long half = min / 2 + max / 2;
    const long long rest = min % 2 + max % 2;
    return half + rest / 2;
}
} // namespace

template <typename T>
UT_VoxelTile<T>::UT_VoxelTile(int xres, int yres, int zres)
{
    myRes[0] = (uint8)clampRes(xres);
    myRes[1] = (uint8)clampRes(yres);
    myRes[2] = (uint8)clampRes(zres);
}

template <typename T>
UT_VoxelTile<T>::UT_VoxelTile(const UT_VoxelTile &src)
{
    // The member initialisers have already made the tile constant with a null block, so the
    // assignment below has nothing to free.
    myRes[0] = myRes[1] = myRes[2] = 1;
    *this = src;
}

template <typename T>
UT_VoxelTile<T>::~UT_VoxelTile()
{
    freeData();
}

template <typename T>
void
UT_VoxelTile<T>::freeData()
{
    std::free(myData);
    myData = nullptr;
}

template <typename T>
UT_VoxelTile<T> &
UT_VoxelTile<T>::operator=(const UT_VoxelTile &src)
{
    // Without this test freeData would destroy the block that is about to be copied.
    if (this == &src)
        return *this;
    freeData();
    myRes[0] = src.myRes[0];
    myRes[1] = src.myRes[1];
    myRes[2] = src.myRes[2];
    myConstant = src.myConstant;
    myCompression = src.myCompression;
    // A constant tile has no block, yet getDataLength reports sizeof(T) for it, so the copy has to
    // stop here.
    if (myCompression == COMPRESS_CONSTANT)
        return *this;
    const int64 len = src.getDataLength();
    void *block = len > 0 ? std::malloc((size_t)len) : nullptr;
    if (!block)
    {
        // Out of memory: keep a well-formed tile.
        myCompression = COMPRESS_CONSTANT;
        myConstant = T(0);
        return *this;
    }
    std::memcpy(block, src.myData, (size_t)len);
    myData = block;
    return *this;
}

template <typename T>
UT_VoxelTileCompress<T> *
UT_VoxelTile<T>::getCompressionEngine(int code)
{
    if (code < COMPRESS_ENGINE)
        return nullptr;
    return UTvoxelTileGetCompressionEngine(code - COMPRESS_ENGINE, (T *)nullptr);
}

template <typename T>
T
UT_VoxelTile<T>::engineValue(int x, int y, int z) const
{
    const UT_VoxelTileCompress<T> *engine = getCompressionEngine(myCompression);
    return engine ? engine->getValue(*this, x, y, z) : T(0);
}

template <typename T>
bool
UT_VoxelTile<T>::writeThrough(int x, int y, int z, T value)
{
    if (myCompression == COMPRESS_RAW)
    {
        static_cast<T *>(myData)[(z * myRes[1] + y) * myRes[0] + x] = value;
        return true;
    }
    // On a constant 5 tile, writing 5 succeeds with nothing to store, while writing 7 returns
    // false and makes setValue decompress and try again.
    if (myCompression == COMPRESS_CONSTANT)
        return value == myConstant;
    const UT_VoxelTileCompress<T> *engine = getCompressionEngine(myCompression);
    return engine && engine->writeThrough(*this, x, y, z, value);
}

template <typename T>
void
UT_VoxelTile<T>::uncompress()
{
    if (myCompression == COMPRESS_RAW)
        return;
    const int n = numVoxels();
    T *block = static_cast<T *>(std::malloc(sizeof(T) * (size_t)n));
    if (!block)
        return;
    if (myCompression == COMPRESS_CONSTANT)
    {
        for (int i = 0; i < n; ++i)
            block[i] = myConstant;
    }
    else
    {
        // The loop order matches the full layout, so i equals (z * yres + y) * xres + x at every
        // step. The old block must stay until the loop ends, because these reads still go through
        // the engine.
        int i = 0;
        for (int z = 0; z < myRes[2]; ++z)
            for (int y = 0; y < myRes[1]; ++y)
                for (int x = 0; x < myRes[0]; ++x)
                    block[i++] = (*this)(x, y, z);
    }
    freeData();
    myData = block;
    myCompression = COMPRESS_RAW;
}

template <typename T>
void
UT_VoxelTile<T>::makeConstant(T value)
{
    if (myCompression != COMPRESS_CONSTANT)
    {
        freeData();
        myCompression = COMPRESS_CONSTANT;
    }
    myConstant = value;
}

template <typename T>
void
UT_VoxelTile<T>::setRawData(void *block, int code)
{
    // An engine may rewrite the block in place and hand back the same pointer; freeing it then
    // would leave the tile with a dangling block.
    if (block != myData)
        freeData();
    myData = block;
    myCompression = (int8)code;
}

template <typename T>
void
UT_VoxelTile<T>::findMinMax(T &min, T &max) const
{
    if (myCompression == COMPRESS_CONSTANT)
    {
        min = max = myConstant;
        return;
    }
    if (myCompression == COMPRESS_RAW)
    {
        const T *v = static_cast<const T *>(myData);
        const int n = numVoxels();
        min = max = v[0];
        for (int i = 1; i < n; ++i)
        {
            // min and max start out equal, so a value below min cannot also exceed max and one
            // comparison can be skipped.
            if (min > v[i])
                min = v[i];
            else if (v[i] > max)
                max = v[i];
        }
        return;
    }
    const UT_VoxelTileCompress<T> *engine = getCompressionEngine(myCompression);
    if (engine)
        engine->findMinMax(*this, min, max);
    else
        min = max = T(0);
}

template <typename T>
bool
UT_VoxelTile<T>::tryCompress(float tolerance)
{
    T min, max;
    findMinMax(min, max);
    // With tolerance 0.1, values from 1.0 to 1.05 become the constant 1.025, so no value moves by
    // more than about half the tolerance. Tolerance 0 collapses only tiles whose smallest and
    // largest values are equal.
    if (tolerance >= spread(min, max))
    {
        if (myCompression == COMPRESS_CONSTANT)
            return false;
        makeConstant(midpoint(min, max));
        return true;
    }
    const UT_PtrArray<UT_VoxelTileCompress<T> *> &engines =
        UTvoxelTileGetCompressionEngines((T *)nullptr);
    for (unsigned i = 0; i < engines.entries(); ++i)
    {
        // Reaching the tile's own engine ends the search, so a compressed tile can move only to an
        // earlier engine. With code 4, engine 2, only engines 0 and 1 are tried.
        if ((int)i + COMPRESS_ENGINE == myCompression)
            return false;
        if (engines(i)->tryCompress(*this, tolerance, min, max))
        {
            // Later reads find the engine through this code, so it has to match the engine's place
            // in the list.
            myCompression = (int8)(i + COMPRESS_ENGINE);
            return true;
        }
    }
    return false;
}

template <typename T>
int64
UT_VoxelTile<T>::getDataLength() const
{
    if (myCompression == COMPRESS_RAW)
        return (int64)sizeof(T) * numVoxels();
    if (myCompression == COMPRESS_CONSTANT)
        return (int64)sizeof(T);
    const UT_VoxelTileCompress<T> *engine = getCompressionEngine(myCompression);
    return engine ? engine->getDataLength(*this) : 0;
}

template <typename T>
int64
UT_VoxelTile<T>::getMemoryUsage() const
{
    return (int64)sizeof(*this) + getDataLength();
}

template class UT_VoxelTile<float>;
template class UT_VoxelTile<long long>;
