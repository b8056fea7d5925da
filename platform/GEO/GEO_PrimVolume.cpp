/*
 * Stores a voxel grid and samples it at detail-space positions. Resizing goes through setRes,
 * which keeps the three resolutions and the length of the voxel array in step; the index
 * arithmetic depends on that. A lookup takes the position to local space, then to voxel
 * coordinates, and blends eight voxels read through the clamping getVoxel.
 */
#include "GEO_PrimVolume.h"

#include "UT_Vector3.h"

#include <algorithm>
#include <cmath>

GEO_PrimVolume::GEO_PrimVolume(GEO_Detail *parent) : GEO_Quadric(parent), myRes{0, 0, 0} {}

void
GEO_PrimVolume::copyTypeData(const GEO_Primitive &src)
{
    GEO_Quadric::copyTypeData(src);
    if (const GEO_PrimVolume *v = dynamic_cast<const GEO_PrimVolume *>(&src))
    {
        std::copy(v->myRes, v->myRes + 3, myRes);
        myVoxels = v->myVoxels;
    }
}

int64
GEO_PrimVolume::voxelCount(int xres, int yres, int zres)
{
    if (xres < 0 || yres < 0 || zres < 0)
        return -1;
    // x * y stays below 2^62; only then is the product with z safe.
    const int64 max = int64(1) << 31;
    const int64 xy = int64(xres) * yres;
    // A positive zres can only raise a count already over the limit, while zres = 0 makes the grid
    // empty whatever x and y are.
    if (xy > max)
        return zres == 0 ? 0 : -1;
    const int64 n = xy * zres;
    return n > max ? -1 : n;
}

bool
GEO_PrimVolume::setRes(int xres, int yres, int zres)
{
    const int64 n = voxelCount(xres, yres, zres);
    if (n < 0)
        return false;
    myRes[0] = xres;
    myRes[1] = yres;
    myRes[2] = zres;
    myVoxels.assign(size_t(n), 0.0f);
    return true;
}

bool
GEO_PrimVolume::setVoxels(int xres, int yres, int zres, const fpreal32 *values)
{
    if (!setRes(xres, yres, zres))
        return false;
    // With null values the grid keeps the zeros written by setRes.
    if (values)
        std::copy(values, values + myVoxels.size(), myVoxels.begin());
    return true;
}

fpreal32
GEO_PrimVolume::getVoxel(int x, int y, int z) const
{
    if (myVoxels.empty())
        return 0;
    // The upper bounds are valid only because a non-empty grid has at least one voxel along each
    // axis.
    x = std::min(std::max(x, 0), myRes[0] - 1);
    y = std::min(std::max(y, 0), myRes[1] - 1);
    z = std::min(std::max(z, 0), myRes[2] - 1);
    return myVoxels[index(x, y, z)];
}

void
GEO_PrimVolume::setVoxel(int x, int y, int z, fpreal32 v)
{
    if (x >= 0 && y >= 0 && z >= 0 && x < myRes[0] && y < myRes[1] && z < myRes[2])
        myVoxels[index(x, y, z)] = v;
}

fpreal32
GEO_PrimVolume::getValue(const UT_Vector3 &pos) const
{
    UT_Vector3 l;
    if (myVoxels.empty() || !worldToLocal(pos, l))
        return 0;
    // Local [-1, 1] to voxel-centre coordinates.
    int i0[3];
    fpreal32 f[3];
    for (int a = 0; a < 3; ++a)
    {
        // Voxel centres fall on whole numbers: with 4 voxels, local -1 gives -0.5, local -0.75
        // gives 0 and local 1 gives 3.5.
        const fpreal32 c = (l(a) + 1) * 0.5f * fpreal32(myRes[a]) - 0.5f;
        const fpreal32 fl = std::floor(c);
        // Clamping before the conversion keeps far positions within int range; -1 and myRes are
        // left for getVoxel to clamp to the border.
        i0[a] = int(std::max(-1.0f, std::min(fl, fpreal32(myRes[a]))));
        f[a] = std::max(0.0f, std::min(1.0f, c - fl));
        // Well outside the grid both neighbours are the same border voxel, so one sample per axis
        // is enough.
        if (fl < -1 || fl > fpreal32(myRes[a]))
            f[a] = 0;
    }
    fpreal32 sum = 0;
    for (int k = 0; k < 8; ++k)
    {
        // The bits of k pick one of the eight corners: k = 5 is dx = 1, dy = 0, dz = 1.
        const int dx = k & 1, dy = (k >> 1) & 1, dz = (k >> 2) & 1;
        const fpreal32 w = (dx ? f[0] : 1 - f[0]) * (dy ? f[1] : 1 - f[1]) * (dz ? f[2] : 1 - f[2]);
        if (w != 0)
            sum += w * getVoxel(i0[0] + dx, i0[1] + dy, i0[2] + dz);
    }
    return sum;
}

fpreal32
GEO_PrimVolume::calcVolume() const
{
    // The local box has side 2, hence volume 8 before the transform.
    return 8.0f * std::fabs(getTransform().determinant());
}

fpreal32
GEO_PrimVolume::calcArea() const
{
    const UT_Matrix3 &m = getTransform();
    const UT_Vector3 r0(m(0, 0), m(0, 1), m(0, 2)), r1(m(1, 0), m(1, 1), m(1, 2)),
        r2(m(2, 0), m(2, 1), m(2, 2));
    // Each face has edges of twice two rows, so 4 times their cross product, and each comes in an
    // opposite pair.
    return 8.0f * (cross(r0, r1).length() + cross(r1, r2).length() + cross(r2, r0).length());
}

int64
GEO_PrimVolume::getMemoryUsage() const
{
    return GEO_Quadric::getMemoryUsage() + int64(myVoxels.capacity() * sizeof(fpreal32));
}
