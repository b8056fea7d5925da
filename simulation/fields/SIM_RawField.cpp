/*
 * Lays out a scalar voxel grid, maps between world, voxel and cell coordinates, and computes
 * differences, curvature, sums, elementwise combinations and boundary values on it. Each field
 * owns one heap array, myField, which the code here keeps non-null, while the inherited placement
 * says where that array lies; init sets both together so that they agree. Position lookups scale
 * the point into the sample box and leave the rest to the array. The operations negate, minimum,
 * maximum and setScaleAdd go through runPartial to a Partial body, which walks the tiles that
 * getPartialRange gives its job. Layout calls come before filling, since init clears the voxels.
 */
#include "SIM_RawField.h"
#include "sim_FieldMap.h"

#include "SYS_MathOps.h"
#include "UT_Interrupt.h"
#include "UT_JobInfo.h"

#include <cmath>

namespace
{
bool
interrupted()
{
    return UTgetInterrupt()->opInterrupt() != 0;
}

// A float index split into its floor and remainder, the floor kept far
// from int overflow.
void
splitIndex(float q, int &i, float &f)
{
    // Written as a negated test so that NaN, which fails every comparison, also lands on -1e9.
    // Both limits fit an int with room left for the x + 1 style neighbour arithmetic of the
    // callers.
    if (!(q > -1.0e9f))
        q = -1.0e9f;
    else if (q > 1.0e9f)
        q = 1.0e9f;
    SYSsplitFloat(q, i, f);
}

// Job body that sets each voxel of field's share to
// pick(other's value at the voxel's position, voxel).
template <typename Pick>
void
combineAtPositions(SIM_RawField &field, const SIM_RawField &other, const UT_JobInfo &info,
                   const Pick &pick)
{
    UT_VoxelArrayIteratorF vit;
    field.getPartialRange(vit, info);
    // A tile whose voxels have all become equal can shrink back to a single stored value once the
    // walk leaves it.
    vit.setCompressOnExit(true);
    UT_Vector3 p;
    for (; !vit.atEnd(); vit.advance())
    {
        // Stopping here leaves the remaining voxels of this job's share at their old values, so an
        // interrupted field is a mix of old and new.
        if (vit.isStartOfTile() && interrupted())
            break;
        field.indexToPos(vit.x(), vit.y(), vit.z(), p);
        vit.setValue(pick(other.getValue(p), vit.getValue()));
    }
}
} // namespace

SIM_RawField::SIM_RawField() : myField(new UT_VoxelArrayF)
{
}

// The array has to exist before the assignment, because operator= copies into *myField and does
// not allocate it.
SIM_RawField::SIM_RawField(const SIM_RawField &src) : SIM_FieldPlacement(src), myField(new UT_VoxelArrayF)
{
    *this = src;
}

SIM_RawField::~SIM_RawField()
{
    delete myField;
}

SIM_RawField &
SIM_RawField::operator=(const SIM_RawField &src)
{
    // Past this test the voxels are copied into this field's own array, so the two fields never
    // share storage and each destructor frees its own.
    if (this == &src)
        return *this;
    *myField = *src.myField;
    SIM_FieldPlacement::operator=(src);
    for (int a = 0; a < 3; ++a)
    {
        myBoundary[a] = src.myBoundary[a];
        myBoundaryValue[a] = src.myBoundaryValue[a];
    }
    return *this;
}

void
SIM_RawField::replaceField(UT_VoxelArrayF *array)
{
    // Taking the array already held would delete it and then keep the dangling pointer. A null is
    // ignored, so the old array stays. The placement is not touched here: the caller must pass an
    // array whose resolution fits the current layout, allocated with new because the field later
    // deletes it.
    if (!array || array == myField)
        return;
    delete myField;
    myField = array;
}

void
SIM_RawField::init(SIM_FieldSample sample, const UT_Vector3 &origin, const UT_Vector3 &size,
                   int xres, int yres, int zres)
{
    int res[3] = {xres, yres, zres};
    // Must run before the array is sized, because the size is read from res after this call. The
    // arguments count cells, while the array needs one voxel more on each shifted axis: 10 cells
    // make 11 face samples.
    placeCells(sample, origin, size, res);
    myField->size(res[0], res[1], res[2]);
}

void
SIM_RawField::match(const SIM_RawField &src)
{
    // Matching itself would otherwise clear the field's own voxels through init.
    if (&src == this)
        return;
    int r[3];
    // Fetches cell counts, not array sizes, because init expects cells. A face axis of 11 voxels
    // is passed as 10 and becomes 11 again; passing 11 would grow the grid by one.
    src.getVoxelRes(r[0], r[1], r[2]);
    init(src.mySample, src.myCellOrigin, src.myCellSize, r[0], r[1], r[2]);
    myField->match(*src.myField);
    for (int a = 0; a < 3; ++a)
    {
        myBoundary[a] = src.myBoundary[a];
        myBoundaryValue[a] = src.myBoundaryValue[a];
    }
}

void
SIM_RawField::getVoxelRes(int &xres, int &yres, int &zres) const
{
    xres = getVoxelRes(0);
    yres = getVoxelRes(1);
    zres = getVoxelRes(2);
}

int
SIM_RawField::getVoxelRes(int axis) const
{
    return cellRes(axis, myField->getRes(axis));
}

// Works out a low and a high index per axis, then expands them into index triples. Axes on which
// both samples agree contribute one index, the others two, so the count is 2 to the number of
// differing axes, less those that clamping merges.
void
SIM_RawField::getSamplePattern(SIM_FieldSample destSample, int x, int y, int z, int &count,
                               int *xs, int *ys, int *zs, bool clamp) const
{
    const int idx[3] = {x, y, z};
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a)
    {
        const int bit = 1 << a;
        const bool mine = (mySample & bit) != 0;
        const bool dest = (destSample & bit) != 0;
        lo[a] = hi[a] = idx[a];
        if (mine == dest)
            continue;
        // The destination sits on a face and this field at cell centres, so face i lies between
        // cells i - 1 and i. With 10 cells and clamping, face 0 gives -1 and 0, which merge to 0,
        // and face 10 gives 9 and 10, which merge to 9. The end faces thus use one cell.
        if (dest)
        {
            lo[a] = idx[a] - 1;
            hi[a] = idx[a];
            if (clamp)
            {
                const int res = getVoxelRes(a);
                if (lo[a] < 0)
                    lo[a] = 0;
                if (hi[a] >= res)
                    hi[a] = res - 1;
                // Reached when the index lies past the last face or the axis has no cells. Making
                // both ends equal keeps a single entry instead of a reversed pair.
                if (lo[a] > hi[a])
                    lo[a] = hi[a];
            }
        }
        else
        {
            // This field sits on faces and the destination at cell centres, so cell i lies between
            // faces i and i + 1. No clamp is needed for a valid cell, as the last cell's upper
            // face is the last voxel.
            lo[a] = idx[a] + 1;
            hi[a] = idx[a];
        }
    }
    xs[0] = hi[0];
    ys[0] = hi[1];
    zs[0] = hi[2];
    count = 1;
    int *out[3] = {xs, ys, zs};
    for (int a = 0; a < 3; ++a)
    {
        if (lo[a] == hi[a])
            continue;
        // Doubles the list by appending a copy of what is there with this axis set to its low
        // index. With x and y differing, the count goes 1, 2, 4 and the entries are (hi, hi), (lo,
        // hi), (hi, lo), (lo, lo).
        for (int i = 0; i < count; ++i)
        {
            xs[count + i] = xs[i];
            ys[count + i] = ys[i];
            zs[count + i] = zs[i];
            out[a][count + i] = lo[a];
        }
        count *= 2;
    }
}

void
SIM_RawField::resample(SIM_FieldSample sample, const SIM_RawField *source)
{
    if (!source)
        return;
    // init below clears this field, so the values have to be read from a copy when the field is
    // its own source. The inner call sees a different source and does not recurse again.
    if (source == this)
    {
        const SIM_RawField copy(*this);
        resample(sample, &copy);
        return;
    }
    int r[3];
    source->getVoxelRes(r[0], r[1], r[2]);
    init(sample, source->myCellOrigin, source->myCellSize, r[0], r[1], r[2]);
    const UT_VoxelArrayF &src = *source->myField;
    UT_VoxelArrayIteratorF vit(myField);
    vit.setCompressOnExit(true);
    int xs[8], ys[8], zs[8], count;
    for (; !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && interrupted())
            break;
        source->getSamplePattern(sample, vit.x(), vit.y(), vit.z(), count, xs, ys, zs, true);
        float sum = 0.0f;
        for (int i = 0; i < count; ++i)
            sum += src.getValue(xs[i], ys[i], zs[i]);
        // The count is at least 1, so the division is always defined. Two cells of 2 and 4 around
        // a face give 3.
        vit.setValue(sum / (float)count);
    }
}

bool
SIM_RawField::posToIndex(const UT_Vector3 &pos, int &x, int &y, int &z) const
{
    return myField->posToIndex((pos - mySampleOrigin) / mySampleSize, x, y, z);
}

bool
SIM_RawField::posToIndex(const UT_Vector3 &pos, int &x, int &y, int &z, float &fx, float &fy,
                         float &fz) const
{
    UT_Vector3 c;
    // The indices are filled in even when this is false, so callers may go on with them. A
    // continuous index of 3.25 splits into 3 and 0.25, and -0.25 into -1 and 0.75, which keeps the
    // weights non-negative.
    const bool inside = myField->posToIndex((pos - mySampleOrigin) / mySampleSize, c);
    splitIndex(c.x(), x, fx);
    splitIndex(c.y(), y, fy);
    splitIndex(c.z(), z, fz);
    return inside;
}

bool
SIM_RawField::posToCellIndex(const UT_Vector3 &pos, int &x, int &y, int &z) const
{
    int *out[3] = {&x, &y, &z};
    bool inside = true;
    for (int a = 0; a < 3; ++a)
    {
        const int res = getVoxelRes(a);
        float f;
        // Scales the offset within the box to cells and takes the floor. In a box from 0 to 2 with
        // 10 cells, 0.5 becomes 2.5, hence cell 2. The upper edge itself becomes 10 and counts as
        // outside.
        splitIndex((pos[a] - myCellOrigin[a]) / myCellSize[a] * (float)res, *out[a], f);
        if (*out[a] < 0 || *out[a] >= res)
            inside = false;
    }
    return inside;
}

bool
SIM_RawField::cellIndexToPos(int x, int y, int z, UT_Vector3 &pos) const
{
    const int idx[3] = {x, y, z};
    bool inside = true;
    for (int a = 0; a < 3; ++a)
    {
        const int res = getVoxelRes(a);
        // The half puts the point at the cell's centre: cell 2 of 10 in a box from 0 to 2 gives
        // 2.5 / 10 * 2 = 0.5. An axis without cells yields the box origin instead of a division by
        // zero. The position is also written for cells outside the box.
        pos[a] = res > 0 ? ((float)idx[a] + 0.5f) / (float)res * myCellSize[a] + myCellOrigin[a]
                         : myCellOrigin[a];
        if (idx[a] < 0 || idx[a] >= res)
            inside = false;
    }
    return inside;
}

UT_Vector3
SIM_RawField::getGradient(const UT_Vector3 &pos) const
{
    UT_Vector3 g;
    for (int a = 0; a < 3; ++a)
    {
        UT_Vector3 d;
        d[a] = myVoxelSize[a];
        g[a] = (getValue(pos + d) - getValue(pos - d)) / (2.0f * myVoxelSize[a]);
    }
    return g;
}

UT_Vector3
SIM_RawField::getGradientAtIndex(int x, int y, int z) const
{
    const UT_VoxelArrayF &f = *myField;
    // Neighbours are read with getValue, not the unchecked operator(), because x - 1 or x + 1
    // leaves the array at its edges and the border rule must supply the value there.
    return UT_Vector3((f.getValue(x + 1, y, z) - f.getValue(x - 1, y, z)) / myVoxelSize.x() * 0.5f,
                      (f.getValue(x, y + 1, z) - f.getValue(x, y - 1, z)) / myVoxelSize.y() * 0.5f,
                      (f.getValue(x, y, z + 1) - f.getValue(x, y, z - 1)) / myVoxelSize.z() * 0.5f);
}

namespace
{
// First, second and mixed derivatives at one voxel, gathered once so that both curvature methods
// use the same stencil.
struct sim_Derivatives
{
    float x, y, z, xx, yy, zz, xy, xz, yz;
};

// Takes central differences with the voxel size h of each axis. It reads 19 voxels: the centre,
// its 6 face neighbours and the 12 edge neighbours needed by the mixed terms. Reads past the array
// follow the border rule.
sim_Derivatives
centralDerivatives(const UT_VoxelArrayF &f, const UT_Vector3 &h, int x, int y, int z)
{
    const float c = f.getValue(x, y, z);
    const float xp = f.getValue(x + 1, y, z), xm = f.getValue(x - 1, y, z);
    const float yp = f.getValue(x, y + 1, z), ym = f.getValue(x, y - 1, z);
    const float zp = f.getValue(x, y, z + 1), zm = f.getValue(x, y, z - 1);
    sim_Derivatives d;
    d.x = (xp - xm) / (2 * h.x());
    d.y = (yp - ym) / (2 * h.y());
    d.z = (zp - zm) / (2 * h.z());
    d.xx = (xp - 2 * c + xm) / (h.x() * h.x());
    d.yy = (yp - 2 * c + ym) / (h.y() * h.y());
    d.zz = (zp - 2 * c + zm) / (h.z() * h.z());
    d.xy = ((f.getValue(x + 1, y + 1, z) - f.getValue(x - 1, y + 1, z)) -
            (f.getValue(x + 1, y - 1, z) - f.getValue(x - 1, y - 1, z))) /
           (4 * h.x() * h.y());
    d.xz = ((f.getValue(x + 1, y, z + 1) - f.getValue(x - 1, y, z + 1)) -
            (f.getValue(x + 1, y, z - 1) - f.getValue(x - 1, y, z - 1))) /
           (4 * h.x() * h.z());
    d.yz = ((f.getValue(x, y + 1, z + 1) - f.getValue(x, y - 1, z + 1)) -
            (f.getValue(x, y + 1, z - 1) - f.getValue(x, y - 1, z - 1))) /
           (4 * h.y() * h.z());
    return d;
}

// Divided by |gradient| cubed, this is the divergence of the unit normal. For the distance to a
// sphere of radius r, with d.x = 1, d.yy = d.zz = 1/r and the rest 0, it gives 2/r, the sum of
// both principal curvatures.
float
curvatureNumerator(const sim_Derivatives &d)
{
    return (d.yy + d.zz) * d.x * d.x + (d.xx + d.zz) * d.y * d.y + (d.xx + d.yy) * d.z * d.z -
           2 * (d.x * d.y * d.xy + d.x * d.z * d.xz + d.y * d.z * d.yz);
}
} // namespace

float
SIM_RawField::getCurvatureAtIndex(int x, int y, int z) const
{
    const sim_Derivatives d = centralDerivatives(*myField, myVoxelSize, x, y, z);
    const float g = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Without a gradient there is no normal, and the division below would produce NaN.
    if (g == 0)
        return 0.0f;
    float k = curvatureNumerator(d) / (g * g * g);
    float h = myVoxelSize.x();
    if (myVoxelSize.y() < h)
        h = myVoxelSize.y();
    if (myVoxelSize.z() < h)
        h = myVoxelSize.z();
    // The grid cannot resolve a bend tighter than a voxel, and a small gradient can blow k up.
    // Voxel sizes of 0.1, 0.2 and 0.2 limit k to between -10 and 10.
    const float lim = 1.0f / h;
    if (k > lim)
        k = lim;
    else if (k < -lim)
        k = -lim;
    return k;
}

float
SIM_RawField::getCurvatureTimesGradAtIndex(int x, int y, int z) const
{
    sim_Derivatives d = centralDerivatives(*myField, myVoxelSize, x, y, z);
    // At an extremum the second derivatives stand in for the missing direction; their scale
    // cancels, since numerator and g2 are both quadratic in it. For xx = yy = zz = 1 and no mixed
    // terms the result is 6 / 3 = 2 rather than 0.
    if (d.x == 0 && d.y == 0 && d.z == 0)
    {
        d.x = d.xx;
        d.y = d.yy;
        d.z = d.zz;
    }
    const float g2 = d.x * d.x + d.y * d.y + d.z * d.z;
    if (g2 == 0)
        return 0.0f;
    // Dividing by the square of the gradient length instead of its cube leaves one factor of
    // |gradient| in the result.
    return curvatureNumerator(d) / g2;
}

float
SIM_RawField::getCurvature(const UT_Vector3 &pos) const
{
    int x, y, z;
    float fx, fy, fz;
    posToIndex(pos, x, y, z, fx, fy, fz);
    float v[8];
    // The bits of i pick the corner: bit 0 steps in x, bit 1 in y, bit 2 in z, so i = 5 is (x + 1,
    // y, z + 1). lerp8 relies on this order. Each corner is clamped before blending, so the blend
    // stays within the same limit.
    for (int i = 0; i < 8; ++i)
        v[i] = getCurvatureAtIndex(x + (i & 1), y + ((i >> 1) & 1), z + ((i >> 2) & 1));
    return UT_VoxelArrayF::lerp8(v, fx, fy, fz);
}

float
SIM_RawField::getCellValue(int x, int y, int z) const
{
    // A shifted axis has two voxels per cell, its lower and upper face, and an unshifted one has a
    // single voxel. The mean therefore covers 1, 2, 4 or 8 voxels.
    const int nx = (mySample & 1) ? 2 : 1, ny = (mySample & 2) ? 2 : 1, nz = (mySample & 4) ? 2 : 1;
    float sum = 0.0f;
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                sum += (*myField)(x + i, y + j, z + k);
    return sum / (float)(nx * ny * nz);
}

void
SIM_RawField::setCellValue(int x, int y, int z, float value)
{
    const int nx = (mySample & 1) ? 2 : 1, ny = (mySample & 2) ? 2 : 1, nz = (mySample & 4) ? 2 : 1;
    const float share = value / (float)(nx * ny * nz);
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                myField->setValue(x + i, y + j, z + k, share);
}

void
SIM_RawField::addToCell(int x, int y, int z, float value)
{
    const int nx = (mySample & 1) ? 2 : 1, ny = (mySample & 2) ? 2 : 1, nz = (mySample & 4) ? 2 : 1;
    // Splitting the amount makes the sum over the touched voxels grow by exactly value, up to
    // rounding: adding 6 to a cell of an x-face field adds 3 to each face. Neighbouring cells
    // share a face, so jobs must not add to adjacent cells at the same time.
    const float share = value / (float)(nx * ny * nz);
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                myField->setValue(x + i, y + j, z + k,
                                  (*myField)(x + i, y + j, z + k) + share);
}

float
SIM_RawField::average() const
{
    const int64 n = myField->numVoxels();
    if (n == 0)
        return 0.0f;
    // Summed in double because a float total stops growing on large grids: at 16777216, adding 1
    // no longer changes it.
    double sum = 0;
    UT_VoxelArrayIteratorF vit(myField);
    for (; !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && interrupted())
            break;
        sum += vit.getValue();
    }
    return (float)(sum / (double)n);
}

float
SIM_RawField::abstotal() const
{
    double sum = 0;
    UT_VoxelArrayIteratorF vit(myField);
    for (; !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && interrupted())
            break;
        sum += std::fabs(vit.getValue());
    }
    // Weights the sum by the volume of a voxel, giving an integral over space: 1000 voxels of -2
    // with sides of 0.1 give 2000 * 0.001 = 2.
    return (float)(sum * ((double)myVoxelSize.x() * myVoxelSize.y() * myVoxelSize.z()));
}

bool
SIM_RawField::isMatching(const SIM_RawField *other) const
{
    return sameCells(*this, other);
}

bool
SIM_RawField::isAligned(const SIM_RawField *other) const
{
    return sameVoxels(*this, other);
}

int64
SIM_RawField::getMemoryUsage() const
{
    return (int64)sizeof(*this) + myField->getMemoryUsage();
}

// ---- jobs and elementwise operations

void
SIM_RawField::getPartialRange(UT_VoxelArrayIteratorF &vit, const UT_JobInfo &info) const
{
    // The array comes first, because the range is a share of its tiles, and rewind then moves to
    // the first voxel of that share. Whole tiles per job keep two jobs from writing or compressing
    // the same tile.
    vit.setArray(myField);
    vit.setPartialRange(info.job(), info.numJobs());
    vit.rewind();
}

int
SIM_RawField::negatePartial(const UT_JobInfo &info)
{
    sim_mapPartial(*this, info, [](float v) { return -v; });
    return 0;
}

int
SIM_RawField::minimumPartial(const SIM_RawField *other, const UT_JobInfo &info)
{
    // The other field is interpolated at each voxel's position, so the layouts may differ. A NaN
    // from it fails the comparison and leaves the voxel as it was.
    combineAtPositions(*this, *other, info, [](float o, float v) { return o < v ? o : v; });
    return 0;
}

int
SIM_RawField::maximumPartial(const SIM_RawField *other, const UT_JobInfo &info)
{
    combineAtPositions(*this, *other, info, [](float o, float v) { return o > v ? o : v; });
    return 0;
}

int
SIM_RawField::averagePartial(const SIM_RawField *other, const UT_JobInfo &info)
{
    UT_VoxelArrayIteratorF vit;
    getPartialRange(vit, info);
    vit.setCompressOnExit(true);
    // Read by voxel index, not by position, so the result is only meaningful when other is aligned
    // with this field.
    const UT_VoxelArrayF &o = *other->myField;
    for (; !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && interrupted())
            break;
        vit.setValue((vit.getValue() + o.getValue(vit.x(), vit.y(), vit.z())) * 0.5f);
    }
    return 0;
}

int
SIM_RawField::setScaleAddPartial(const SIM_RawField *a, float s, const SIM_RawField *b,
                                 const UT_JobInfo &info)
{
    UT_VoxelArrayIteratorF vit;
    getPartialRange(vit, info);
    vit.setCompressOnExit(true);
    // Decided once for the whole walk. Only when both operands share this field's voxels may they
    // be read through the unchecked operator(); if either differs, both are interpolated at the
    // voxel's position.
    const bool aligned = isAligned(a) && isAligned(b);
    UT_Vector3 p;
    for (; !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && interrupted())
            break;
        const int x = vit.x(), y = vit.y(), z = vit.z();
        if (aligned)
            vit.setValue((*a->myField)(x, y, z) + s * (*b->myField)(x, y, z));
        else
        {
            indexToPos(x, y, z, p);
            vit.setValue(a->getValue(p) + s * b->getValue(p));
        }
    }
    return 0;
}

void
SIM_RawField::negate()
{
    runPartial(&SIM_RawField::negateInvokePartial, std::tuple<>());
}

void
SIM_RawField::minimum(const SIM_RawField *other)
{
    // A null other leaves the field unchanged.
    if (other)
        runPartial(&SIM_RawField::minimumInvokePartial, std::tuple<const SIM_RawField *>(other));
}

void
SIM_RawField::maximum(const SIM_RawField *other)
{
    if (other)
        runPartial(&SIM_RawField::maximumInvokePartial, std::tuple<const SIM_RawField *>(other));
}

void
SIM_RawField::setScaleAdd(const SIM_RawField *a, float s, const SIM_RawField *b)
{
    if (!a || !b)
        return;
    // One copy serves both operands when a and b are both this field. The second call no longer
    // finds this field among its operands, so it goes straight to the jobs.
    if (a == this || b == this)
    {
        // The bodies read their operands while writing this field.
        const SIM_RawField copy(*this);
        setScaleAdd(a == this ? &copy : a, s, b == this ? &copy : b);
        return;
    }
    runPartial(&SIM_RawField::setScaleAddInvokePartial,
               std::tuple<const SIM_RawField *, float, const SIM_RawField *>(a, s, b));
}

// ---- boundaries

void
SIM_RawField::enforceSideBoundary(int axis, SIM_FieldBoundary type, float boundaryValue)
{
    if (type == SIM_BOUNDARY_NONE || axis < 0 || axis > 2)
        return;
    const int n = myField->getRes(axis);
    // A single layer has no inner neighbour to take its value from.
    if (n < 2)
        return;
    // The two axes that span the side: for axis 1 they are 2 and 0.
    const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
    int idx[3];
    for (int j = 0; j < myField->getRes(a1); ++j)
        for (int i = 0; i < myField->getRes(a2); ++i)
        {
            idx[a1] = j;
            idx[a2] = i;
            // Each outer layer is set from the layer next to it: with 8 voxels, 0 from 1 and 7
            // from 6. A negate rule with 3 in layer 1 puts -3 in layer 0.
            idx[axis] = 1;
            const float l1 = (*myField)(idx[0], idx[1], idx[2]);
            idx[axis] = 0;
            myField->setValue(idx[0], idx[1], idx[2], applyBoundary(type, l1, boundaryValue));
            idx[axis] = n - 2;
            const float l2 = (*myField)(idx[0], idx[1], idx[2]);
            idx[axis] = n - 1;
            myField->setValue(idx[0], idx[1], idx[2], applyBoundary(type, l2, boundaryValue));
        }
}

void
SIM_RawField::enforceCollisionBoundary(SIM_FieldBoundary type, const SIM_RawField *collision,
                                       const SIM_RawField *collisionValue)
{
    if (!collision || type == SIM_BOUNDARY_NONE)
        return;
    const UT_VoxelArrayF &col = *collision->myField;
    // Equal sample positions let both fields be read at the same index, which presumes that they
    // cover the same cells. The index checks below only prevent reads beyond a smaller collision
    // array.
    const bool sameSample = collision->mySample == mySample;
    UT_VoxelArrayIteratorF vit(myField);
    vit.setCompressOnExit(true);
    int xs[8], ys[8], zs[8], count;
    UT_Vector3 p;
    for (; !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && interrupted())
            break;
        const int x = vit.x(), y = vit.y(), z = vit.z();
        bool inside = false;
        if (sameSample)
            inside = col.isValidIndex(x, y, z) && col(x, y, z) >= 0;
        else
        {
            // With different sample positions a voxel counts as inside as soon as one surrounding
            // collision voxel is 0 or more. A face between cells holding -0.1 and 0.2 is inside.
            collision->getSamplePattern(mySample, x, y, z, count, xs, ys, zs, true);
            for (int i = 0; i < count && !inside; ++i)
                inside = col.isValidIndex(xs[i], ys[i], zs[i]) && col(xs[i], ys[i], zs[i]) >= 0;
        }
        if (!inside)
            continue;
        indexToPos(x, y, z, p);
        float w = 0.0f;
        if (type == SIM_BOUNDARY_CONSTANT && collisionValue)
            w = collisionValue->getValue(p);
        float v = 0.0f;
        if (type == SIM_BOUNDARY_SAME || type == SIM_BOUNDARY_NEGATE)
        {
            // Starts from the voxel's own value and collision depth, so a voxel with no neighbour
            // further out keeps its own value, negated under the negate rule.
            v = vit.getValue();
            float c = collision->getValue(p);
            for (int n = 0; n < 6; ++n)
            {
                // Runs through the six face neighbours: n = 0 is -x, 1 is +x, 2 is -y, up to 5 for
                // +z.
                const int axis = n / 2, dir = (n & 1) ? 1 : -1;
                UT_Vector3 q = p;
                q[axis] += dir * myVoxelSize[axis];
                const float cn = collision->getValue(q);
                // Lower collision values lie further out, and c tracks the lowest so far. From
                // 0.3, neighbours at 0.1 and then -0.2 both qualify in turn, and the one at -0.2
                // supplies the value.
                if (cn < c)
                {
                    int idx[3] = {x, y, z};
                    idx[axis] += dir;
                    // Reads the field being written, so the result depends on the order of the
                    // walk; splitting the loop into jobs would change it.
                    v = myField->getValue(idx[0], idx[1], idx[2]);
                    c = cn;
                }
            }
        }
        vit.setValue(applyBoundary(type, v, w));
    }
}

void
SIM_RawField::enforceBoundary(SIM_FieldBoundary type, const SIM_RawField *collision,
                              const SIM_RawField *collisionValue)
{
    // Runs before the sides, so that the outer layers are derived from corrected inner voxels and
    // the side rules win where the two overlap. The type argument governs only the collision.
    enforceCollisionBoundary(type, collision, collisionValue);
    // Each side pass covers the full extent of the other two axes, so on shared edges and corners
    // the later axis overwrites the earlier one.
    for (int a = 0; a < 3; ++a)
        enforceSideBoundary(a, myBoundary[a], myBoundaryValue[a]);
}
