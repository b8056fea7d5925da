#ifndef GU_RAYINTERSECT_H
#define GU_RAYINTERSECT_H

#include "GU_MinInfo.h"
#include "GU_RayInfo.h"
#include "UT_Vector3.h"
#include "gu_AABBTree.h"

#include <vector>

class GB_PrimitiveGroup;
class GEO_Primitive;
class GU_Detail;

// Ray and closest-point queries over the primitives of a geometry, in the
// geometry's own space.  Closed polygons and surfaces (meshes, spline
// surfaces, spheres and tubes, cut into fine triangles of their (u, v)
// grid) are hit; open polygons and curves are found only by closest-point
// queries.  Other primitives (particles, metaballs, volumes, circles) are
// left out.  The
// geometry must outlive the intersector and not change while it is used
// (positions are taken when it is set up).
//
// The deforming form is set up over a start and an end shape of the same
// geometry (validForDeformingGeometry): a ray's point then travels its
// segment length (GU_RayInfo::mySegmentLength) while the surfaces move
// linearly from the start to the end shape, and hits are where the two
// meet.
class GU_RayIntersect
{
public:
    GU_RayIntersect();
    GU_RayIntersect(const GU_Detail *gdp, const GB_PrimitiveGroup *group = nullptr,
                    int picking = 0, int polyline = 0);
    GU_RayIntersect(const GU_Detail *start, const GU_Detail *end);
    ~GU_RayIntersect();

    // Over the primitives of the geometry (of the group, when given); a
    // null geometry leaves the intersector empty.  picking and polyline are
    // kept for callers: every primitive is always prepared at once.
    void init(const GU_Detail *gdp, const GB_PrimitiveGroup *group = nullptr, int picking = 0,
              int polyline = 0);
    // The deforming form; empty when the pair is not valid.
    void init(const GU_Detail *start, const GU_Detail *end);
    void clear();
    bool isEmpty() const { return myElems.empty(); }
    const GU_Detail *getDetail() const { return myGdp; }
    // True when some primitive taken can be hit by rays.
    bool hasSurfaces() const;
    // The box of every primitive taken (empty when there is none).
    UT_BoundingBox getBBox() const;

    // True when end is the same geometry as start with moved points: the
    // same point and primitive counts, and primitives of the same types on
    // the same points.
    static bool validForDeformingGeometry(const GU_Detail *start, const GU_Detail *end);

    // The hits of the ray org + t dir for t in the window, as the find
    // type asks; returns their number (also in hitinfo.myHitCount).
    int sendRay(const UT_Vector3 &org, const UT_Vector3 &dir, GU_RayInfo &hitinfo) const;

    // The closest point to p of the primitive given, or of every
    // primitive, within mininfo.myDMax; 1 when found (mininfo filled), 0
    // otherwise.  Deforming form: the end shape.
    int minimumPoint(const UT_Vector3 &p, GU_MinInfo &mininfo,
                     const GEO_Primitive *prim = nullptr) const;

    int64 getMemoryUsage() const;

private:
    enum ElemKind
    {
        TRIANGLE,
        SEGMENT, // an edge of an open polygon
        CURVE,   // a piece of another face, between two parameters
        SURFACE  // a triangle of a surface's (u, v) grid
    };
    struct Elem
    {
        const GEO_Primitive *prim;
        int kind;
        int index; // triangle of the fan, edge, or surface piece (in myUV)
        fpreal32 u0, u1;
    };

    void addPrimitive(const GEO_Primitive *prim);
    void addSurface(const GEO_Primitive *prim);
    void finish();
    bool hitElem(int e, const UT_Vector3 &org, const UT_Vector3 &dir, const GU_RayInfo &info,
                 GU_RayHit &hit) const;
    void surfaceUV(const Elem &e, fpreal32 s, fpreal32 t, const UT_Vector3 &pos, fpreal32 &u,
                   fpreal32 &v) const;
    // Closest point of an element: distance squared, point, (u, v).
    fpreal32 closestOnElem(int e, const UT_Vector3 &p, UT_Vector3 &pos, fpreal32 &u,
                           fpreal32 &v) const;
    fpreal32 distance2ToElem(int e, const UT_Vector3 &p) const;
    // Closest point of one primitive's own elements.
    int minimumOfPrimitive(const UT_Vector3 &p, GU_MinInfo &info, const GEO_Primitive *prim) const;

    const GU_Detail *myGdp;
    bool myDeforming;
    std::vector<Elem> myElems;
    std::vector<UT_Vector3> myPts;    // three per element (end shape)
    std::vector<UT_Vector3> myStart;  // deforming: three per element (start shape)
    std::vector<int> myPrimFirst;     // per primitive number: its first element, -1 for none
    std::vector<int> myPrimCount;
    std::vector<fpreal32> myUV; // surfaces: (u, v) at the three corners
    gu_AABBTree myTree;
};

#endif
