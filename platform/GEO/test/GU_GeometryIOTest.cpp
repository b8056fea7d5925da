/*
 * Checks that a GU_Detail survives saving and loading in the text and binary forms, and that
 * rejected input leaves the receiving detail as it was. The helpers build a detail rich in odd
 * values, save it to a string, load it back from bytes and compare the two details part by part.
 * Tests of bad input first put one known point into the target, then damage or cut the bytes,
 * load, and look for that point again. The global error manager is shared by all the tests, so
 * those that provoke errors clear it before they end.
 */
#include "GB_Attribute.h"
#include "GB_Group.h"
#include "GEO_Face.h"
#include "GEO_Point.h"
#include "GEO_PrimParticle.h"
#include "GD_PrimNURBCurve.h"
#include "GD_TrimFace.h"
#include "GD_TrimRegion.h"
#include "GEO_Profiles.h"
#include "GU_Detail.h"
#include "GU_PrimBezCurve.h"
#include "GU_PrimBezSurf.h"
#include "GU_PrimCircle.h"
#include "GU_PrimNURBCurve.h"
#include "GU_PrimNURBSurf.h"
#include "GU_PrimMesh.h"
#include "GU_PrimMetaBall.h"
#include "GU_PrimParticle.h"
#include "GU_PrimSphere.h"
#include "GU_PrimTube.h"
#include "GU_PrimVolume.h"
#include "GU_PrimPoly.h"
#include "GEO_ScratchDir.h"
#include "UT_ErrorManager.h"
#include "UT_IStream.h"
#include "UT_String.h"
#include "UT_Vector4.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A float of the given bits.
fpreal32
bitsFloat(uint32 bits)
{
    // Copying the bytes keeps the exact NaN pattern and avoids reading an integer through a float
    // pointer, which C++ leaves undefined.
    fpreal32 f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// One of every primitive kind beyond polygons and particles, each with
// its own settings, on the detail's first points.
void
fullShapes(GU_Detail &gdp)
{
    // The detail must already hold six points, since the mesh and the first NURBS surface index
    // points 0 to 5. The matrix is deliberately unsymmetric with a negative scale, so a loader
    // that swaps or drops entries changes the next save.
    UT_Matrix4 m(1.0f);
    m(0, 1) = 0.5f;
    m(2, 2) = -3.0f;
    GU_PrimSphereParms sp(&gdp, gdp.points()(0));
    sp.xform = m;
    GU_PrimSphere::build(sp);
    GU_PrimTubeParms tp(&gdp);
    tp.taper = 0.25f;
    GU_CapOptions caps;
    caps.lastUCap = 1;
    GU_PrimTube::build(tp, caps);
    GU_PrimTube::build(GU_PrimTubeParms(&gdp, gdp.points()(1)));
    GU_PrimCircleParms cp(&gdp, gdp.points()(2));
    cp.xform = m;
    GU_PrimCircle::build(cp);
    GU_PrimMetaBallParms mp(&gdp, gdp.points()(3));
    mp.kernel = "prman";
    mp.weight = -2.5f;
    GU_PrimMetaBall::build(mp);
    GU_PrimVolume *vol = GU_PrimVolume::build(&gdp);
    // Four values for the 2 x 1 x 2 grid. Besides the plain 1.5 there is a NaN with extra bits
    // set, an infinity, and 1e-40, which is below the smallest normal float of about 1.18e-38 and
    // is lost if subnormals are flushed to zero.
    const fpreal32 vox[4] = {1.5f, bitsFloat(0x7fc01234), -INFINITY, 1e-40f};
    vol->setVoxels(2, 1, 2, vox);
    vol->setTransform(UT_Matrix3(m));
    // Two by three gives the six vertices that the loop fills; the two numbers must keep this
    // product if either is changed.
    GU_PrimMesh *mesh = GU_PrimMesh::build(&gdp, 2, 3, GEO_PATCH_ALTTRIANGLE, 1, 0, 0);
    for (int v = 0; v < 6; ++v)
        mesh->getVertex(v).setPt(gdp.points()(v));
    GU_PrimMesh::build(&gdp, 1, 1, GEO_PATCH_ROWS, 0, 1, 1);

    GU_PrimNURBCurve *nc = GU_PrimNURBCurve::build(&gdp, 4, 3, 1, 0, 0);
    for (int v = 0; v < 4; ++v)
        nc->getVertex(v).setPt(gdp.points()(v + 1));
    nc->setRational(true);
    // A knot set by hand lets the comparison of saves notice a loader that rebuilds the knots
    // instead of reading them.
    nc->getBasis()->setKnot(2, 0.3f);
    GU_PrimBezCurve::build(&gdp, 3, 2, 1, 1);
    GU_PrimNURBSurf *ns = GU_PrimNURBSurf::build(&gdp, 3, 2, 2, 3, 0, 1, 1, 0, GEO_PATCH_TRIANGLE, 0);
    // Points are assigned in reverse, vertex 0 on point 5 and vertex 5 on point 0, so a loader
    // that merely numbers points in vertex order does not pass.
    for (int v = 0; v < 6; ++v)
        ns->getVertex(v).setPt(gdp.points()(5 - v));
    GEO_Profiles *prof = ns->profiles(1);
    prof->appendOuterLoop(0.125f, 1);
    // The trim curve is built inside the profiles, which act as a detail of their own with
    // separate points. It does not count among the primitives of gdp.
    GD_PrimNURBCurve *pc = GD_PrimNURBCurve::build(prof, 3, 3, 0, 1);
    pc->getVertex(1).getPt()->setPos(0.5f, 0.25f, 2);
    pc->setRational(true);
    GD_TrimRegion *r = prof->appendTrimRegion(7);
    // The first face runs from 0.75 down to 0.25, so its two parameters must come back in the
    // order given. The second has no curve, which the saved form has to express without a valid
    // curve number.
    r->append(new GD_TrimFace(pc, 0.75f, 0.25f));
    r->append(new GD_TrimFace(nullptr, 0, 1));
    GU_PrimNURBSurf::build(&gdp, 2, 2, 2, 2)->profiles(1); // empty profiles
    GU_PrimBezSurf::build(&gdp, 2, 4, 3, 2, 1, 0, GEO_PATCH_QUADS, 1)->setRational(true);
    // A curve whose vertex count no longer suits its basis still saves
    // and loads.
    GU_PrimNURBCurve::build(&gdp, 5, 4, 0, 1, 0)->deleteVertex(0);
}

// Every primitive kind, attribute type and class, and both group kinds.
void
fullDetail(GU_Detail &gdp)
{
    // Defaults are compared byte by byte, so 1/3, which has no exact binary form, comes back only
    // if the text carries enough digits. Nine significant digits are sufficient for a 32-bit
    // float.
    const fpreal32 cd[3] = {0.25f, 0.5f, 1.0f / 3.0f};
    const int32 id = -7;
    const int32 none = -1;
    const int32 pair[2] = {3, -4};
    const fpreal32 nrm[3] = {0, 0, 1};
    // Raw bytes chosen to upset text handling: a zero that would end a C string, the quote and
    // backslash that need escaping, and 0xff, which is negative where char is signed.
    const char mixed[5] = {1, 0, '"', '\\', char(0xff)};
    // Five characters and three zero bytes fill the whole array, matching the size of 8 given when
    // the attribute is appended.
    const char text[8] = "a b\"c";
    ASSERT_GE(gdp.pointAttribs().append("Cd", 12, GB_ATTRIB_FLOAT, cd), 0);
    ASSERT_GE(gdp.pointAttribs().append("id", 4, GB_ATTRIB_INT, &id), 0);
    ASSERT_GE(gdp.pointAttribs().append("name", 4, GB_ATTRIB_INDEX, &none), 0);
    ASSERT_GE(gdp.pointAttribs().append("N", 12, GB_ATTRIB_VECTOR, nrm, 2), 0);
    ASSERT_GE(gdp.vertexAttribs().append("uv", 12, GB_ATTRIB_FLOAT, cd), 0);
    ASSERT_GE(gdp.primitiveAttribs().append("piece", 8, GB_ATTRIB_INT, pair), 0);
    ASSERT_GE(gdp.primitiveAttribs().append("shop", 4, GB_ATTRIB_INDEX, &none), 0);
    ASSERT_GE(gdp.attribs().append("blob", 5, GB_ATTRIB_MIXED, mixed), 0);
    ASSERT_GE(gdp.attribs().append("label", 8, GB_ATTRIB_STRING, text), 0);
    // Only four bytes are asked for, so the default is the first value of cd, 0.25.
    ASSERT_GE(gdp.attribs().append("scale", 4, GB_ATTRIB_FLOAT, cd), 0);

    // Multiples of 0.1 are inexact in binary and test the digits printed. For i = 0 the second
    // coordinate is negative zero, which the == comparison of positions treats like plain zero.
    // The fourth coordinate runs from 1 to 6, so it cannot be left out as a constant 1.
    for (int i = 0; i < 6; ++i)
        gdp.insertPoint()->setPos(fpreal32(i) * 0.1f, -fpreal32(i), 1e-30f * fpreal32(i),
                                  1.0f + fpreal32(i));
    GEO_AttributeHandle h = gdp.getPointAttribute("name");
    h.setElement(gdp.points()(1));
    // Quotes, backslashes and a line break inside a value force the text writer to escape and the
    // reader to undo it. Points without a setString call keep the default of -1.
    h.setString("quote \" and \\ and\nnewline");
    h.setElement(gdp.points()(2));
    h.setString("plain");
    h = gdp.getPointAttribute("id");
    h.setElement(gdp.points()(3));
    // The largest 32-bit integer, which the number parser must accept without treating it as
    // overflow.
    h.setI(2147483647);

    GU_PrimPoly *closed = GU_PrimPoly::build(&gdp, 3, 0, 0);
    for (int k = 0; k < 3; ++k)
        closed->getVertex(k).setPt(gdp.points()(k));
    GU_PrimPoly *open = GU_PrimPoly::build(&gdp, 4, 1, 0);
    for (int k = 0; k < 3; ++k) // the last vertex keeps no point
        open->getVertex(k).setPt(gdp.points()(k + 2));
    GU_PrimParticle *part = GU_PrimParticle::build(&gdp, 0, 0);
    // Point 5 comes before point 0, so the order of the particles has to survive and not just the
    // set of points.
    part->appendParticle(gdp.points()(5));
    part->appendParticle(gdp.points()(0));
    GU_PrimPoly::build(&gdp, 0, 0, 0);

    h = gdp.getVertexAttribute("uv");
    // The handle must be bound to an element before a value is set; here it is vertex 1 of the
    // open polygon, and index 2 is the last of the three floats in uv.
    h.setElement(&open->getVertex(1));
    h.setF(-2.5f, 2);
    h = gdp.getPrimAttribute("shop");
    h.setElement(part);
    h.setString("/shop/x");
    h = gdp.getDetailAttribute("scale");
    h.setDetailElement();
    // Close to the largest finite float, about 3.4e38, so rounding on the way through text must
    // not turn it into infinity.
    h.setF(3.0e38f);

    // Members 0 and 5 are the first and last of the six points inserted above, which are the ends
    // of the index range at this stage. The second group stays without members.
    GB_Group *pg = gdp.pointGroups().newGroup("ends");
    pg->addIndex(0);
    pg->addIndex(5);
    gdp.pointGroups().newGroup("empty");
    // The 1 sets the flag that expectSameGroups reads back through isInternal. Primitives 1 and 2
    // are the open polygon and the particle system, by order of building.
    GB_Group *rg = gdp.primitiveGroups().newGroup("scratch", 1);
    rg->addIndex(1);
    rg->addIndex(2);
    // Has to follow the point loop, because the shapes refer to those points. Being last also
    // keeps the primitive numbers used in the group above unchanged.
    fullShapes(gdp);
}

// Attributes are matched by position, so their order counts too. The fatal checks on counts and
// sizes come before the loops and memcmp that rely on them, and defaults are compared as bytes so
// that NaNs and signed zeros are told apart.
void
expectSameDict(const GB_AttributeDict &a, const GB_AttributeDict &b)
{
    ASSERT_EQ(a.entries(), b.entries());
    for (int i = 0; i < a.entries(); ++i)
    {
        const GB_Attribute *x = a.getAttrib(i), *y = b.getAttrib(i);
        EXPECT_STREQ(x->getName(), y->getName());
        EXPECT_EQ(x->getType(), y->getType());
        ASSERT_EQ(x->getSize(), y->getSize());
        EXPECT_EQ(x->getTypeInfo(), y->getTypeInfo());
        EXPECT_EQ(0, std::memcmp(x->getDefault(), y->getDefault(), size_t(x->getSize())));
        ASSERT_EQ(x->getIndexSize(), y->getIndexSize());
        for (int s = 0; s < x->getIndexSize(); ++s)
            EXPECT_STREQ(x->getIndex(s), y->getIndex(s));
    }
}

// Compares one element's values attribute by attribute, using each dictionary's own offset, so
// padding between values is ignored. The count and sizes come from da alone; the two dictionaries
// therefore need to have passed expectSameDict first.
void
expectSameRecord(const GB_AttributeDict &da, const void *ra, const GB_AttributeDict &db,
                 const void *rb)
{
    for (int i = 0; i < da.entries(); ++i)
    {
        const GB_Attribute *x = da.getAttrib(i), *y = db.getAttrib(i);
        EXPECT_EQ(0, std::memcmp(static_cast<const char *>(ra) + x->getOffset(),
                                 static_cast<const char *>(rb) + y->getOffset(),
                                 size_t(x->getSize())))
            << x->getName();
    }
}

// Groups must agree in order, name, internal flag and members.
void
expectSameGroups(const GB_GroupList &a, const GB_GroupList &b)
{
    ASSERT_EQ(a.entries(), b.entries());
    std::vector<int> ma, mb;
    for (int i = 0; i < a.entries(); ++i)
    {
        EXPECT_STREQ(a(i)->getName(), b(i)->getName());
        EXPECT_EQ(a(i)->isInternal(), b(i)->isInternal());
        a(i)->getMembers(ma);
        b(i)->getMembers(mb);
        EXPECT_EQ(ma, mb);
    }
}

// Compares dictionaries before records, because the record comparison takes matching layouts for
// granted. Settings particular to a shape, such as voxels, knots or kernels, are not looked at
// here; the round-trip test covers them by comparing saves. Positions use ==, so a NaN coordinate
// would count as a difference.
void
expectSame(const GU_Detail &a, const GU_Detail &b)
{
    expectSameDict(a.pointAttribs(), b.pointAttribs());
    expectSameDict(a.vertexAttribs(), b.vertexAttribs());
    expectSameDict(a.primitiveAttribs(), b.primitiveAttribs());
    expectSameDict(a.attribs(), b.attribs());
    expectSameRecord(a.attribs(), a.getDetailAttribData(), b.attribs(), b.getDetailAttribData());
    ASSERT_EQ(a.getNumPoints(), b.getNumPoints());
    for (int i = 0; i < a.getNumPoints(); ++i)
    {
        const GEO_Point *p = a.points()(i), *q = b.points()(i);
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(p->getPos()(c), q->getPos()(c));
        expectSameRecord(a.pointAttribs(), p->getAttribData(), b.pointAttribs(),
                         q->getAttribData());
    }
    ASSERT_EQ(a.getNumPrimitives(), b.getNumPrimitives());
    for (int i = 0; i < a.getNumPrimitives(); ++i)
    {
        const GEO_Primitive *p = a.primitives()(i), *q = b.primitives()(i);
        EXPECT_EQ(p->getPrimitiveId(), q->getPrimitiveId());
        const GEO_Face *fp = dynamic_cast<const GEO_Face *>(p);
        const GEO_Face *fq = dynamic_cast<const GEO_Face *>(q);
        // Both primitives must be faces or neither, which makes fq valid wherever fp is.
        ASSERT_EQ(fp == nullptr, fq == nullptr);
        if (fp)
        {
            EXPECT_EQ(fp->isClosed(), fq->isClosed());
        }
        expectSameRecord(a.primitiveAttribs(), p->getAttribData(), b.primitiveAttribs(),
                         q->getAttribData());
        ASSERT_EQ(p->getVertexCount(), q->getVertexCount());
        for (int v = 0; v < p->getVertexCount(); ++v)
        {
            const GEO_Vertex &x = p->getVertex(v), &y = q->getVertex(v);
            // The two details own different point objects, so vertices are compared by point
            // number, with -1 for a vertex that has no point.
            EXPECT_EQ(x.getPt() ? x.getPt()->getNum() : -1, y.getPt() ? y.getPt()->getNum() : -1);
            expectSameRecord(a.vertexAttribs(), x.getAttribData(), b.vertexAttribs(),
                             y.getAttribData());
        }
    }
    expectSameGroups(a.pointGroups(), b.pointGroups());
    expectSameGroups(a.primitiveGroups(), b.primitiveGroups());
}

// Uses a non-fatal check because GoogleTest's fatal ones work only in functions returning void. On
// failure the caller gets whatever was written so far.
std::string
saved(const GU_Detail &gdp, bool binary)
{
    std::ostringstream os;
    EXPECT_TRUE(gdp.save(os, binary));
    return os.str();
}

// The length is passed explicitly since binary data contains zero bytes. Nothing tells the load
// which form it is given; it has to find out from the header.
bool
loadBytes(GU_Detail &gdp, const std::string &bytes)
{
    UT_IStream is(bytes.data(), int64(bytes.size()), UT_ISTREAM_BINARY);
    return gdp.load(is);
}

// A detail that failed loads must keep.
void
marker(GU_Detail &gdp)
{
    gdp.insertPoint()->setPos(9, 8, 7);
}

// The point count is checked fatally before point 0 is read. Zero point attributes and primitives
// show that a failed load left no half-read parts behind.
void
expectMarker(const GU_Detail &gdp)
{
    ASSERT_EQ(gdp.getNumPoints(), 1);
    EXPECT_EQ(gdp.points()(0)->getPos().x(), 9);
    EXPECT_EQ(gdp.getNumPrimitives(), 0);
    EXPECT_EQ(gdp.pointAttribs().entries(), 0);
}
} // namespace

TEST(GU_GeometryIO, RoundTripsEveryTypeInBothForms)
{
    GU_Detail src;
    fullDetail(src);
    for (bool binary : {false, true})
    {
        SCOPED_TRACE(binary ? "binary" : "text");
        // The load stops after the detail: what follows stays readable.
        const std::string bytes = saved(src, binary) + "TAIL";
        // The text form ends in a newline after its end word. The load must consume that newline
        // and no more, or the four bytes read below would not be TAIL.
        UT_IStream is(bytes.data(), int64(bytes.size()), UT_ISTREAM_BINARY);
        GU_Detail dst;
        // The old point has to vanish on success: a load that added to the detail instead of
        // replacing it would fail the point count in expectSame.
        marker(dst);
        ASSERT_TRUE(dst.load(is));
        expectSame(src, dst);
        // The primitives' own settings too: both save alike.
        EXPECT_EQ(saved(src, binary), saved(dst, binary));
        // Zero-filled with room for five, so the four bytes read end up as a terminated string.
        char tail[5] = {};
        EXPECT_EQ(is.bread(tail, 4), 4);
        EXPECT_STREQ(tail, "TAIL");
    }
}

TEST(GU_GeometryIO, EmptyDetailRoundTrips)
{
    GU_Detail src;
    for (bool binary : {false, true})
    {
        GU_Detail dst;
        marker(dst);
        ASSERT_TRUE(loadBytes(dst, saved(src, binary)));
        EXPECT_EQ(dst.getNumPoints(), 0);
        EXPECT_EQ(dst.pointAttribs().entries(), 0);
    }
}

TEST(GU_GeometryIO, TruncatedInputFailsAndKeepsTheDetail)
{
    GU_Detail src;
    fullDetail(src);
    for (bool binary : {false, true})
    {
        const std::string bytes = saved(src, binary);
        // The text form is complete once its end word is read.
        const size_t full = binary ? bytes.size() : bytes.size() - 1;
        // Tries each prefix from empty input upward. Text ends in "end" and a newline, so the
        // longest text prefix tried stops at "en"; one byte more would hold the whole word and
        // load. For binary, lacking even the last byte must fail.
        for (size_t n = 0; n < full; ++n)
        {
            GU_Detail dst;
            marker(dst);
            // Nothing is cleared inside this loop, so errors pile up. A rise in the count is
            // demanded only while fewer than 40 are held; from then on a prefix is checked for
            // failure and the kept marker alone.
            const int before = UTgetErrorManager()->getNumErrors();
            ASSERT_FALSE(loadBytes(dst, bytes.substr(0, n))) << binary << " " << n;
            expectMarker(dst);
            if (before < 40)
            {
                EXPECT_GT(UTgetErrorManager()->getNumErrors(), before);
            }
        }
        // Empties the list so that the message examined below can come only from the 100-byte
        // load.
        UTgetErrorManager()->clearAndDestroyErrors();
        // The error says where the reading stopped.
        GU_Detail dst;
        ASSERT_FALSE(loadBytes(dst, bytes.substr(0, 100)));
        UT_String msg;
        UTgetErrorManager()->getErrorMessages(msg);
        EXPECT_NE(std::string(msg.c_str()).find("bad or truncated geometry data near byte"),
                  std::string::npos)
            << msg.c_str();
        UTgetErrorManager()->clearAndDestroyErrors();
    }
}

TEST(GU_GeometryIO, CorruptTextFails)
{
    const std::string ok = "CorvaneGeometry 1 ascii\n"
                           "counts 2 1\n"
                           "attributes point 1 \"w\" 0 4 0 0.5\n"
                           "attributes vertex 0\nattributes primitive 0\n"
                           "attributes detail 0\ndetail\n"
                           "points\n0 0 0 1 1\n1 0 0 1 2\n"
                           "primitives\n1 1 2 0 1\n"
                           "pointgroups 1 \"g\" 0 2 0 1\nprimitivegroups 0\nend\n";
    // Loading the unedited text first shows that each failure below is due to its edit. In this
    // text a point is four coordinates and the value of w, and the primitive "1 1 2 0 1" reads as
    // kind, closed flag, vertex count and two point numbers.
    GU_Detail good;
    ASSERT_TRUE(loadBytes(good, ok));
    EXPECT_EQ(good.getNumPoints(), 2);
    EXPECT_EQ(good.getNumPrimitives(), 1);

    // Each edit breaks one rule. With "counts 3 1" the reader meets the word primitives where a
    // third point should start. In the group, "0 2 0 1" is flag, member count and members, so "0 2
    // 1 0" has descending members, "0 2 0 2" names a point beyond the last one, and "0 3 0 1"
    // promises one member too many.
    const struct
    {
        const char *from, *to;
    } edits[] = {
        {"CorvaneGeometry", "CorvaneGeometrx"},
        {"1 ascii", "3 ascii"},
        {"ascii", "asci"},
        {"counts 2 1", "counts -2 1"},
        {"counts 2 1", "counts 2147483647 1"},
        {"counts 2 1", "counts 99999999999 1"},
        {"counts 2 1", "counts 3 1"},
        {"\"w\" 0 4", "\"w\" 9 4"},
        {"\"w\" 0 4", "\"w\" 0 0"},
        {"\"w\" 0 4", "\"w\" 0 5000"},
        {"\"w\"", "\"\""},
        {"\"w\"", "\"w"},
        {"\"w\"", "\"\\q\""},
        {"0.5", "0.5x"},
        {"1 0 0 1 2", "1 0 0 1 two"},
        {"1 1 2 0 1", "1 1 2 0 2"},
        {"1 1 2 0 1", "1 1 2 -2 1"},
        {"1 1 2 0 1", "7 1 2 0 1"},
        {"1 1 2 0 1", "1 2 2 0 1"},
        {"1 1 2 0 1", "32768 1 2 0 1"},
        {"0 2 0 1", "0 2 1 0"},
        {"0 2 0 1", "0 2 0 2"},
        {"0 2 0 1", "0 3 0 1"},
        {"0 2 0 1", "2 2 0 1"},
        {"primitivegroups 0", "primitivegroups 1"},
        {"end", "fin"},
    };
    for (const auto &e : edits)
    {
        std::string bad = ok;
        // Replaces the first match only, so a search string must not occur earlier than the
        // intended place. For instance "0 2 0 1" is first found in the point group, not in the
        // primitive line. The check below catches a string that no longer occurs at all.
        const size_t at = bad.find(e.from);
        ASSERT_NE(at, std::string::npos) << e.from;
        bad.replace(at, std::strlen(e.from), e.to);
        GU_Detail dst;
        marker(dst);
        EXPECT_FALSE(loadBytes(dst, bad)) << e.to;
        expectMarker(dst);
    }
    UTgetErrorManager()->clearAndDestroyErrors();
}

TEST(GU_GeometryIO, CorruptBinaryFailsOrLoadsSafely)
{
    GU_Detail src;
    fullDetail(src);
    const std::string bytes = saved(src, true);
    // Every byte in turn set to 0xff and to 0x7f: the load must never read
    // out of bounds, and a failed one keeps the detail.
    for (size_t i = 0; i < bytes.size(); ++i)
        for (char c : {char(0xff), char(0x7f)})
        {
            // One byte differs per load. In the top byte of an integer, 0xff makes it negative and
            // 0x7f makes it huge. Elsewhere, as in a coordinate, the result may still be valid, so
            // success is accepted and only a failure is followed by a check.
            std::string bad = bytes;
            bad[i] = c;
            GU_Detail dst;
            marker(dst);
            if (!loadBytes(dst, bad))
                expectMarker(dst);
        }
    UTgetErrorManager()->clearAndDestroyErrors();
}

TEST(GU_GeometryIO, NonFiniteFloatsKeepTheirBits)
{
    GU_Detail src;
    // Two NaNs, the second negative with its quiet bit clear, then both infinities. Arithmetic on
    // the second could set that bit, so the values have to travel as plain bits.
    const uint32 bits[4] = {0x7fc00001, 0xffbfffff, 0x7f800000, 0xff800000};
    GEO_Point *pt = src.insertPoint();
    pt->setPos(bitsFloat(bits[0]), bitsFloat(bits[1]), bitsFloat(bits[2]), bitsFloat(bits[3]));
    const std::string text = saved(src, false);
    // In text, such values are written as # and eight hex digits, which keeps the bits that the
    // word nan would lose.
    EXPECT_NE(text.find("#7fc00001 #ffbfffff #7f800000 #ff800000"), std::string::npos);
    for (bool binary : {false, true})
    {
        GU_Detail dst;
        ASSERT_TRUE(loadBytes(dst, saved(src, binary)));
        for (int c = 0; c < 4; ++c)
        {
            uint32 got;
            const fpreal32 f = dst.points()(0)->getPos()(c);
            // Compared as integers because a NaN is unequal even to itself.
            std::memcpy(&got, &f, 4);
            EXPECT_EQ(got, bits[c]) << binary << " " << c;
        }
    }
    // Older text, and malformed bit forms.
    const std::string old = "CorvaneGeometry 1 ascii\ncounts 1 0\nattributes point 0\n"
                            "attributes vertex 0\nattributes primitive 0\nattributes detail 0\n"
                            "detail\npoints\nnan inf -inf 1\nprimitives\npointgroups 0\n"
                            "primitivegroups 0\nend\n";
    // The words nan, inf and -inf must still load under the version 1 header, though they only
    // promise the kind of value and not its bits.
    GU_Detail dst;
    ASSERT_TRUE(loadBytes(dst, old));
    EXPECT_TRUE(std::isnan(dst.points()(0)->getPos().x()));
    EXPECT_TRUE(std::isinf(dst.points()(0)->getPos().z()));
    // Seven digits, nine digits and a character that is not hexadecimal: exactly eight hex digits
    // are accepted after the #.
    for (const char *bad : {"#7fc0000", "#7fc000011", "#7fc0000g"})
    {
        std::string b = old;
        b.replace(b.find("nan"), 3, bad);
        GU_Detail d;
        EXPECT_FALSE(loadBytes(d, b)) << bad;
    }
    UTgetErrorManager()->clearAndDestroyErrors();
}

TEST(GU_GeometryIO, CorruptShapesFail)
{
    // A version 2 detail with one point and no attributes. The text of a single primitive is
    // placed between head and tail, so a primitive that reads too few or too many values runs into
    // the wrong word.
    const std::string head = "CorvaneGeometry 2 ascii\ncounts 1 1\nattributes point 0\n"
                             "attributes vertex 0\nattributes primitive 0\nattributes detail 0\n"
                             "detail\npoints\n0 0 0 1\nprimitives\n";
    const std::string tail = "\npointgroups 0\nprimitivegroups 0\nend\n";
// An empty profile detail.
#define EMPTY                                                                                      \
    " counts 0 0 attributes point 0 attributes vertex 0 attributes primitive 0 "                  \
    "attributes detail 0 detail points primitives pointgroups 0 primitivegroups 0 end "
    // A line starts with kind, flags and vertex count, and ends with the point numbers. Between
    // them a sphere has nine matrix values; a volume adds three sizes and its voxels. So "1 1 2 5
    // 6 0" is a 1 x 1 x 2 grid holding 5 and 6, on point 0. With "1 1 2 5 0" the 0 is taken as the
    // second voxel and no point number is left.
    const struct
    {
        // For a curve, "0 2 1 4 0 0 1 1 0 0" reads as rational flag, order, end flag, knot count,
        // four knots and two point numbers. Surfaces carry two such bases and then a flag for
        // profiles. In "regions 1 0 1 -1 0 1 0" the -1 means a face without a curve; 0 there is
        // refused because the empty profile has no curve to refer to.
        const char *prim;
        // Unusual is not always wrong: a volume with two huge sizes and a third of 0 has no voxels
        // to read, so it loads, and its last 0 is the point number.
        bool ok;
    } cases[] = {
        {"8192 0 1 1 0 0 0 1 0 0 0 1 0", true},
        {"8192 0 2 1 0 0 0 1 0 0 0 1 0 0", false},   // two centres
        {"8192 1 1 1 0 0 0 1 0 0 0 1 0", false},     // flags
        {"16384 1 1 1 0 0 0 1 0 0 0 1 0.5 0", true}, // capped tube
        {"16384 2 1 1 0 0 0 1 0 0 0 1 0.5 0", false},
        {"1048576 0 1 1 0 0 0 1 0 0 0 1 2 \"wyvill\" 0", true},
        {"1048576 0 1 1 0 0 0 1 0 0 0 1 2 \"other\" 0", false},
        {"1073741824 0 1 1 0 0 0 1 0 0 0 1 1 1 2 5 6 0", true},
        {"1073741824 0 1 1 0 0 0 1 0 0 0 1 1 1 2 5 0", false},          // short grid
        {"1073741824 0 1 1 0 0 0 1 0 0 0 1 -1 1 1 0", false},           // negative size
        {"1073741824 0 1 1 0 0 0 1 0 0 0 1 65536 65536 2 0", false},    // too many voxels
        {"1073741824 0 1 1 0 0 0 1 0 0 0 1 65536 65536 1 0", false},    // data missing
        {"1073741824 0 1 1 0 0 0 1 0 0 0 1 2147483647 2147483647 2147483647 0", false},
        {"1073741824 0 1 1 0 0 0 1 0 0 0 1 2147483647 2147483647 0 0", true}, // empty
        {"16 3 2 1 2 4 0 0", true},
        {"16 3 2 1 3 4 0 0", false}, // rows x columns differ from the count
        {"16 0 1 1 1 7 0", false},   // surface type
        {"16 4 1 1 1 4 0", false},   // flags
        {"2 0 2 0 2 1 4 0 0 1 1 0 0", true},
        {"2 0 2 2 2 1 4 0 0 1 1 0 0", false},   // rational flag
        {"2 0 2 0 1 1 4 0 0 1 1 0 0", false},   // order
        {"2 0 2 0 33 1 4 0 0 1 1 0 0", false},
        {"2 0 2 0 2 1 2 0 1 0 0", true},         // knots that do not suit load
        {"2 0 2 0 2 1 99999999 0 0 1 1", false}, // knots missing
        {"4 0 2 0 2 0 2 0 1 0 0", true},
        {"4 0 2 0 2 1 2 0 1 0 0", false}, // Bezier bases have no end flag
        {"32 0 1 1 1 4 0 2 0 2 0 1 2 0 2 0 1 0 0", true},
        {"32 0 1 1 1 4 0 2 0 2 0 1 2 0 2 0 1 1" EMPTY "regions 1 0 1 -1 0 1 0", true},
        {"32 0 1 1 1 4 0 2 0 2 0 1 2 0 2 0 1 1" EMPTY "regions 1 0 1 0 0 1 0", false},
        {"32 0 1 1 1 4 0 2 0 2 0 1 2 0 2 0 1 1" EMPTY "regions 1 0 1 -2 0 1 0", false},
        {"32 0 1 1 1 4 0 2 0 2 0 1 2 0 2 0 1 1" EMPTY "regions -1 0", false},
        // A profile detail holds no surfaces.
        {"32 0 1 1 1 4 0 2 0 2 0 1 2 0 2 0 1 1 counts 0 1 attributes point 0 "
         "attributes vertex 0 attributes primitive 0 attributes detail 0 detail points "
         "primitives 32 0 0 0 0 0 0 2 0 0 2 0 0 0 pointgroups 0 primitivegroups 0 end "
         "regions 0 0",
         false},
        {"32 0 1 1 1 4 0 2 0 2 0 1 2 0 2 0 1", false},
    };
#undef EMPTY
    for (const auto &c : cases)
    {
        GU_Detail dst;
        EXPECT_EQ(loadBytes(dst, head + c.prim + tail), c.ok) << c.prim;
    }
    UTgetErrorManager()->clearAndDestroyErrors();
}

TEST(GU_GeometryIO, BinaryWithoutVertexAttributes)
{
    // Vertices of such details go as blocks of point numbers.
    GU_Detail src;
    for (int i = 0; i < 5; ++i)
        src.insertPoint()->setPos(fpreal32(i), 0, 0);
    GU_PrimPoly *big = GU_PrimPoly::build(&src, 5000, 0, 0);
    // Each seventh vertex has no point and the others cycle through the five points, so empty
    // entries fall at many places among the point numbers.
    for (int v = 0; v < 5000; ++v)
        big->getVertex(v).setPt(v % 7 == 6 ? nullptr : src.points()(v % 5));
    GU_PrimPoly::build(&src, 3);
    const std::string bytes = saved(src, true);
    GU_Detail dst;
    ASSERT_TRUE(loadBytes(dst, bytes));
    expectSame(src, dst);
    // The cuts remove the last byte, reach just past the closing four bytes, land among the big
    // polygon's 20000 bytes of point numbers, and stop early at 120 bytes.
    for (size_t n : {bytes.size() - 1, bytes.size() - 5, bytes.size() / 2, size_t(120)})
    {
        GU_Detail cut;
        marker(cut);
        EXPECT_FALSE(loadBytes(cut, bytes.substr(0, n))) << n;
        expectMarker(cut);
    }
    // A point number out of range in the middle of a block.
    std::string bad = bytes;
    // Counts back from the end: 12 bytes that close the save, the small polygon's three point
    // numbers and the 12 bytes before them, then 2500 numbers of four bytes, which gives vertex
    // 2500 of the big polygon. A change to the binary layout after that vertex means this sum must
    // change too.
    const size_t at = bad.size() - 4 - 8 - 3 * 4 - 12 - 4 * 2500;
    // Four bytes of 0x7f make 2139062143 in either byte order, far above the five points present.
    for (int k = 0; k < 4; ++k)
        bad[at + size_t(k)] = char(0x7f);
    GU_Detail d;
    marker(d);
    EXPECT_FALSE(loadBytes(d, bad));
    expectMarker(d);
    UTgetErrorManager()->clearAndDestroyErrors();
}

TEST(GU_GeometryIO, BinaryRecordsMixingBytesAndWords)
{
    // Raw-byte values between word values in point, vertex and primitive
    // records, on vertices of polygons short and long and of a sphere.
    GU_Detail src;
    const char tag[3] = {'a', char(0x80), 0};
    const fpreal32 one[3] = {1, 1, 1};
    const int32 pair[2] = {5, -6};
    // The order of these calls fixes the record layout that the code below writes to by number: f
    // at byte 0 and tag at byte 4 of a point, w at byte 0 and uv at byte 4 of a vertex. The two
    // bytes of w therefore leave a gap before uv.
    ASSERT_GE(src.pointAttribs().append("f", 4, GB_ATTRIB_FLOAT, one), 0);
    ASSERT_GE(src.pointAttribs().append("tag", 3, GB_ATTRIB_MIXED, tag), 0);
    ASSERT_GE(src.pointAttribs().append("pair", 8, GB_ATTRIB_INT, pair), 0);
    ASSERT_GE(src.vertexAttribs().append("w", 2, GB_ATTRIB_MIXED, tag), 0);
    ASSERT_GE(src.vertexAttribs().append("uv", 12, GB_ATTRIB_FLOAT, one), 0);
    ASSERT_GE(src.primitiveAttribs().append("flag", 1, GB_ATTRIB_MIXED, tag), 0);
    for (int i = 0; i < 9; ++i)
    {
        GEO_Point *pt = src.insertPoint();
        pt->setPos(fpreal32(i), -fpreal32(i), 0.5f, 1 + fpreal32(i));
        *pt->castAttribData<fpreal32>(0) = fpreal32(i) * 0.25f;
        pt->castAttribData<char>(4)[1] = char(i);
    }
    GU_PrimPoly::build(&src, 3, 0, 0);
    GU_PrimPoly::build(&src, 7, 1, 0);
    GU_PrimSphere::build(GU_PrimSphereParms(&src, src.points()(8)));
    for (int p = 0; p < src.getNumPrimitives(); ++p)
    {
        GEO_Primitive *prim = src.primitives()(p);
        *prim->castAttribData<char>(0) = char('x' + p);
        for (int v = 0; v < prim->getVertexCount(); ++v)
        {
            GEO_Vertex &vtx = prim->getVertex(v);
            // The sphere keeps the point it was built on. The modulo stays within points 0 to 7,
            // leaving point 8 to the sphere; vertex 6 of the second polygon gets (18 + 1) % 8 = 3.
            if (prim->getPrimitiveId() == GEOPRIMPOLY)
                vtx.setPt(src.points()((v * 3 + p) % 8));
            // Vertex counts stay below 16, so the value differs for each vertex of the detail:
            // vertex 6 of primitive 1 gets 22, and the sphere's vertex 0 gets 32.
            vtx.castAttribData<char>(0)[0] = char(v + 16 * p);
            // Vertex 0 receives negative zero, and as records are compared by bytes its sign has
            // to survive.
            vtx.castAttribData<fpreal32>(4)[2] = -fpreal32(v);
        }
    }
    const std::string bytes = saved(src, true);
    GU_Detail dst;
    ASSERT_TRUE(loadBytes(dst, bytes));
    expectSame(src, dst);
    EXPECT_EQ(saved(dst, true), bytes);
    for (size_t n : {bytes.size() - 5, bytes.size() / 2, bytes.size() / 3})
    {
        GU_Detail cut;
        marker(cut);
        EXPECT_FALSE(loadBytes(cut, bytes.substr(0, n))) << n;
        expectMarker(cut);
    }
    UTgetErrorManager()->clearAndDestroyErrors();
}

TEST(GU_GeometryIO, FilesByNameChooseTheirForm)
{
    GEO_ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    GU_Detail src;
    fullDetail(src);
    struct Case
    {
        // With binary at 0 the extension decides, in upper or lower case, and a name without one
        // gives text. A 1 asks for binary whatever the name, as b.geo shows. The load afterwards
        // must go by the content, since b.geo then holds binary data.
        const char *name;
        int binary;
        const char *head;
    };
    const Case cases[] = {{"a.geo", 0, "CorvaneGeometry 2 ascii\n"},
                          {"a.bgeo", 0, "CorvaneGeometry 2 binary\n"},
                          {"b.BGEO", 0, "CorvaneGeometry 2 binary\n"},
                          {"b.geo", 1, "CorvaneGeometry 2 binary\n"},
                          {"noext", 0, "CorvaneGeometry 2 ascii\n"}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir.path(c.name);
        // The calls that take a file name return 0 for success and -1 for failure, unlike the
        // stream versions, which return true or false.
        ASSERT_EQ(src.save(path.c_str(), c.binary), 0);
        const std::string bytes = GEO_ScratchDir::read(path);
        EXPECT_EQ(bytes.compare(0, std::strlen(c.head), c.head), 0);
        GU_Detail dst;
        marker(dst);
        ASSERT_EQ(dst.load(path.c_str()), 0);
        expectSame(src, dst);

        // A truncated file fails and keeps what was there.
        GEO_ScratchDir::write(path, bytes.substr(0, bytes.size() - 3));
        GU_Detail cut;
        marker(cut);
        // Cleared just before the load so that the path searched for below can only come from this
        // failure.
        UTgetErrorManager()->clearAndDestroyErrors();
        EXPECT_EQ(cut.load(path.c_str()), -1);
        expectMarker(cut);
        UT_String msg;
        UTgetErrorManager()->getErrorMessages(msg);
        EXPECT_NE(std::string(msg.c_str()).find(path), std::string::npos) << msg.c_str();
    }

    // Missing files and folders fail with an error and change nothing.
    GU_Detail gdp;
    marker(gdp);
    UTgetErrorManager()->clearAndDestroyErrors();
    EXPECT_EQ(gdp.load(dir.path("missing.bgeo").c_str()), -1);
    // Another extension leads to another reader, which must report a missing file in the same way.
    EXPECT_EQ(gdp.load(dir.path("missing.obj").c_str()), -1);
    EXPECT_EQ(gdp.load(""), -1);
    expectMarker(gdp);
    EXPECT_EQ(src.save(dir.path("no/such/dir.geo").c_str()), -1);
    // Three loads and one save have failed since the errors were cleared, and each has to leave at
    // least one error.
    EXPECT_GE(UTgetErrorManager()->getNumErrors(), 4);
    // The name picks the reader: an OBJ mesh loads only under an OBJ name.
    const std::string mesh = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    GEO_ScratchDir::write(dir.path("mesh.obj"), mesh);
    GEO_ScratchDir::write(dir.path("mesh.geo"), mesh);
    EXPECT_EQ(gdp.load(dir.path("mesh.geo").c_str()), -1);
    expectMarker(gdp);
    // The same detail still holds the marker, so a count of 3 points rather than 4 shows that the
    // OBJ reader replaces the old content.
    ASSERT_EQ(gdp.load(dir.path("mesh.obj").c_str()), 0);
    EXPECT_EQ(gdp.getNumPoints(), 3);
    EXPECT_EQ(gdp.getNumPrimitives(), 1);
    UTgetErrorManager()->clearAndDestroyErrors();
}
