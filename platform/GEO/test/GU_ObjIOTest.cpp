/*
 * Tests GU_ObjIO by loading OBJ text into a GU_Detail and checking the points, faces, groups and
 * attributes that result. The round trip tests go further: they save the detail, load the saved
 * text into a second detail and compare the two value for value. Most text reaches the loader
 * through a stream in memory, while one test goes through files on disk. Refused input reports its
 * line number through the global error manager, so a test that reads a message needs the manager
 * cleared of older ones first.
 */
#include "GB_Attribute.h"
#include "GB_Group.h"
#include "GEO_Face.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_ObjIO.h"
#include "GU_ConvertParms.h"
#include "GU_PrimSphere.h"
#include "GEO_ScratchDir.h"
#include "UT_BoundingBox.h"
#include "UT_ErrorManager.h"
#include "UT_IStream.h"
#include "UT_String.h"
#include "UT_Vector4.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <ctime>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Passes the length along with the pointer, so a NUL byte inside the text reaches the loader
// instead of ending the input early.
bool
loadObj(GU_Detail &gdp, const std::string &text)
{
    UT_IStream is(text.data(), int64(text.size()), UT_ISTREAM_ASCII);
    return GU_ObjIO::load(gdp, is);
}

// A tetrahedron with a normal and a uv per corner, two faces per group,
// written with every vertex form and relative indices.
const char theTetra[] = "# tetrahedron\n"
                        "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1 2\n"
                        "vt 0 0\nvt 1 0\nvt 0 1\nvt 0.5 0.5 0.25\n"
                        "vn 0 0 -1\nvn 0 -1 0\nvn -1 0 0\nvn 0.577 0.577 0.577\n"
                        "g bottom side\n"
                        "f 1/1/1 3/3/1 2/2/1\n"
                        "f -4/-4/-3 -3/-3/-3 -1/-1/-3\n"
                        "g side\r\n"
                        "f 1//3 4//3 3//3\n"
                        "s off\nusemtl x\n"
                        "f 2/2 3/3 4/4\n"
                        "g\n"
                        "l 1 4\n";

// Looks the attribute up by name on each call and returns the corner's floats at its offset, or
// null when the detail has no such vertex attribute. Tests that index the result directly rely on
// the attribute being there.
const float *
vtxFloats(const GU_Detail &gdp, int prim, int v, const char *name)
{
    const GB_Attribute *a = gdp.vertexAttribs().find(name);
    return a ? gdp.primitives()(prim)->getVertex(v).castAttribData<float>(a->getOffset())
             : nullptr;
}

// Uses exact float equality, so a round trip passes only if the written text holds enough digits
// to give back each value. A failed ASSERT returns from this helper but does not end the test that
// called it. Callers must name groups that exist in both details, as the pointers from find are
// used directly.
void
expectSameMesh(const GU_Detail &a, const GU_Detail &b,
               std::initializer_list<const char *> groups = {"bottom", "side"})
{
    ASSERT_EQ(a.getNumPoints(), b.getNumPoints());
    for (int i = 0; i < a.getNumPoints(); ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(a.points()(i)->getPos()(c), b.points()(i)->getPos()(c));
    // The counts are asserted before the loop because it indexes both details with the count of a.
    ASSERT_EQ(a.getNumPrimitives(), b.getNumPrimitives());
    for (int i = 0; i < a.getNumPrimitives(); ++i)
    {
        const GEO_Face *fa = dynamic_cast<const GEO_Face *>(a.primitives()(i));
        const GEO_Face *fb = dynamic_cast<const GEO_Face *>(b.primitives()(i));
        // The cast gives null for a primitive that is not a GEO_Face, so both meshes must consist
        // of faces.
        ASSERT_TRUE(fa && fb);
        EXPECT_EQ(fa->isClosed(), fb->isClosed());
        ASSERT_EQ(fa->getVertexCount(), fb->getVertexCount());
        for (int v = 0; v < fa->getVertexCount(); ++v)
        {
            // Compares point numbers, not pointers, as each detail has its own points.
            EXPECT_EQ(fa->getVertex(v).getPt()->getNum(), fb->getVertex(v).getPt()->getNum());
            for (const char *name : {"uv", "N"})
            {
                // A missing attribute gives null and stops the comparison, so both meshes need uv
                // and N on their vertices, three floats each.
                const float *x = vtxFloats(a, i, v, name), *y = vtxFloats(b, i, v, name);
                ASSERT_TRUE(x && y) << name;
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(x[c], y[c]) << name << " prim " << i << " vertex " << v;
            }
        }
        for (const char *g : groups)
            EXPECT_EQ(a.primitiveGroups().find(g)->containsIndex(i),
                      b.primitiveGroups().find(g)->containsIndex(i));
    }
}
// A cube as modelling programs write it: object, material and smoothing
// lines, shared texture coordinates and normals, quads.
const char theCube[] = "# Exported cube\n"
                       "mtllib cube.mtl\n"
                       "o Cube\n"
                       "v 1.000000 1.000000 -1.000000\nv 1.000000 -1.000000 -1.000000\n"
                       "v 1.000000 1.000000 1.000000\nv 1.000000 -1.000000 1.000000\n"
                       "v -1.000000 1.000000 -1.000000\nv -1.000000 -1.000000 -1.000000\n"
                       "v -1.000000 1.000000 1.000000\nv -1.000000 -1.000000 1.000000\n"
                       "vt 0.625000 0.500000\nvt 0.875000 0.500000\nvt 0.875000 0.750000\n"
                       "vt 0.625000 0.750000\nvt 0.375000 0.750000\nvt 0.625000 1.000000\n"
                       "vt 0.375000 1.000000\nvt 0.375000 0.000000\nvt 0.625000 0.000000\n"
                       "vt 0.625000 0.250000\nvt 0.375000 0.250000\nvt 0.125000 0.500000\n"
                       "vt 0.375000 0.500000\nvt 0.125000 0.750000\n"
                       "vn 0.0000 1.0000 0.0000\nvn 0.0000 0.0000 1.0000\n"
                       "vn -1.0000 0.0000 0.0000\nvn 0.0000 -1.0000 0.0000\n"
                       "vn 1.0000 0.0000 0.0000\nvn 0.0000 0.0000 -1.0000\n"
                       "usemtl Material\n"
                       "s off\n"
                       "g top\n"
                       "f 1/1/1 5/2/1 7/3/1 3/4/1\n"
                       "g sides\n"
                       "f 4/5/2 3/4/2 7/6/2 8/7/2\n"
                       "f 8/8/3 7/9/3 5/10/3 6/11/3\n"
                       "f 2/13/5 1/1/5 3/4/5 4/5/5\n"
                       "f 6/11/6 5/10/6 1/1/6 2/13/6\n"
                       "g bottom\n"
                       "f 6/12/4 2/13/4 4/5/4 8/14/4\n";

} // namespace

// The detail counts from 0 and OBJ from 1, so point 4 of the text is points()(3) here.
TEST(GU_ObjIO, ReadsEveryVertexFormAndGroups)
{
    GU_Detail gdp;
    ASSERT_TRUE(loadObj(gdp, theTetra));
    ASSERT_EQ(gdp.getNumPoints(), 4);
    EXPECT_EQ(gdp.points()(3)->getPos().w(), 2);
    // Four "f" lines and one "l" line make five primitives, numbered in the order of the text.
    ASSERT_EQ(gdp.getNumPrimitives(), 5);
    // Face 1 uses points 1, 2, 4 with uvs 1, 2, 4 and normal 2.
    const GEO_Primitive *f1 = gdp.primitives()(1);
    EXPECT_EQ(f1->getVertex(2).getPt()->getNum(), 3);
    EXPECT_EQ(vtxFloats(gdp, 1, 2, "uv")[2], 0.25f);
    // Normal -3 counts back from the four read so far: 4 - 3 + 1 = 2, which is "0 -1 0".
    EXPECT_EQ(vtxFloats(gdp, 1, 0, "N")[1], -1);
    // p//n leaves uv at 0; p/t leaves N at 0.
    EXPECT_EQ(vtxFloats(gdp, 2, 0, "uv")[0], 0);
    EXPECT_EQ(vtxFloats(gdp, 2, 0, "N")[0], -1);
    EXPECT_EQ(vtxFloats(gdp, 3, 0, "N")[2], 0);
    EXPECT_EQ(gdp.vertexAttribs().find("N")->getType(), GB_ATTRIB_VECTOR);
    EXPECT_FALSE(dynamic_cast<const GEO_Face *>(gdp.primitives()(4))->isClosed());

    const GB_Group *bottom = gdp.primitiveGroups().find("bottom");
    const GB_Group *side = gdp.primitiveGroups().find("side");
    ASSERT_TRUE(bottom && side);
    EXPECT_EQ(bottom->entries(), 2);
    // Faces 0 and 1 come from the line that names both groups, 2 and 3 from the line "g side".
    // That line ends in CRLF, so the carriage return must not become part of the name.
    EXPECT_EQ(side->entries(), 4);
    // The bare "g" ends the membership, so the polyline after it is in no group.
    EXPECT_FALSE(side->containsIndex(4));
}

TEST(GU_ObjIO, MeshRoundTrips)
{
    GU_Detail first;
    ASSERT_TRUE(loadObj(first, theTetra));
    std::ostringstream os;
    ASSERT_TRUE(GU_ObjIO::save(first, os));
    GU_Detail second;
    // The extra point shows that a load replaces what the detail held: if it were kept, second
    // would have 5 points against 4.
    second.insertPoint();
    ASSERT_TRUE(loadObj(second, os.str())) << os.str();
    expectSameMesh(first, second);
}

TEST(GU_ObjIO, PointAttributesExportAsShared)
{
    GU_Detail gdp;
    ASSERT_TRUE(loadObj(gdp, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"));
    const float uv[3] = {0.5f, 0.25f, 0};
    // 12 is the size of three floats in bytes. The points exist already and are not written to
    // afterwards, so the default value is what gets exported.
    ASSERT_GE(gdp.pointAttribs().append("uv", 12, GB_ATTRIB_FLOAT, uv), 0);
    std::ostringstream os;
    ASSERT_TRUE(GU_ObjIO::save(gdp, os));
    // Each corner's uv number equals its point number, as a point attribute has one value per
    // point.
    EXPECT_NE(os.str().find("f 1/1 2/2 3/3\n"), std::string::npos) << os.str();
    GU_Detail back;
    ASSERT_TRUE(loadObj(back, os.str()));
    // The uv comes back as a vertex attribute; 0.25 is the second float of the default above.
    EXPECT_EQ(vtxFloats(back, 0, 2, "uv")[1], 0.25f);
}

TEST(GU_ObjIO, BadInputFailsAndKeepsTheDetail)
{
    // Among these are index 0, indices past either end (2 and -2 with one point), a uv or normal
    // that was never given, and twenty nines, which do not fit in 64 bits. The two strings with an
    // explicit length carry a NUL byte, at which the plain constructor would stop.
    const std::string bad[] = {
        "v 0 0 0\nf 0\n",          "v 0 0 0\nf 2\n",         "v 0 0 0\nf -2\n",
        "v 0 0 0\nf 1/1\n",        "v 0 0 0\nvn 0 0 1\nf 1//2\n", "v 0 0\n",
        "v 0 0 0 1 5\n",           "v 0 x 0\n",             "vt\n",
        "v 0 0 0\nf\n",            "v 0 0 0\nf 1/\n",        "v 0 0 0\nf 99999999999999999999\n",
        "v 0 0 0\nf 1/1/1/1\n",    std::string("v 0 0 0\0\n", 10),
        "v 0 0 0 1 2 3 4\n",      "vn 0 0 1 0\n",          "vt 0 0 0 0\n",
        "v 0 0 0\nf +-1\n",        "v 0 0 0\nf -\n",         "v 0 0 0\nf 1//\n",
        std::string("# note\0\n", 8),
    };
    for (const std::string &text : bad)
    {
        GU_Detail gdp;
        // This point must be all that is left after the refusal, even where good lines come before
        // the bad one, as in "v 0 0 0\nf 0\n". A loader that filled the detail line by line would
        // fail here.
        gdp.insertPoint()->setPos(9, 9, 9);
        EXPECT_FALSE(loadObj(gdp, text)) << text;
        ASSERT_EQ(gdp.getNumPoints(), 1);
        EXPECT_EQ(gdp.points()(0)->getPos().x(), 9);
        EXPECT_EQ(gdp.getNumPrimitives(), 0);
    }
    // Drops the messages of the refused loads above, so the text searched below comes from the
    // next load.
    UTgetErrorManager()->clearAndDestroyErrors();
    GU_Detail gdp;
    EXPECT_FALSE(loadObj(gdp, "# ok\nv 0 0 0\n\nf 1 2\n"));
    UT_String msg;
    UTgetErrorManager()->getErrorMessages(msg);
    EXPECT_NE(std::string(msg.c_str()).find("bad OBJ data on line 4"), std::string::npos)
        << msg.c_str();
    UTgetErrorManager()->clearAndDestroyErrors();
}

TEST(GU_ObjIO, ModelledCubeRoundTripsThroughFiles)
{
    GU_Detail cube;
    ASSERT_TRUE(loadObj(cube, theCube));
    ASSERT_EQ(cube.getNumPoints(), 8);
    ASSERT_EQ(cube.getNumPrimitives(), 6);
    // Faces 1 to 4 follow "g sides"; face 0 is the top and face 5 the bottom.
    EXPECT_EQ(cube.primitiveGroups().find("sides")->entries(), 4);
    // The right face: uv 13 and normal 5 at its first corner.
    EXPECT_EQ(vtxFloats(cube, 3, 0, "uv")[1], 0.5f);
    EXPECT_EQ(vtxFloats(cube, 3, 0, "N")[0], 1);
    UT_BoundingBox box;
    ASSERT_TRUE(cube.getBBox(&box));
    EXPECT_EQ(box.xmin(), -1);
    EXPECT_EQ(box.zmax(), 1);

    GEO_ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    // The capitals check that the file format is found from the extension whatever its case; the
    // second save below uses small letters.
    const std::string path = dir.path("cube.OBJ");
    // Saving and loading by path return 0 for success, while GU_ObjIO returns true.
    ASSERT_EQ(cube.save(path.c_str()), 0);
    // Starting with "v " shows that OBJ text was written, with no header before the points.
    EXPECT_EQ(GEO_ScratchDir::read(path).compare(0, 2, "v "), 0);
    GU_Detail back;
    ASSERT_EQ(back.load(path.c_str()), 0);
    expectSameMesh(cube, back, {"top", "sides", "bottom"});
    // Saving what was loaded gives the same file.
    const std::string again = dir.path("again.obj");
    ASSERT_EQ(back.save(again.c_str()), 0);
    EXPECT_EQ(GEO_ScratchDir::read(path), GEO_ScratchDir::read(again));
}

TEST(GU_ObjIO, ConvertedSphereRoundTrips)
{
    // A polygon sphere of a few hundred faces with a normal and a uv per
    // corner, its upper half in a group.
    GU_Detail gdp;
    GU_PrimSphereParms sp(&gdp);
    sp.xform.scale(2.0f, 1.5f, 1.0f);
    GU_PrimSphere::build(sp);
    GU_ConvertParms parms;
    parms.setLOD(3, 3, 3);
    // The face count is checked as well, so that a coarse conversion cannot make the later
    // comparison trivial.
    ASSERT_EQ(gdp.convert(parms), 1);
    ASSERT_GT(gdp.getNumPrimitives(), 200);
    const float zero[3] = {0, 0, 0};
    // append returns the offset that castAttribData needs, so both attributes must be added before
    // the loop writes through n and uv.
    const int n = gdp.vertexAttribs().append("N", 12, GB_ATTRIB_VECTOR, zero);
    const int uv = gdp.vertexAttribs().append("uv", 12, GB_ATTRIB_FLOAT, zero);
    GB_Group *upper = gdp.primitiveGroups().newGroup("upper");
    // This group stays empty. Empty groups are not written, which is why the loaded detail has no
    // "never".
    gdp.primitiveGroups().newGroup("never");
    for (int i = 0; i < gdp.getNumPrimitives(); ++i)
    {
        GEO_Primitive *prim = gdp.primitives()(i);
        if (prim->getBaryCenter().y() > 0)
            upper->addIndex(i);
        for (int v = 0; v < prim->getVertexCount(); ++v)
        {
            GEO_Vertex &vtx = prim->getVertex(v);
            const UT_Vector4 &p = vtx.getPt()->getPos();
            float *nv = vtx.castAttribData<float>(n);
            // The points lie on an ellipsoid around the origin, so len is not 0.
            const float len = std::sqrt(p.x() * p.x() + p.y() * p.y() + p.z() * p.z());
            nv[0] = p.x() / len;
            nv[1] = p.y() / len;
            nv[2] = p.z() / len;
            float *t = vtx.castAttribData<float>(uv);
            t[0] = std::atan2(p.z(), p.x());
            // 1.5 is the y scale given to the sphere, which brings this value into the range -1 to
            // 1.
            t[1] = p.y() / 1.5f;
        }
    }
    std::ostringstream os;
    ASSERT_TRUE(GU_ObjIO::save(gdp, os));
    GU_Detail back;
    ASSERT_TRUE(loadObj(back, os.str()));
    expectSameMesh(gdp, back, {"upper"});
    EXPECT_EQ(back.primitiveGroups().find("never"), nullptr);
    UT_BoundingBox a, b;
    gdp.getBBox(&a);
    back.getBBox(&b);
    EXPECT_EQ(a.xmax(), b.xmax());
    EXPECT_EQ(a.ymin(), b.ymin());
}

namespace
{
// Returns the line number from the first matching message, or -1 if there is none. It then clears
// the manager, since an older message left there would be found before a newer one.
int
msgLine()
{
    UT_String msg;
    UTgetErrorManager()->getErrorMessages(msg);
    UTgetErrorManager()->clearAndDestroyErrors();
    const char *at = std::strstr(msg.c_str(), "bad OBJ data on line ");
    // The text searched for has 21 characters, so at + 21 is where the number starts; atoi stops
    // at the first character after it that is not a digit.
    return at ? std::atoi(at + 21) : -1;
}
} // namespace

TEST(GU_ObjIO, VertexColoursBecomeCdAndRoundTrip)
{
    GU_Detail gdp;
    // Six numbers are x y z r g b and four are x y z w. Only points 0 and 2 carry a colour.
    ASSERT_TRUE(loadObj(gdp, "v 0 0 0 0.5 0.25 1\nv 1 0 0\nv 0 1 0 1 0 0\nv 2 2 2 3\n"
                             "f 1 2 3\n"));
    ASSERT_EQ(gdp.getNumPoints(), 4);
    const int cd = gdp.findDiffuseAttribute(GEO_POINT_DICT);
    ASSERT_GE(cd, 0);
    // Once one point has a colour, those without get white, here points 1 and 3.
    const float want[4][3] = {{0.5f, 0.25f, 1}, {1, 1, 1}, {1, 0, 0}, {1, 1, 1}};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(gdp.points()(i)->castAttribData<float>(cd)[c], want[i][c]) << i;
    EXPECT_EQ(gdp.points()(0)->getPos().w(), 1);
    EXPECT_EQ(gdp.points()(2)->getPos().x(), 0);
    EXPECT_EQ(gdp.points()(3)->getPos().w(), 3);

    // Colours are written back as "v x y z r g b"; a point with a w keeps
    // its w and leaves its colour out (OBJ has no line with both).
    std::ostringstream os;
    ASSERT_TRUE(GU_ObjIO::save(gdp, os));
    const std::string points = "v 0 0 0 0.5 0.25 1\nv 1 0 0 1 1 1\nv 0 1 0 1 0 0\nv 2 2 2 3\n";
    // Compares just the start of the output, because the faces follow the points.
    EXPECT_EQ(os.str().compare(0, points.size(), points), 0) << os.str();
    GU_Detail back;
    ASSERT_TRUE(loadObj(back, os.str()));
    const int bcd = back.findDiffuseAttribute(GEO_POINT_DICT);
    ASSERT_GE(bcd, 0);
    // Stops after the three points whose saved lines hold a colour.
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(back.points()(i)->castAttribData<float>(bcd)[c], want[i][c]) << i;

    // No colour on any point: no attribute.
    GU_Detail plain;
    ASSERT_TRUE(loadObj(plain, "v 0 0 0\n"));
    EXPECT_LT(plain.findDiffuseAttribute(GEO_POINT_DICT), 0);
}

namespace
{
// Only the difference between two calls on the same thread has a meaning.
double
threadSeconds()
{
    timespec ts;
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // For example, 2 s and 500000000 ns give 2.5.
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}
} // namespace

TEST(GU_ObjIO, ManyGroupsLoadAndSaveInLinearTime)
{
    // One "g" line of 12,000 names over a few faces, then 6,000 groups of
    // one face each.  A lookup by scanning every group takes many seconds.
    const int nwide = 12000, nsingle = 6000;
    // The text ends in a bare "g", and the loop adds the names to that same line.
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\ng";
    for (int i = 0; i < nwide; ++i)
        text += " w" + std::to_string(i);
    text += "\nf 1 2 3\nf 1 3 2\nl 1 2\n";
    // The three primitives of the wide groups come first, so group "s" + i holds face 3 + i.
    for (int i = 0; i < nsingle; ++i)
        text += "g s" + std::to_string(i) + "\nf 1 2 3\n";

    // CPU time of this thread, so a loaded machine does not count.
    const double t0 = threadSeconds();
    GU_Detail gdp;
    ASSERT_TRUE(loadObj(gdp, text));
    std::ostringstream os;
    ASSERT_TRUE(GU_ObjIO::save(gdp, os));
    GU_Detail back;
    ASSERT_TRUE(loadObj(back, os.str()));
    // Covers two loads and one save; the text was built before the clock was read.
    const double secs = threadSeconds() - t0;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Sanitizers slow the code down, so their builds get a wider limit.
    EXPECT_LT(secs, 10.0);
#else
    EXPECT_LT(secs, 2.0);
#endif

    ASSERT_EQ(back.getNumPrimitives(), 3 + nsingle);
    ASSERT_EQ(back.primitiveGroups().entries(), nwide + nsingle);
    EXPECT_EQ(back.primitiveGroups().find("w0")->entries(), 3);
    EXPECT_EQ(back.primitiveGroups().find("w11999")->entries(), 3);
    // Face 3 is the one in s0: a new "g" line replaces the groups named before it.
    EXPECT_FALSE(back.primitiveGroups().find("w7")->containsIndex(3));
    const GB_Group *last = back.primitiveGroups().find("s5999");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->entries(), 1);
    // s5999 holds face 3 + 5999 = 6002, which is 2 + nsingle.
    EXPECT_TRUE(last->containsIndex(2 + nsingle));
    // The wide line is written once, for its three faces.
    const std::string out = os.str();
    const size_t wide = out.find("g w0 w1 w2 ");
    ASSERT_NE(wide, std::string::npos);
    // Starting at wide + 1 skips the match already found, so npos means there is no second one.
    EXPECT_EQ(out.find("g w0 ", wide + 1), std::string::npos);
    // Names keep their order, and a "g" line appears only where the membership changes: the three
    // wide primitives follow one another with nothing between them.
    EXPECT_NE(out.find(" w11999\nf 1 2 3\nf 1 3 2\nl 1 2\ng s0\nf 1 2 3\ng s1\n"),
              std::string::npos);
}

TEST(GU_ObjIO, NumbersReadAsStrtofAndStrtollReadThem)
{
    // Random decimals of every length and exponent, halfway cases between
    // neighbouring floats, and the edges: each x must have the bits strtof
    // gives the word.
    std::mt19937 rng(20261217);
    // 16777217 is 2^24 + 1, halfway between two floats, and rounds to the even 16777216; 16777219
    // rounds up to 16777220. Half the smallest float is about 7.006e-46, so 7e-46 becomes 0 and
    // 7.1e-46 becomes that smallest float.
    std::vector<std::string> words = {
        "0", "-0", "1", ".5", "5.", "-.5", "1e5", "1E+5", "1e-5", "00012.5000", "+1.5",
        "0x1p3", "-0X1.8P-2", "inf", "-Infinity", "nan", "3.4028235e38", "3.4028236e38",
        "3.5e38", "1e39", "-1e39", "1e-38", "1.17549435e-38", "1e-40", "1.4e-45", "7e-46",
        "7.1e-46", "1e-50", "0.000000000000000000000000000000000000000000001401298464324817",
        "123456789012345678901234567890", "0.1", "0.2", "0.3", "16777217", "16777219",
        "3.14159265358979323846264338327950288419716939937510582097494459"};
    // The generator has a fixed seed, so a failing word turns up again in the next run.
    for (int i = 0; i < 30000; ++i)
    {
        std::string w = rng() % 4 ? "" : "-";
        // A point of 0 gives a word such as ".25". A point equal to digits is not reached by the
        // loop, so that word has no decimal point.
        const int digits = 1 + int(rng() % 20), point = int(rng() % (digits + 1));
        for (int d = 0; d < digits; ++d)
        {
            if (d == point)
                w += '.';
            w += char('0' + rng() % 10);
        }
        // About one word in three gets an exponent, from 0 - 50 = -50 to 89 - 50 = 39.
        if (rng() % 3 == 0)
            w += "e" + std::to_string(int(rng() % 90) - 50);
        words.push_back(w);
    }
    for (int i = 0; i < 5000; ++i)
    {
        // The exact midpoint of two neighbouring floats, and just off it.
        uint32_t bits = rng() % 0x7f7fffff;
        // bits is at most 0x7f7ffffe, so after the increment it is at most 0x7f7fffff, the largest
        // finite float. Neither a nor b can be infinite or NaN.
        float a, b;
        std::memcpy(&a, &bits, 4);
        // For floats that are not negative, the next bit pattern is the next larger float.
        ++bits;
        std::memcpy(&b, &bits, 4);
        char buf[128];
        // The sum is taken in double, which holds the midpoint exactly; a float would round it to
        // one of the neighbours.
        std::snprintf(buf, sizeof(buf), "%.60g", (double(a) + double(b)) / 2);
        words.push_back(buf);
        // Nine digits round the midpoint, so this word can fall on either side of it.
        std::snprintf(buf, sizeof(buf), "%.9g", (double(a) + double(b)) / 2);
        words.push_back(buf);
    }
    // One line per word makes word i the x of point i.
    std::string text;
    for (const std::string &w : words)
        text += "v " + w + " 0 0\n";
    GU_Detail gdp;
    ASSERT_TRUE(loadObj(gdp, text));
    ASSERT_EQ(gdp.getNumPoints(), int(words.size()));
    for (size_t i = 0; i < words.size(); ++i)
    {
        const float want = std::strtof(words[i].c_str(), nullptr);
        const float got = gdp.points()(int(i))->getPos().x();
        // Compares bytes because == takes 0 and -0 as equal and a NaN as different from itself.
        EXPECT_EQ(std::memcmp(&want, &got, 4), 0) << words[i] << " " << got << " " << want;
    }

    // Words strtof takes only in part are refused.
    for (const char *w : {"1e", ".", "-", "1.5.5", "1,5", "--1", "+-1", "0x", "1e+", "nan("})
    {
        GU_Detail bad;
        // The two zeros keep the count of numbers right, so the word alone causes the refusal.
        // From "1.5.5", for example, strtof would take 1.5 and leave ".5".
        EXPECT_FALSE(loadObj(bad, std::string("v ") + w + " 0 0\n")) << w;
    }
    UTgetErrorManager()->clearAndDestroyErrors();

    // Indices as strtoll reads them: a sign, leading zeros, long words.
    GU_Detail faces;
    // With three points read, -1 is point 3. Both faces therefore name points 1, 2 and 3 in order,
    // and corner v must have point number v.
    ASSERT_TRUE(loadObj(faces, "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n"
                               "f +1 0002 -1\nf 1/01/-1 2/+1/1 000000000000000000000003//1\n"));
    ASSERT_EQ(faces.getNumPrimitives(), 2);
    for (int p = 0; p < 2; ++p)
        for (int v = 0; v < 3; ++v)
            EXPECT_EQ(faces.primitives()(p)->getVertex(v).getPt()->getNum(), v);
}

TEST(GU_ObjIO, LinesAcrossReadBlocksAndTheirNumbers)
{
    // Points with lines of many lengths, CRLF lines, no final newline.
    std::string text;
    std::vector<float> xs;
    for (int i = 0; text.size() < 200000; ++i)
    {
        const float x = float(i) / 7;
        char buf[64];
        std::snprintf(buf, sizeof(buf), "%.9g", double(x));
        // Puts 0 to 36 extra spaces after x and ends each fifth line, starting with the first, in
        // CRLF.
        text += std::string("v ") + buf + std::string(size_t(i % 37), ' ') + " 0 0" +
                (i % 5 ? "\n" : "\r\n");
        // The expected value is read from the printed text, so the rounding of "%.9g" is in both
        // sides of the comparison.
        xs.push_back(std::strtof(buf, nullptr));
    }
    text += "v 1 2 3";
    xs.push_back(1);
    GU_Detail gdp;
    ASSERT_TRUE(loadObj(gdp, text));
    ASSERT_EQ(gdp.getNumPoints(), int(xs.size()));
    for (size_t i = 0; i < xs.size(); ++i)
        ASSERT_EQ(gdp.points()(int(i))->getPos().x(), xs[i]) << i;
    EXPECT_EQ(gdp.points()(int(xs.size()) - 1)->getPos().z(), 3);

    // The stream is read in blocks of 1 MiB: a long comment puts the end of
    // the first block at each byte of "v 1 2 3\n" in turn.
    for (size_t d = 0; d <= 8; ++d)
    {
        // The comment and its newline take 2^20 - d bytes, so the first block ends d bytes into "v
        // 1 2 3\n": after "v 1" when d is 3, after the newline when d is 8.
        const std::string lines = std::string(size_t(1 << 20) - d - 1, '#') + "\nv 1 2 3\nv 4 5 6";
        GU_Detail cut;
        ASSERT_TRUE(loadObj(cut, lines)) << d;
        ASSERT_EQ(cut.getNumPoints(), 2) << d;
        EXPECT_EQ(cut.points()(0)->getPos().z(), 3) << d;
        EXPECT_EQ(cut.points()(1)->getPos().x(), 4) << d;
        UTgetErrorManager()->clearAndDestroyErrors();
        EXPECT_FALSE(loadObj(cut, lines + "\nv 0 x 0\n")) << d;
        EXPECT_EQ(msgLine(), 4) << d;
        // Index 0 is bad, and the missing final newline must not change the line number.
        EXPECT_FALSE(loadObj(cut, lines + "\nf 1 2 0")) << d;
        EXPECT_EQ(msgLine(), 4) << d;
    }

    // A line over 16 MiB is refused at its number; one of 16 MiB is read.
    std::string huge = "v 0 0 0\n#";
    huge.append(size_t(1) << 24, 'x');
    huge += "\nv 1 1 1\n";
    EXPECT_FALSE(loadObj(gdp, huge));
    EXPECT_EQ(msgLine(), 2);
    // The refused load leaves the points of the earlier one in place.
    EXPECT_EQ(gdp.getNumPoints(), int(xs.size()));
    // Bytes 0 to 7 are "v 0 0 0\n" and byte 8 is "#", so this takes out one "x" and leaves a line
    // of exactly 2^24 bytes.
    huge.erase(9, 1);
    EXPECT_TRUE(loadObj(gdp, huge));
    EXPECT_EQ(gdp.getNumPoints(), 2);
}
