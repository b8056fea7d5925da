/*
 * Tests Bezier and NURBS curves and surfaces, their bases, and the trim profiles a surface can
 * carry. Control points are placed by hand, and evaluated positions, tangents, lengths and areas
 * are compared with values worked out from them. Cutting, converting and mirroring are checked by
 * evaluating the result against the source at matching parameters. The profile test builds an
 * outer loop and a diamond hole, reads both back as a list of loops, and then checks that
 * duplicating the detail gives the copy its own curves.
 */
#include "GB_BezBasis.h"
#include "GB_NUBBasis.h"
#include "GD_PrimNURBCurve.h"
#include "GD_TrimFace.h"
#include "GD_TrimLoop.h"
#include "GD_TrimPiece.h"
#include "GD_TrimRegion.h"
#include "GEO_ExpectNear.h"
#include "GEO_Point.h"
#include "GEO_Profiles.h"
#include "GU_ConvertParms.h"
#include "GU_Detail.h"
#include "GU_PrimBezCurve.h"
#include "GU_PrimBezSurf.h"
#include "GU_PrimMesh.h"
#include "GU_PrimNURBCurve.h"
#include "GU_PrimNURBSurf.h"
#include "UT_BoundingRect.h"
#include "UT_Matrix4.h"
#include "UT_Vector3.h"
#include "UT_Vector4.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{
// Fills vertices in storage order, which is row by row for a surface. The primitive must have at
// least as many vertices as there are positions.
void
place(GEO_Primitive *p, const std::vector<UT_Vector4> &pos)
{
    for (size_t i = 0; i < pos.size(); ++i)
        p->getVertex(int(i)).getPt()->setPos(pos[i]);
}

// Evaluates over the unit range of u, giving the position for deriv 0 and the tangent for deriv 1.
UT_Vector3
eval(const GEO_Curve *c, fpreal32 u, int deriv = 0)
{
    UT_Vector4 p;
    EXPECT_EQ(c->evaluate(u, p, deriv), 0);
    return UT_Vector3(p);
}
} // namespace

TEST(GEO_Spline, CurvesEvaluateAndDifferentiate)
{
    GU_Detail gdp;
    const std::vector<UT_Vector4> cv = {UT_Vector4(0, 0, 0, 1), UT_Vector4(1, 2, 0, 1),
                                        UT_Vector4(3, 2, 0, 1), UT_Vector4(4, 0, 0, 1)};
    // A cubic Bezier, and the clamped cubic NURBS of the same points.
    GU_PrimBezCurve *bez = GU_PrimBezCurve::build(&gdp, 4, 4);
    // Four vertices at order 4 leave a single span, and with clamped ends that is exactly the
    // Bezier curve, so one set of expectations serves both.
    GU_PrimNURBCurve *nurb = GU_PrimNURBCurve::build(&gdp, 4, 4);
    ASSERT_TRUE(bez && nurb);
    place(bez, cv);
    place(nurb, cv);
    for (const GEO_Curve *c : {static_cast<const GEO_Curve *>(bez),
                               static_cast<const GEO_Curve *>(nurb)})
    {
        ASSERT_TRUE(c->isValid());
        expectNear(eval(c, 0), UT_Vector3(0, 0, 0));
        expectNear(eval(c, 1), UT_Vector3(4, 0, 0));
        // The cubic weights at the middle are 1, 3, 3, 1 over 8: x = (3 + 9 + 4) / 8 = 2 and y =
        // (6 + 6) / 8 = 1.5.
        expectNear(eval(c, 0.5f), UT_Vector3(2, 1.5f, 0));
        // The end tangents are three times the first and last legs of the control polygon: 3 * (1,
        // 2) and 3 * (1, -2).
        expectNear(eval(c, 0, 1), UT_Vector3(3, 6, 0));
        expectNear(eval(c, 1, 1), UT_Vector3(3, -6, 0));
        const fpreal32 h = 1e-3f;
        const UT_Vector3 d = (eval(c, 0.3f + h) - eval(c, 0.3f - h)) / (2 * h);
        expectNear(eval(c, 0.3f, 1), d, 2e-2f);
    }
    // The knot count is vertices plus order: 4 + 4.
    EXPECT_EQ(nurb->getNUBBasis()->getLength(), 8);
    EXPECT_TRUE(nurb->getNUBBasis()->getEndInterpolation());

    // A rational quadratic quarter circle.
    GU_PrimNURBCurve *arc = GU_PrimNURBCurve::build(&gdp, 3, 3);
    // The middle weight is cos 45 degrees, which makes the curve an exact circle. Its position is
    // the plain corner (1, 1), not multiplied by the weight.
    place(arc, {UT_Vector4(1, 0, 0, 1), UT_Vector4(1, 1, 0, fpreal32(M_SQRT1_2)),
                UT_Vector4(0, 1, 0, 1)});
    // Without this the weights would not take part and the points would leave the unit circle.
    arc->setRational(true);
    for (fpreal32 u : {0.1f, 0.5f, 0.8f})
        EXPECT_NEAR(eval(arc, u).length(), 1, 1e-5);
    EXPECT_NEAR(arc->arcLength(0, 1, false, 50), M_PI / 2, 1e-4);
    // With the flag set the limits are real knot values, hence the conversion. The second half of
    // the arc is pi / 4 by symmetry.
    EXPECT_NEAR(arc->arcLength(arc->unitToRealDomain(0.5f), arc->unitToRealDomain(1), true, 50),
                M_PI / 4, 1e-4);

    // Too few vertices for the order, or no whole Bezier spans.
    EXPECT_EQ(GU_PrimNURBCurve::build(&gdp, 3, 4), nullptr);
    // An open cubic Bezier needs 1 + 3k vertices, so 7 fits and 5 does not. A closed one shares
    // its end vertex and needs 3k, so 6 fits.
    EXPECT_EQ(GU_PrimBezCurve::build(&gdp, 5, 4), nullptr);
    EXPECT_NE(GU_PrimBezCurve::build(&gdp, 7, 4), nullptr);
    EXPECT_NE(GU_PrimBezCurve::build(&gdp, 6, 4, 1), nullptr);
}

TEST(GEO_Spline, CutKeepsThePiece)
{
    GU_Detail gdp;
    GU_PrimNURBCurve *c = GU_PrimNURBCurve::build(&gdp, 6, 4);
    place(c, {UT_Vector4(0, 0, 0, 1), UT_Vector4(1, 3, 0, 1), UT_Vector4(2, -1, 1, 1),
              UT_Vector4(4, 2, 0, 1), UT_Vector4(5, 0, 2, 1), UT_Vector4(7, 1, 0, 1)});
    GEO_Curve *piece = c->cut(0.2f, 0.7f);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->getPrimitiveId(), unsigned(GEOPRIMNURBCURVE));
    EXPECT_TRUE(piece->isValid());
    // The piece has its own unit range: its t matches 0.2 + 0.5 t on the source, whose cut ran
    // from 0.2 to 0.7.
    for (fpreal32 t : {0.0f, 0.3f, 0.5f, 1.0f})
        expectNear(eval(piece, t), eval(c, 0.2f + 0.5f * t), 1e-4f);
    // The piece joins the same detail and the source stays in place.
    EXPECT_EQ(gdp.getNumPrimitives(), 2);
    // An empty range has no piece to give.
    EXPECT_EQ(c->cut(0.5f, 0.5f), nullptr);
    // The whole curve cut out is the curve.
    GEO_Curve *whole = c->cut(0, 1);
    ASSERT_NE(whole, nullptr);
    expectNear(eval(whole, 0.37f), eval(c, 0.37f), 1e-4f);
}

TEST(GEO_Spline, BasisEndConditionsAndPeriodicCurves)
{
    // The repair of a converter: ends interpolated, periodic wanted.
    GB_NUBBasis b(4);
    b.getKnots() = {0, 0, 0, 0, 0.5f, 1, 1, 1, 1};
    b.updateEndCondition();
    EXPECT_TRUE(b.getEndInterpolation());
    // Start and length are saved first, because rebuild() changes the knots and map() has to fit
    // them back into the old range.
    const fpreal32 k0 = b.getKnot(0), len = b.getKnot(b.getLength() - 1) - k0;
    b.setEndInterpolation(false);
    b.rebuild(0.01f);
    GB_Basis::map(b.getKnots(), len, k0);
    b.updateEndCondition();
    EXPECT_FALSE(b.getEndInterpolation());
    EXPECT_EQ(b.getKnot(0), 0);
    EXPECT_FLOAT_EQ(b.getKnot(8), 1);
    // Nine knots now have eight equal gaps over a length of 1, so each is 0.125.
    EXPECT_FLOAT_EQ(b.getKnot(1), 0.125f);

    // Closed curves: vertex counts and knot counts of both end kinds.
    GU_Detail gdp;
    GU_PrimNURBCurve *periodic = GU_PrimNURBCurve::build(&gdp, 4, 4, 1, 0);
    GU_PrimNURBCurve *interp = GU_PrimNURBCurve::build(&gdp, 6, 4, 1, 1);
    ASSERT_TRUE(periodic && interp);
    // Closing periodically repeats order - 1 = 3 vertices, so there are 4 + 3 + 4 = 11 knots. With
    // interpolated ends just the first vertex is repeated: 6 + 1 + 4, again 11.
    EXPECT_EQ(periodic->getBasis()->getLength(), 4 + 2 * 4 - 1);
    EXPECT_EQ(interp->getBasis()->getLength(), 6 + 1 + 4);
    place(periodic, {UT_Vector4(1, 0, 0, 1), UT_Vector4(0, 1, 0, 1), UT_Vector4(-1, 0, 0, 1),
                     UT_Vector4(0, -1, 0, 1)});
    // A periodic curve closes smoothly: same point and tangent at both ends.
    expectNear(eval(periodic, 0), eval(periodic, 1), 1e-5f);
    expectNear(eval(periodic, 0, 1), eval(periodic, 1, 1), 1e-4f);
    // Five vertices fit no whole number of cubic spans.
    EXPECT_FALSE(GB_BezBasis(4).checkValid(5, false));
}

TEST(GEO_Spline, SurfacesEvaluateAndConvert)
{
    GU_Detail gdp;
    // Order 2 both ways: the bilinear patch of the four corners.
    GU_PrimNURBSurf *s = GU_PrimNURBSurf::build(&gdp, 2, 2, 2, 2);
    ASSERT_NE(s, nullptr);
    place(s, {UT_Vector4(0, 0, 0, 1), UT_Vector4(2, 0, 0, 1), UT_Vector4(0, 2, 1, 1),
              UT_Vector4(2, 2, 3, 1)});
    UT_Vector4 p;
    ASSERT_EQ(s->evaluatePoint(p, 0.5f, 0.25f), 0);
    // At u = 0.5 the two rows give (1, 0, 0) and (1, 2, 2). A quarter of the way between them is
    // (1, 0.5, 0.5).
    expectNear(UT_Vector3(p), UT_Vector3(1, 0.5f, 0.25f * 2));
    // A bicubic Bezier patch over a flat grid stays flat and reaches its
    // corners.
    GU_PrimBezSurf *b = GU_PrimBezSurf::build(&gdp, 4, 4);
    ASSERT_NE(b, nullptr);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            b->getVertex(r, c).getPt()->setPos(fpreal32(c), fpreal32(r), 0);
    b->evaluatePoint(p, 1, 1);
    expectNear(UT_Vector3(p), UT_Vector3(3, 3, 0));
    b->evaluatePoint(p, 0.5f, 0.5f);
    expectNear(UT_Vector3(p), UT_Vector3(1.5f, 1.5f, 0));
    // Two columns are too few for order 3. Below, three rows are too few for the default cubic
    // order.
    EXPECT_EQ(GU_PrimNURBSurf::build(&gdp, 3, 2, 3, 3), nullptr);
    EXPECT_EQ(GU_PrimBezSurf::build(&gdp, 3, 4), nullptr);

    // Curves to polylines, surfaces to quads: 4 divisions per span at 1.
    GU_PrimNURBCurve *c = GU_PrimNURBCurve::build(&gdp, 5, 4);
    ASSERT_NE(c, nullptr);
    GU_ConvertParms parms;
    EXPECT_EQ(gdp.convert(parms), 3);
    // Each surface has one span each way and so gives 4 x 4 quads; the curve gives one line.
    ASSERT_EQ(gdp.getNumPrimitives(), 4 * 4 + 4 * 4 + 1);
    const GEO_Primitive *line = gdp.primitives().last();
    // Five vertices at order 4 make two spans, each cut into 4 segments, plus the end point.
    EXPECT_EQ(line->getVertexCount(), 4 * 2 + 1);
    EXPECT_FALSE(static_cast<const GEO_Face *>(line)->isClosed());
}

TEST(GEO_Spline, MirroringTransformKeepsTheCurve)
{
    GU_Detail gdp;
    GU_PrimNURBCurve *c = GU_PrimNURBCurve::build(&gdp, 5, 3);
    // The inner knots are deliberately lopsided. Mirrored they are 0.2 and 0.9, so a reversal that
    // left the knots alone would fail the check at 0.7.
    c->getBasis()->getKnots() = {0, 0, 0, 0.1f, 0.8f, 1, 1, 1};
    place(c, {UT_Vector4(0, 0, 0, 1), UT_Vector4(1, 2, 0, 1), UT_Vector4(2, 0, 0, 1),
              UT_Vector4(3, 1, 0, 1), UT_Vector4(4, 0, 0, 1)});
    const UT_Vector3 before = eval(c, 0.3f);
    UT_Matrix4 m(1.0f);
    // Flipping z leaves these points in place, since they all have z = 0, but the negative
    // determinant makes the transform reverse the vertex order.
    m(2, 2) = -1;
    gdp.transform(m);
    // Reversed and mirrored knots: the same points, run the other way.
    expectNear(eval(c, 0.7f), before);
    expectNear(eval(c, 0), UT_Vector3(4, 0, 0));
}

TEST(GEO_Spline, SurfaceCutsAlongEitherDirection)
{
    GU_Detail gdp;
    GU_PrimNURBSurf *s = GU_PrimNURBSurf::build(&gdp, 4, 5, 3, 4, 1, 0, 1, 1);
    ASSERT_NE(s, nullptr);
    // The uneven heights bend the surface, so a cut at the wrong parameters would miss the
    // expected points.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c)
            s->getVertex(r, c).getPt()->setPos(fpreal32(c), fpreal32(r), fpreal32((r * c) % 3));
    for (bool along_u : {true, false})
    {
        GEO_TPSurf *piece = s->cut(0.25f, 0.5f, along_u);
        ASSERT_NE(piece, nullptr);
        EXPECT_TRUE(piece->isValid());
        // A cut piece is open in u, whichever direction the cut runs.
        EXPECT_FALSE(piece->isWrappedU());
        for (fpreal32 a : {0.0f, 0.4f, 1.0f})
            for (fpreal32 b : {0.0f, 0.7f, 1.0f})
            {
                UT_Vector4 got, want;
                // Only the cut direction is rescaled: 0.25 + 0.25 a covers [0.25, 0.5]. The other
                // parameter passes through unchanged.
                piece->evaluatePoint(got, a, b);
                if (along_u)
                    s->evaluatePoint(want, 0.25f + 0.25f * a, b);
                else
                    s->evaluatePoint(want, a, 0.25f + 0.25f * b);
                expectNear(UT_Vector3(got), UT_Vector3(want), 1e-4f);
            }
    }
    // A range that runs backwards is refused.
    EXPECT_EQ(s->cut(0.6f, 0.2f, true), nullptr);
}

TEST(GEO_Spline, ProfilesTrimLoopsAndTheirCopies)
{
    GU_Detail gdp;
    GU_PrimNURBSurf *s = GU_PrimNURBSurf::build(&gdp, 4, 4);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->hasProfiles());
    // Asking without an argument only looks; passing 1 below creates the profiles when there are
    // none.
    EXPECT_EQ(s->profiles(), nullptr);
    GEO_Profiles *prof = s->profiles(1);
    ASSERT_NE(prof, nullptr);
    EXPECT_FALSE(prof->hasTrimRegions());
    prof->appendOuterLoop(0, 1);
    EXPECT_TRUE(s->hasProfiles());

    // A diamond hole: a closed order 2 NURBS curve, counter-clockwise, used
    // reversed so that it runs the hole way.
    GD_PrimNURBCurve *c = GD_PrimNURBCurve::build(prof, 4, 2, 1, 1);
    ASSERT_NE(c, nullptr);
    const fpreal32 d[4][2] = {{0.5f, 0.25f}, {0.75f, 0.5f}, {0.5f, 0.75f}, {0.25f, 0.5f}};
    for (int i = 0; i < 4; ++i)
        c->getVertex(i).getPt()->setPos(d[i][0], d[i][1], 1);
    fpreal32 a, b;
    // The trim face should cover the whole curve, so its range is the full valid interval of the
    // basis.
    c->getBasis()->getValidInterval(a, b);
    GD_TrimRegion *hole = prof->appendTrimRegion(0);
    hole->append(new GD_TrimFace(c, a, b));
    // Reversing the region swaps the direction and leaves the curve itself as built, which is why
    // the copied face further down starts at b.
    hole->reverse();

    GD_TrimLoop *loops = prof->getTrimLoops(0);
    ASSERT_NE(loops, nullptr);
    ASSERT_NE(loops->next(), nullptr);
    EXPECT_EQ(loops->next()->next(), nullptr);
    EXPECT_EQ(loops->getFlags() & GD_TrimLoop::HOLE, 0);
    EXPECT_NE(loops->next()->getFlags() & GD_TrimLoop::HOLE, 0);
    EXPECT_EQ(loops->getNumPieces(), 4);
    // At order 2 the curve is a polyline, with one piece for each side of the diamond.
    EXPECT_EQ(loops->next()->getNumPieces(), 4);
    const GD_TrimPiece *piece = loops->next()->getPieces();
    EXPECT_EQ(piece->getOrder(), 2);
    // Reversed: the hole starts at the curve's end, running back.
    EXPECT_FLOAT_EQ(piece->cvs()[0].x(), 0.5f);
    // The closed curve ends where it began, at (0.5, 0.25), so running backwards the first side
    // leads to (0.25, 0.5).
    EXPECT_FLOAT_EQ(piece->cvs()[0].y(), 0.25f);
    EXPECT_FLOAT_EQ(piece->cvs()[1].x(), 0.25f);
    EXPECT_FLOAT_EQ(piece->cvs()[0].z(), 1);
    EXPECT_GT(piece->getLength(), 0);
    // signedArea2() is twice the area. The diagonals are both 0.5, so the area is 0.5 * 0.5 / 2 =
    // 0.125. The sign depends on direction and is dropped here.
    EXPECT_NEAR(std::fabs(loops->next()->signedArea2()), 2 * 0.125, 1e-6);
    EXPECT_EQ(loops->flatten(), loops);
    // Called on the head, this reverses the whole list, so both loops swap their hole flags.
    loops->reverse();
    EXPECT_NE(loops->getFlags() & GD_TrimLoop::HOLE, 0);
    EXPECT_EQ(loops->next()->getFlags() & GD_TrimLoop::HOLE, 0);
    delete loops;

    // Outside the rectangle asked for: no loop.
    GD_TrimLoop *none = hole->getLoop(UT_BoundingRect(0, 0, 0.5f, 0.5f), 1e-4f, 1);
    EXPECT_EQ(none, nullptr);

    // Copies carry the profiles.
    GU_Detail copy;
    copy.duplicate(gdp);
    const GEO_TPSurf *cs = static_cast<const GEO_TPSurf *>(copy.primitives()(0));
    ASSERT_NE(cs->getProfiles(), nullptr);
    EXPECT_EQ(cs->getProfiles()->getNumTrimRegions(), 2);
    EXPECT_EQ(cs->getProfiles()->getNumPrimitives(), 2);
    const GD_TrimFace *tf =
        static_cast<const GD_TrimFace *>(cs->getProfiles()->getTrimRegion(1)->head());
    // The copied trim face must point to the copy's own curve and not to the one in the source
    // detail.
    EXPECT_EQ(tf->getFace(), cs->getProfiles()->primitives()(1));
    EXPECT_EQ(tf->getStart(), b);
}

TEST(GEO_Spline, EveryHullAnswersItsQueries)
{
    // A 3 x 3 grid over the square [0, 2]^2 (rows along y), as a mesh and
    // as quadratic spline surfaces: the same centre, normal and area, and
    // the corners and middle of the square at the parameter corners and
    // middle.
    GU_Detail gdp;
    GEO_Hull *hulls[] = {GU_PrimMesh::build(&gdp, 3, 3),
                         GU_PrimNURBSurf::build(&gdp, 3, 3, 3, 3),
                         GU_PrimBezSurf::build(&gdp, 3, 3, 3, 3)};
    for (GEO_Hull *h : hulls)
    {
        ASSERT_NE(h, nullptr);
        SCOPED_TRACE(h->getPrimitiveId());
        // All three kinds store vertices row by row, so r * 3 + c reaches the same grid place in
        // each.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                h->getVertex(r * 3 + c).getPt()->setPos(fpreal32(c), fpreal32(r), 0);
        expectNear(h->getBaryCenter(), UT_Vector3(1, 1, 0));
        expectNear(h->computeNormal(), UT_Vector3(0, 0, 1));
        EXPECT_FLOAT_EQ(h->calcArea(), 4);
        // u follows x and v follows y. The middle control point is reached exactly because the
        // grid is evenly spaced.
        const fpreal32 uv[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0.5f, 0.5f}};
        const UT_Vector3 want[] = {UT_Vector3(0, 0, 0), UT_Vector3(2, 0, 0),
                                   UT_Vector3(0, 2, 0), UT_Vector3(2, 2, 0),
                                   UT_Vector3(1, 1, 0)};
        for (int k = 0; k < 5; ++k)
        {
            UT_Vector4 p;
            ASSERT_EQ(h->evaluatePoint(p, uv[k][0], uv[k][1]), 0);
            expectNear(UT_Vector3(p), want[k]);
        }
        // Reversed, it faces the other way and covers the same square.
        h->reverse();
        // Turning the vertex order round flips the normal, while the area has no sign and stays at
        // 4.
        expectNear(h->computeNormal(), UT_Vector3(0, 0, -1));
        EXPECT_FLOAT_EQ(h->calcArea(), 4);
    }
}
