#ifndef SIM_TRIANGULATEDGEOMETRY_H
#define SIM_TRIANGULATEDGEOMETRY_H

// The geometry that holds it as triangles only: point positions (in the
// geometry's own space), three point numbers per triangle and the point
// densities when the geometry has a "density" attribute.  Never saved.

#include "SIM_DataUtils.h"
#include "UT_FloatArray.h"
#include "UT_IntArray.h"
#include "UT_Vector4Array.h"

class SIM_TriangulatedGeometry : public SIM_Data
{
public:
    // Builds from the parent when it changed; call before the queries.
    void init() const { initAlternateRepresentation(); }
    // The geometry's triangles ("TriangulatedGeometry"), made on first
    // request and brought up to date; null when they cannot be made.
    static const SIM_TriangulatedGeometry *getUpToDate(const SIM_Data &geometry);

    // The number of points.
    int getPointCount() const { return (int)myPoints.entries(); }
    // ptnum must be a valid point number.
    const UT_Vector4 &getPointPos(int ptnum) const { return myPoints((unsigned)ptnum); }
    const UT_Vector4 &getPointPos(int tri, int corner) const
    {
        return getPointPos(getPointId(tri, corner));
    }
    // 0 for a corner past the end (or a negative argument).
    int getPointId(int tri, int corner) const;
    // The number of triangles and the corners of each (3).
    int getPrimitiveCount() const { return (int)(myCorners.entries() / 3); }
    int getVertexCount(int) const { return 3; }
    // 1 without densities; 0 for a point past the end.
    fpreal32 getPointDensity(int ptnum) const;
    fpreal32 getPointDensity(int tri, int corner) const;
    // The density-weighted centre of the triangle's corners.
    UT_Vector3 getBaryCenter(int tri) const;

protected:
    // Made by the data factory only.
    explicit SIM_TriangulatedGeometry(const SIM_DataFactory *factory);
    ~SIM_TriangulatedGeometry() override;

    // Derived from its geometry (never written to a file): built from a copy converted to
    // triangles; the bytes held.
    bool getIsAlternateRepresentationSubclass() const override { return true; }
    bool getCanBeSavedToDiskSubclass() const override { return false; }
    void initAlternateRepresentationSubclass(const SIM_Data &parent) override;
    int64 getMemorySizeSubclass() const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_TriangulatedGeometry)

    // The points (m), three corners per triangle, and a density per point (none: 1).
    UT_Vector4Array myPoints;
    UT_IntArray myCorners;
    UT_FloatArray myDensities;
};

#endif
