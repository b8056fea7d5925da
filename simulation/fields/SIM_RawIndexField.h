#ifndef SIM_RAWINDEXFIELD_H
#define SIM_RAWINDEXFIELD_H

#include "SIM_FieldPlacement.h"
#include "UT_Vector3.h"
#include "UT_VoxelArray.h"

class SIM_RawField;

// The integer counterpart of SIM_RawField: a voxel array of 64-bit values
// placed in world space with the same sample rules.  It numbers the voxels
// of a pressure solve (buildIndex: row >= 0, -1 no part, -2 empty) and
// labels connected regions (computeConnectedComponents).
//
// A voxel class packs an index into one value, 21 bits per axis:
// x + y 2^21 + z 2^42.  Labelling needs every array resolution up to 2^21;
// larger fields are not labelled (the calls return -1).
class SIM_RawIndexField : public SIM_FieldPlacement
{
public:
    // An empty field.
    SIM_RawIndexField();
    // A copy of src's layout and values.
    SIM_RawIndexField(const SIM_RawIndexField &src);
    // Frees the voxel array.
    virtual ~SIM_RawIndexField();
    // Takes src's layout and values.
    SIM_RawIndexField &operator=(const SIM_RawIndexField &src);

    // Lays out xres x yres x zres cells over the box at origin of size (m), every voxel 0.
    void init(SIM_FieldSample sample, const UT_Vector3 &origin, const UT_Vector3 &size,
              int xres, int yres, int zres);
    // The layout of a float field, or of another index field, every voxel 0.
    void match(const SIM_RawField &field);
    void match(const SIM_RawIndexField &other);

    // The voxel array, writable.
    UT_VoxelArrayI *fieldNC() { return myField; }
    // The voxel array.
    const UT_VoxelArrayI *field() const { return myField; }
    // The count of the last buildIndex or labelling (-1 before one).
    int64 getMaxIndex() const { return myMaxIndex; }

    // The cell resolution: the array's minus one on each shifted axis.
    void getVoxelRes(int &xres, int &yres, int &zres) const;
    int getVoxelRes(int axis) const;
    // The voxel nearest pos (m); false outside the array.
    bool posToIndex(const UT_Vector3 &pos, int &x, int &y, int &z) const;
    // The world position (m) of a voxel; false outside the array.
    bool indexToPos(int x, int y, int z, UT_Vector3 &pos) const;
    // The voxel containing pos, no interpolation (border rule outside).
    int64 getValue(const UT_Vector3 &pos) const;

    // Same cells (resolution and box within 1e-5); false for null.
    bool isMatching(const SIM_RawIndexField *other) const;
    // Same array resolution and box; false for null.
    bool isAligned(const SIM_RawIndexField *other) const;
    // The bytes the field and its array take.
    int64 getMemoryUsage() const;

    // Numbers the voxels in walk order: -2 where surface > 0 and no
    // collision > 0, -1 inside such a collision, the next row elsewhere.
    // Either field may be null.  Returns the count.
    int64 buildIndex(const SIM_RawField *surface, const SIM_RawField *collision);
    // Regions of face-connected cells with field cell value <= 0.
    int64 computeConnectedComponents(const SIM_RawField &field);
    // Regions of an index field's voxels (not -1), joined where
    // shouldConnectIndices allows.
    int64 computeConnectedComponents(const SIM_RawIndexField &index);
    bool shouldConnectIndices(int64 a, int64 b) const
    {
        return (a >= 0 && b >= 0) || (a == -2 && b == -2);
    }
    // Numbers the roots of the labelling 0, 1, ... in walk order and writes
    // each voxel's region number; returns the count.
    int64 collapseClassIndices();

    // True when every resolution fits the 21-bit class packing.
    static bool canPackClasses(int xres, int yres, int zres);

private:
    UT_VoxelArrayI *myField;
    int64 myMaxIndex = -1;
};

#endif
