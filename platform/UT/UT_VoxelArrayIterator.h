#ifndef UT_VOXELARRAYITERATOR_H
#define UT_VOXELARRAYITERATOR_H

#include "UT_VoxelArray.h"

// Walks the voxels of an array tile by tile in linear tile order, and
// inside a tile x fastest, then y, then z.  setPartialRange restricts the
// walk to one job's contiguous share of whole tiles; with compressOnExit
// each tile the walk leaves is offered to the tile compression.
//
//     UT_VoxelArrayIterator<float> vit(&array);   // bound, whole array
//     for (vit.rewind(); !vit.atEnd(); vit.advance())
//         vit.setValue(vit.getValue() * 2);
template <typename T>
class UT_VoxelArrayIterator
{
public:
    UT_VoxelArrayIterator() {}
    // Binds to the whole array and rewinds.
    explicit UT_VoxelArrayIterator(UT_VoxelArray<T> *array) { setArray(array); }
    virtual ~UT_VoxelArrayIterator() {}

    // Binds to an array (not owned), its whole range, and rewinds.
    void setArray(UT_VoxelArray<T> *array)
    {
        myArray = array;
        myCurrentTile = -1;
        setPartialRange(0, 1);
        rewind();
    }
    UT_VoxelArray<T> *getArray() const { return myArray; }

    // The share of job of jobCount jobs: tiles [floor(job p), floor((job+1) p))
    // with p = tiles / jobs in single precision, the last job ending at the
    // last tile.  A job outside [0, jobCount) gets nothing.  Call rewind after.
    void setPartialRange(int job, int jobCount);
    int getTileStart() const { return myTileStart; }
    int getTileEnd() const { return myTileEnd; }

    void rewind();
    bool atEnd() const { return myCurrentTile < 0; }
    void advance()
    {
        if (++myLocal[0] < myTileRes[0])
        {
            ++myPos[0];
            return;
        }
        myLocal[0] = 0;
        myPos[0] = myTile[0] * 16;
        if (++myLocal[1] < myTileRes[1])
        {
            ++myPos[1];
            return;
        }
        myLocal[1] = 0;
        myPos[1] = myTile[1] * 16;
        if (++myLocal[2] < myTileRes[2])
        {
            ++myPos[2];
            return;
        }
        advanceTile();
    }
    // Leaves the current tile (compressing it when asked) for the next one.
    void advanceTile();

    bool isStartOfTile() const { return !(myLocal[0] | myLocal[1] | myLocal[2]); }
    bool isTileConstant() const { return getTile()->isConstant(); }
    UT_VoxelTile<T> *getTile() const { return myArray->getLinearTile(myCurrentTile); }
    int getLinearTileNum() const { return myCurrentTile; }

    int x() const { return myPos[0]; }
    int y() const { return myPos[1]; }
    int z() const { return myPos[2]; }
    int idx(int axis) const { return myPos[axis]; }

    T getValue() const { return (*getTile())(myLocal[0], myLocal[1], myLocal[2]); }
    void setValue(T value) { getTile()->setValue(myLocal[0], myLocal[1], myLocal[2], value); }

    void setCompressOnExit(bool onoff) { myCompressOnLeave = onoff; }
    bool getCompressOnExit() const { return myCompressOnLeave; }

private:
    void enterTile();

    UT_VoxelArray<T> *myArray = nullptr;
    int myPos[3] = {0, 0, 0};
    bool myCompressOnLeave = false;
    int myCurrentTile = -1;
    int myTileStart = 0;
    int myTileEnd = 0;
    int myTile[3] = {0, 0, 0};
    int myLocal[3] = {0, 0, 0};
    int myTileRes[3] = {0, 0, 0};
};

extern template class UT_VoxelArrayIterator<float>;
extern template class UT_VoxelArrayIterator<long long>;

typedef UT_VoxelArrayIterator<float> UT_VoxelArrayIteratorF;
typedef UT_VoxelArrayIterator<long long> UT_VoxelArrayIteratorI;

#endif
