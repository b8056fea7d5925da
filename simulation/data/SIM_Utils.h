#ifndef SIM_UTILS_H
#define SIM_UTILS_H

// Routines shared by the data types and solvers: world transforms of an
// object and its geometry, the triangle test, an object's friction and
// bounce at a place, the edge table of a triangle mesh and the guide line
// from an anchor to the object it holds.

#include "SIM_Data.h"
#include "UT_Matrix4.h"
#include "UT_PtrArray.h"
#include "UT_RefArray.h"
#include "UT_Vector3.h"

class GEO_Point;
class GEO_Primitive;
class GU_Detail;
class SIM_Object;
class SIM_Options;
class SIM_Relationship;

// One entry of the edge table: the edge's two ends, the two triangles of
// a pair that share it and the point of each that is not on the edge
// (primitive 1 and opposite point 1 are -1 for an edge of one triangle).
struct sim_EdgeDataEntry
{
    // The edge's two end points.
    int32 myPoint0 = 0;
    int32 myPoint1 = 0;
    // The triangles on either side (-1 for the second of a border edge).
    int32 myPrim0 = 0;
    int32 myPrim1 = 0;
    // Each triangle's point off the edge (-1 for the second of a border edge).
    int32 myOpposite0 = 0;
    int32 myOpposite1 = 0;
};

// The object's position transform; the identity without position data.
void SIMgetPositionTransform(UT_DMatrix4 &xform, const SIM_Object &object);
// The geometry's own transform followed by the position's.
void SIMgetGeometryTransform(UT_DMatrix4 &xform, const SIM_Object &object);
// A closed polygon of three vertices.
bool SIMisTri(const GEO_Primitive &prim);
// Friction, bounce and dynamic friction (no unit) at the point (ptnum >= 0)
// or else at the world position (m), as the object's solver answers them.
void SIMgetObjectProperties(const SIM_Object &object, const UT_Vector3 &pos, int ptnum,
                            fpreal32 &friction, fpreal32 &bounce, fpreal32 &dynamicfriction);
// One entry per pair of triangles sharing an edge and one per edge of a
// single triangle.  Triangles that name a point outside the detail are
// left out.
void SIMcalcEdgeData(UT_RefArray<sim_EdgeDataEntry> &edges, const GU_Detail &gdp);
// A small sphere at the centre of the object's geometry and a line to it
// from the anchor's guide point.
void SIMbuildAnchorGuideObjectLink(GU_Detail *gdp, GEO_Point *anchorpt, const SIM_Object &object,
                                   const SIM_Options &options, const SIM_Relationship &rel);

// Each source item viewed as datatype; items of another type (and nulls)
// become nulls when keepnulls is set and are skipped otherwise.
template <typename T>
void
SIMconvertConstArray(const SIM_ConstDataArray &source, UT_PtrArray<const T *> &result,
                     const char *datatype, bool keepnulls)
{
    result.entries(0);
    for (unsigned i = 0; i < source.entries(); ++i)
    {
        const T *item =
            static_cast<const T *>(SIM_Data::castConstPointerToType(source(i), datatype));
        if (item || keepnulls)
            result.append(item);
    }
}

#endif
