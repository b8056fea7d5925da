/*
 * Checks the per-element attribute storage of a GU_Detail. Appending to the point, vertex,
 * primitive or detail dictionary gives a byte offset into the data of each element, and values are
 * reached through castAttribData at that offset or through a GEO_AttributeHandle set to one
 * element. Destroying an attribute can move the ones behind it, so their offsets must be taken
 * again. Each test builds its own detail and shares no state with the others.
 */
#include "GB_Attribute.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_PrimPoly.h"
#include "UT_Quaternion.h"
#include "UT_String.h"

#include <gtest/gtest.h>

TEST(GEO_Attribute, OffsetsTypesAndDefaults)
{
    GU_Detail gdp;
    GEO_Point *p0 = gdp.insertPoint();
    const fpreal32 one = 1.5f;
    const int32 seven = 7;
    const int mass = gdp.pointAttribs().append("mass", 4, GB_ATTRIB_FLOAT, &one);
    const int id = gdp.pointAttribs().append("id", 4, GB_ATTRIB_INT, &seven);
    const int v = gdp.pointAttribs().append("v", 12, GB_ATTRIB_VECTOR, nullptr);
    // Offsets count bytes in order of appending: 4 for "mass" and 4 for "id" put "v" at 8, and its
    // 12 bytes end at 20.
    EXPECT_EQ(mass, 0);
    EXPECT_EQ(id, 4);
    EXPECT_EQ(v, 8);
    EXPECT_EQ(gdp.pointAttribs().getAllocSize(), 20);

    // Lookups match name, size and type exactly.
    EXPECT_EQ(gdp.pointAttribs().getOffset("v", 12, GB_ATTRIB_VECTOR), v);
    EXPECT_EQ(gdp.pointAttribs().getOffset("v", 12, GB_ATTRIB_FLOAT), -1);
    EXPECT_EQ(gdp.pointAttribs().getOffset("v", 8, GB_ATTRIB_VECTOR), -1);
    EXPECT_EQ(gdp.pointAttribs().getOffset("nothere", 4, GB_ATTRIB_FLOAT), -1);
    // Appending again gives the same offset; a clash fails.
    EXPECT_EQ(gdp.pointAttribs().append("mass", 4, GB_ATTRIB_FLOAT, nullptr), mass);
    EXPECT_EQ(gdp.pointAttribs().append("mass", 4, GB_ATTRIB_INT, nullptr), -1);
    // A size of 0 is refused with the same -1 as a clash.
    EXPECT_EQ(gdp.pointAttribs().append("zero", 0, GB_ATTRIB_INT, nullptr), -1);

    // The point made before the attributes has their defaults; so does a new one.
    GEO_Point *p1 = gdp.insertPoint();
    // The first offsets still hold, since the repeated and the refused appends left the layout
    // alone. "v" had a null default, which means zeros.
    for (GEO_Point *p : {p0, p1})
    {
        EXPECT_EQ(*p->castAttribData<fpreal32>(mass), 1.5f);
        EXPECT_EQ(*p->castAttribData<int32>(id), 7);
        EXPECT_EQ(*p->castAttribData<UT_Vector3>(v), UT_Vector3(0, 0, 0));
    }
}

TEST(GEO_Attribute, LayoutChangesKeepValues)
{
    GU_Detail gdp;
    GB_AttributeDict &dict = gdp.pointAttribs();
    // "a" is 4 bytes and takes only the 3; "b" is 8 bytes and takes both values.
    const fpreal32 def[2] = {3, 4};
    dict.append("a", 4, GB_ATTRIB_FLOAT, def);
    dict.append("b", 8, GB_ATTRIB_FLOAT, def);
    for (int i = 0; i < 1000; ++i)
    {
        GEO_Point *p = gdp.insertPoint();
        *p->castAttribData<fpreal32>(dict.getOffset("a", 4, GB_ATTRIB_FLOAT)) = fpreal32(i);
        // Only b[1] is written; b[0] keeps its default, so the final loop checks an untouched
        // value beside a stored one.
        p->castAttribData<fpreal32>(dict.getOffset("b", 8, GB_ATTRIB_FLOAT))[1] = fpreal32(-i);
    }
    EXPECT_TRUE(dict.destroy("a"));
    EXPECT_FALSE(dict.destroy("a"));
    // The last argument is the number of bytes to add, not the new size: 8 + 8 gives 16.
    const int boff = dict.grow("b", 8, GB_ATTRIB_FLOAT, 8);
    // "b" began at 4, behind "a", and moves to 0 once "a" is gone. The loop below reads through
    // this offset, so a wrong one must stop the test.
    ASSERT_EQ(boff, 0);
    EXPECT_EQ(dict.find("b")->getSize(), 16);
    // "c" goes in behind "b", so boff stays good although the layout changes once more.
    dict.append("c", 4, GB_ATTRIB_INT, nullptr);
    for (int i = 0; i < 1000; ++i)
    {
        const fpreal32 *b = gdp.points()(i)->castAttribData<fpreal32>(boff);
        EXPECT_EQ(b[0], 3);
        EXPECT_EQ(b[1], fpreal32(-i));
        // Widened components take the first component's default.
        EXPECT_EQ(b[2], 3);
        EXPECT_EQ(b[3], 3);
    }
    EXPECT_EQ(dict.grow("missing", 4, GB_ATTRIB_FLOAT, 4), -1);
}

TEST(GEO_Attribute, HandlesConvertAndSelectElements)
{
    GU_Detail gdp;
    GEO_Point *pt = gdp.insertPoint();
    gdp.pointAttribs().append("id", 4, GB_ATTRIB_INT, nullptr);
    gdp.pointAttribs().append("orient", 16, GB_ATTRIB_FLOAT, nullptr);
    GEO_AttributeHandle h = gdp.getPointAttribute("id");
    ASSERT_TRUE(h.isAttributeValid());
    EXPECT_FALSE(h.isFloatOrVectorAttribute());
    h.setElement(pt);
    // Writing a float to an integer attribute drops the fraction, so 12.7 reads back as 12 through
    // either getter.
    h.setF(12.7f);
    EXPECT_EQ(h.getI(), 12);
    EXPECT_EQ(h.getF(), 12.0f);
    // Out-of-range components read 0 and are not written.
    h.setI(5, 1);
    EXPECT_EQ(h.getI(1), 0);

    GEO_AttributeHandle q = gdp.getPointAttribute("orient");
    q.setElement(pt);
    q.setQ(UT_Quaternion(1, 2, 3, 4));
    EXPECT_EQ(q.getQ().w(), 4);
    // The argument is the first component to read, not a count of whole vectors: starting at 1 in
    // (1, 2, 3, 4) gives (2, 3, 4).
    EXPECT_EQ(q.getV3(1), UT_Vector3(2, 3, 4));

    EXPECT_FALSE(gdp.getPointAttribute("nothere").isAttributeValid());
    // A point handle ignores a primitive element.
    GU_PrimPoly *poly = GU_PrimPoly::build(&gdp, 3);
    GEO_AttributeHandle wrong = gdp.getPointAttribute("id");
    wrong.setElement(static_cast<const GEO_Primitive *>(poly));
    // With no element accepted the handle reads 0, whereas pt itself holds 12.
    EXPECT_EQ(wrong.getI(), 0);
}

TEST(GEO_Attribute, IndexStringsAndDetailAttributes)
{
    GU_Detail gdp;
    GU_PrimPoly *a = GU_PrimPoly::build(&gdp, 3);
    GU_PrimPoly *b = GU_PrimPoly::build(&gdp, 3);
    // An index attribute stores an integer per element that selects a string kept by the
    // attribute; -1 selects none.
    const int32 none = -1;
    ASSERT_GE(gdp.primitiveAttribs().append("name", 4, GB_ATTRIB_INDEX, &none), 0);
    GEO_AttributeHandle h = gdp.getPrimAttribute("name");
    UT_String s;
    h.setElement(a);
    EXPECT_FALSE(h.getString(s)); // default index -1
    EXPECT_TRUE(h.setString("velx"));
    h.setElement(b);
    h.setString("vely");
    h.setElement(a);
    ASSERT_TRUE(h.getString(s));
    EXPECT_STREQ(s.buffer(), "velx");
    // Strings are numbered in the order they were first set: "velx" is 0 and "vely" is 1, so index
    // 2 is past the end and gives null.
    EXPECT_EQ(h.getI(), 0);
    const GB_Attribute *attr = gdp.primitiveAttribs().find("name");
    EXPECT_EQ(attr->getIndexSize(), 2);
    EXPECT_EQ(attr->getIndex(2), nullptr);

    const fpreal32 dt = 0.04f;
    ASSERT_GE(gdp.attribs().append("timestep", 4, GB_ATTRIB_FLOAT, &dt), 0);
    GEO_AttributeHandle d = gdp.getDetailAttribute("timestep");
    // Detail attributes belong to no point or primitive, so the handle is set to the detail's own
    // data instead.
    d.setDetailElement();
    EXPECT_EQ(d.getF(), 0.04f);
    d.setF(0.5f);
    // "timestep" is the only detail attribute, so its value lies at the very start of the data.
    EXPECT_EQ(*static_cast<const fpreal32 *>(gdp.getDetailAttribData()), 0.5f);
}

TEST(GEO_Attribute, StandardAttributes)
{
    GU_Detail gdp;
    EXPECT_STREQ(GEO_Detail::getStdAttributeName(GEO_ATTRIBUTE_VELOCITY), "v");
    EXPECT_STREQ(GEO_Detail::getStdAttributeName(GEO_ATTRIBUTE_MASS), "mass");
    EXPECT_EQ(GEO_Detail::getStdAttributeName(GEO_NUM_STD_ATTRIBUTES), nullptr);

    EXPECT_EQ(gdp.findVelocityAttribute(GEO_POINT_DICT), -1);
    // The velocity lookup accepts "v" stored as 12 bytes of plain floats, and it searches only the
    // dictionary asked for.
    const int v = gdp.pointAttribs().append("v", 12, GB_ATTRIB_FLOAT, nullptr);
    EXPECT_EQ(gdp.findVelocityAttribute(GEO_POINT_DICT), v);
    EXPECT_EQ(gdp.findVelocityAttribute(GEO_VERTEX_DICT), -1);

    GU_PrimPoly *poly = GU_PrimPoly::build(&gdp, 3);
    const int cd = gdp.addDiffuseAttribute(GEO_PRIMITIVE_DICT);
    ASSERT_GE(cd, 0);
    // Adding it twice is harmless: the second call returns the existing offset. The polygon made
    // beforehand gets the default white.
    EXPECT_EQ(gdp.addDiffuseAttribute(GEO_PRIMITIVE_DICT), cd);
    EXPECT_EQ(gdp.findDiffuseAttribute(GEO_PRIMITIVE_DICT), cd);
    EXPECT_EQ(*poly->castAttribData<UT_Vector3>(cd), UT_Vector3(1, 1, 1));
    EXPECT_EQ(gdp.findDiffuseAttribute(GEO_POINT_DICT), -1);
}

TEST(GEO_Attribute, VertexRecordsFollowLayout)
{
    GU_Detail gdp;
    GU_PrimPoly *poly = GU_PrimPoly::build(&gdp, 4);
    const int uv = gdp.vertexAttribs().append("uv", 12, GB_ATTRIB_FLOAT, nullptr);
    for (int i = 0; i < 4; ++i)
        poly->getVertex(i).castAttribData<fpreal32>(uv)[0] = fpreal32(i);
    // This enlarges the vertex records behind "uv", so the offset in uv stays valid and the four
    // stored values must survive.
    gdp.vertexAttribs().append("restangle", 4, GB_ATTRIB_FLOAT, nullptr);
    poly->appendVertex(gdp.insertPoint());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(poly->getVertex(i).castAttribData<fpreal32>(uv)[0], fpreal32(i));
    // The vertex appended after both attributes starts with the default 0, not a copy of its
    // neighbour's 3.
    EXPECT_EQ(poly->getVertex(4).castAttribData<fpreal32>(uv)[0], 0);
}
