#ifndef IGES_CURVESOURCE_H
#define IGES_CURVESOURCE_H

#include "SYS_Types.h"

#include <vector>

class GB_Basis;
class GEO_Face;
class GEO_Hull;
class GEO_TPSurf;
class IGES_OutText;

// What the curve export variants share: the knot rules and the vertex
// orders (with the repeats of closed curves) of the written record.
namespace iges_CurveSource
{
// Breakpoints t0..t(b-1) as B-spline knots of the given order.
void writeBezierKnots(IGES_OutText &out, const std::vector<fpreal32> &breaks, int order);
// Vertex order with closed curves repeating their first vertex (rule A),
// or for periodic bases their first order-1 vertices (rule B).
std::vector<int> wrapOrder(int n, bool closed, bool periodic_repeat, int order);
// Weights, then points, of a 3D curve or a profile (u, v, w) in that order.
void writeWeights(IGES_OutText &out, const GEO_Face &f, const std::vector<int> &order,
                  bool profile);
void writePoints(IGES_OutText &out, const GEO_Face &f, const std::vector<int> &order,
                 bool profile, const GEO_TPSurf *domain = nullptr);
// A profile point (u, v) of a surface's unit square in its knot domain.
void unitToSurface(const GEO_TPSurf *domain, fpreal32 &u, fpreal32 &v);
// A surface's weights, then its points, over the given rows and columns;
// then its parameter window U(0), U(1), V(0), V(1) ending the record.
void writeSurfaceNet(IGES_OutText &out, const GEO_Hull &s, const std::vector<int> &rows,
                     const std::vector<int> &cols, const GB_Basis &ub, const GB_Basis &vb);
// The valid interval of a basis in its knot domain.
void validRange(const GB_Basis *b, fpreal32 &start, fpreal32 &end);
} // namespace iges_CurveSource

#endif
