/*
 * Gives voxels integer numbers, either as matrix rows for a pressure solve or as labels of
 * connected regions. Labelling is a union-find kept in the voxel array itself: a voxel holds the
 * packed index of its parent, and a root holds its own. sim_indexfieldLabel builds these trees and
 * joins neighbours, then collapseClassIndices replaces them by consecutive region numbers. The two
 * computeConnectedComponents overloads share this path and differ in which voxels take part and
 * which neighbours join. buildIndex and collapseClassIndices record their count in myMaxIndex,
 * while match resets it to -1.
 */
#include "SIM_RawIndexField.h"

#include "SIM_RawField.h"
#include "UT_Interrupt.h"
#include "UT_VoxelArrayIterator.h"

#include <cmath>

namespace
{
// Three axes use 63 bits, so a packed class is never negative and cannot be mistaken for the -1 of
// a voxel left out.
constexpr int theClassBits = 21;
constexpr int64 theClassMask = (int64(1) << theClassBits) - 1;

bool
interrupted()
{
    return UTgetInterrupt()->opInterrupt() != 0;
}

// Voxel (3, 2, 1) packs to 3 + 2 * 2097152 + 4398046511104 = 4398050705411. Each index must lie in
// 0 to 2^21 - 1, or it spills into the next axis.
int64
sim_indexfieldXYZtoFclass(int x, int y, int z)
{
    return (int64)x + ((int64)y << theClassBits) + ((int64)z << (2 * theClassBits));
}

// The inverse of the packing, for real classes only: -1 would unpack to 2097151 on each axis, so
// callers test for it first.
void
sim_indexfieldFclassToXYZ(int64 c, int &x, int &y, int &z)
{
    x = (int)(c & theClassMask);
    y = (int)((c >> theClassBits) & theClassMask);
    z = (int)((c >> (2 * theClassBits)) & theClassMask);
}

// The parent stored at the voxel that class c names.
int64
classAt(const UT_VoxelArrayI &a, int64 c)
{
    int x, y, z;
    sim_indexfieldFclassToXYZ(c, x, y, z);
    return a(x, y, z);
}

// The root of a class, compressing the path walked: two passes, no
// recursion, so deep trees cannot exhaust the stack.
int64
sim_indexfieldFindClass(int64 c, UT_VoxelArrayI &a)
{
    if (c == -1)
        return -1;
    int64 root = c;
    for (;;)
    {
        // A voxel holding -1 belongs to no class, so neither does a lookup that starts there.
        const int64 parent = classAt(a, root);
        if (parent == -1)
            return -1;
        if (parent == root)
            break;
        root = parent;
    }
    // The second pass points each voxel on the path straight at the root. With 5 -> 3 -> 1,
    // looking up 5 leaves both 5 and 3 holding 1. The parent is read before it is overwritten, or
    // the walk would lose its way.
    int64 cur = c;
    while (cur != root)
    {
        int x, y, z;
        sim_indexfieldFclassToXYZ(cur, x, y, z);
        const int64 parent = a(x, y, z);
        if (parent != root)
            a.setValue(x, y, z, root);
        cur = parent;
    }
    return root;
}

// Labels the voxels of a (the array of a field of cell resolution cr) where
// member(x, y, z) holds: each starts as its own class, then joins the
// classes of its next neighbours along each axis within the cells where
// connects(x, y, z, neighbour) holds.  Voxels left out hold -1.
template <typename Member, typename Connects>
void
sim_indexfieldLabel(UT_VoxelArrayI &a, const int cr[3], const Member &member,
                    const Connects &connects)
{
    a.constant(-1);
    UT_VoxelArrayIteratorI vit(&a);
    vit.setCompressOnExit(true);
    for (; !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && interrupted())
            break;
        const int x = vit.x(), y = vit.y(), z = vit.z();
        if (member(x, y, z))
            vit.setValue(sim_indexfieldXYZtoFclass(x, y, z));
    }
    // Joining needs a second walk, since a neighbour further along would still hold -1 during the
    // first.
    for (vit.rewind(); !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && interrupted())
            break;
        const int x = vit.x(), y = vit.y(), z = vit.z();
        // c stays a root for all three axes, because the joins below hang other roots under it and
        // never the reverse.
        const int64 c = sim_indexfieldFindClass(sim_indexfieldXYZtoFclass(x, y, z), a);
        if (c == -1)
            continue;
        const int idx[3] = {x, y, z};
        for (int axis = 0; axis < 3; ++axis)
        {
            // Looking only forward is enough: the link to a previous neighbour was handled from
            // that neighbour's side.
            if (idx[axis] >= cr[axis] - 1)
                continue;
            int n[3] = {x, y, z};
            ++n[axis];
            if (!connects(x, y, z, n))
                continue;
            const int64 r = sim_indexfieldFindClass(sim_indexfieldXYZtoFclass(n[0], n[1], n[2]), a);
            if (r != -1 && r != c)
            {
                int rx, ry, rz;
                sim_indexfieldFclassToXYZ(r, rx, ry, rz);
                // The neighbour's root is redirected, not the neighbour itself, so its whole class
                // moves along. Writing only to the neighbour would split it from the rest of its
                // class.
                a.setValue(rx, ry, rz, c);
            }
        }
    }
}
} // namespace

SIM_RawIndexField::SIM_RawIndexField()
    : SIM_FieldPlacement(UT_Vector3(1, 1, 1), UT_Vector3(1, 1, 1)), myField(new UT_VoxelArrayI)
{
}

// Allocates an array of its own before assigning, as the assignment copies into an existing array.
SIM_RawIndexField::SIM_RawIndexField(const SIM_RawIndexField &src)
    : SIM_FieldPlacement(src), myField(new UT_VoxelArrayI)
{
    *this = src;
}

SIM_RawIndexField::~SIM_RawIndexField()
{
    delete myField;
}

SIM_RawIndexField &
SIM_RawIndexField::operator=(const SIM_RawIndexField &src)
{
    if (this == &src)
        return *this;
    *myField = *src.myField;
    // The placement has to be copied explicitly, since a hand-written assignment does not call the
    // base class's.
    SIM_FieldPlacement::operator=(src);
    myMaxIndex = src.myMaxIndex;
    return *this;
}

// A resolution of 2097152 still fits, because its highest index is 2097151.
bool
SIM_RawIndexField::canPackClasses(int xres, int yres, int zres)
{
    return xres <= theClassMask + 1 && yres <= theClassMask + 1 && zres <= theClassMask + 1;
}

// placeCells works on res first and the array is sized from it afterwards, which is how shifted
// axes get their extra sample. myMaxIndex is not touched here; the match calls reset it.
void
SIM_RawIndexField::init(SIM_FieldSample sample, const UT_Vector3 &origin, const UT_Vector3 &size,
                        int xres, int yres, int zres)
{
    int res[3] = {xres, yres, zres};
    placeCells(sample, origin, size, res);
    myField->size(res[0], res[1], res[2]);
}

void
SIM_RawIndexField::match(const SIM_RawField &field)
{
    int r[3];
    field.getVoxelRes(r[0], r[1], r[2]);
    init(field.getSample(), field.getBBoxOrig(), field.getBBoxSize(), r[0], r[1], r[2]);
    myMaxIndex = -1;
}

void
SIM_RawIndexField::match(const SIM_RawIndexField &other)
{
    // Matching a field to itself keeps its values and its count, unlike matching to another field.
    if (&other == this)
        return;
    int r[3];
    other.getVoxelRes(r[0], r[1], r[2]);
    init(other.mySample, other.myCellOrigin, other.myCellSize, r[0], r[1], r[2]);
    myMaxIndex = -1;
}

void
SIM_RawIndexField::getVoxelRes(int &xres, int &yres, int &zres) const
{
    xres = getVoxelRes(0);
    yres = getVoxelRes(1);
    zres = getVoxelRes(2);
}

int
SIM_RawIndexField::getVoxelRes(int axis) const
{
    return cellRes(axis, myField->getRes(axis));
}

bool
SIM_RawIndexField::posToIndex(const UT_Vector3 &pos, int &x, int &y, int &z) const
{
    // The array works in its own unit box, so the position is shifted and scaled from world space
    // first. indexToPos applies the reverse.
    return myField->posToIndex((pos - mySampleOrigin) / mySampleSize, x, y, z);
}

bool
SIM_RawIndexField::indexToPos(int x, int y, int z, UT_Vector3 &pos) const
{
    const bool valid = myField->indexToPos(x, y, z, pos);
    pos = pos * mySampleSize + mySampleOrigin;
    return valid;
}

int64
SIM_RawIndexField::getValue(const UT_Vector3 &pos) const
{
    int x, y, z;
    posToIndex(pos, x, y, z);
    return myField->getValue(x, y, z);
}

bool
SIM_RawIndexField::isMatching(const SIM_RawIndexField *other) const
{
    return sameCells(*this, other);
}

bool
SIM_RawIndexField::isAligned(const SIM_RawIndexField *other) const
{
    return sameVoxels(*this, other);
}

int64
SIM_RawIndexField::getMemoryUsage() const
{
    return (int64)sizeof(*this) + myField->getMemoryUsage();
}

// The input fields are sampled at world positions, so their layouts may differ from this one. With
// surface values -1, 2, 3, -1 along a row and a collision only at the third voxel, the result is
// 0, -2, -1, 1 and the count is 2.
int64
SIM_RawIndexField::buildIndex(const SIM_RawField *surface, const SIM_RawField *collision)
{
    myField->constant(-1);
    int64 count = 0;
    UT_VoxelArrayIteratorI vit(myField);
    vit.setCompressOnExit(true);
    UT_Vector3 p;
    for (; !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && interrupted())
            break;
        // The collision field is consulted only where the surface is positive. Without a surface
        // each voxel visited gets a row, whatever the collision holds.
        if (surface)
        {
            indexToPos(vit.x(), vit.y(), vit.z(), p);
            if (surface->getValue(p) > 0)
            {
                if (!collision || collision->getValue(p) <= 0)
                    vit.setValue(-2);
                continue;
            }
        }
        vit.setValue(count++);
    }
    myMaxIndex = count;
    return count;
}

// Takes over the field's layout, discarding earlier values. If the resolution cannot be packed it
// returns -1 before labelling, with myMaxIndex also at -1.
int64
SIM_RawIndexField::computeConnectedComponents(const SIM_RawField &field)
{
    match(field);
    if (!canPackClasses(myField->getXRes(), myField->getYRes(), myField->getZRes()))
        return -1;
    const int cr[3] = {field.getVoxelRes(0), field.getVoxelRes(1), field.getVoxelRes(2)};
    // Voxels past the last complete cell of a shifted axis stay out.
    sim_indexfieldLabel(
        *myField, cr,
        [&](int x, int y, int z) {
            // The bounds are tested first, so getCellValue is called only for complete cells.
            return x < cr[0] && y < cr[1] && z < cr[2] && field.getCellValue(x, y, z) <= 0;
        },
        [](int, int, int, const int *) { return true; });
    return collapseClassIndices();
}

// index must be a different field from this one, because labelling begins by overwriting the array
// that the membership and joining tests read.
int64
SIM_RawIndexField::computeConnectedComponents(const SIM_RawIndexField &index)
{
    match(index);
    if (!canPackClasses(myField->getXRes(), myField->getYRes(), myField->getZRes()))
        return -1;
    const UT_VoxelArrayI &src = *index.myField;
    const int cr[3] = {index.getVoxelRes(0), index.getVoxelRes(1), index.getVoxelRes(2)};
    sim_indexfieldLabel(
        *myField, cr, [&](int x, int y, int z) { return src.getValue(x, y, z) != -1; },
        [&](int x, int y, int z, const int *n) {
            // Rows join rows and empty voxels join empty ones, so a region never mixes the two.
            return shouldConnectIndices(src.getValue(x, y, z), src.getValue(n[0], n[1], n[2]));
        });
    return collapseClassIndices();
}

// Expects the array to hold parent links from sim_indexfieldLabel. The first walk numbers the
// roots and the second replaces links by numbers; they cannot be merged, because overwriting a
// link would break lookups that still pass through it.
int64
SIM_RawIndexField::collapseClassIndices()
{
    // Holds a region's number at the voxel of its root. Roots at voxels 0 and 7 of a row get 0 and
    // 1, and a voxel whose root is 7 then reads 1.
    UT_VoxelArrayI work;
    work.size(myField->getXRes(), myField->getYRes(), myField->getZRes());
    work.constant(-1);
    int64 count = 0;
    UT_VoxelArrayIteratorI vit(myField);
    for (; !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && interrupted())
            break;
        const int x = vit.x(), y = vit.y(), z = vit.z();
        if (vit.getValue() == -1)
            continue;
        const int64 self = sim_indexfieldXYZtoFclass(x, y, z);
        // Called for its side effect as well as its result: the lookup also compresses the voxel's
        // path, which the second walk depends on.
        if (sim_indexfieldFindClass(self, *myField) == self)
            work.setValue(x, y, z, count++);
    }
    vit.setCompressOnExit(true);
    for (vit.rewind(); !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && interrupted())
            break;
        const int64 v = vit.getValue();
        if (v == -1)
            continue;
        // The walk above left every voxel holding its root.
        int rx, ry, rz;
        sim_indexfieldFclassToXYZ(v, rx, ry, rz);
        vit.setValue(work(rx, ry, rz));
    }
    myMaxIndex = count;
    return count;
}
