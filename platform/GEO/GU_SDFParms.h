#ifndef GU_SDFPARMS_H
#define GU_SDFPARMS_H

#include "UT_BoundingBox.h"
#include "UT_VoxelArray.h"

// How a GU_SDF is built.  Modes:
//   0 ray intersect: a voxel grid of distances to the closed polygons and
//     surfaces of the geometry, signed by scan lines along the three axes
//   1 meta balls: a voxel grid of the divisions of distances to the surface
//     where the summed field of the geometry's metaballs reaches 1 (inside
//     above it), over the balls' reach and a voxel more on every side
//   4 implicit box, 5 implicit sphere: the geometry's bounding box, or the
//     sphere about its centre through its farthest point
//   6 implicit plane: the plane of the geometry's first polygon
//   7 from a volume: a voxel grid of distances to the zero surface of the
//     values of setVolume, at their resolution, over setBBox (the unit
//     box without one); without values, of the geometry's first volume
//     primitive over the box it fills
class GU_SDFParms
{
public:
    enum
    {
        RAY_INTERSECT = 0,
        METABALL = 1,
        IMPLICIT_BOX = 4,
        IMPLICIT_SPHERE = 5,
        IMPLICIT_PLANE = 6,
        VOLUME = 7
    };

    GU_SDFParms()
        : myMode(RAY_INTERSECT), myTol(0.001f), myOffset(0), myInvert(false), myLaserScan(true),
          myFixSigns(true), myForceBounds(true), myHasBBox(false), myVolume(nullptr)
    {
        myDiv[0] = myDiv[1] = myDiv[2] = 10;
    }

    void setMode(int mode) { myMode = mode; }
    int getMode() const { return myMode; }
    // Voxels along each axis (at least 1 is used).
    void setDivisions(int x, int y, int z)
    {
        myDiv[0] = x;
        myDiv[1] = y;
        myDiv[2] = z;
    }
    void getDivisions(int &x, int &y, int &z) const
    {
        x = myDiv[0];
        y = myDiv[1];
        z = myDiv[2];
    }
    // Scan-line hits closer than tol times the box's diagonal count once.
    void setTol(fpreal32 tol) { myTol = tol; }
    fpreal32 getTol() const { return myTol; }
    // Distances are to the surface moved out by offset.
    void setOffset(fpreal32 offset) { myOffset = offset; }
    fpreal32 getOffset() const { return myOffset; }
    // Inside and outside swap.
    void setInvert(bool invert) { myInvert = invert; }
    bool getInvert() const { return myInvert; }
    // Laser scan: a voxel is inside along a scan line when it lies between
    // the line's first and last hit (open meshes work); otherwise by the
    // parity of the hits before it.  Either way the majority of the three
    // axes decides.
    void setLaserScan(bool on) { myLaserScan = on; }
    bool getLaserScan() const { return myLaserScan; }
    // Voxels whose sign differs from all six neighbours are flipped.
    void setFixSigns(bool on) { myFixSigns = on; }
    bool getFixSigns() const { return myFixSigns; }
    // With a box given: on, the field covers exactly that box; off, the
    // box grows to hold the geometry too.  Without one the field covers
    // the geometry's box and one voxel more on each side.
    void setForceBounds(bool on) { myForceBounds = on; }
    bool getForceBounds() const { return myForceBounds; }
    void setBBox(const UT_BoundingBox &box)
    {
        myBBox = box;
        myHasBBox = true;
    }
    bool hasBBox() const { return myHasBBox; }
    const UT_BoundingBox &getBBox() const { return myBBox; }
    // The values of mode 7 (not owned; must outlive the build).
    void setVolume(const UT_VoxelArrayF *vol) { myVolume = vol; }
    const UT_VoxelArrayF *getVolume() const { return myVolume; }

private:
    int myMode;
    int myDiv[3];
    fpreal32 myTol;
    fpreal32 myOffset;
    bool myInvert;
    bool myLaserScan;
    bool myFixSigns;
    bool myForceBounds;
    bool myHasBBox;
    UT_BoundingBox myBBox;
    const UT_VoxelArrayF *myVolume;
};

#endif
