#ifndef GU_SDF_H
#define GU_SDF_H

#include "GU_SDFParms.h"
#include "UT_BoundingBox.h"
#include "UT_Matrix3.h"
#include "UT_Vector3.h"
#include "UT_VoxelArray.h"

#include <algorithm>
#include <cmath>
#include <iosfwd>
#include <limits>
#include <memory>

class GU_Detail;
class UT_IStream;

// A signed-distance field: the distance to a surface at any point,
// negative inside, in the space of the geometry it was built from.
//
// Kinds (getType):
//   0  a voxel grid: the distances live in the voxel array, sampled at the
//      voxel centres of the box getOrig() .. getOrig() + getSize() and
//      interpolated trilinearly; beyond the outermost voxel centres the
//      value at the nearest of them plus the distance to it
//   1  a bounded analytic shape (box or sphere), no voxel array
//   2  an unbounded analytic shape (plane), no voxel array
// A new field is empty: no voxel array, no shape; it reads far outside.
class GU_SDF
{
public:
    enum
    {
        SDF_GRID = 0,
        SDF_BOUNDED = 1,
        SDF_UNBOUNDED = 2
    };

    GU_SDF();
    GU_SDF(const GU_SDF &src);
    GU_SDF &operator=(const GU_SDF &src);
    ~GU_SDF();

    // Builds the field as the parameters ask (GU_SDFParms); gdp may be
    // null for mode 7.  False, leaving an empty field, when there is
    // nothing to build from (no geometry, no surfaces, no volume, no
    // metaballs, an unknown mode) or the grid would pass 2^28 voxels (with an error).
    bool build(const GU_Detail *gdp, const GU_SDFParms &parms);
    // A grid field of the divisions over the box, every voxel 0.
    void initEmpty(const UT_BoundingBox &box, int xdiv, int ydiv, int zdiv);
    void clear();

    bool isEmpty() const { return !myVoxels && !myShape; }
    int getType() const { return myType; }
    // The voxel array of a grid field, else null.
    const UT_VoxelArrayF *getVoxelArray() const { return myVoxels.get(); }
    UT_VoxelArrayF *getVoxelArray() { return myVoxels.get(); }
    // True when the field holds an analytic shape.
    bool hasShape() const { return bool(myShape); }
    // For an analytic box or sphere that is not inverted (and no grid): the
    // distance at p is at least max_i (|p_i - centre_i| - half_i) - offset,
    // where a sphere's half sizes are its radius.  False otherwise.
    bool getShapeSlabs(UT_Vector3 &centre, UT_Vector3 &half, fpreal32 &offset) const
    {
        if (myVoxels || !myShape || myShape->sign != 1.0f ||
            (myShape->mode != GU_SDFParms::IMPLICIT_BOX &&
             myShape->mode != GU_SDFParms::IMPLICIT_SPHERE))
            return false;
        centre = myShape->centre;
        if (myShape->mode == GU_SDFParms::IMPLICIT_BOX)
            half = myShape->half;
        else
            half.assign(myShape->radius, myShape->radius, myShape->radius);
        offset = myShape->offset;
        return true;
    }

    // An analytic box's distance, sign (box distance at p) - offset, read
    // without the field's dispatch; getDistance gives the same bits.
    struct BoxShape
    {
        UT_Vector3 centre, half;
        fpreal32 sign = 1, offset = 0;

        inline fpreal32 distance(const UT_Vector3 &p) const;
    };
    // For an analytic box (and no grid): its centre, half sizes, sign and
    // offset.  False otherwise.
    bool getShapeBox(BoxShape &box) const
    {
        if (myVoxels || !myShape || myShape->mode != GU_SDFParms::IMPLICIT_BOX)
            return false;
        box.centre = myShape->centre;
        box.half = myShape->half;
        box.sign = myShape->sign;
        box.offset = myShape->offset;
        return true;
    }

    // For an analytic plane (and no grid): the distance at p is
    // sign ((p - centre) . normal) - offset.  False otherwise.
    bool getShapePlane(UT_Vector3 &centre, UT_Vector3 &normal, fpreal32 &sign,
                       fpreal32 &offset) const
    {
        if (myVoxels || !myShape || myShape->mode != GU_SDFParms::IMPLICIT_PLANE)
            return false;
        centre = myShape->centre;
        normal = myShape->normal;
        sign = myShape->sign;
        offset = myShape->offset;
        return true;
    }

    const UT_Vector3 &getOrig() const { return myOrig; }
    const UT_Vector3 &getSize() const { return mySize; }
    const UT_Vector3 &getVoxelSize() const { return myVoxelSize; }
    // The length of a voxel's diagonal.
    fpreal32 getVoxelDiameter() const { return myVoxelDiameter; }
    void getDivisions(int &x, int &y, int &z) const;

    inline fpreal32 getDistance(const UT_Vector3 &p) const;
    // The gradient of the distance by central differences: half a voxel
    // for grids, 1e-3 of the voxel diameter for shapes; about unit length
    // off the medial axis.
    UT_Vector3 getGradient(const UT_Vector3 &p) const;

    // The point of segment a b with the smallest distance, when that
    // distance is below bound.
    bool findSmallestOnEdge(fpreal32 &dist, UT_Vector3 &pt, const UT_Vector3 &a,
                            const UT_Vector3 &b, fpreal32 bound) const;
    // The same over triangle a b c, as a + u (b - a) + v (c - a).
    bool findSmallestOnTri(fpreal32 &dist, fpreal32 &u, fpreal32 &v, const UT_Vector3 &a,
                           const UT_Vector3 &b, const UT_Vector3 &c, fpreal32 bound) const;
    // The first point of segment p0 p1 where the distance falls to offset
    // (p0 itself when it starts there or below); false at once for a
    // segment or distance that is not finite.
    bool findRayIntersection(UT_Vector3 &hit, const UT_Vector3 &p0, const UT_Vector3 &p1,
                             fpreal32 offset) const;

    // The enclosed volume, its centre and its inertial tensor per unit
    // mass about the pivot (uniform density).  0, the box centre and zero
    // for an empty or unbounded field.
    fpreal32 computeVolume() const;
    UT_Vector3 computeCenterOfMass() const;
    void computeInertialTensor(UT_DMatrix3 &tensor, const UT_Vector3 &pivot) const;

    // Widens a box to cover what an analytic field shows at the divisions:
    // one voxel of the box on every side for a bounded shape, the box's
    // own size on every side for an unbounded one; grids leave it.
    void expandBounds(UT_BoundingBox &box, int xdiv, int ydiv, int zdiv) const;

    int64 getMemoryUsage() const;

    // Our own format (see GU_SDF.cpp), text or binary.
    bool save(std::ostream &os, bool binary = true) const;
    // On bad input: false with an error record, the field unchanged.
    bool load(UT_IStream &is);

private:
    struct Shape
    {
        int mode; // GU_SDFParms::IMPLICIT_BOX, _SPHERE or _PLANE
        UT_Vector3 centre;
        UT_Vector3 half;   // box half sizes
        fpreal32 radius;   // sphere
        UT_Vector3 normal; // plane, through centre
        fpreal32 sign;     // -1 when inverted
        fpreal32 offset;
    };

    // The unsigned, unshifted distance of p to the box of centre c and half
    // sizes h (negative inside).
    static inline fpreal32 boxDistance(const UT_Vector3 &c, const UT_Vector3 &h,
                                       const UT_Vector3 &p);
    void setBox(const UT_Vector3 &orig, const UT_Vector3 &size, int xdiv, int ydiv, int zdiv);
    inline fpreal32 shapeDistance(const UT_Vector3 &p) const;
    fpreal32 gridDistance(const UT_Vector3 &p) const;
    bool buildFromMesh(const GU_Detail &gdp, const GU_SDFParms &parms);
    bool buildFromVolume(const GU_SDFParms &parms);
    bool buildFromVolumePrim(const GU_Detail &gdp, const GU_SDFParms &parms);
    bool buildFromMetaballs(const GU_Detail &gdp, const GU_SDFParms &parms);
    bool buildShape(const GU_Detail &gdp, const GU_SDFParms &parms);
    // Voxel weights inside (smoothed over a voxel) for the mass sums.
    template <typename F> void forEachInside(F &&f) const;

    int myType;
    UT_Vector3 myOrig, mySize, myVoxelSize;
    fpreal32 myVoxelDiameter;
    int myDiv[3];
    std::unique_ptr<UT_VoxelArrayF> myVoxels;
    std::unique_ptr<Shape> myShape;
};

// Inline: the narrow phases call these once per sample.
inline fpreal32 GU_SDF::shapeDistance(const UT_Vector3 &p) const
{
    const Shape &s = *myShape;
    fpreal32 d;
    if (s.mode == GU_SDFParms::IMPLICIT_SPHERE)
        d = distance(p, s.centre) - s.radius;
    else if (s.mode == GU_SDFParms::IMPLICIT_PLANE)
        d = (p - s.centre).dot(s.normal);
    else
        d = boxDistance(s.centre, s.half, p);
    return s.sign * d - s.offset;
}

inline fpreal32 GU_SDF::boxDistance(const UT_Vector3 &c, const UT_Vector3 &h,
                                    const UT_Vector3 &p)
{
    UT_Vector3 q, out;
    for (int a = 0; a < 3; ++a)
    {
        q[a] = std::abs(p[a] - c[a]) - h[a];
        out[a] = std::max(q[a], 0.0f);
    }
    return out.length() + std::min(std::max(q[0], std::max(q[1], q[2])), 0.0f);
}

inline fpreal32 GU_SDF::BoxShape::distance(const UT_Vector3 &p) const
{
    return sign * boxDistance(centre, half, p) - offset;
}

inline fpreal32 GU_SDF::getDistance(const UT_Vector3 &p) const
{
    if (myVoxels)
        return gridDistance(p);
    if (myShape)
        return shapeDistance(p);
    return std::numeric_limits<fpreal32>::max();
}

#endif
