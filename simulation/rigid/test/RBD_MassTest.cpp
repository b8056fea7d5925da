#include "RbdTest.h"

#include "GB_AttributeDict.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_SDF.h"
#include "RBD_Object.h"
#include "RBD_State.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "UT_BoundingBox.h"
#include "UT_Matrix3.h"
#include "UT_VoxelArray.h"

#include <cmath>

namespace
{
void
expectNear(const UT_DMatrix3 &a, const UT_DMatrix3 &b, double tol = 1e-4)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a(r, c), b(r, c), tol) << r << "," << c;
}

void
expectNear(const UT_Matrix3 &a, const UT_DMatrix3 &b, double tol = 1e-4)
{
    expectNear(UT_DMatrix3(a), b, tol);
}

// The tensor per unit mass about pivot of unit point masses, computed here
// from its definition.
UT_DMatrix3
pointMassTensor(const std::vector<UT_Vector3> &masses, const UT_Vector3 &pivot)
{
    UT_DMatrix3 t;
    for (const UT_Vector3 &m : masses)
    {
        const UT_Vector3 r = m - pivot;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                t(i, j) += (i == j ? r.length2() : 0.0) - double(r[i]) * r[j];
    }
    return t * (1.0 / double(masses.size()));
}

const std::vector<UT_Vector3> theCubeFaceCentres = {{0.5f, 0.5f, 0}, {0.5f, 0.5f, 1},
                                                    {0.5f, 0, 0.5f}, {0.5f, 1, 0.5f},
                                                    {0, 0.5f, 0.5f}, {1, 0.5f, 0.5f}};
} // namespace

class RBD_MassTest : public RbdTest
{
protected:
    RBD_Object *withGeometry(GU_Detail *gdp, const char *name = "obj")
    {
        SIM_Object *obj = newObject(name);
        attachGeometry(obj, gdp);
        return new RBD_Object(nullptr, obj);
    }
    static void setDensity(GU_Detail *gdp, fpreal32 d)
    {
        const int off = gdp->pointAttribs().append("density", 4, GB_ATTRIB_FLOAT, nullptr);
        for (int i = 0; i < gdp->points().entries(); ++i)
            *gdp->points()(i)->castAttribData<fpreal32>(off) = d;
    }
};

TEST_F(RBD_MassTest, CubeOfSixSquares)
{
    for (fpreal32 density : {0.0f, 2.0f})
    {
        GU_Detail *gdp = makeCubeSquares();
        if (density > 0)
            setDensity(gdp, density);
        RBD_Object *r = withGeometry(gdp, density > 0 ? "dense" : "plain");
        r->state->getOptions().setOptionF("density", 123); // not used on geometry
        r->state->updatePhysicalValues(r, nullptr, r->geometry, false);
        const SIM_Options &o = r->state->getOptions();
        EXPECT_FLOAT_EQ(o.getOptionF("mass"), density > 0 ? 12.0f : 6.0f);
        // the pivot moves to the centre and the body stays where it was
        expectNear(o.getOptionV3("p"), UT_Vector3(0.5f, 0.5f, 0.5f));
        expectNear(o.getOptionV3("t"), UT_Vector3(0, 0, 0));
        expectNear(o.getOptionM3("itensor"),
                   pointMassTensor(theCubeFaceCentres, UT_Vector3(0.5f, 0.5f, 0.5f)));
        EXPECT_FALSE(o.getOptionB("computemass"));
        EXPECT_FALSE(o.getOptionB("computecom"));
        EXPECT_FALSE(o.getOptionB("computeinertialtensor"));
    }
}

TEST_F(RBD_MassTest, RequestsMadeAfterServedOnesAreServedToo)
{
    RBD_Object *r = withGeometry(makeCubeSquares());
    SIM_Options &o = r->state->getOptions();
    r->state->updatePhysicalValues(r, nullptr, r->geometry, false);
    ASSERT_FLOAT_EQ(o.getOptionF("mass"), 6.0f);
    // no request: a mass set by hand stays
    o.setOptionF("mass", 99);
    r->state->updatePhysicalValues(r, nullptr, r->geometry, false);
    EXPECT_FLOAT_EQ(o.getOptionF("mass"), 99.0f);
    // a request by name: the six unit squares again
    o.setOptionB("computemass", true);
    r->state->updatePhysicalValues(r, nullptr, r->geometry, false);
    EXPECT_FLOAT_EQ(o.getOptionF("mass"), 6.0f);
    EXPECT_FALSE(o.getOptionB("computemass"));
    // requests that come with all options at once
    o.setOptionF("mass", 99);
    r->state->updatePhysicalValues(r, nullptr, r->geometry, false);
    SIM_Options all;
    all.setOptionB("computemass", true);
    all.setOptionB("computecom", true);
    all.setOptionV3("p", UT_Vector3(0, 0, 0));
    all.setOptionV3("t", UT_Vector3(0, 0, 0));
    o = all;
    r->state->updatePhysicalValues(r, nullptr, r->geometry, false);
    EXPECT_FLOAT_EQ(o.getOptionF("mass"), 6.0f);
    expectNear(o.getOptionV3("p"), UT_Vector3(0.5f, 0.5f, 0.5f));
}

TEST_F(RBD_MassTest, BoundingBoxTensor)
{
    const UT_DMatrix3 expect(52.0 / 12, 0, 0, 0, 40.0 / 12, 0, 0, 0, 20.0 / 12);
    // geometry: a 2 x 4 x 6 box of points, whatever the pivot
    GU_Detail *gdp = makeDetail({{1, 1, 1}, {3, 5, 7}, {1, 5, 1}}, {{0, 1, 2}, {0, 2, 1}});
    RBD_Object *r = withGeometry(gdp);
    r->state->getOptions().setOptionI("computeinertialtensortype", 1);
    UT_DMatrix3 t;
    for (const UT_Vector3 &pivot : {UT_Vector3(0, 0, 0), UT_Vector3(10, -3, 2)})
    {
        r->state->computeInertialTensorFromGeometry(t, pivot, r->geometry);
        expectNear(t, expect);
    }
    // volume: the field's box
    GU_SDF sdf;
    UT_BoundingBox box;
    box.initBounds(UT_Vector3(-1, -2, -3), UT_Vector3(1, 2, 3));
    sdf.initEmpty(box, 4, 4, 4);
    r->state->computeInertialTensorFromSDF(t, UT_Vector3(5, 5, 5), &sdf);
    expectNear(t, expect);
}

TEST_F(RBD_MassTest, EmptyVolumeUsesAVoxelSphere)
{
    // voxels of diameter 0.2, every one outside: no enclosed volume
    const fpreal32 a = 0.2f / std::sqrt(3.0f);
    GU_SDF sdf;
    UT_BoundingBox box;
    box.initBounds(UT_Vector3(0, 0, 0), UT_Vector3(2 * a, 2 * a, 2 * a));
    sdf.initEmpty(box, 2, 2, 2);
    sdf.getVoxelArray()->constant(1.0f);
    ASSERT_EQ(sdf.computeVolume(), 0.0f);
    ASSERT_NEAR(sdf.getVoxelDiameter(), 0.2f, 1e-6f);
    RBD_State *s = makeState();
    s->getOptions().setOptionF("density", 500);
    EXPECT_NEAR(s->computeMassFromSDF(&sdf), 500 * 4.0 / 3.0 * M_PI * 0.001, 1e-4);
}

TEST_F(RBD_MassTest, OnePrimitiveUsesItsVertices)
{
    // a single square: point masses at its corners, not one at its centre
    GU_Detail *gdp = makeDetail({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, {{0, 1, 2, 3}});
    RBD_Object *r = withGeometry(gdp);
    UT_DMatrix3 t;
    r->state->computeInertialTensorFromGeometry(t, UT_Vector3(0, 0, 0), r->geometry);
    expectNear(t, UT_DMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 2));
}

TEST_F(RBD_MassTest, CompoundOfTwoCubes)
{
    RBD_Object *parent = withGeometry(makeCubeSquares(), "parent");
    RBD_Object *child = withGeometry(makeCubeSquares(), "child");
    child->state->getOptions().setOptionV3("t", UT_Vector3(3, 0, 0));
    parent->addGlueSubObject(child);
    child->state->updatePhysicalValues(child, nullptr, child->geometry, false);
    parent->state->updatePhysicalValues(parent, nullptr, parent->geometry, false);

    const SIM_Options &o = parent->state->getOptions();
    EXPECT_FLOAT_EQ(o.getOptionF("mass"), 12.0f);
    expectNear(o.getOptionV3("p"), UT_Vector3(2, 0.5f, 0.5f));
    expectNear(o.getOptionV3("t") + o.getOptionV3("p"), UT_Vector3(2, 0.5f, 0.5f));
    // the compound's tensor is that of all twelve squares about the centre
    std::vector<UT_Vector3> all = theCubeFaceCentres;
    for (const UT_Vector3 &c : theCubeFaceCentres)
        all.push_back(c + UT_Vector3(3, 0, 0));
    expectNear(o.getOptionM3("itensor"), pointMassTensor(all, UT_Vector3(2, 0.5f, 0.5f)));
}

TEST_F(RBD_MassTest, DegenerateAndSkipped)
{
    // every mass 0: the own centre is the pivot and the tensor the identity
    RBD_Object *parent = newRecord("p"), *child = newRecord("c");
    parent->addGlueSubObject(child);
    child->state->getOptions().setOptionF("mass", 0);
    child->state->getOptions().setOptionV3("t", UT_Vector3(4, 0, 0));
    child->state->getOptions().setOptionM3("itensor", UT_Matrix3(3.0f));
    parent->state->updatePhysicalValues(parent, nullptr, nullptr, false);
    const SIM_Options &o = parent->state->getOptions();
    EXPECT_FLOAT_EQ(o.getOptionF("mass"), 0.0f);
    expectNear(o.getOptionV3("p"), UT_Vector3(0, 0, 0));
    expectNear(o.getOptionM3("itensor"), UT_DMatrix3(1.0));

    // an object the solver is not working on is left alone
    RBD_Object *idle = newRecord("idle");
    idle->object->setSolveState(SIM_Object::SIM_SOLVESTATE_DONE);
    idle->state->updatePhysicalValues(idle, nullptr, nullptr, false);
    EXPECT_TRUE(idle->state->getOptions().getOptionB("computemass"));
    EXPECT_FLOAT_EQ(idle->state->getOptions().getOptionF("mass"), 1.0f);
}

TEST_F(RBD_MassTest, RigidMotionFit)
{
    const UT_Vector3 centre(1, 2, 3), w(0.3f, -1.2f, 0.7f);
    UT_Vector3Array x, v;
    const UT_Vector3 pts[] = {{0, 0, 0}, {2, 1, 0}, {1, 4, 2}, {-1, 2, 5}, {3, 3, 3}};
    for (const UT_Vector3 &p : pts)
    {
        x.append(p);
        v.append(cross(w, p - centre));
    }
    UT_Vector3 vel, angvel;
    RBD_State::projectRigidMotion(vel, angvel, centre, x, v);
    expectNear(angvel, w, 1e-4f);
    expectNear(vel, UT_Vector3(0, 0, 0), 1e-4f);

    // only the shorter length counts: a wild extra velocity is ignored
    v.append(UT_Vector3(100, 100, 100));
    RBD_State::projectRigidMotion(vel, angvel, centre, x, v);
    expectNear(angvel, w, 1e-4f);

    // one point: its velocity, no spin
    UT_Vector3Array one, onev;
    one.append(UT_Vector3(5, 5, 5));
    onev.append(UT_Vector3(1, -2, 3));
    RBD_State::projectRigidMotion(vel, angvel, centre, one, onev);
    expectNear(vel, UT_Vector3(1, -2, 3));
    expectNear(angvel, UT_Vector3(0, 0, 0));
}

TEST_F(RBD_MassTest, InheritVelocityFromPoints)
{
    // the cube's points spin about its centre and drift; the state takes
    // that rigid motion once.  Deliberate: the fit is about the pivot's
    // world position, as the points are, not about the object-space pivot,
    // so a translated body gets no spurious drift.
    GU_Detail *gdp = makeCubeSquares();
    const int off = gdp->pointAttribs().append("v", 12, GB_ATTRIB_VECTOR, nullptr);
    const UT_Vector3 w(0, 0, 2), drift(1, 0, 0), centre(0.5f, 0.5f, 0.5f);
    for (int i = 0; i < gdp->points().entries(); ++i)
    {
        GEO_Point *pt = gdp->points()(i);
        const UT_Vector3 vel = drift + cross(w, UT_Vector3(pt->getPos()) - centre);
        fpreal32 *v = pt->castAttribData<fpreal32>(off);
        v[0] = vel.x();
        v[1] = vel.y();
        v[2] = vel.z();
    }
    RBD_Object *r = withGeometry(gdp);
    SIM_Options &o = r->state->getOptions();
    o.setOptionB("inheritvelocity", true);
    o.setOptionV3("t", UT_Vector3(10, 0, 0));
    r->state->updatePhysicalValues(r, nullptr, r->geometry, false);
    EXPECT_FALSE(o.getOptionB("inheritvelocity"));
    expectNear(o.getOptionV3("vel"), drift, 1e-4f);
    expectNear(o.getOptionV3("angvel"), UT_Vector3(0, 0, fpreal32(2 * 180 / M_PI)), 1e-2f);
}
