// Marker seeding and the correction of a surface field by escaped
// markers, on grids of unit voxels.

#include "GasTestUtil.h"

#include "GB_Group.h"
#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GEO_PrimTypeCompat.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

namespace
{
class GAS_MarkersTest : public GasTest
{
protected:
    GAS_MarkersTest() : myObj(object()) {}
    GAS_SubSolver *op(const char *type)
    {
        return add<GAS_SubSolver>(myObj, (std::string("Op") + std::to_string(++myOps)).c_str(),
                                  type);
    }
    bool run(GAS_SubSolver *o) { return o->solveGas(*myEngine, myObj, 0, 0.1); }
    // A plane x = 5 on a 10 x 4 x 4 grid over [0, 10] x [0, 4] x [0, 4].
    SIM_ScalarField *plane(const char *name, float at = 5)
    {
        SIM_ScalarField *s = scalar(myObj, name, UT_Vector3(10, 4, 4), UT_Vector3(10, 4, 4),
                                    UT_Vector3(5, 2, 2));
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 10; ++i)
                    s->getField()->fieldNC()->setValue(i, j, k, i + 0.5f - at);
        return s;
    }
    GAS_SubSolver *seeder(const char *surface, const char *geo, int n)
    {
        GAS_SubSolver *o = op("GAS_SeedMarkers");
        o->getOptions().setOptionS("surface", surface);
        o->getOptions().setOptionS("geo", geo);
        o->getOptions().setOptionI("surfelpervoxel", n);
        return o;
    }
    GU_DetailHandle geometry(const char *name)
    {
        SIM_GeometryCopy *geo = static_cast<SIM_GeometryCopy *>(myObj->getNamedSubData(name));
        return geo ? geo->getGeometry() : GU_DetailHandle();
    }
    static float pointF(const GU_Detail *gdp, const char *name, int i, int c = 0)
    {
        GEO_AttributeHandle h = const_cast<GU_Detail *>(gdp)->getPointAttribute(name);
        h.setElement(gdp->points()(i));
        return h.getF(c);
    }
    static UT_Vector3 pos(const GU_Detail *gdp, int i)
    {
        const UT_Vector4 &p = gdp->points()(i)->getPos();
        return UT_Vector3(p.x(), p.y(), p.z());
    }
    static std::map<std::tuple<int, int, int>, int> counts(const GU_Detail *gdp,
                                                           const SIM_ScalarField *s)
    {
        std::map<std::tuple<int, int, int>, int> c;
        for (int i = 0; i < gdp->points().entries(); ++i)
        {
            int x, y, z;
            if (s->posToIndex(pos(gdp, i), x, y, z))
                ++c[std::make_tuple(x, y, z)];
        }
        return c;
    }

    SIM_Object *myObj;
    int myOps = 0;
};

TEST_F(GAS_MarkersTest, SeedingFillsTheBandWithSidedMarkersAndTopsUpOnARerun)
{
    SIM_ScalarField *s = plane("surf");
    GAS_SubSolver *seed = seeder("surf", "marks", 2);
    ASSERT_TRUE(run(seed));
    GU_DetailHandle gdh = geometry("marks");
    const GU_Detail *gdp = gdh.readLock();
    ASSERT_NE(gdp, nullptr);
    // Band 2 sqrt 3 = 3.46: the columns of values -2.5 .. 2.5 (x from 2 to
    // 8), 6 x 16 voxels, two attempts each; the plane is linear so no move
    // fails.
    const int first = gdp->points().entries();
    EXPECT_EQ(first, 6 * 16 * 2);
    for (int i = 0; i < first; ++i)
    {
        const UT_Vector3 p = pos(gdp, i);
        const float d = p.x() - 5;
        const float r = pointF(gdp, "pscale", i);
        const bool inside = pointF(gdp, "Cd", i, 0) > 0.5f;
        EXPECT_EQ(inside, d < 0) << i;
        EXPECT_EQ(pointF(gdp, "Cd", i, 1), inside ? 0.0f : 1.0f) << i;
        EXPECT_EQ(pointF(gdp, "Cd", i, 2), 0.0f) << i;
        EXPECT_LE(std::fabs(p.x() - 5), 3.0f + 1e-4f) << i;
        EXPECT_NEAR(r, std::min(0.5f, std::max(0.1f, std::fabs(d))), 2e-4f) << i;
    }
    EXPECT_EQ(gdp->primitives().entries(), 1);
    EXPECT_EQ(gdp->primitives()(0)->getPrimitiveId(), GEOPRIMPART);
    EXPECT_EQ(gdp->primitives()(0)->getVertexCount(), first);
    std::vector<UT_Vector3> before;
    for (int i = 0; i < first; ++i)
        before.push_back(pos(gdp, i));
    int missing = 0;
    auto c = counts(gdp, s);
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
            for (int i = 2; i < 8; ++i)
                missing += std::max(0, 2 - c[std::make_tuple(i, j, k)]);
    gdh.unlock(gdp);

    // Rerun on an unchanged surface: every marker stays (no voxel holds more
    // than 2N + 1 = 5) and voxels holding fewer than two are topped up.
    ASSERT_TRUE(run(seed));
    gdp = gdh.readLock();
    ASSERT_EQ(gdp->points().entries(), first + missing);
    for (int i = 0; i < first; ++i)
        EXPECT_EQ(pos(gdp, i), before[(size_t)i]) << i;
    EXPECT_EQ(gdp->primitives()(0)->getVertexCount(), first + missing);
    gdh.unlock(gdp);

    // The jitter restarts on every call: a fresh geometry gets the same markers.
    GAS_SubSolver *again = seeder("surf", "other", 2);
    ASSERT_TRUE(run(again));
    GU_DetailHandle odh = geometry("other");
    const GU_Detail *odp = odh.readLock();
    ASSERT_EQ(odp->points().entries(), first);
    for (int i = 0; i < first; ++i)
        EXPECT_EQ(pos(odp, i), before[(size_t)i]) << i;
    odh.unlock(odp);

    seed->getOptions().setOptionS("surface", "none");
    EXPECT_FALSE(run(seed));
}

TEST_F(GAS_MarkersTest, SeedingTogglesChooseTheSide)
{
    plane("surf");
    GAS_SubSolver *seed = seeder("surf", "marks", 1);
    seed->getOptions().setOptionB("outsidesurfels", false);
    ASSERT_TRUE(run(seed));
    GU_DetailHandle gdh = geometry("marks");
    const GU_Detail *gdp = gdh.readLock();
    EXPECT_GT(gdp->points().entries(), 0);
    for (int i = 0; i < gdp->points().entries(); ++i)
    {
        EXPECT_LT(pos(gdp, i).x(), 5) << i;
        EXPECT_EQ(pointF(gdp, "Cd", i, 0), 1.0f) << i;
    }
    gdh.unlock(gdp);
    // Neither side: no markers at all on a fresh geometry.
    GAS_SubSolver *none = seeder("surf", "none", 3);
    none->getOptions().setOptionB("outsidesurfels", false);
    none->getOptions().setOptionB("insidesurfels", false);
    ASSERT_TRUE(run(none));
    GU_DetailHandle ndh = geometry("none");
    const GU_Detail *ndp = ndh.readLock();
    EXPECT_EQ(ndp->points().entries(), 0);
    EXPECT_EQ(ndp->primitives().entries(), 1);
    ndh.unlock(ndp);
}

TEST_F(GAS_MarkersTest, CullingDropsStrayCrowdedAndRegionMarkers)
{
    plane("surf");
    // Sources and colliders negative for x < 5, sinks for x < 3.
    plane("src");
    plane("snk", 3);
    plane("col");
    std::vector<UT_Vector3> p = {
        UT_Vector3(12, 2, 2),      // 0: outside the box
        UT_Vector3(0.5f, 2, 2),    // 1: voxel value -4.5, out of the band
        UT_Vector3(5.2f, 0.5f, 0.5f), // 2: kept, radius from the voxel value 0.5
        UT_Vector3(2.5f, 1.5f, 1.5f), // 3: outside marker in the source: killed
        UT_Vector3(2.5f, 2.5f, 1.5f), // 4: inside marker in the source: kept
        UT_Vector3(6.5f, 2.5f, 2.5f), // 5: kept, radius 1.5 clamps to 0.5
        UT_Vector3(4.6f, 0.5f, 2.5f), // 6: voxel value -0.5
    };
    // Seven more in the voxel (7, 3, 3): only five stay.
    for (int n = 0; n < 7; ++n)
        p.push_back(UT_Vector3(7.5f, 3.5f, 3.5f) + 0.01f * UT_Vector3((float)n, 0, 0));
    GU_Detail *gdp = points(myObj, "marks", p);
    std::vector<UT_Vector3> cd(p.size(), UT_Vector3(0, 1, 0));
    cd[4] = UT_Vector3(1, 0, 0);
    cd[6] = UT_Vector3(1, 0, 0);
    addVector(gdp, "Cd", cd);
    // A kill group left in the geometry holding a good marker: replaced, so
    // the marker stays.
    gdp->pointGroups().newGroup("__surfel_killlist__")->add(gdp->points()(2));
    GAS_SubSolver *seed = seeder("surf", "marks", 2);
    seed->getOptions().setOptionS("source", "src");
    seed->getOptions().setOptionB("outsidesurfels", false);
    seed->getOptions().setOptionB("insidesurfels", false);
    seed->getOptions().setOptionF("minrad", 0.1);
    ASSERT_TRUE(run(seed));
    GU_DetailHandle gdh = geometry("marks");
    const GU_Detail *out = gdh.readLock();
    ASSERT_EQ(out->points().entries(), 4 + 5);
    EXPECT_EQ(pos(out, 0), p[2]);
    EXPECT_FLOAT_EQ(pointF(out, "pscale", 0), 0.5f);
    EXPECT_EQ(pos(out, 1), p[4]);
    EXPECT_FLOAT_EQ(pointF(out, "pscale", 1), 0.5f);
    EXPECT_EQ(pos(out, 2), p[5]);
    EXPECT_EQ(pos(out, 3), p[6]);
    EXPECT_FLOAT_EQ(pointF(out, "pscale", 3), 0.5f);
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(pos(out, 4 + n), p[7 + (size_t)n]);
    EXPECT_EQ(const_cast<GU_Detail *>(out)->pointGroups().find("__surfel_killlist__"), nullptr);
    gdh.unlock(out);

    // A sink and a collider remove inside markers only: the sink the one at
    // x = 2.5, the collider then the one at x = 4.6.
    GAS_SubSolver *sink = seeder("surf", "marks", 2);
    sink->getOptions().setOptionS("sink", "snk");
    sink->getOptions().setOptionB("outsidesurfels", false);
    sink->getOptions().setOptionB("insidesurfels", false);
    ASSERT_TRUE(run(sink));
    out = gdh.readLock();
    ASSERT_EQ(out->points().entries(), 3 + 5);
    EXPECT_EQ(pos(out, 1), p[5]);
    EXPECT_EQ(pos(out, 2), p[6]);
    gdh.unlock(out);
    GAS_SubSolver *col = seeder("surf", "marks", 2);
    col->getOptions().setOptionS("collision", "col");
    col->getOptions().setOptionB("outsidesurfels", false);
    col->getOptions().setOptionB("insidesurfels", false);
    ASSERT_TRUE(run(col));
    out = gdh.readLock();
    ASSERT_EQ(out->points().entries(), 2 + 5);
    EXPECT_EQ(pos(out, 0), p[2]);
    EXPECT_EQ(pos(out, 1), p[5]);
    gdh.unlock(out);
}

TEST_F(GAS_MarkersTest, CorrectionTakesTheEscapedMarkersProposals)
{
    // Constant 0.6 on 4^3 unit voxels over [0, 4]^3.
    SIM_ScalarField *s = scalar(myObj, "surf", UT_Vector3(4, 4, 4), UT_Vector3(4, 4, 4),
                                UT_Vector3(2, 2, 2));
    fill(s->getField(), 0.6f);
    // An inside marker (no Cd: created white, inside) of radius 0.5 at the
    // meeting point of eight voxel centres.
    GU_Detail *gdp = points(myObj, "marks", {UT_Vector3(2, 2, 2)});
    addFloat(gdp, "pscale", {0.5f});
    GAS_SubSolver *fix = op("GAS_CorrectByMarkers");
    fix->getOptions().setOptionS("surface", "surf");
    fix->getOptions().setOptionS("geo", "marks");
    // Threshold 2: -1.0 < -0.6, not escaped, nothing changes.
    fix->getOptions().setOptionF("threshold", 2);
    ASSERT_TRUE(run(fix));
    GU_DetailHandle gdh = geometry("marks");
    const GU_Detail *out = gdh.readLock();
    EXPECT_EQ(pointF(out, "Cd", 0, 0), 1.0f);
    EXPECT_EQ(pointF(out, "Cd", 0, 2), 0.0f);
    gdh.unlock(out);
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                ASSERT_EQ(at(s->getField(), i, j, k), 0.6f);
    // Threshold 1: -0.5 > -0.6, escaped; the eight centres at sqrt 0.75
    // take -(0.5 - 0.866) = 0.366, all others keep 0.6 exactly.
    fix->getOptions().setOptionF("threshold", 1);
    ASSERT_TRUE(run(fix));
    out = gdh.readLock();
    EXPECT_EQ(pointF(out, "Cd", 0, 2), 1.0f);
    gdh.unlock(out);
    const float q = std::sqrt(0.75f) - 0.5f;
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
            {
                const bool near = (i == 1 || i == 2) && (j == 1 || j == 2) && (k == 1 || k == 2);
                if (near)
                    EXPECT_NEAR(at(s->getField(), i, j, k), q, 1e-6) << i << j << k;
                else
                    EXPECT_EQ(at(s->getField(), i, j, k), 0.6f) << i << j << k;
            }

    // An outside marker escaped into -0.6 raises the corners to -0.366.
    SIM_ScalarField *t = scalar(myObj, "neg", UT_Vector3(4, 4, 4), UT_Vector3(4, 4, 4),
                                UT_Vector3(2, 2, 2));
    fill(t->getField(), -0.6f);
    GU_Detail *odp = points(myObj, "outer", {UT_Vector3(2, 2, 2)});
    addFloat(odp, "pscale", {0.5f});
    addVector(odp, "Cd", {UT_Vector3(0, 1, 0)});
    fix->getOptions().setOptionS("surface", "neg");
    fix->getOptions().setOptionS("geo", "outer");
    ASSERT_TRUE(run(fix));
    EXPECT_NEAR(at(t->getField(), 1, 2, 1), -q, 1e-6);
    EXPECT_EQ(at(t->getField(), 0, 2, 1), -0.6f);

    // Missing geometry or surface: true, nothing done.
    fix->getOptions().setOptionS("geo", "none");
    EXPECT_TRUE(run(fix));
    fix->getOptions().setOptionS("geo", "outer");
    fix->getOptions().setOptionS("surface", "none");
    EXPECT_TRUE(run(fix));
}

TEST_F(GAS_MarkersTest, CorrectionMergeTakesTheSmallerMagnitude)
{
    // Zero everywhere; threshold -1 makes every marker of positive radius
    // escaped. Both markers sit on the centre of voxel (1, 1, 1).
    SIM_ScalarField *s = scalar(myObj, "surf", UT_Vector3(4, 4, 4), UT_Vector3(4, 4, 4),
                                UT_Vector3(2, 2, 2));
    const UT_Vector3 c(1.5f, 1.5f, 1.5f);
    GU_Detail *gdp = points(myObj, "marks", {c, c});
    addFloat(gdp, "pscale", {0.5f, 0.3f});
    addVector(gdp, "Cd", {UT_Vector3(1, 0, 0), UT_Vector3(0, 1, 0)});
    GAS_SubSolver *fix = op("GAS_CorrectByMarkers");
    fix->getOptions().setOptionS("surface", "surf");
    fix->getOptions().setOptionS("geo", "marks");
    fix->getOptions().setOptionF("threshold", -1);
    ASSERT_TRUE(run(fix));
    // Inside proposal -0.5, outside 0.3: the outside one is smaller.
    EXPECT_FLOAT_EQ(at(s->getField(), 1, 1, 1), 0.3f);
    // The neighbours one edge away: inside q = 0.5 is not below 0, outside
    // q = -0.7 is not above 0; nothing else changes.
    EXPECT_EQ(at(s->getField(), 2, 1, 1), 0.0f);
    EXPECT_EQ(at(s->getField(), 2, 2, 2), 0.0f);

    fill(s->getField(), 0);
    SIM_GeometryCopy *geo = static_cast<SIM_GeometryCopy *>(myObj->getNamedSubData("marks"));
    GU_DetailHandle gdh = geo->getGeometry();
    GU_Detail *w = gdh.writeLock();
    GEO_AttributeHandle ps = w->getPointAttribute("pscale");
    ps.setElement(w->points()(1));
    ps.setF(0.7f);
    gdh.unlock(w);
    ASSERT_TRUE(run(fix));
    EXPECT_FLOAT_EQ(at(s->getField(), 1, 1, 1), -0.5f);
}
} // namespace
