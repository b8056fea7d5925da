// Reading IGES entities into geometry: the entity tables, repairs, and
// damaged input (cycles, bad counts, pointers of the wrong type).

#include "IGES_EntityBSplineCurve.h"
#include "IGES_EntityBSplineSurface.h"
#include "IGES_EntityLevelFuncProperty.h"
#include "IGES_EntityNameProperty.h"
#include "IGES_EntityProperty.h"
#include "IGES_Face.h"
#include "IGES_File.h"
#include "IgesTestFile.h"

#include "GB_Group.h"
#include "GD_TrimFace.h"
#include "GD_TrimRegion.h"
#include "GEO_Face.h"
#include "GEO_Point.h"
#include "GEO_PrimTypeCompat.h"
#include "GEO_Profiles.h"
#include "GEO_TPSurf.h"
#include "GU_Detail.h"
#include "UT_BoundingBox.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Reads from memory; "test.igs" is only the name handed to the object. The flags are set before
// readText runs, and colors is turned round because the setter asks what to ignore. EXPECT is used
// since a gtest ASSERT cannot stand in a function that returns a value.
std::unique_ptr<IGES_File>
readIges(const std::string &text, bool colors = false, bool reverse = false)
{
    std::unique_ptr<IGES_File> f(new IGES_File("test.igs"));
    f->setIgnoreColors(!colors);
    f->setReverseLoops(reverse);
    EXPECT_EQ(f->readText(text.data(), text.size()), 0);
    return f;
}

// A count of zero or less gives an empty string.
std::string
repeat(const std::string &s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

// The index counts the vertices of the primitive, not the points of the detail.
UT_Vector4
pointOf(const GEO_Primitive *p, int i)
{
    return p->getVertex(i).getPt()->getPos();
}
} // namespace

TEST(IgesReader, GlobalSectionAndDelimiters)
{
    // Two empty leading fields keep ',' and ';'.
    auto f = readIges(igesFile({}, ",,4Hprod,8Hname.igs;"));
    EXPECT_EQ(f->getParmDelimiter(), ',');
    EXPECT_EQ(f->getRecordDelimiter(), ';');
    EXPECT_STREQ(f->myGivenFileName.buffer(), "name.igs");
    // Another parameter delimiter from the first field on.
    auto g = readIges(igesFile({ent(110, "110/1/2/3/4/5/6;")}, "1H//1H;/4Hprod/8Hname.igs/1Hx/1Hy/32;"));
    // In the global text the first 1H/ declares '/', the next '/' already separates fields, and
    // 1H; declares the record end. The seventh field, 32, is the number of integer bits.
    EXPECT_EQ(g->getParmDelimiter(), '/');
    EXPECT_EQ(g->myNumIntegerBits, 32);
    GU_Detail *gdp = g->getDetail();
    ASSERT_EQ(gdp->getNumPrimitives(), 1);
    // The line runs from (1, 2, 3) to (4, 5, 6), so vertex 1 has x = 4. A parameter record split
    // at ',' would not give this.
    EXPECT_FLOAT_EQ(pointOf(gdp->primitives()(0), 1).x(), 4.0f);
}

TEST(IgesReader, EntityTableAndUnknownTypes)
{
    // Five entities at directory numbers 1, 3, 5, 7 and 9: an unknown type, three properties told
    // apart by form (15, 3 and 1), and a line.
    const std::string text = igesFile({ent(100, "100,1,2;"), ent(406, "406,0;", 15),
                                        ent(406, "406,0;", 3), ent(406, "406,0;", 1),
                                        ent(110, "110,0,0,0,1,1,1;")});
    IGES_File verbose("v.igs");
    verbose.setVerbose(true);
    // Capturing has to start before readText, since the messages are printed while reading.
    testing::internal::CaptureStderr();
    EXPECT_EQ(verbose.readText(text.data(), text.size()), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Read directory entry 1, type 100 form 0 (unrecognized type)\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("Read directory entry 7, type 406 form 1 (unrecognized property form)\n"),
              std::string::npos);
    auto f = readIges(text);
    // Entities are asked for by directory number and not by position. Zero, a negative number and
    // 10, which lies past the last entity at 9, give null; 2 is the second line of entity 1 and
    // gives the same result as 1.
    ASSERT_EQ(f->getNumEntities(), 5);
    EXPECT_EQ(f->getEntity(0), nullptr);
    EXPECT_EQ(f->getEntity(-3), nullptr);
    EXPECT_EQ(f->getEntity(10), nullptr);
    EXPECT_EQ(f->getEntity(1), f->getEntity(2));
    // For type 406 the form picks the class: 15 is a name, 3 a level function, and form 1 falls
    // back to the general property class.
    EXPECT_NE(dynamic_cast<IGES_EntityNameProperty *>(f->getEntity(3)), nullptr);
    EXPECT_NE(dynamic_cast<IGES_EntityLevelFuncProperty *>(f->getEntity(5)), nullptr);
    EXPECT_NE(dynamic_cast<IGES_EntityProperty *>(f->getEntity(7)), nullptr);
    GU_Detail *gdp = f->getDetail();
    EXPECT_EQ(gdp, f->getDetail()); // built once
    // The line alone becomes a primitive; the properties and the unknown type add none.
    EXPECT_EQ(gdp->getNumPrimitives(), 1);
}

TEST(IgesReader, DirectoryTypeMismatchFails)
{
    // The search text finds the second directory line because its second field is 0, while on the
    // first line that field is the parameter start, 1. The replacement is also eight characters
    // wide, so the columns stay in place.
    std::string text = igesFile({ent(110, "110,0,0,0,1,1,1;")});
    // second line of the entry names another type
    const size_t d2 = text.find("     110       0");
    ASSERT_NE(d2, std::string::npos);
    text.replace(d2, 8, "     116");
    IGES_File f("x.igs");
    // Disagreeing type fields fail the whole read with -1, unlike a bad parameter record, which
    // costs just its own entity.
    EXPECT_EQ(f.readText(text.data(), text.size()), -1);
}

TEST(IgesReader, BadRecordReportedAndReadingGoesOn)
{
    testing::internal::CaptureStderr();
    // 5Xname has an X where a string constant needs H, so the record of entity 1 cannot be parsed.
    // The line after it is sound and has to survive.
    auto f = readIges(igesFile({ent(314, "314,1.,0.,0.,5Xname;"), ent(110, "110,0,0,0,1,1,1;")}));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error parsing parameters for directory entry 1 at or before line P1"),
              std::string::npos)
        << err;
    // The entity stays in the table and is marked invalid, so later numbers do not shift.
    EXPECT_FALSE(f->getEntity(1)->isValid());
    EXPECT_TRUE(f->getEntity(3)->isValid());
}

TEST(IgesReader, KnotRepairAndWeights)
{
    // order 4, K = 7: the fourth 0.5 in a row becomes 0.501; weights 0 and
    // -2 become 1e-5
    const std::string rec = "126,7,3,0,0,1,0,0,0,0,0,.5,.5,.5,.5,1,1,1,1," "1,0,-2,1,1,1,1,1," +
                            repeat("0,0,0,", 8) + "0,1,0,0,0;";
    auto f = readIges(igesFile({ent(126, rec)}));
    auto *c = dynamic_cast<IGES_EntityBSplineCurve *>(f->getEntity(1));
    ASSERT_NE(c, nullptr);
    // With K = 7 and degree 3 there are K + M + 2 = 12 knots. The record has 0.5 at indices 4 to
    // 7, and the result differs from it at index 7 alone.
    const std::vector<fpreal32> want = {0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0.501f, 1, 1, 1, 1};
    ASSERT_EQ(c->getKnots().size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(c->getKnots()[i], want[i], 1e-6) << i;
    // The eight weights start with 1, 0, -2, so the repaired ones sit at indices 1 and 2.
    EXPECT_FLOAT_EQ(c->getWeights()[1], 1e-5f);
    EXPECT_FLOAT_EQ(c->getWeights()[2], 1e-5f);
    // a knot smaller than the one before it takes that value
    const std::string dec =
        "126,4,2,0,0,1,0,0,0,0,.7,.6,1,1,1," + repeat("1,", 5) + repeat("0,0,0,", 5) + "0,1,0,0,0;";
    // K = 4 and degree 2 give eight knots, 0, 0, 0, .7, .6, 1, 1, 1. Index 4 holds the .6 that
    // falls below its neighbour and is raised to .7.
    auto g = readIges(igesFile({ent(126, dec)}));
    auto *d = dynamic_cast<IGES_EntityBSplineCurve *>(g->getEntity(1));
    EXPECT_FLOAT_EQ(d->getKnots()[4], 0.7f);
}

TEST(IgesReader, MatrixMovesGeometry)
{
    IgesTestEntity line = ent(110, "110,1,2,3,1,2,3;");
    // The matrix field holds the directory number of the 124 entity, which is first in the file.
    line.matrix = 1;
    auto f = readIges(igesFile({ent(124, "124,0,1,0,5,1,0,0,0,0,0,1,0;"), line}));
    GU_Detail *gdp = f->getDetail();
    ASSERT_EQ(gdp->getNumPrimitives(), 1);
    // The rows of the matrix are (0, 1, 0 | 5), (1, 0, 0 | 0) and (0, 0, 1 | 0). Point (1, 2, 3)
    // thus becomes x = 2 + 5 = 7, y = 1, z = 3. Swapped rows and columns or a dropped translation
    // would show up here.
    const UT_Vector4 p = pointOf(gdp->primitives()(0), 0);
    EXPECT_FLOAT_EQ(p.x(), 7);
    EXPECT_FLOAT_EQ(p.y(), 1);
    EXPECT_FLOAT_EQ(p.z(), 3);
}

TEST(IgesReader, CopiousDataForms)
{
    // Form 63 is closed by its form: four triples, and the first point is not repeated.
    IgesTestEntity f63 = ent(106, "106,2,4,0,0,0,1,0,0,1,1,0,0,1,0;", 63);
    // Here closing depends on the points: the fifth lies 0.000001 from the first, so it counts as
    // the same point and is dropped, which leaves four vertices.
    IgesTestEntity f12 = ent(106, "106,2,5,0,0,0,1,0,0,1,1,0,0,1,0,0,0,0.000001;", 12);
    // A leading 1 means pairs with one common z, here 2.5, followed by three x, y pairs.
    IgesTestEntity ip1 = ent(106, "106,1,3,2.5,0,0,1,0,1,1;", 11);
    // One point is not enough for a curve, so four records give three primitives.
    IgesTestEntity bad = ent(106, "106,2,1,0,0,0;", 40);
    auto f = readIges(igesFile({f63, f12, ip1, bad}));
    GU_Detail *gdp = f->getDetail();
    ASSERT_EQ(gdp->getNumPrimitives(), 3);
    const GEO_Face *a = static_cast<const GEO_Face *>(gdp->primitives()(0));
    const GEO_Face *b = static_cast<const GEO_Face *>(gdp->primitives()(1));
    const GEO_Face *c = static_cast<const GEO_Face *>(gdp->primitives()(2));
    EXPECT_TRUE(a->isClosed());
    EXPECT_EQ(a->getVertexCount(), 4);
    EXPECT_TRUE(b->isClosed());
    EXPECT_EQ(b->getVertexCount(), 4);
    EXPECT_FALSE(c->isClosed());
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(pointOf(c, i).z(), 2.5f);
}

TEST(IgesReader, SurfaceColumnsForClosedDirections)
{
    // 8 control points of order 4 along u, two rows along v; the last three
    // (periodic) or the last one (closed) repeat the first ones
    auto surf = [](bool periodic) {
        // Both knot vectors have 7 + 3 + 2 = 12 values. The periodic one is evenly spaced
        // throughout; the closed one repeats its end values four times, which makes the surface
        // reach its end control points.
        std::string knots = periodic ? "0,1,2,3,4,5,6,7,8,9,10,11," : "0,0,0,0,1,2,3,4,5,5,5,5,";
        std::string rec = std::string("128,7,1,3,1,1,0,1,") + (periodic ? "1" : "0") + ",0," +
                          knots + "0,0,1,1," + repeat("1,", 16);
        const int cols[8][2] = {{0, 0}, {1, 0}, {2, 1}, {1, 2}, {0, 3}, {0, 0}, {1, 0}, {2, 1}};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 8; ++c)
            {
                // The table is the periodic net, where columns 5 to 7 repeat 0 to 2. For the
                // closed case only column 7 is swapped for column 0, so just the seam is doubled.
                const int *p = cols[periodic ? c : (c == 7 ? 0 : c)];
                rec += std::to_string(p[0]) + "," + std::to_string(p[1]) + "," +
                       std::to_string(r) + ",";
            }
        // The last four numbers are the parameter window. For the periodic knots it runs from knot
        // 3 to knot 8, the part where a cubic has its full set of basis functions.
        rec += periodic ? "3,8,0,1;" : "0,5,0,1;";
        return rec;
    };
    for (bool periodic : {true, false})
    {
        auto f = readIges(igesFile({ent(128, surf(periodic))}));
        GU_Detail *gdp = f->getDetail();
        ASSERT_EQ(gdp->getNumPrimitives(), 1) << periodic;
        const GEO_TPSurf *s = static_cast<const GEO_TPSurf *>(gdp->primitives()(0));
        // The repeated columns must go, because a wrapped surface supplies them itself: 8 - 3 = 5
        // for periodic and 8 - 1 = 7 for closed.
        EXPECT_EQ(s->getNumCols(), periodic ? 5 : 7);
        EXPECT_EQ(s->getNumRows(), 2);
        EXPECT_TRUE(s->isWrappedU());
    }
}

TEST(IgesReader, SurfaceWeightZeroKeptAndWindowCutsOnlyV)
{
    // Four corner points of the unit square, u running fastest: (0,0), (1,0), (0,1), (1,1).
    const std::string net = "0,0,0,1,0,0,0,1,0,1,1,0,";
    auto f = readIges(igesFile({ent(128, "128,1,1,1,1,0,0,0,0,0,0,0,1,1,0,0,1,1,1,0,1,1," + net +
                                             "0,1,0,0.5;")}));
    auto *e = dynamic_cast<IGES_EntityBSplineSurface *>(f->getEntity(1));
    ASSERT_NE(e, nullptr);
    // The weights are 1, 0, 1, 1, so the zero is in row 0, column 1. A surface keeps it, whereas a
    // curve raises a zero weight to 1e-5.
    EXPECT_FLOAT_EQ(e->getWeights()(0, 1), 0.0f);
    // The window at the end of the record covers u from 0 to 1 and v from 0 to 0.5. On this flat
    // square the parameters equal x and y, so the box must end at x = 1 and y = 0.5.
    auto g = readIges(igesFile({ent(128, "128,1,1,1,1,0,0,1,0,0,0,0,1,1,0,0,1,1,1,1,1,1," + net +
                                             "0,1,0,0.5;")}));
    GU_Detail *gdp = g->getDetail();
    ASSERT_EQ(gdp->getNumPrimitives(), 1);
    UT_BoundingBox box;
    gdp->getBBox(&box);
    EXPECT_NEAR(box.xmax(), 1, 1e-5);
    EXPECT_NEAR(box.ymax(), 0.5, 1e-5);
}


TEST(IgesReader, TrimmedSurfaceOuterLoopAroundDomainAndTwoHoles)
{
    for (bool reverse : {false, true})
    {
        // The first zero says that the outer boundary is the domain of the surface, and the second
        // leaves the outer curve pointer empty.
        auto f = readIges(plateWithHoles(0, 0), false, reverse);
        GU_Detail *gdp = f->getDetail();
        // the lines served as trim curves only
        ASSERT_EQ(gdp->getNumPrimitives(), 1);
        const GEO_TPSurf *s = static_cast<const GEO_TPSurf *>(gdp->primitives()(0));
        ASSERT_TRUE(s->hasProfiles());
        const GEO_Profiles *p = s->getProfiles();
        // Three regions: the outline of the domain and one for each hole. Region 1 is a hole made
        // of four lines, hence its length of 4.
        ASSERT_EQ(p->getNumTrimRegions(), 3);
        EXPECT_EQ(p->getTrimRegion(1)->length(), 4);
        // with -r the holes run the other way round
        const GD_TrimFace *first = static_cast<const GD_TrimFace *>(p->getTrimRegion(1)->head());
        // Each side is a line over its own range, so a forward piece starts at its lower
        // parameter. Reversing the loop swaps start and end, which makes the comparison equal to
        // the flag.
        EXPECT_EQ(first->getStart() > first->getEnd(), reverse);
    }
}

TEST(IgesReader, CompositeOfSplineAndLineAsTrimCurve)
{
    // a parameter-space composite: a cubic from (0.2, 0.2) to (0.8, 0.2)
    // over [2, 3], then a line back
    const std::string spline = "126,3,3,0,0,1,0,2,2,2,2,3,3,3,3,1,1,1,1,"
                               "0.2,0.2,0,0.4,0.1,0,0.6,0.1,0,0.8,0.2,0,2,3,0,0,0;";
    auto f = readIges(igesFile({ent(128, "128,1,1,1,1,0,0,1,0,0,0,0,1,1,0,0,1,1,1,1,1,1,"
                                         "0,0,0,1,0,0,0,1,0,1,1,0,0,1,0,1;"),
                                ent(126, spline), ent(110, "110,0.8,0.2,0,0.2,0.2,0;"),
                                ent(102, "102,2,3,5;"), ent(142, "142,0,1,7,0,1;"),
                                ent(144, "144,1,1,0,9;")}));
    GU_Detail *gdp = f->getDetail();
    ASSERT_EQ(gdp->getNumPrimitives(), 1); // the spline and the line left
    auto *comp = dynamic_cast<IGES_Face *>(f->getEntity(7));
    ASSERT_NE(comp, nullptr);
    // Each piece reports its own range and not a running total: the spline keeps its 2 to 3 and
    // the line has 0 to 1. An index past the last piece gives 0.
    EXPECT_FLOAT_EQ(comp->getStartParam(0), 2);
    EXPECT_FLOAT_EQ(comp->getEndParam(0), 3);
    EXPECT_FLOAT_EQ(comp->getStartParam(1), 0);
    EXPECT_FLOAT_EQ(comp->getEndParam(1), 1);
    EXPECT_FLOAT_EQ(comp->getEndParam(2), 0); // past the pieces
    const GEO_TPSurf *s = static_cast<const GEO_TPSurf *>(gdp->primitives()(0));
    ASSERT_TRUE(s->getProfiles());
    ASSERT_EQ(s->getProfiles()->getNumTrimRegions(), 1);
    EXPECT_EQ(s->getProfiles()->getTrimRegion(0)->length(), 2);
}

TEST(IgesReader, ReferenceCyclesAndDeepChainsEnd)
{
    // composites that list themselves and each other, and a group that
    // lists itself
    auto f = readIges(igesFile({ent(102, "102,2,1,3;"), ent(102, "102,1,1;"),
                                ent(402, "402,2,5,1;", 7), ent(142, "142,0,7,1,0,1;")}));
    // Composite 1 lists itself and 3, 3 lists 1, group 5 lists itself and 1, and curve 7 names
    // itself as its surface. Coming back from getDetail is the real test, since endless recursion
    // would never reach the check.
    EXPECT_NE(f->getDetail(), nullptr);
    // a chain of 20000 composites, each naming the next, and a curve on
    // surface over it
    std::vector<IgesTestEntity> chain;
    chain.push_back(ent(128, "128,1,1,1,1,0,0,1,0,0,0,0,1,1,0,0,1,1,1,1,1,1,"
                             "0,0,0,1,0,0,0,1,0,1,1,0,0,1,0,1;"));
    chain.push_back(ent(142, "142,0,1,5,5,1;"));
    // The composite made in step i has directory number 2i + 5 and names 2i + 7. The last one,
    // 40003, points at the line added after the loop, 40005.
    for (int i = 0; i < 20000; ++i)
        chain.push_back(ent(102, "102,1," + std::to_string(2 * (i + 3) + 1) + ";"));
    chain.push_back(ent(110, "110,0,0,0,1,1,0;"));
    auto g = readIges(igesFile(chain));
    EXPECT_NE(g->getDetail(), nullptr);
}

TEST(IgesReader, HugeCountsRefusedBeforeAllocation)
{
    testing::internal::CaptureStderr();
    // Each record claims more than it holds or a count below zero. The surface asks for 100001 *
    // 100001 control points, about 1e10, a product that does not fit 32 bits. The last record has
    // a small K but degree -1.
    auto f = readIges(igesFile({ent(126, "126,2000000000,3,0,0,1,0,0,0;"),
                                ent(128, "128,100000,100000,1,1,0,0,1,0,0,0;"),
                                ent(102, "102,2000000000,1;"), ent(402, "402,-5,1;", 7),
                                ent(106, "106,2,1000000000,0,0,0;", 12),
                                ent(144, "144,1,0,99999999,0;"),
                                ent(126, "126,1,-1,0,0,1,0,0,0;")}));
    const std::string err = testing::internal::GetCapturedStderr();
    // The seven entities have the odd directory numbers 1 to 13.
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(f->getEntity(2 * i + 1)->isValid()) << i;
    EXPECT_EQ(f->getDetail()->getNumPrimitives(), 0);
}

TEST(IgesReader, PointersOfTheWrongTypeRefused)
{
    // colour -1 names a line, SPTR a line, PTO a surface
    IgesTestEntity coloured = ent(110, "110,0,0,0,1,1,1;");
    // A negative colour is the negated directory number of a colour definition. Entity 1 is this
    // line itself, so the pointer lands on the wrong type.
    coloured.color = -1;
    auto f = readIges(igesFile({coloured, ent(142, "142,0,1,1,0,1;"),
                                ent(128, "128,1,1,1,1,0,0,1,0,0,0,0,1,1,0,0,1,1,1,1,1,1,"
                                         "0,0,0,1,0,0,0,1,0,1,1,0,0,1,0,1;"),
                                ent(144, "144,5,1,0,5;")}),
                      true);
    GU_Detail *gdp = f->getDetail();
    // A negative offset means that the attribute does not exist: colours are switched on, yet the
    // bad pointer must not create one.
    EXPECT_LT(gdp->findDiffuseAttribute(GEO_PRIMITIVE_DICT), 0);
    // Bad references cost only what they refer to: the line and the surface are both still built,
    // the surface without trimming.
    ASSERT_EQ(gdp->getNumPrimitives(), 2);
    const GEO_TPSurf *s = static_cast<const GEO_TPSurf *>(gdp->primitives()(1));
    // Having no profiles and having profiles without regions are both accepted as untrimmed.
    EXPECT_FALSE(s->getProfiles() && s->getProfiles()->hasTrimRegions());
}

TEST(IgesReader, ColoursWithAndWithoutC)
{
    IgesTestEntity a = ent(110, "110,0,0,0,1,1,1;");
    // Points at the colour definition, which is second in the file and so has directory number 3.
    a.color = -3;
    IgesTestEntity b = ent(110, "110,0,0,0,1,1,1;");
    b.color = 2; // red
    IgesTestEntity c = ent(110, "110,0,0,0,1,1,1;");
    c.color = 9; // no such colour
    const std::string text = igesFile({a, ent(314, "314,1.,0.5,0.,4Hname;"), b, c});
    auto f = readIges(text, true);
    GU_Detail *gdp = f->getDetail();
    const int off = gdp->findDiffuseAttribute(GEO_PRIMITIVE_DICT);
    ASSERT_GE(off, 0);
    // Primitives follow the order of the drawable entities. The definition makes none, so
    // primitive 0 is the line at 1 and primitive 1 the line at 5. The values 1, 0.5 and 0 reach
    // the attribute unscaled.
    const float *rgb = gdp->primitives()(0)->castAttribData<float>(off);
    EXPECT_FLOAT_EQ(rgb[0], 1);
    EXPECT_FLOAT_EQ(rgb[1], 0.5f);
    EXPECT_FLOAT_EQ(rgb[2], 0);
    rgb = gdp->primitives()(1)->castAttribData<float>(off);
    EXPECT_FLOAT_EQ(rgb[0], 1);
    EXPECT_FLOAT_EQ(rgb[1], 0);
    auto g = readIges(text, false);
    EXPECT_LT(g->getDetail()->findDiffuseAttribute(GEO_PRIMITIVE_DICT), 0);
}

TEST(IgesReader, GroupsLevelsAndProperties)
{
    // After the six coordinates come a count of 0 and then a count of 1 with its pointer. Both
    // lines point at the same name property.
    IgesTestEntity l1 = ent(110, "110,0,0,0,1,0,0,0,1,3;"); // one property pointer: DE 3
    IgesTestEntity name = ent(406, "406,1,7Hmy part;", 15);
    IgesTestEntity l2 = ent(110, "110,0,0,0,0,1,0,0,1,3;");
    l2.level = 7;
    // The property and the second line share level 7 in their directory entries. The 5 in the
    // record matches no entity's level, so it cannot be what fills the group.
    IgesTestEntity lev = ent(406, "406,2,5,6Hlevel7;", 3);
    lev.level = 7;
    std::vector<IgesTestEntity> e = {l1, name, l2, lev};
    // The repeated labels test that group names stay unique, the empty one the default name, and
    // "2nd pass" a leading digit and a blank, which are not usable in a name.
    for (const char *label : {"PARTS", "PARTS", "PARTS", "", "2nd pass"})
    {
        IgesTestEntity g = ent(402, "402,1,1;", 7);
        g.label = label;
        e.push_back(g);
    }
    // Type 402 makes a group in form 7 but not in form 3, so this label must not turn up.
    IgesTestEntity badform = ent(402, "402,1,1;", 3);
    badform.label = "NOTMADE";
    e.push_back(badform);
    auto f = readIges(igesFile(e));
    GU_Detail *gdp = f->getDetail();
    GB_GroupList &groups = gdp->primitiveGroups();
    // Repeats get a number from 0 on, so the second PARTS is PARTS0. Each level in use also gives
    // an iges_level_ group.
    for (const char *n : {"PARTS", "PARTS0", "PARTS1", "igesgroup", "_2nd_pass", "my_part",
                          "level7", "iges_level_0", "iges_level_7"})
        EXPECT_NE(groups.find(n), nullptr) << n;
    EXPECT_EQ(groups.find("NOTMADE"), nullptr);
    EXPECT_EQ(groups.find("__igesdeletegroup__"), nullptr);
    // Both lines name the property, so its group holds both; level7 has just the line on that
    // level.
    EXPECT_EQ(groups.find("my_part")->entries(), 2);
    EXPECT_EQ(groups.find("level7")->entries(), 1);
    EXPECT_TRUE(groups.find("level7")->contains(gdp->primitives()(1)));
}
