/*
 * Divides an array's tiles among jobs and carries a walk from one tile to the next.
 * setPartialRange only stores a tile range, so rewind has to follow it; advanceTile then steps
 * through the range, and enterTile reloads the cached position and size. A current tile of -1
 * marks the end, which an empty range reaches at once.
 */
#include "UT_VoxelArrayIterator.h"

#include <cmath>

template <typename T>
void
UT_VoxelArrayIterator<T>::setPartialRange(int job, int jobCount)
{
    const int n = myArray ? myArray->numTiles() : 0;
    if (n == 0)
    {
        myTileStart = myTileEnd = 0;
        return;
    }
    if (job < 0 || job >= jobCount)
    {
        myTileStart = myTileEnd = -1;
        return;
    }
    const int j = jobCount > 1 ? jobCount : 1;
    // 10 tiles over 4 jobs give p = 2.5 and the ranges [0, 2), [2, 5), [5, 7), [7, 10). A job's
    // end and its successor's start are the same product, so shares meet without overlap.
    const float p = (float)n / (float)j;
    myTileStart = (int)std::floor((float)job * p);
    myTileEnd = job == j - 1 ? n : (int)std::floor(p * (float)(job + 1));
    if (myTileEnd > n)
        myTileEnd = n;
    if (myTileStart > myTileEnd)
        myTileStart = myTileEnd;
}

template <typename T>
void
UT_VoxelArrayIterator<T>::enterTile()
{
    myArray->linearTileToXYZ(myCurrentTile, myTile[0], myTile[1], myTile[2]);
    const UT_VoxelTile<T> *tile = getTile();
    myTileRes[0] = tile->xres();
    myTileRes[1] = tile->yres();
    myTileRes[2] = tile->zres();
    for (int a = 0; a < 3; ++a)
    {
        myLocal[a] = 0;
        myPos[a] = myTile[a] * 16;
    }
}

template <typename T>
void
UT_VoxelArrayIterator<T>::rewind()
{
    myCurrentTile = -1;
    if (!myArray || !myArray->getXRes() || !myArray->getYRes() || !myArray->getZRes())
        return;
    if (myTileStart < 0 || myTileStart >= myTileEnd)
        return;
    myCurrentTile = myTileStart;
    enterTile();
}

template <typename T>
void
UT_VoxelArrayIterator<T>::advanceTile()
{
    if (myCurrentTile < 0)
        return;
    // Compress before the index moves, while getTile still returns the tile being left.
    if (myCompressOnLeave && myCurrentTile < myTileEnd)
        getTile()->tryCompress(myArray->getTolerance());
    const int next = myCurrentTile + 1;
    if (next >= myTileEnd || next >= myArray->numTiles())
    {
        myCurrentTile = -1;
        return;
    }
    myCurrentTile = next;
    enterTile();
}

template class UT_VoxelArrayIterator<float>;
template class UT_VoxelArrayIterator<long long>;
