#ifndef GEO_POINTREFARRAY_H
#define GEO_POINTREFARRAY_H

#include <vector>

class GEO_Detail;
class GEO_Primitive;

// One vertex that uses a point: its primitive and vertex index.
struct GEO_PointRef
{
    GEO_Primitive *myPrim;
    int myVertex;
};

// For every point of a detail, the vertices that use it, in primitive and
// vertex order.  A snapshot: rebuild after the detail changes, or keep it in
// step through append and remove.
class GEO_PointRefArray
{
public:
    GEO_PointRefArray() = default;
    explicit GEO_PointRefArray(const GEO_Detail &gdp) { build(gdp); }

    void build(const GEO_Detail &gdp);
    int entries() const { return int(myRefs.size()); }
    // The references of point i; empty for a number beyond the snapshot.
    const std::vector<GEO_PointRef> &operator()(int i) const;
    // Adds or removes a reference of point i (growing the array for points
    // added since).
    void append(int i, const GEO_PointRef &ref);
    void remove(int i, const GEO_PointRef &ref);

private:
    std::vector<std::vector<GEO_PointRef>> myRefs;
};

#endif
