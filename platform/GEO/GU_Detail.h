#ifndef GU_DETAIL_H
#define GU_DETAIL_H

#include "GEO_Detail.h"

#include <iosfwd>

class GB_PointGroup;
class GB_PrimitiveGroup;
struct GU_ConvertParms;
class UT_BoundingBox;
class UT_IStream;

// The geometry container the simulation passes around in handles.
class GU_Detail : public GEO_Detail
{
public:
    GU_Detail() = default;
    ~GU_Detail() override;

    // Becomes a copy of the source: elements, attributes, groups.
    void duplicate(const GEO_Detail &src, int flag = 0);

    // Moves towards the source by the weight (0 keeps this, 1 gives the
    // source): point positions with do_pos, and the point attributes "Cd",
    // "N" and "uv" with the other flags, where both have them alike.
    // Returns 0, changing nothing, when the point counts differ.
    int blend(const GU_Detail *src, fpreal32 weight, int do_pos, int do_clr, int do_nml,
              int do_txt);

    // Fuses points (of the group, when given) closer than distance to an
    // earlier one: vertices move to the earlier point and, with
    // delete_consolidated, the fused points are deleted.  Returns the number
    // of points fused.  With only_connected a point fuses only with a point
    // that shares a primitive with it.
    int consolidatePoints(fpreal32 distance, const GB_PointGroup *group = nullptr,
                          int delete_consolidated = 1, int only_connected = 0);
    int fastConsolidatePoints(fpreal32 distance, const GB_PointGroup *group = nullptr)
    {
        return consolidatePoints(distance, group, 1, 0);
    }

    // Replaces primitives by polygons as the parameters say: circles by one
    // closed polygon, spheres and tubes by quads and triangles (tubes with
    // end caps also by their cap polygons), meshes by quads, triangles or
    // polylines after their surface type, spline curves by polylines (closed
    // ones by polygons) and spline surfaces by quads or triangles; four
    // divisions per knot span at level of detail 1.  Polygons, particles, metaballs
    // and volumes stay.  The polygons keep the attribute values of what they
    // replace; points that only the replaced primitives used go with them.
    // Returns the number of primitives replaced.
    int convert(const GU_ConvertParms &parms);

    // Splits the closed polygons (of the group, when given) that have more
    // than maxpts vertices, or are not convex, into triangles (ear clipping
    // in the polygon's plane), which keep the polygon's attribute values and
    // groups and go at the end of the list.  maxpts below 3 counts as 3.
    // Returns the number of polygons split.
    int convex(int maxpts = 3, const GB_PrimitiveGroup *group = nullptr);

    // Adds the triangles of the surface where the density is 0 over the box,
    // sampled on a grid of xdiv x ydiv x zdiv cells (marching tetrahedra):
    // negative densities are inside, and the triangles face the positive
    // side.  Triangles share their points.  Returns the first primitive
    // made, null when there is no surface or the divisions are not positive
    // or exceed 1024 or 2^24 cells.
    GEO_Primitive *polyIsoSurface(fpreal32 (*density)(const UT_Vector3 &),
                                  const UT_BoundingBox &box, int xdiv, int ydiv, int zdiv);

    // Tidies polygons (of the group, when given): a vertex whose point lies
    // within tol of the point of the vertex before it (around a closed
    // polygon, the last against the first too) is removed, and then, unless
    // keep_degenerate, closed polygons left with fewer than 3 vertices and
    // open ones with fewer than 2 are deleted.  With delete_unused_points,
    // points no primitive uses go as well.  Returns the number of
    // primitives deleted.
    int cleanData(const GB_PrimitiveGroup *group = nullptr, int delete_unused_points = 0,
                  fpreal32 tol = 0.001f, bool keep_degenerate = false);

    // Writes the detail in the Corvane geometry format (GU_GeometryIO),
    // text or binary; false when the stream failed.
    bool save(std::ostream &os, bool binary = false) const;
    // Reads one detail of either form, replacing this one.  On bad input
    // returns false with an error record and leaves this detail unchanged.
    bool load(UT_IStream &is);

    // A geometry file by name: a name ending in ".obj" (any case) is an
    // OBJ mesh (GU_ObjIO), any other holds the Corvane geometry format of
    // either form.  load returns 0, or -1 with an error record and this
    // detail unchanged when the file cannot be opened or read.  save writes
    // the binary form when the name ends in ".bgeo" or binary is set, else
    // the text form, and returns 0, or -1 with an error record (and errno
    // set to the reason) when the file cannot be written.  The file is
    // replaced safely: a failed save leaves the old file as it was.
    virtual int load(const char *filename);
    virtual int save(const char *filename, int binary = 0) const;

protected:
    GEO_Primitive *newPrimitive(unsigned type) override;
};

#endif
