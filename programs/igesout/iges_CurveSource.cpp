/*
 * Turns curves, trim profiles and surface nets into the runs of numbers that an IGES record holds.
 * wrapOrder makes the list of vertex indices that writeWeights and writePoints walk, and giving
 * both the same list keeps each weight paired with its point. No state is kept between calls, so
 * the order of the calls is the order of the values in the record.
 */
#include "iges_CurveSource.h"

#include "IGES_OutText.h"

#include "GB_Basis.h"
#include "GEO_Face.h"
#include "GEO_Hull.h"
#include "GEO_Point.h"
#include "GEO_TPSurf.h"

void
iges_CurveSource::writeBezierKnots(IGES_OutText &out, const std::vector<fpreal32> &t, int o)
{
    if (t.empty())
        return;
    // The first and last breakpoints end up o times, inner ones o - 1 times: breakpoints 0, 1, 2
    // at order 4 give 0 0 0 0 1 1 1 2 2 2 2.
    for (int i = 0; i < o; ++i)
        out.writeReal(t[0]);
    for (size_t j = 1; j < t.size(); ++j)
        for (int i = 0; i < o - 1; ++i)
            out.writeReal(t[j]);
    out.writeReal(t.back());
}

std::vector<int>
iges_CurveSource::wrapOrder(int n, bool closed, bool periodic_repeat, int order)
{
    std::vector<int> idx;
    for (int i = 0; i < n; ++i)
        idx.push_back(i);
    if (closed && n > 0)
    {
        const int extra = periodic_repeat ? order - 1 : 1;
        // The modulo keeps indices valid when more repeats than vertices are needed: n = 2 at
        // order 4 gives 0 1 0 1 0.
        for (int i = 0; i < extra; ++i)
            idx.push_back(i % n);
    }
    return idx;
}

static UT_Vector4
vertexPos(const GEO_Face &f, int i)
{
    const GEO_Point *pt = f.getVertex(i).getPt();
    return pt ? pt->getPos() : UT_Vector4(0, 0, 0, 1);
}

void
iges_CurveSource::writeWeights(IGES_OutText &out, const GEO_Face &f, const std::vector<int> &order,
                               bool profile)
{
    for (int i : order)
    {
        const UT_Vector4 p = vertexPos(f, i);
        // A profile vertex is (u, v, w), so its weight sits in z.
        out.writeReal(profile ? p.z() : p.w());
    }
}

void
iges_CurveSource::writePoints(IGES_OutText &out, const GEO_Face &f, const std::vector<int> &order,
                              bool profile, const GEO_TPSurf *domain)
{
    for (int i : order)
    {
        const UT_Vector4 p = vertexPos(f, i);
        fpreal32 x = p.x(), y = p.y();
        if (profile)
            unitToSurface(domain, x, y);
        out.writeReal(x);
        out.writeReal(y);
        out.writeReal(profile ? 0.0f : p.z());
    }
}

void
iges_CurveSource::validRange(const GB_Basis *b, fpreal32 &start, fpreal32 &end)
{
    // Without a basis the range stays the unit interval.
    start = 0;
    end = 1;
    if (b)
    {
        start = b->unitToReal(0);
        end = b->unitToReal(1);
    }
}

void
iges_CurveSource::writeSurfaceNet(IGES_OutText &out, const GEO_Hull &s, const std::vector<int> &rows,
                                  const std::vector<int> &cols, const GB_Basis &ub,
                                  const GB_Basis &vb)
{
    // Columns vary fastest here and in the point loop below, which keeps both runs in step.
    for (int r : rows)
        for (int c : cols)
        {
            const GEO_Point *pt = s.getVertex(r, c).getPt();
            out.writeReal(pt ? pt->getPos().w() : 1.0f);
        }
    for (int r : rows)
        for (int c : cols)
        {
            const GEO_Point *pt = s.getVertex(r, c).getPt();
            const UT_Vector4 p = pt ? pt->getPos() : UT_Vector4(0, 0, 0, 1);
            out.writeReal(p.x());
            out.writeReal(p.y());
            out.writeReal(p.z());
        }
    out.writeReal(ub.unitToReal(0));
    out.writeReal(ub.unitToReal(1));
    out.writeReal(vb.unitToReal(0));
    out.writeReal(vb.unitToReal(1), true);
}

void
iges_CurveSource::unitToSurface(const GEO_TPSurf *domain, fpreal32 &u, fpreal32 &v)
{
    // With either basis absent, both coordinates stay as they were.
    if (!domain || !domain->getUBasis() || !domain->getVBasis())
        return;
    u = domain->getUBasis()->unitToReal(u);
    v = domain->getVBasis()->unitToReal(v);
}
