// The force model at engine level: parameters, the force output, and the
// assembly over a merged cloth geometry.

#include "CloTest.h"

#include "CLO_Forces_Mix.h"
#include "CLO_Forces_Output.h"
#include "CLO_GeometryHandle.h"
#include "CLO_Matrix.h"
#include "CLO_MatrixPattern.h"
#include "CLO_MatrixPool.h"
#include "CLO_Vector.h"
#include "GB_AttributeDict.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"

#include <cmath>
#include <memory>

namespace
{
class CloMixTest : public CloTest
{
protected:
    CloMixTest() : myMix(makeAs<CLO_Forces_Mix>("CLO_Forces_Mix")) {}

    // A handle over one object made of gdp (input geometry only).
    CLO_GeometryHandle *handleFor(GU_Detail *gdp)
    {
        SIM_Object *o = newObject("cloth");
        attachGeometry(o, "InputGeometry", gdp);
        SIM_ObjectArray objs;
        objs.setCompare(SIM_ObjectArray::compareObjectId);
        objs.sortedInsert(o);
        myObject = o;
        myHandle.reset(new CLO_GeometryHandle(objs, 0, nullptr));
        return myHandle.get();
    }
    CLO_MatrixPool &pool()
    {
        return static_cast<const CLO_MatrixPattern *>(SIM_Data::castConstPointerToType(
                   myObject->getConstNamedSubData("State/MatrixPattern"), "CLO_MatrixPattern"))
            ->getPool();
    }
    static CLO_Vector positions(const GU_Detail *g)
    {
        CLO_Vector x((unsigned)g->getNumPoints());
        for (int i = 0; i < g->getNumPoints(); ++i)
        {
            const UT_Vector4 &p = g->points()(i)->getPos();
            x(i) = UT_Vector3(p.x(), p.y(), p.z());
        }
        return x;
    }
    static UT_Vector2Array materialCoords(const GU_Detail *g)
    {
        UT_Vector2Array uv;
        const int off = g->vertexAttribs().getOffset("clothuv", 12, GB_ATTRIB_FLOAT);
        for (int j = 0; j < g->getNumPrimitives(); ++j)
            for (int v = 0; v < 3; ++v)
            {
                const float *t = off >= 0 && v < g->primitives()(j)->getVertexCount()
                                     ? g->primitives()(j)->getVertex(v).castAttribData<float>(off)
                                     : nullptr;
                uv.append(t ? UT_Vector2(t[0], t[1]) : UT_Vector2(0, 0));
            }
        return uv;
    }
    static float maxNorm(const CLO_Vector &f)
    {
        float m = 0;
        for (unsigned i = 0; i < f.entries(); ++i)
            m = std::max(m, f(i).length());
        return m;
    }

    CLO_Forces_Mix *myMix;
    SIM_Object *myObject = nullptr;
    std::unique_ptr<CLO_GeometryHandle> myHandle;
};
} // namespace

TEST_F(CloMixTest, ParameterDefaults)
{
    const SIM_Options &o = myMix->getOptions();
    struct
    {
        const char *name;
        double value;
    } const defaults[] = {
        {"stretchmodel", 1},  {"shearmodel", 1},     {"bendmodel", 1},       {"dampmodel", 2},
        {"stretchstrength", 200}, {"shearstrength", 50}, {"bendstrength", 0.001},
        {"stretchdamp", 1},   {"sheardamp", 0.2},    {"benddamp", 0.0001},   {"biphasic", 1},
        {"biphasiccompress", 0.02}, {"biphasicstretch", 0.1}, {"inflate", 1}, {"curl", 0},
    };
    for (const auto &d : defaults)
        EXPECT_NEAR(o.getOptionF(d.name), d.value, 1e-9) << d.name;
    EXPECT_NE(SIM_Data::castPointerToType(myMix, "CLO_Forces"), nullptr);
}

TEST_F(CloMixTest, RestAngleWrapping)
{
    const struct
    {
        float in, out;
    } cases[] = {{190, -170}, {540, 180}, {-540, -180}, {180, 180}, {-180, -180},
                 {-190, 170}, {30, 30},   {720, 0}};
    for (const auto &c : cases)
        EXPECT_NEAR(CLO_Forces_Mix::wrapRestAngle(c.in), c.out * 0.0174532924f, 1e-6) << c.in;
}

TEST_F(CloMixTest, OutputMasksMatricesAndNetForce)
{
    CLO_GeometryHandle *h = handleFor(makeSheet(1, 1));
    ASSERT_FALSE(h->isNull());
    CLO_MatrixPool &p = pool();
    const int before = p.getNumOutstanding();
    {
        CLO_Forces_Output none(p, 0, 0, 0);
        for (const CLO_Vector &f : none.forces)
            EXPECT_EQ(f.entries(), 0u);
        EXPECT_EQ(none.dfdx, nullptr);
        EXPECT_EQ(p.getNumOutstanding(), before);
        none.clear();
        none.externalForce(1) = UT_Vector3(1, 2, 3);
        none.frictionForce(1) = UT_Vector3(0, 0, 1);
        CLO_Vector net;
        none.calcNetForce(net);
        ASSERT_EQ(net.entries(), 4u);
        EXPECT_EQ(net(1), UT_Vector3(1, 2, 4));
    }
    {
        CLO_Forces_Output all(p, 63, 1, 1);
        EXPECT_EQ(p.getNumOutstanding(), before + 2);
        all.clear();
        all.forces[2](0) = UT_Vector3(1, 0, 0);
        all.forces[5](0) = UT_Vector3(0, 1, 0);
        CLO_Vector net;
        all.calcNetForce(net);
        EXPECT_EQ(net(0), UT_Vector3(1, 1, 0));
        CLO_Forces_Output some(p, 1 << 2, 0, 0);
        some.clear();
        some.forces[2](0) = UT_Vector3(1, 0, 0);
        some.calcNetForce(net);
        EXPECT_EQ(net(0), UT_Vector3(1, 0, 0));
    }
    EXPECT_EQ(p.getNumOutstanding(), before);
}

TEST_F(CloMixTest, RigidMotionOfAFoldedSheetGivesNoForce)
{
    // A 3 x 3 sheet folded along x = 1.5 by 60 degrees and bent by 30 more
    // at x = 0.5: rest angles and rest coordinates come from this shape.
    GU_Detail *gdp = makeSheet(3, 3, 0.5f);
    for (int i = 0; i < gdp->getNumPoints(); ++i)
    {
        GEO_Point *pt = gdp->points()(i);
        const float xo = pt->getPos().x(), yo = pt->getPos().y();
        float x = xo, z = 0;
        if (xo > 0.75f)
        {
            const float d = xo - 0.75f;
            x = 0.75f + d * std::cos(1.0472f);
            z = d * std::sin(1.0472f);
        }
        if (xo < 0.25f)
        {
            const float d = 0.25f - xo;
            x = 0.25f - d * std::cos(0.5236f);
            z = -d * std::sin(0.5236f);
        }
        pt->setPos(UT_Vector3(x, yo, z));
    }
    CLO_GeometryHandle *h = handleFor(gdp);
    const GU_Detail *g = h->getGdp();
    const CLO_Vector x0 = positions(g);
    const UT_Vector2Array uv = materialCoords(g);
    // rotation about (1, 2, 2)/3 by 0.7 radians, then a translation
    UT_Vector3 axis(1, 2, 2);
    axis.normalize();
    const float a = 0.7f, ca = std::cos(a), sa = std::sin(a);
    CLO_Vector x = x0;
    for (unsigned i = 0; i < x.entries(); ++i)
    {
        const UT_Vector3 p = x0(i);
        x(i) = p * ca + axis.cross(p) * sa + axis * (axis.dot(p) * (1 - ca)) +
               UT_Vector3(3, -1, 2);
    }
    const CLO_Vector v(x.entries());
    for (int stretch = 0; stretch < 2; ++stretch)
        for (int bend = 0; bend < 2; ++bend)
            for (int shear = 0; shear < 2; ++shear)
            {
                myMix->getOptions().setOptionI("stretchmodel", stretch);
                myMix->getOptions().setOptionI("shearmodel", shear);
                myMix->getOptions().setOptionI("bendmodel", bend);
                myMix->getOptions().setOptionF("bendstrength", 1);
                CLO_Forces_Output out(pool(), 63, 1, 1);
                out.clear();
                myMix->calcSubclass(out, *h, 0, x, uv, v, false);
                EXPECT_LT(maxNorm(out.forces[0]), 2e-3) << "stretch model " << stretch;
                EXPECT_LT(maxNorm(out.forces[1]), 2e-3) << "shear model " << shear;
                // The optimal model's half-angle sine comes from 1 - cos, so a
                // flat hinge in single precision reads a few 1e-4 of angle.
                EXPECT_LT(maxNorm(out.forces[2]), bend ? 2e-3 : 2e-4) << "bend model " << bend;
                // ... and the same bend model does see a change of the fold
                myMix->getOptions().setOptionF("curl", 20);
                CLO_Forces_Output curled(pool(), 63, 0, 0);
                curled.clear();
                myMix->calcSubclass(curled, *h, 0, x, uv, v, false);
                EXPECT_GT(maxNorm(curled.forces[2]), 0.05f) << "bend model " << bend;
                myMix->getOptions().setOptionF("curl", 0);
            }
}

TEST_F(CloMixTest, AssemblyAttributesAndDamping)
{
    // Two triangles and a quad sharing points.
    GU_Detail *gdp = makeDetail({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
                                {{0, 1, 2}, {0, 2, 3}, {1, 4, 5, 2}});
    CLO_GeometryHandle *h = handleFor(gdp);
    GU_Detail *g = h->getGdp();
    ASSERT_EQ(g->getNumPrimitives(), 2);
    const UT_Vector2Array uv = materialCoords(g);
    CLO_Vector x = positions(g);
    // stretch the sheet by 10% along x
    for (unsigned i = 0; i < x.entries(); ++i)
        x(i)[0] *= 1.1f;
    CLO_Vector v(x.entries());
    v.zero();

    // Without the energy flag the energy attributes are not made.
    {
        CLO_Forces_Output out(pool(), 63, 1, 1);
        out.clear();
        myMix->calcSubclass(out, *h, 0, x, uv, v, false);
        EXPECT_EQ(g->primitiveAttribs().find("Estretch"), nullptr);
        EXPECT_EQ(g->vertexAttribs().find("Ebend"), nullptr);
        EXPECT_GT(maxNorm(out.forces[0]), 0);
    }
    // With it: Estretch of each triangle, Ebend on the hinge's vertices.
    {
        myMix->getOptions().setOptionF("curl", 10);
        CLO_Forces_Output out(pool(), 63, 1, 1);
        out.clear();
        myMix->calcSubclass(out, *h, 0, x, uv, v, true);
        const int es = g->primitiveAttribs().getOffset("Estretch", 4, GB_ATTRIB_FLOAT);
        const int eb = g->vertexAttribs().getOffset("Ebend", 4, GB_ATTRIB_FLOAT);
        ASSERT_GE(es, 0);
        ASSERT_GE(eb, 0);
        // A^2 = 1/2 for both.  (0, 1, 2) has its u axis along x: C_u =
        // A 0.1.  (0, 2, 3) has its axes along the diagonals, each
        // stretched to sqrt(1.1^2 + 1) / sqrt(2).
        const float l = std::sqrt(2.21f / 2);
        EXPECT_NEAR(*g->primitives()(0)->castAttribData<float>(es), 0.5f * 200 * 0.5f * 0.01f,
                    1e-3);
        EXPECT_NEAR(*g->primitives()(1)->castAttribData<float>(es),
                    0.5f * 200 * 2 * 0.5f * (l - 1) * (l - 1), 1e-3);
        // the shared edge 0-2 starts at vertex 2 of the first, 0 of the second
        EXPECT_GT(*g->primitives()(0)->getVertex(2).castAttribData<float>(eb), 0);
        EXPECT_GT(*g->primitives()(1)->getVertex(0).castAttribData<float>(eb), 0);
        // boundary edges: untouched
        EXPECT_EQ(*g->primitives()(0)->getVertex(0).castAttribData<float>(eb), 0);
        myMix->getOptions().setOptionF("curl", 0);
    }
    // A "stretch" of 0 on one triangle takes away its stretch alone.
    {
        const float one = 1;
        const int off = g->primitiveAttribs().append("stretch", 4, GB_ATTRIB_FLOAT, &one);
        *g->primitives()(0)->castAttribData<float>(off) = 0;
        *g->primitives()(1)->castAttribData<float>(off) = 0;
        CLO_Forces_Output out(pool(), 63, 1, 1);
        out.clear();
        myMix->calcSubclass(out, *h, 0, x, uv, v, false);
        EXPECT_EQ(maxNorm(out.forces[0]), 0);
        g->primitiveAttribs().destroy("stretch");
    }
    // Edge damping (model 2): separating points get a force along the
    // edge, approaching ones none.
    {
        CLO_Vector vs = v;
        vs(1) = UT_Vector3(1, 0, 0); // point 1 moves away from 0 along the edge
        CLO_Forces_Output out(pool(), 63, 1, 1);
        out.clear();
        myMix->calcSubclass(out, *h, 0, x, uv, vs, false);
        const UT_Vector3 f0 = out.forces[3](0);
        EXPECT_GT(f0[0], 0);
        EXPECT_NEAR(f0[1], 0, 1e-6);
        EXPECT_EQ(maxNorm(out.forces[4]), 0); // no shear damping in the edge models
        CLO_Vector va = v;
        va(1) = UT_Vector3(-1, 0, 0); // towards 0 (and 2, 4: along no other edge)
        CLO_Forces_Output out2(pool(), 63, 1, 1);
        out2.clear();
        myMix->calcSubclass(out2, *h, 0, x, uv, va, false);
        EXPECT_EQ(out2.forces[3](0), UT_Vector3(0, 0, 0));
    }
    // Damping model 0: the terms damp, the edge loop adds nothing.
    {
        myMix->getOptions().setOptionI("dampmodel", 0);
        myMix->getOptions().setOptionI("shearmodel", 0);
        CLO_Vector vs = v;
        vs(2) = UT_Vector3(0.3f, 0.2f, 0);
        CLO_Forces_Output out(pool(), 63, 1, 1);
        out.clear();
        myMix->calcSubclass(out, *h, 0, x, uv, vs, false);
        EXPECT_GT(maxNorm(out.forces[3]), 0);
        EXPECT_GT(maxNorm(out.forces[4]), 0);
        // the damping Jacobian matches the damping force, which is linear in v
        CLO_Vector fromJ;
        out.dfdv->multVec(vs, fromJ);
        CLO_Vector want = out.forces[3];
        want += out.forces[4];
        want += out.forces[5];
        for (unsigned i = 0; i < want.entries(); ++i)
            expectNear(fromJ(i), want(i), 1e-4f);
    }
}
