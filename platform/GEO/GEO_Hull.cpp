/*
 * Keeps a primitive's vertices as a row-major grid and measures its shape cell by cell. setSize
 * remakes the vertex records so that their number is rows times columns, which the row-wise
 * reverse and the (r, c) lookup in cv rely on. computeNormal and calcArea walk the same cells
 * through cv, and the wrap flags decide whether the last row or column also joins the first.
 */
#include "GEO_Hull.h"

#include "GEO_Detail.h"
#include "GEO_Point.h"
#include "UT_Vector3.h"
#include "UT_Vector4.h"

#include <algorithm>

GEO_Hull::GEO_Hull(GEO_Detail *parent)
    : GEO_Primitive(parent), myRows(0), myCols(0), myWrapU(false), myWrapV(false),
      mySurfaceType(GEO_PATCH_QUADS)
{
}

void
GEO_Hull::copyTypeData(const GEO_Primitive &src)
{
    if (const GEO_Hull *h = dynamic_cast<const GEO_Hull *>(&src))
    {
        myRows = h->myRows;
        myCols = h->myCols;
        myWrapU = h->myWrapU;
        myWrapV = h->myWrapV;
        mySurfaceType = h->mySurfaceType;
    }
}

bool
GEO_Hull::setSize(int rows, int cols)
{
    // The product is taken in 64 bits, so it cannot overflow before the test; past it, rows * cols
    // fits an int.
    if (rows < 0 || cols < 0 || int64(rows) * cols > (int64(1) << 30))
        return false;
    while (!myVertices.empty())
        deleteVertexRecord(int(myVertices.size()) - 1);
    myRows = rows;
    myCols = cols;
    myVertices.reserve(size_t(rows) * size_t(cols));
    for (int i = 0, n = rows * cols; i < n; ++i)
        appendVertexRecord(nullptr);
    return true;
}

void
GEO_Hull::reverse()
{
    for (int r = 0; r < myRows; ++r)
        std::reverse(myVertices.begin() + r * myCols, myVertices.begin() + (r + 1) * myCols);
}

UT_Vector4
GEO_Hull::cv(int r, int c) const
{
    // A vertex without a point counts as the origin, so a freshly sized grid can be measured.
    const GEO_Point *pt = getVertex(r, c).getPt();
    return pt ? pt->getPos() : UT_Vector4(0, 0, 0, 1);
}

UT_Vector3
GEO_Hull::computeNormal() const
{
    UT_Vector3 sum(0, 0, 0);
    // Four columns give four cells when wrapped and three when open; an empty grid gives none.
    const int nr = myWrapV ? myRows : myRows - 1, nc = myWrapU ? myCols : myCols - 1;
    for (int r = 0; r < nr; ++r)
        for (int c = 0; c < nc; ++c)
        {
            const UT_Vector3 p[4] = {UT_Vector3(cv(r, c)), UT_Vector3(cv(r, (c + 1) % myCols)),
                                     UT_Vector3(cv((r + 1) % myRows, (c + 1) % myCols)),
                                     UT_Vector3(cv((r + 1) % myRows, c))};
            // Each cell adds twice its area along its normal, so larger cells weigh more.
            for (int k = 0; k < 4; ++k)
                sum += cross(p[k], p[(k + 1) % 4]);
        }
    const fpreal32 l = sum.length();
    return l > 0 ? sum / l : UT_Vector3(0, 0, 0);
}

fpreal32
GEO_Hull::calcArea() const
{
    double area = 0;
    const int nr = myWrapV ? myRows : myRows - 1, nc = myWrapU ? myCols : myCols - 1;
    for (int r = 0; r < nr; ++r)
        for (int c = 0; c < nc; ++c)
        {
            const UT_Vector3 a(cv(r, c)), b(cv(r, (c + 1) % myCols)),
                d(cv((r + 1) % myRows, (c + 1) % myCols)), e(cv((r + 1) % myRows, c));
            // The cell is split along its a-d diagonal into two triangles.
            area += 0.5 * double(cross(b - a, d - a).length() + cross(d - a, e - a).length());
        }
    return fpreal32(area);
}
