#include "GB_Attribute.h"
#include "GB_Group.h"
#include "GEO_Face.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_ObjIO.h"
#include "UT_ErrorManager.h"
#include "UT_IStream.h"
#include "UT_Vector4.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace
{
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

const float *
vtxFloats(const GU_Detail &gdp, int prim, int v, const char *name)
{
    const GB_Attribute *a = gdp.vertexAttribs().find(name);
    return a ? gdp.primitives()(prim)->getVertex(v).castAttribData<float>(a->getOffset())
             : nullptr;
}

void
expectSameMesh(const GU_Detail &a, const GU_Detail &b)
{
    ASSERT_EQ(a.getNumPoints(), b.getNumPoints());
    for (int i = 0; i < a.getNumPoints(); ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(a.points()(i)->getPos()(c), b.points()(i)->getPos()(c));
    ASSERT_EQ(a.getNumPrimitives(), b.getNumPrimitives());
    for (int i = 0; i < a.getNumPrimitives(); ++i)
    {
        const GEO_Face *fa = dynamic_cast<const GEO_Face *>(a.primitives()(i));
        const GEO_Face *fb = dynamic_cast<const GEO_Face *>(b.primitives()(i));
        ASSERT_TRUE(fa && fb);
        EXPECT_EQ(fa->isClosed(), fb->isClosed());
        ASSERT_EQ(fa->getVertexCount(), fb->getVertexCount());
        for (int v = 0; v < fa->getVertexCount(); ++v)
        {
            EXPECT_EQ(fa->getVertex(v).getPt()->getNum(), fb->getVertex(v).getPt()->getNum());
            for (const char *name : {"uv", "N"})
            {
                const float *x = vtxFloats(a, i, v, name), *y = vtxFloats(b, i, v, name);
                ASSERT_TRUE(x && y) << name;
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(x[c], y[c]) << name << " prim " << i << " vertex " << v;
            }
        }
        for (const char *g : {"bottom", "side"})
            EXPECT_EQ(a.primitiveGroups().find(g)->containsIndex(i),
                      b.primitiveGroups().find(g)->containsIndex(i));
    }
}
} // namespace

TEST(GU_ObjIO, ReadsEveryVertexFormAndGroups)
{
    GU_Detail gdp;
    ASSERT_TRUE(loadObj(gdp, theTetra));
    ASSERT_EQ(gdp.getNumPoints(), 4);
    EXPECT_EQ(gdp.points()(3)->getPos().w(), 2);
    ASSERT_EQ(gdp.getNumPrimitives(), 5);
    // Face 1 uses points 1, 2, 4 with uvs 1, 2, 4 and normal 2.
    const GEO_Primitive *f1 = gdp.primitives()(1);
    EXPECT_EQ(f1->getVertex(2).getPt()->getNum(), 3);
    EXPECT_EQ(vtxFloats(gdp, 1, 2, "uv")[2], 0.25f);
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
    EXPECT_EQ(side->entries(), 4);
    EXPECT_FALSE(side->containsIndex(4));
}

TEST(GU_ObjIO, MeshRoundTrips)
{
    GU_Detail first;
    ASSERT_TRUE(loadObj(first, theTetra));
    std::ostringstream os;
    ASSERT_TRUE(GU_ObjIO::save(first, os));
    GU_Detail second;
    second.insertPoint();
    ASSERT_TRUE(loadObj(second, os.str())) << os.str();
    expectSameMesh(first, second);
}

TEST(GU_ObjIO, PointAttributesExportAsShared)
{
    GU_Detail gdp;
    ASSERT_TRUE(loadObj(gdp, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"));
    const float uv[3] = {0.5f, 0.25f, 0};
    ASSERT_GE(gdp.pointAttribs().append("uv", 12, GB_ATTRIB_FLOAT, uv), 0);
    std::ostringstream os;
    ASSERT_TRUE(GU_ObjIO::save(gdp, os));
    EXPECT_NE(os.str().find("f 1/1 2/2 3/3\n"), std::string::npos) << os.str();
    GU_Detail back;
    ASSERT_TRUE(loadObj(back, os.str()));
    EXPECT_EQ(vtxFloats(back, 0, 2, "uv")[1], 0.25f);
}

TEST(GU_ObjIO, BadInputFailsAndKeepsTheDetail)
{
    const std::string bad[] = {
        "v 0 0 0\nf 0\n",          "v 0 0 0\nf 2\n",         "v 0 0 0\nf -2\n",
        "v 0 0 0\nf 1/1\n",        "v 0 0 0\nvn 0 0 1\nf 1//2\n", "v 0 0\n",
        "v 0 0 0 1 5\n",           "v 0 x 0\n",             "vt\n",
        "v 0 0 0\nf\n",            "v 0 0 0\nf 1/\n",        "v 0 0 0\nf 99999999999999999999\n",
        "v 0 0 0\nf 1/1/1/1\n",    std::string("v 0 0 0\0\n", 10),
    };
    for (const std::string &text : bad)
    {
        GU_Detail gdp;
        gdp.insertPoint()->setPos(9, 9, 9);
        EXPECT_FALSE(loadObj(gdp, text)) << text;
        ASSERT_EQ(gdp.getNumPoints(), 1);
        EXPECT_EQ(gdp.points()(0)->getPos().x(), 9);
        EXPECT_EQ(gdp.getNumPrimitives(), 0);
    }
    UTgetErrorManager()->clearAndDestroyErrors();
}
