#ifndef GQ_DETAIL_H
#define GQ_DETAIL_H

#include "GQ_Edge.h"
#include "GQ_Face.h"
#include "SYS_Types.h"
#include <deque>

class GB_PrimitiveGroup;
class GEO_Detail;

// Edge adjacency over the closed polygons (of the group, when given) of a
// detail: one face per polygon, one half-edge per polygon side, paired with
// the side of the neighbouring polygon that runs the other way between the
// same two points.  Unpaired sides get a partner on the outside (no face),
// linked around the boundary.  An edge shared by more than two polygons
// pairs its first two; the others count as boundaries.  The structure
// describes the detail as it was built and does not follow later changes.
class GQ_Detail
{
public:
    // distance is accepted for callers; points pair by identity.
    explicit GQ_Detail(GEO_Detail *gdp, const GB_PrimitiveGroup *group = nullptr,
                       fpreal32 distance = -1.0f);
    GQ_Detail(const GQ_Detail &) = delete;
    GQ_Detail &operator=(const GQ_Detail &) = delete;

    GEO_Detail *getDetail() const { return myDetail; }
    int getNumFaces() const { return int(myFaces.size()); }
    GQ_Face *getFace(int i) { return &myFaces[size_t(i)]; }
    int getNumEdges() const { return int(myEdges.size()); }
    GQ_Edge *getEdge(int i) { return &myEdges[size_t(i)]; }

private:
    GEO_Detail *myDetail;
    std::deque<GQ_Face> myFaces;
    std::deque<GQ_Edge> myEdges;
};

#endif
