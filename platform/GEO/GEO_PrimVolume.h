#ifndef GEO_PRIMVOLUME_H
#define GEO_PRIMVOLUME_H

#include "GEO_PrimTypeCompat.h"
#include "GEO_Quadric.h"
#include <vector>

// A volume: a grid of float voxels filling the local box [-1, 1]^3, placed
// by the transform at the centre point.  Voxel (x, y, z) is the sample at
// the centre of its cell; values lie x fastest, then y, then z.
class GEO_PrimVolume : public GEO_Quadric
{
public:
    explicit GEO_PrimVolume(GEO_Detail *parent);

    unsigned getPrimitiveId() const override { return GEOPRIMVOLUME; }

    void getRes(int &xres, int &yres, int &zres) const
    {
        xres = myRes[0];
        yres = myRes[1];
        zres = myRes[2];
    }
    int64 getNumVoxels() const { return int64(myVoxels.size()); }
    // Voxels of a resolution; -1 for a negative size or more than 2^31.
    static int64 voxelCount(int xres, int yres, int zres);
    // A new resolution, every voxel 0; false (nothing changed) for a negative
    // size or more than 2^31 voxels.
    bool setRes(int xres, int yres, int zres);
    // Copies xres * yres * zres values laid out as the grid's.
    bool setVoxels(int xres, int yres, int zres, const fpreal32 *values);
    // Copies any grid that answers getXRes(), getYRes(), getZRes() and
    // getValue(x, y, z).
    template <typename ARRAY> bool setVoxels(const ARRAY &a)
    {
        if (!setRes(a.getXRes(), a.getYRes(), a.getZRes()))
            return false;
        for (int z = 0; z < myRes[2]; ++z)
            for (int y = 0; y < myRes[1]; ++y)
                for (int x = 0; x < myRes[0]; ++x)
                    myVoxels[index(x, y, z)] = fpreal32(a.getValue(x, y, z));
        return true;
    }

    // Voxel values; out-of-range indices read the nearest voxel (0 for an
    // empty grid) and are not written.
    fpreal32 getVoxel(int x, int y, int z) const;
    void setVoxel(int x, int y, int z, fpreal32 v);
    const fpreal32 *getVoxelData() const { return myVoxels.data(); }
    fpreal32 *getVoxelData() { return myVoxels.data(); }

    // Trilinear value at a detail-space position; outside the grid the
    // border voxels extend.  0 for an empty grid or a flat transform.
    fpreal32 getValue(const UT_Vector3 &pos) const;

    // The volume's box in detail space, and its volume.
    fpreal32 calcVolume() const;
    fpreal32 calcArea() const override;
    int64 getMemoryUsage() const override;

protected:
    void copyTypeData(const GEO_Primitive &src) override;

private:
    size_t index(int x, int y, int z) const
    {
        return (size_t(z) * size_t(myRes[1]) + size_t(y)) * size_t(myRes[0]) + size_t(x);
    }

    int myRes[3];
    std::vector<fpreal32> myVoxels;
};

#endif
