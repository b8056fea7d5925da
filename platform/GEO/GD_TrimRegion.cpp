/*
 * Turns a list of trimmed profile curves into one chain of Bezier pieces. For each GD_TrimFace,
 * getLoop gets a B-spline from pieceSpline, cuts it to the piece's interval, splits it into Bezier
 * spans, checks these against the rectangle and appends them to the loop. A piece without a usable
 * spline is skipped, while a single control point out of bounds abandons the whole loop.
 */
#include "GD_TrimRegion.h"

#include "GD_TrimFace.h"
#include "GD_TrimLoop.h"
#include "GD_TrimPiece.h"
#include "GEO_Curve.h"
#include "GEO_Point.h"
#include "GEO_PrimTypeCompat.h"
#include "UT_BoundingRect.h"
#include "gb_Spline.h"

#include <algorithm>
#include <vector>

namespace
{
// Profile points hold (u, v, w) in x, y, z; the B-spline form of a piece.
bool
pieceSpline(const GD_TrimFace &tf, std::vector<UT_Vector4> &cvs, std::vector<fpreal32> &knots,
            int &p)
{
    const GD_Face *face = tf.getFace();
    if (!face)
        return false;
    const int n = face->getVertexCount();
    auto homogeneous = [&](int i, bool rational) {
        // The modulo closes the curve: with 4 vertices, control point 4 is vertex 0 again.
        const GEO_Point *pt = face->getVertex(i % n).getPt();
        const UT_Vector4 q = pt ? pt->getPos() : UT_Vector4(0, 0, 1, 1);
        const fpreal32 w = rational && q.z() != 0 ? q.z() : 1.0f;
        return UT_Vector4(q.x() * w, q.y() * w, 0, w);
    };
    if (face->getPrimitiveId() == GEOPRIMPOLY)
    {
        // A polygon is a degree 1 spline, its parameter running 0 .. edges.
        const int ncv = face->isClosed() ? n + 1 : n;
        if (ncv < 2)
            return false;
        p = 1;
        cvs.clear();
        knots.assign(1, 0.0f);
        for (int i = 0; i < ncv; ++i)
        {
            cvs.push_back(homogeneous(i, false));
            knots.push_back(fpreal32(i));
        }
        // The end knots are doubled, as degree 1 needs. A closed square has 5 control points and
        // knots 0 0 1 2 3 4 4, so parameter 2 falls on its third corner.
        knots.push_back(fpreal32(ncv - 1));
        return true;
    }
    const GEO_Curve *c = dynamic_cast<const GEO_Curve *>(face);
    if (!c || !c->getBSpline(cvs, knots))
        return false;
    // Here z is the weight, not a coordinate, so the control points from getBSpline are rebuilt
    // and only their count and the knots are kept.
    for (size_t i = 0; i < cvs.size(); ++i)
        cvs[i] = homogeneous(int(i), c->isRational());
    p = c->getOrder() - 1;
    return true;
}
} // namespace

void
GD_TrimRegion::reverse()
{
    std::vector<UT_LinkNode *> nodes;
    // The list is emptied before anything is appended, as a node can be linked in only one place.
    while (head())
        nodes.push_back(remove(head()));
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
    {
        static_cast<GD_TrimFace *>(*it)->reverse();
        append(*it);
    }
}

GD_TrimLoop *
GD_TrimRegion::getLoop(const UT_BoundingRect &rect, fpreal32 tol, int close_it) const
{
    GD_TrimLoop *loop = new GD_TrimLoop;
    UT_Vector3 first(0, 0, 0), last(0, 0, 0);
    bool any = false;
    for (UT_LinkNode *n = head(); n; n = n->next())
    {
        const GD_TrimFace &tf = *static_cast<const GD_TrimFace *>(n);
        std::vector<UT_Vector4> cvs;
        std::vector<fpreal32> knots;
        int p = 0;
        if (!pieceSpline(tf, cvs, knots, p))
            continue;
        const bool backwards = tf.getEnd() < tf.getStart();
        fpreal32 a = std::min(tf.getStart(), tf.getEnd()), b = std::max(tf.getStart(), tf.getEnd());
        // Limits the piece to the spline's valid domain, which runs from knot p to the knot p
        // places before the last.
        a = std::max(a, knots[size_t(p)]);
        b = std::min(b, knots[knots.size() - size_t(p) - 1]);
        if (!gb_Spline::extract(knots, p, cvs, a, b))
            continue;
        // Bezier spans: every interior knot raised to multiplicity p.
        std::vector<fpreal32> interior;
        for (size_t i = size_t(p) + 1; i + size_t(p) + 1 < knots.size(); ++i)
            if (interior.empty() || interior.back() != knots[i])
                interior.push_back(knots[i]);
        // With multiplicity p at each interior knot, neighbouring spans share one control point. A
        // cubic with one interior knot ends up with 7: span 0 uses 0 to 3 and span 1 uses 3 to 6.
        for (fpreal32 t : interior)
            for (int m = int(std::count(knots.begin(), knots.end(), t)); m < p; ++m)
                gb_Spline::insertKnot(knots, p, cvs, t);
        std::vector<GD_TrimPiece *> spans;
        std::vector<fpreal32> breaks{a};
        breaks.insert(breaks.end(), interior.begin(), interior.end());
        breaks.push_back(b);
        for (size_t s = 0; s + 1 < breaks.size(); ++s)
        {
            GD_TrimPiece *piece = new GD_TrimPiece;
            for (int k = 0; k <= p; ++k)
            {
                const UT_Vector4 &h = cvs[s * size_t(p) + size_t(k)];
                const fpreal32 w = h.w() != 0 ? h.w() : 1;
                const UT_Vector3 cv(h.x() / w, h.y() / w, w);
                // The test is on control points, so a span can be refused although its curve stays
                // inside.
                if (cv.x() < rect.xmin() - tol || cv.x() > rect.xmax() + tol ||
                    cv.y() < rect.ymin() - tol || cv.y() > rect.ymax() + tol)
                {
                    // Neither this piece nor the finished spans belong to the loop yet, so
                    // deleting the loop would not free them.
                    delete piece;
                    for (GD_TrimPiece *d : spans)
                        delete d;
                    delete loop;
                    return nullptr;
                }
                piece->cvs().push_back(cv);
            }
            piece->setParams(breaks[s], breaks[s + 1] - breaks[s]);
            spans.push_back(piece);
        }
        if (backwards)
        {
            // Both the order of the spans and the control points within each must turn for the
            // ends to keep meeting. Start parameter and length stay those of the forward curve.
            std::reverse(spans.begin(), spans.end());
            for (GD_TrimPiece *piece : spans)
                std::reverse(piece->cvs().begin(), piece->cvs().end());
        }
        for (GD_TrimPiece *piece : spans)
        {
            if (!any)
                first = piece->cvs().front();
            any = true;
            last = piece->cvs().back();
            loop->appendPiece(piece);
        }
    }
    if (!any)
    {
        delete loop;
        return nullptr;
    }
    const fpreal32 du = last.x() - first.x(), dv = last.y() - first.y();
    // Compares squares to avoid a root: with tol 0.01, a gap of (0.03, 0.04) gives 0.0025 against
    // 0.0001, so a line is added.
    if (close_it && du * du + dv * dv > tol * tol)
    {
        GD_TrimPiece *line = new GD_TrimPiece;
        line->cvs().push_back(UT_Vector3(last.x(), last.y(), 1));
        line->cvs().push_back(UT_Vector3(first.x(), first.y(), 1));
        line->setParams(0, 1);
        loop->appendPiece(line);
    }
    return loop;
}
