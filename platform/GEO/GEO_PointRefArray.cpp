/*
 * Inverts the vertex-to-point links of a detail into one list of users per point. build walks all
 * primitives once; append and remove then adjust single lists.
 */
#include "GEO_PointRefArray.h"

#include "GEO_Detail.h"
#include "GEO_Point.h"

#include <algorithm>

namespace
{
// Gives operator() something to refer to when the number is out of range.
const std::vector<GEO_PointRef> theNone;
}

void
GEO_PointRefArray::build(const GEO_Detail &gdp)
{
    // Unused points get an empty list too, so the index equals the point number.
    myRefs.assign(size_t(gdp.getNumPoints()), {});
    for (int i = 0, n = gdp.getNumPrimitives(); i < n; ++i)
    {
        GEO_Primitive *prim = gdp.primitives()(i);
        for (int v = 0, nv = prim->getVertexCount(); v < nv; ++v)
            if (const GEO_Point *pt = prim->getVertex(v).getPt())
                myRefs[size_t(pt->getNum())].push_back({prim, v});
    }
}

const std::vector<GEO_PointRef> &
GEO_PointRefArray::operator()(int i) const
{
    return (i >= 0 && i < int(myRefs.size())) ? myRefs[size_t(i)] : theNone;
}

void
GEO_PointRefArray::append(int i, const GEO_PointRef &ref)
{
    if (i < 0)
        return;
    // Appending to point 12 of a 10-entry array makes 13 lists, those between left empty. Growing
    // can invalidate references returned by operator().
    if (i >= int(myRefs.size()))
        myRefs.resize(size_t(i) + 1);
    myRefs[size_t(i)].push_back(ref);
}

void
GEO_PointRefArray::remove(int i, const GEO_PointRef &ref)
{
    if (i < 0 || i >= int(myRefs.size()))
        return;
    std::vector<GEO_PointRef> &l = myRefs[size_t(i)];
    l.erase(std::remove_if(l.begin(), l.end(),
                           [&](const GEO_PointRef &r) {
                               return r.myPrim == ref.myPrim && r.myVertex == ref.myVertex;
                           }),
            l.end());
}
