/*
 * Checks the vortex force, which drives points around curves carrying orbit attributes, and the
 * guide circles that show those orbits. Most force tests attach a curve, sample at myP and compare
 * with hand-worked vectors; two others compare a whole set with point-by-point evaluation, bit for
 * bit. The guide tests build the circles into a fresh detail and read them back as Circle records.
 * Options set through myOptions belong to the force itself and affect both sides, while guide
 * takes display options separately. Attributes have to be added after a curve's points exist,
 * since floatAttrib fills only the points it finds.
 */
#include "ForceTestUtil.h"
#include "SimDataTest.h"

#include "GB_AttributeDict.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_DetailHandleAutoReadLock.h"
#include "GU_PrimNURBCurve.h"
#include "GU_PrimPoly.h"
#include "SIM_Force.h"
#include "SIM_ForceVortex.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_Options.h"
#include "UT_ThreadedAlgorithm.h"

#include <cmath>
#include <cstring>
#include <random>

namespace
{
// Reaches the guide hook with options of the test's choosing.
struct VortexGuide : SIM_ForceVortex
{
    // A protected member may be named through the derived class, and the member pointer then
    // applies to a plain SIM_ForceVortex. The force therefore never has to be a VortexGuide.
    static void build(const SIM_ForceVortex &force, const SIM_RootData &root,
                      const SIM_Options &options, const GU_DetailHandle &gdh)
    {
        UT_DMatrix4 xform(1.0);
        (force.*(&VortexGuide::buildGuideGeometrySubclass))(root, options, gdh, &xform, 0);
    }
};

// One guide primitive as read back from the detail. A colour of -1 in all components means that
// the detail has no diffuse attribute.
struct Circle
{
    UT_Vector3 myCenter, myNormal, myColor;
    fpreal32 myRadius;
    int myPoints;
};
} // namespace

class SIM_ForceVortexTest : public SimDataTest
{
protected:
    // myForce and myVortex are two views of the same data. myOptions points at its live options,
    // so a change applies from the next evaluation or guide.
    SIM_ForceVortexTest()
    {
        myObject = newObject();
        SIM_Data *d = make("SIM_ForceVortex");
        myForce = static_cast<SIM_Force *>(SIM_Data::castPointerToType(d, "SIM_Force"));
        myVortex = static_cast<SIM_ForceVortex *>(SIM_Data::castPointerToType(d, "SIM_ForceVortex"));
        myOptions = &myVortex->getOptions();
    }

    // Attaches a detail as the force's curve geometry.
    SIM_Geometry *attach(GU_Detail *gdp)
    {
        SIM_Geometry *g = static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(
            myForce->createNamedSubData("Geometry", "SIM_GeometryCopy", 0), "SIM_Geometry"));
        g->setOwnGeometry(gdp);
        return g;
    }
    // An open polyline through the points.
    static GU_Detail *polyline(const std::vector<UT_Vector3> &pts, bool closed = false)
    {
        GU_Detail *gdp = new GU_Detail();
        // Starts without points, as the loop appends the vertices itself. The third argument is 1
        // for an open polygon.
        GU_PrimPoly *poly = GU_PrimPoly::build(gdp, 0, closed ? 0 : 1, 0);
        for (const UT_Vector3 &p : pts)
        {
            GEO_Point *pt = gdp->insertPoint();
            pt->setPos(p);
            poly->appendVertex(pt);
        }
        return gdp;
    }
    static void floatAttrib(GU_Detail *gdp, const char *name, fpreal32 value)
    {
        const fpreal32 def = 0;
        // The size is in bytes, 4 for one float. The returned offset is what reaches the value in
        // each point.
        const int off = gdp->pointAttribs().append(name, 4, GB_ATTRIB_FLOAT, &def);
        for (int i = 0; i < gdp->getNumPoints(); ++i)
            *gdp->points()(i)->castAttribData<fpreal32>(off) = value;
    }
    // A vortex line from (0, 0, 0) to (0, 0, 1) with orbit radius 1 and orbit speed 2.
    static GU_Detail *example()
    {
        GU_Detail *gdp = polyline({{0, 0, 0}, {0, 0, 1}});
        floatAttrib(gdp, "orbitrad", 1);
        floatAttrib(gdp, "orbitvel", 2);
        return gdp;
    }
    // The outputs start at 7, so an expected zero shows that the evaluation wrote it and did not
    // merely return early.
    UT_Vector3 force(const UT_Vector3 &p, const UT_Vector3 &v = UT_Vector3(0, 0, 0),
                     fpreal32 m = 1, UT_Vector3 *torque = nullptr)
    {
        UT_Vector3 f(7, 7, 7), t(7, 7, 7);
        myForce->getForce(*myObject, p, v, UT_Vector3(0, 0, 0), m, f, t);
        if (torque)
            *torque = t;
        return f;
    }
    std::vector<Circle> guide(const SIM_Options *options = nullptr)
    {
        GU_DetailHandle gdh;
        gdh.allocateAndSet(new GU_Detail(), true);
        // without a node the framework hands over the item's own options, so
        // the guide parameters' defaults are set here
        SIM_Options defaults;
        const PRM_Template *tpl =
            SIM_ForceVortex::getForceVortexDopDescription()->getGuideTemplates();
        for (; !tpl->isTerminator(); ++tpl)
            defaults.setOptionFromTemplateDefault(*tpl);
        // Options passed by the caller replace the defaults entirely instead of being merged with
        // them, so keys left out are missing for the hook.
        VortexGuide::build(*myVortex, *myObject, options ? *options : defaults, gdh);
        std::vector<Circle> out;
        // The read lock is taken only after the build, which has to write to the same detail.
        GU_DetailHandleAutoReadLock gdp(gdh);
        // The offset is negative when no colour attribute exists, which the loop turns into -1
        // components.
        const int cd = gdp->findDiffuseAttribute(GEO_PRIMITIVE_DICT);
        for (int i = 0; i < gdp->getNumPrimitives(); ++i)
        {
            const GEO_Primitive *prim = gdp->primitives()(i);
            Circle c;
            c.myPoints = prim->getVertexCount();
            c.myCenter = prim->getBaryCenter();
            const UT_Vector4 &p0 = prim->getVertex(0).getPt()->getPos();
            // The circle's points lie at equal distance from its centre, so the first vertex is
            // enough to measure the radius.
            c.myRadius = (UT_Vector3(p0.x(), p0.y(), p0.z()) - c.myCenter).length();
            c.myNormal = prim->computeNormal();
            const fpreal32 *col = cd >= 0 ? prim->castAttribData<fpreal32>(cd) : nullptr;
            c.myColor = col ? UT_Vector3(col[0], col[1], col[2]) : UT_Vector3(-1, -1, -1);
            out.push_back(c);
        }
        return out;
    }

    SIM_Object *myObject;
    SIM_Force *myForce;
    SIM_ForceVortex *myVortex;
    SIM_Options *myOptions;
    // Lies 2 away from the example line and level with its middle.
    const UT_Vector3 myP{2, 0, 0.5f};
};

TEST_F(SIM_ForceVortexTest, VortexLineAndItsVariations)
{
    struct Case
    {
        const char *what;
        fpreal32 mass, drag, liftmult, falloff;
        int veltype;
        fpreal32 vel, lift, maxd, rad;
        UT_Vector3 v, expect;
    };
    const Case cases[] = {
        {"defaults", 1, 1, 1, 1, 0, 2, 0, -1, 1, {0, 0, 0}, {0, -2, 0}},
        {"mass 2", 2, 1, 1, 1, 0, 2, 0, -1, 1, {0, 0, 0}, {0, -4, 0}},
        {"drag 0.5", 1, 0.5f, 1, 1, 0, 2, 0, -1, 1, {0, 0, 0}, {0, -1, 0}},
        {"mass 0", 0, 1, 1, 1, 0, 2, 0, -1, 1, {0, 0, 0}, {0, 0, 0}},
        {"angular 90", 1, 1, 1, 1, 1, 90, 0, -1, 1, {0, 0, 0}, {0, -1.5707963f, 0}},
        {"moving point", 1, 1, 1, 1, 0, 2, 0, -1, 1, {0, -1, 0}, {-1, -1, 0}},
        {"lift", 1, 1, 3, 1, 0, 2, 4, -1, 1, {0, 0, 0}, {0, -2, 1.3333333f}},
        {"lift falloff 2", 1, 1, 3, 2, 0, 2, 4, -1, 1, {0, 0, 0}, {0, -2, 0.4444444f}},
        {"lift out of reach", 1, 1, 1, 1, 0, 2, 4, -1, 1, {0, 0, 0}, {0, -2, 0}},
        {"max distance 2.5", 1, 1, 1, 1, 0, 2, 0, 2.5f, 1, {0, 0, 0}, {0, -2, 0}},
        {"max distance 1.9", 1, 1, 1, 1, 0, 2, 0, 1.9f, 1, {0, 0, 0}, {0, 0, 0}},
        {"radius 0", 1, 1, 1, 1, 0, 2, 0, -1, 0, {0, 0, 0}, {0, 0, 0}},
    };
    // The force is mass times drag times the velocity still lacking. At rest with speed 2 that is
    // (0, -2, 0); a point already moving at (0, -1, 0) lacks only -1 in y, and its motion adds a
    // pull of 1 toward the line. Velocity type 1 reads degrees: 90 at radius 1 gives pi/2 =
    // 1.5707963.
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        myForce->removeNamedSubData("Geometry");
        GU_Detail *gdp = polyline({{0, 0, 0}, {0, 0, 1}});
        floatAttrib(gdp, "orbitrad", c.rad);
        floatAttrib(gdp, "orbitvel", c.vel);
        // Lift 4 reaches out to liftmult times the radius, here 3. At distance 2 a third of that
        // reach is left, so falloff 1 gives 4/3 and falloff 2 gives 4/9; with liftmult 1 the point
        // is beyond the reach.
        if (c.lift != 0)
            floatAttrib(gdp, "orbitlift", c.lift);
        // A negative entry means that the attribute is not added at all, which leaves the orbit
        // without a limit. At distance 2 a limit of 2.5 still pushes and 1.9 does not.
        if (c.maxd >= 0)
            floatAttrib(gdp, "orbitmaxd", c.maxd);
        attach(gdp);
        // The options outlive a case, so all four are set in each pass and no row inherits a value
        // from the one before.
        myOptions->setOptionF("dragconstant", c.drag);
        myOptions->setOptionF("liftmult", c.liftmult);
        myOptions->setOptionF("falloff", c.falloff);
        myOptions->setOptionI("veltype", c.veltype);
        UT_Vector3 t;
        EXPECT_VEC_NEAR(force(myP, c.v, c.mass, &t), c.expect, 1e-5);
        EXPECT_VEC_NEAR(t, UT_Vector3(0, 0, 0), 1e-5);
    }
}

TEST_F(SIM_ForceVortexTest, CurvesThatTakeNoPartAndMissingInputsGiveZero)
{
    EXPECT_VEC_NEAR(force(myP), UT_Vector3(0, 0, 0), 1e-5); // no geometry

    // Same points and attributes as example(), so being closed is the only difference that can
    // stop the push.
    GU_Detail *closed = polyline({{0, 0, 0}, {0, 0, 1}}, true);
    floatAttrib(closed, "orbitrad", 1);
    floatAttrib(closed, "orbitvel", 2);
    attach(closed);
    EXPECT_VEC_NEAR(force(myP), UT_Vector3(0, 0, 0), 1e-5);

    // Without orbitvel the curve does not push, although the guide still draws it, as
    // GuideNeedsOnlyTheRadiusAttribute checks.
    GU_Detail *novel = polyline({{0, 0, 0}, {0, 0, 1}});
    floatAttrib(novel, "orbitrad", 1);
    attach(novel);
    EXPECT_VEC_NEAR(force(myP), UT_Vector3(0, 0, 0), 1e-5);
}

TEST_F(SIM_ForceVortexTest, GeometryTransformMovesTheCentres)
{
    SIM_Geometry *g = attach(example());
    UT_DMatrix4 *m = new UT_DMatrix4(1.0);
    (*m)(3, 0) = 5;
    g->setOwnTransform(m);
    // The sample is myP shifted by the same 5 in x, so the force must equal that of the
    // untransformed line.
    EXPECT_VEC_NEAR(force(UT_Vector3(7, 0, 0.5f)), UT_Vector3(0, -2, 0), 1e-5);
}

// A negative density can leave n at 0 or below: such a segment has no
// samples, and nothing pushes.
TEST_F(SIM_ForceVortexTest, NegativeDensityLeavesNoSamples)
{
    attach(example());
    for (double density : {-1.5, -3.0})
    {
        myOptions->setOptionF("density", density);
        EXPECT_EQ(force(myP), UT_Vector3(0, 0, 0)) << density;
    }
}

TEST_F(SIM_ForceVortexTest, SetEvaluationChecksLengthsAndFillsEveryEntry)
{
    attach(example());
    UT_Vector3Array pos, vel, ang, forces, torques;
    UT_FloatArray mass;
    for (int i = 0; i < 3; ++i)
    {
        pos.append(myP);
        vel.append(UT_Vector3(0, 0, 0));
        ang.append(UT_Vector3(0, 0, 0));
    }
    mass.append(1);
    mass.append(1);
    forces.append(UT_Vector3(9, 9, 9));
    // Three positions against two masses: the call refuses and leaves the outputs alone, so the
    // single 9 entry and the empty torques survive.
    EXPECT_FALSE(myForce->getForceSet(*myObject, pos, vel, ang, mass, forces, torques));
    ASSERT_EQ(forces.entries(), 1u);
    EXPECT_EQ(forces(0), UT_Vector3(9, 9, 9));
    EXPECT_EQ(torques.entries(), 0u);

    mass.append(1);
    // With matching lengths the outputs are resized to the input, whatever they held before.
    ASSERT_TRUE(myForce->getForceSet(*myObject, pos, vel, ang, mass, forces, torques));
    ASSERT_EQ(forces.entries(), 3u);
    ASSERT_EQ(torques.entries(), 3u);
    for (unsigned i = 0; i < 3; ++i)
    {
        EXPECT_VEC_NEAR(forces(i), UT_Vector3(0, -2, 0), 1e-5);
        EXPECT_EQ(torques(i), UT_Vector3(0, 0, 0));
    }

    UT_Vector3Array none;
    UT_FloatArray nomass;
    // An empty set counts as success and shrinks the outputs left over from the previous call to
    // nothing.
    EXPECT_TRUE(myForce->getForceSet(*myObject, none, none, none, nomass, forces, torques));
    EXPECT_EQ(forces.entries(), 0u);
    EXPECT_EQ(torques.entries(), 0u);
}

// A spiral polyline with lift and maximum distances and, on request, a
// NURBS curve beside it.
static GU_Detail *
spiralCurves(bool withCurve)
{
    GU_Detail *gdp = new GU_Detail();
    const fpreal32 def = 0;
    GB_AttributeDict &dict = gdp->pointAttribs();
    // The attributes are defined before the points are inserted, so the offsets are valid for the
    // spline's points as well.
    const int rad = dict.append("orbitrad", 4, GB_ATTRIB_FLOAT, &def);
    const int vel = dict.append("orbitvel", 4, GB_ATTRIB_FLOAT, &def);
    const int lift = dict.append("orbitlift", 4, GB_ATTRIB_FLOAT, &def);
    const int maxd = dict.append("orbitmaxd", 4, GB_ATTRIB_FLOAT, &def);
    GU_PrimPoly *poly = GU_PrimPoly::build(gdp, 0, 1, 0);
    for (int i = 0; i < 12; ++i)
    {
        GEO_Point *pt = gdp->insertPoint();
        // A helix of radius 3 around the y axis, turning 0.5 radians and rising 0.4 with each
        // point, up to y = 4.4.
        pt->setPos(UT_Vector3(std::cos(0.5f * i) * 3, 0.4f * i, std::sin(0.5f * i) * 3));
        *pt->castAttribData<fpreal32>(rad) = 0.5f + 0.1f * i;
        *pt->castAttribData<fpreal32>(vel) = 1.0f + 0.3f * i;
        *pt->castAttribData<fpreal32>(lift) = i % 3 ? 2.0f : 0.0f;
        *pt->castAttribData<fpreal32>(maxd) = 3.0f;
        poly->appendVertex(pt);
    }
    if (withCurve)
    {
        // Five vertices of order 4, a cubic, open, with its own points created by the call. Those
        // points keep the default orbitlift of 0.
        GU_PrimNURBCurve *curve = GU_PrimNURBCurve::build(gdp, 5, 4, 0, 1, 1);
        for (int i = 0; curve && i < 5; ++i)
        {
            GEO_Point *pt = curve->getVertex(i).getPt();
            pt->setPos(UT_Vector3(-4 + 0.5f * i, 1 + 0.2f * i * i, 0));
            *pt->castAttribData<fpreal32>(rad) = 0.8f;
            *pt->castAttribData<fpreal32>(vel) = 45;
            *pt->castAttribData<fpreal32>(maxd) = -1;
        }
    }
    return gdp;
}

// The set runs as jobs over one table of orbits; every point must come out
// exactly as its own evaluation does, whatever the job count.
static void
expectSetMatchesPointwise(const SIM_Force &force, const SIM_Object &object, unsigned n)
{
    // The fixed seed gives the same points on each run, so a mismatch can be reproduced.
    std::mt19937 gen(17);
    std::uniform_real_distribution<float> box(-5, 5), speed(-1, 1), heavy(0.5f, 2);
    UT_Vector3Array pos, vels, ang, forces, torques;
    UT_FloatArray mass;
    for (unsigned i = 0; i < n; ++i)
    {
        // The shift of 2 moves the box to y from -3 to 7, centred near the middle of the spiral.
        pos.append(UT_Vector3(box(gen), box(gen) + 2, box(gen)));
        vels.append(UT_Vector3(speed(gen), speed(gen), speed(gen)));
        ang.append(UT_Vector3(0, 0, 0));
        mass.append(heavy(gen));
    }
    std::vector<UT_Vector3> single(n);
    unsigned nonzero = 0;
    for (unsigned i = 0; i < n; ++i)
    {
        UT_Vector3 t;
        force.getForce(object, pos(i), vels(i), ang(i), mass(i), single[i], t);
        nonzero += single[i] != UT_Vector3(0, 0, 0);
    }
    // Guards against an empty comparison: if most points were out of reach, zeros would match
    // zeros and prove little.
    EXPECT_GT(nonzero, n / 4);
    for (int jobs : {1, 3, 8})
    {
        SCOPED_TRACE(jobs);
        UT_ThreadedAlgorithm::setMaxJobs(jobs);
        ASSERT_TRUE(force.getForceSet(object, pos, vels, ang, mass, forces, torques));
        ASSERT_EQ(forces.entries(), n);
        int differ = 0;
        // memcmp is stricter than ==, as it also tells 0 from -0. Mismatches are counted so that a
        // failure gives one message rather than up to n.
        for (unsigned i = 0; i < n; ++i)
            differ += std::memcmp(&forces(i), &single[i], sizeof(UT_Vector3)) != 0;
        EXPECT_EQ(differ, 0);
    }
    // The job limit is not tied to this test, so it is put back to 0 for those that run after.
    UT_ThreadedAlgorithm::setMaxJobs(0);
}

TEST_F(SIM_ForceVortexTest, SetEqualsPointwiseBitForBitAtAnyJobCount)
{
    attach(spiralCurves(false));
    myOptions->setOptionF("liftmult", 2);
    myOptions->setOptionF("falloff", 1.5);
    expectSetMatchesPointwise(*myForce, *myObject, 100000);
}

// Spline curves place their vertices by closest-point queries; fewer
// points keep the point-wise side quick.
TEST_F(SIM_ForceVortexTest, SetEqualsPointwiseWithSplineCurves)
{
    attach(spiralCurves(true));
    // Type 1 reads orbitvel in degrees, so the spline's 45 at radius 0.8 means a speed of about
    // 0.63.
    myOptions->setOptionI("veltype", 1);
    myOptions->setOptionI("directiontype", 2);
    expectSetMatchesPointwise(*myForce, *myObject, 300);
}

TEST_F(SIM_ForceVortexTest, GuideDrawsVertexAndInterpolatedOrbits)
{
    attach(example());
    const UT_Vector3 control(0.3f, 0.3f, 0.8f), interp(0.3f, 0.6f, 0.3f);
    std::vector<Circle> c = guide();
    ASSERT_EQ(c.size(), 3u);
    // The circles at the two vertices come first, then the interpolated one halfway along the
    // segment.
    const fpreal32 z[] = {0, 1, 0.5f};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_VEC_NEAR(c[i].myCenter, UT_Vector3(0, 0, z[i]), 1e-5);
        EXPECT_NEAR(c[i].myRadius, 1, 1e-5);
        EXPECT_EQ(c[i].myPoints, 20);
        // The sign of the normal depends on the winding of the circle, so only its alignment with
        // the line is checked.
        EXPECT_NEAR(std::fabs(c[i].myNormal.z()), 1, 1e-5);
        EXPECT_VEC_NEAR(c[i].myColor, i < 2 ? control : interp, 1e-5);
    }

    // The density comes from the force's own options, not from those passed to the guide. At 0
    // only the vertex circles remain; at 3 the interpolated ones divide the segment into quarters,
    // at z 0.25, 0.5 and 0.75.
    myOptions->setOptionF("density", 0);
    EXPECT_EQ(guide().size(), 2u);
    myOptions->setOptionF("density", 3);
    c = guide();
    ASSERT_EQ(c.size(), 5u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(c[2 + i].myCenter.z(), 0.25f * (i + 1), 1e-5);
}

TEST_F(SIM_ForceVortexTest, GuideMaxOrbitsFollowEachCircle)
{
    GU_Detail *gdp = example();
    floatAttrib(gdp, "orbitmaxd", 2);
    attach(gdp);
    EXPECT_EQ(guide().size(), 3u);
    // The colours and divisions are repeated here because a passed set of options suppresses the
    // template defaults.
    SIM_Options opts;
    opts.setOptionV3("clrcontrol", UT_Vector3(0.3f, 0.3f, 0.8f));
    opts.setOptionV3("clrinterp", UT_Vector3(0.3f, 0.6f, 0.3f));
    opts.setOptionI("divisions", 20);
    opts.setOptionB("showmaxorbits", true);
    const std::vector<Circle> c = guide(&opts);
    ASSERT_EQ(c.size(), 6u);
    // Circles come in pairs: the orbit at an even index, then its limit of radius 2 with the same
    // centre and colour.
    for (int i = 0; i < 6; i += 2)
    {
        EXPECT_NEAR(c[i].myRadius, 1, 1e-5);
        EXPECT_NEAR(c[i + 1].myRadius, 2, 1e-5);
        EXPECT_VEC_NEAR(c[i + 1].myCenter, c[i].myCenter, 1e-5);
        EXPECT_VEC_NEAR(c[i + 1].myColor, c[i].myColor, 1e-5);
    }
}

TEST_F(SIM_ForceVortexTest, GuideWithoutOptionKeysIsBlackWithTwentyDivisions)
{
    attach(example());
    const SIM_Options empty;
    const std::vector<Circle> c = guide(&empty);
    ASSERT_EQ(c.size(), 3u);
    for (const Circle &k : c)
    {
        EXPECT_EQ(k.myPoints, 20);
        // Black differs from the -1 that guide reports for a missing attribute, so the colour was
        // written even though no key was given.
        EXPECT_VEC_NEAR(k.myColor, UT_Vector3(0, 0, 0), 1e-5);
    }
}

TEST_F(SIM_ForceVortexTest, GuideNeedsOnlyTheRadiusAttribute)
{
    GU_Detail *norad = polyline({{0, 0, 0}, {0, 0, 1}});
    attach(norad);
    // Without orbitrad there is no circle to draw, not even at the vertices.
    EXPECT_EQ(guide().size(), 0u);

    GU_Detail *novel = polyline({{0, 0, 0}, {0, 0, 1}});
    floatAttrib(novel, "orbitrad", 1);
    attach(novel);
    EXPECT_EQ(guide().size(), 3u);
}

TEST_F(SIM_ForceVortexTest, PolylineVertexDirectionsFollowTheNeighbours)
{
    GU_Detail *gdp = polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    floatAttrib(gdp, "orbitrad", 0.1f);
    attach(gdp);
    // circles: vertex 0, vertex 1, between 0 and 1, vertex 2, between 1 and 2
    const int vertexCircle[] = {0, 1, 3};
    const UT_Vector3 next[] = {{1, 0, 0}, {0, 1, 0}, {0, 1, 0}};
    const UT_Vector3 prev[] = {{1, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Type 0 looks toward the next vertex and type 1 toward the previous one. Ends without such a
    // neighbour use the one they have, so only the corner, vertex 1, differs: y for type 0, x for
    // type 1.
    for (int type : {0, 1})
    {
        SCOPED_TRACE(type);
        myOptions->setOptionI("directiontype", type);
        const std::vector<Circle> c = guide();
        ASSERT_EQ(c.size(), 5u);
        for (int i = 0; i < 3; ++i)
        {
            const UT_Vector3 want = type == 0 ? next[i] : prev[i];
            EXPECT_NEAR(std::fabs(c[vertexCircle[i]].myNormal.dot(want)), 1, 1e-5) << i;
        }
    }
}
