/*
 * Evaluates the whole grid as one piecewise bilinear surface: each parameter becomes two
 * neighbouring indices and a fraction, and the four vertices they select are blended along u, then
 * v.
 */
#include "GEO_PrimMesh.h"

#include "UT_Vector4.h"

#include <algorithm>
#include <cmath>

int
GEO_PrimMesh::evaluatePoint(UT_Vector4 &pos, fpreal32 u, fpreal32 v) const
{
    const int nr = getNumRows(), nc = getNumCols();
    if (nr < 1 || nc < 1)
        return -1;
    auto span = [](fpreal32 t, int n, bool wrap, int &i0, int &i1, fpreal32 &f) {
        const int spans = wrap ? n : n - 1;
        t = std::min(std::max(t, 0.0f), 1.0f);
        if (spans <= 0)
        {
            i0 = i1 = 0;
            f = 0;
            return;
        }
        const fpreal32 x = t * fpreal32(spans);
        // At t = 1 the floor equals spans, so the cap keeps the last span: 5 unwrapped columns
        // give i0 = 3, f = 1, i1 = 4.
        i0 = std::min(spans - 1, int(std::floor(x)));
        f = x - fpreal32(i0);
        // The modulo matters only when wrapped, where the last span closes back to index 0.
        i1 = (i0 + 1) % n;
    };
    int c0, c1, r0, r1;
    fpreal32 fu, fv;
    span(u, nc, isWrappedU(), c0, c1, fu);
    span(v, nr, isWrappedV(), r0, r1, fv);
    pos = (cv(r0, c0) * (1 - fu) + cv(r0, c1) * fu) * (1 - fv) +
          (cv(r1, c0) * (1 - fu) + cv(r1, c1) * fu) * fv;
    return 0;
}
