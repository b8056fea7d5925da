/*
 * Signed distance fields are built here from polygon meshes, sphere primitives, voxel volumes,
 * metaballs and analytic shapes, then compared with closed-form answers that are negative inside
 * and positive outside. The helpers in the unnamed namespace make closed meshes with shared points
 * and give the exact box distance. A test fills a GU_SDFParms, passes it to build() with the
 * geometry, then samples the resulting GU_SDF. Grid results are mostly allowed an error of half
 * the widest voxel edge, while analytic ones must match to about 1e-5. The first test changes the
 * job limit, which outlives its own scope, so it sets the limit again before it ends.
 */
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_PrimMetaBall.h"
#include "GU_PrimPoly.h"
#include "GU_PrimSphere.h"
#include "GU_PrimVolume.h"
#include "GU_SDF.h"
#include "UT_ErrorManager.h"
#include "UT_IStream.h"
#include "UT_ThreadedAlgorithm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

namespace
{
// Errors raised while an instance lives go to a pushed error manager, which the destructor pops.
// It has to be a named local declared before the calls that are meant to fail; an unnamed
// temporary would pop again at once.
struct ErrorScope
{
    ErrorScope() { UTpushErrorManager(); }
    ~ErrorScope() { UTpopErrorManager(); }
};

// Vertices are appended in argument order, which fixes the winding, and a null d yields a
// triangle. The polygon is built on the caller's points, so neighbouring faces given the same
// GEO_Point share that corner.
void addQuad(GU_Detail &gdp, GEO_Point *a, GEO_Point *b, GEO_Point *c, GEO_Point *d)
{
    GU_PrimPoly *poly = GU_PrimPoly::build(&gdp, 0, 0, 0);
    poly->appendVertex(a);
    poly->appendVertex(b);
    poly->appendVertex(c);
    if (d)
        poly->appendVertex(d);
}

// The bits of a corner's index choose its side: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5
// (binary 101) is therefore (hi.x, lo.y, hi.z). The six faces reuse these eight points, which
// keeps the surface closed.
void makeBox(GU_Detail &gdp, const UT_Vector3 &lo, const UT_Vector3 &hi)
{
    GEO_Point *p[8];
    for (int i = 0; i < 8; ++i)
    {
        p[i] = gdp.insertPoint();
        p[i]->setPos((i & 1) ? hi.x() : lo.x(), (i & 2) ? hi.y() : lo.y(), (i & 4) ? hi.z() : lo.z());
    }
    // By the right-hand rule the six faces point outward. This one runs +y and then +x on the low
    // z side, and y cross x is -z. Reordering the corners of one face would make it disagree with
    // the rest and upset the sign of the field.
    addQuad(gdp, p[0], p[2], p[3], p[1]);
    addQuad(gdp, p[4], p[5], p[7], p[6]);
    addQuad(gdp, p[0], p[1], p[5], p[4]);
    addQuad(gdp, p[2], p[6], p[7], p[3]);
    addQuad(gdp, p[0], p[4], p[6], p[2]);
    addQuad(gdp, p[1], p[3], p[7], p[5]);
}

// Builds a latitude-longitude sphere about the y axis, with one shared point at either pole. It
// needs rings of at least 2, since ring[0] and ring.back() are read without a check. The points
// lie on the sphere and the flat faces slightly inside it: with 48 rings, 96 segments and radius
// 0.8 the gap stays under 0.001.
void makeSphere(GU_Detail &gdp, const UT_Vector3 &c, float r, int rings, int segs)
{
    GEO_Point *top = gdp.insertPoint(), *bottom = gdp.insertPoint();
    top->setPos(c + UT_Vector3(0, r, 0));
    bottom->setPos(c - UT_Vector3(0, r, 0));
    std::vector<std::vector<GEO_Point *>> ring(size_t(rings - 1));
    for (int i = 1; i < rings; ++i)
        for (int j = 0; j < segs; ++j)
        {
            // th is measured from the top pole. The loop leaves out i = 0 and i = rings, where a
            // whole ring would collapse onto a pole; rings = 4 gives 45, 90 and 135 degrees.
            const double th = M_PI * i / rings, ph = 2 * M_PI * j / segs;
            GEO_Point *p = gdp.insertPoint();
            p->setPos(c + UT_Vector3(float(r * std::sin(th) * std::cos(ph)), float(r * std::cos(th)),
                                     float(r * std::sin(th) * std::sin(ph))));
            ring[size_t(i - 1)].push_back(p);
        }
    for (int j = 0; j < segs; ++j)
    {
        // Wrapping back to segment 0 joins the last column to the first through the same points,
        // so no seam is left open.
        const int k = (j + 1) % segs;
        // The two caps list j and k in opposite orders because they are seen from opposite ends;
        // that keeps both facing outward like the quads between them.
        addQuad(gdp, top, ring[0][size_t(k)], ring[0][size_t(j)], nullptr);
        addQuad(gdp, bottom, ring.back()[size_t(j)], ring.back()[size_t(k)], nullptr);
        // Joins ring i to ring i + 1. There are rings - 1 rings, so with rings = 2 this loop does
        // nothing and the two caps meet at the equator.
        for (int i = 0; i + 1 < rings - 1; ++i)
            addQuad(gdp, ring[size_t(i)][size_t(j)], ring[size_t(i)][size_t(k)],
                    ring[size_t(i + 1)][size_t(k)], ring[size_t(i + 1)][size_t(j)]);
    }
}

// Exact signed distance to an axis-aligned box. q holds how far the point lies past the faces on
// an axis, negative when between them. Outside, the length of the positive parts counts; inside,
// the largest q does. For a box from -1 to 1, (2, 3, 0) gives q = (1, 2, -1) and distance sqrt(5),
// while (0.5, 0, 0) gives q = (-0.5, -1, -1) and distance -0.5.
float boxDistance(const UT_Vector3 &p, const UT_Vector3 &lo, const UT_Vector3 &hi)
{
    UT_Vector3 q, out;
    for (int a = 0; a < 3; ++a)
    {
        const float c = 0.5f * (lo[a] + hi[a]), h = 0.5f * (hi[a] - lo[a]);
        q[a] = std::abs(p[a] - c) - h;
        out[a] = std::max(q[a], 0.0f);
    }
    return out.length() + std::min(std::max(q[0], std::max(q[1], q[2])), 0.0f);
}

// Voxels need not be cubes, as divisions are set per axis, so tolerances are taken from the
// longest edge.
float maxVoxel(const GU_SDF &sdf)
{
    const UT_Vector3 &v = sdf.getVoxelSize();
    return std::max(v.x(), std::max(v.y(), v.z()));
}
} // namespace

// Compares grid fields of a cube and a sphere with exact distances at random points, in both laser
// scan settings, then rebuilds with one job and expects identical voxels.
TEST(GU_SDF, MeshFieldsMatchExactDistances)
{
    // Two jobs make the main builds differ from the single-job rebuild further down; without this
    // the comparison could run the same way twice.
    UT_ThreadedAlgorithm::setMaxJobs(2);
    const UT_Vector3 lo(0.2f, -0.3f, 0.5f), hi(1.2f, 0.7f, 1.5f);
    const UT_Vector3 sc(0.1f, 0.2f, -0.1f);
    GU_Detail cube, sphere;
    makeBox(cube, lo, hi);
    makeSphere(sphere, sc, 0.8f, 48, 96);
    // The fixed seed repeats the same sequence on each run. The generator is shared by the four
    // combinations, so they draw different points.
    std::mt19937 rng(17);
    for (bool laser : {true, false})
    {
        for (int shape = 0; shape < 2; ++shape)
        {
            SCOPED_TRACE(::testing::Message() << "laser " << laser << " shape " << shape);
            GU_SDFParms parms;
            // Three different counts let a mix-up of axes show in the resolution checks.
            parms.setDivisions(32, 30, 34);
            parms.setLaserScan(laser);
            GU_SDF sdf;
            ASSERT_TRUE(sdf.build(shape ? &sphere : &cube, parms));
            EXPECT_EQ(sdf.getType(), GU_SDF::SDF_GRID);
            ASSERT_NE(sdf.getVoxelArray(), nullptr);
            EXPECT_EQ(sdf.getVoxelArray()->getXRes(), 32);
            EXPECT_EQ(sdf.getVoxelArray()->getZRes(), 34);
            const float tol = 0.5f * maxVoxel(sdf);
            auto exact = [&](const UT_Vector3 &p) {
                return shape ? distance(p, sc) - 0.8f : boxDistance(p, lo, hi);
            };
            // Draws fractions of the field's size, which are added to its origin, so the samples
            // cover the field's own box and not just the shape.
            std::uniform_real_distribution<float> ux(0, 1);
            // These counters prove that the samples reached the interesting regions; the checks
            // after the loop fail if too few did.
            int inside = 0, near = 0, graded = 0;
            for (int k = 0; k < 3000; ++k)
            {
                UT_Vector3 p;
                for (int a = 0; a < 3; ++a)
                    p[a] = sdf.getOrig()[a] + ux(rng) * sdf.getSize()[a];
                const float e = exact(p);
                inside += e < 0;
                near += std::abs(e) < maxVoxel(sdf);
                // ASSERT leaves the test at the first bad sample, so a broken field does not print
                // thousands of failures.
                ASSERT_NEAR(sdf.getDistance(p), e, tol) << p;
                // Unit gradients away from the medial axis: for the cube,
                // outside it or where the nearest face is clearly nearest; for
                // the sphere, away from its centre.
                bool interior = true; // a voxel inside the outermost centres
                for (int a = 0; a < 3; ++a)
                    interior = interior && p[a] > sdf.getOrig()[a] + 1.5f * sdf.getVoxelSize()[a] &&
                               p[a] < sdf.getOrig()[a] + sdf.getSize()[a] - 1.5f * sdf.getVoxelSize()[a];
                // The distance has a crease where two surface points are equally near, and a
                // sampled gradient there falls short of unit length. Such points are left out of
                // the gradient check only, not of the distance check.
                bool offmedial;
                if (shape)
                    offmedial = distance(p, sc) > 0.3f;
                else if (e > maxVoxel(sdf))
                    offmedial = true;
                else
                {
                    float f[6];
                    for (int a = 0; a < 3; ++a)
                    {
                        f[2 * a] = p[a] - lo[a];
                        f[2 * a + 1] = hi[a] - p[a];
                    }
                    // After sorting, f[0] is the gap to the nearest face and f[1] to the next. A
                    // point 0.1 from one face and 0.5 from the others has a margin of 0.4 and is
                    // kept; at 0.1 and 0.12 it sits beside a crease and is skipped.
                    std::sort(f, f + 6);
                    offmedial = e < 0 && f[1] - f[0] > 3 * maxVoxel(sdf);
                }
                if (interior && offmedial)
                {
                    ++graded;
                    EXPECT_NEAR(sdf.getGradient(p).length(), 1.0f, 0.1f) << p;
                }
            }
            EXPECT_GT(graded, 500);
            EXPECT_GT(inside, 300);
            EXPECT_GT(near, 100);
            // Outside the box: still an upper estimate, growing with distance.
            const UT_Vector3 far = sdf.getOrig() + sdf.getSize() * 2.0f;
            // The point is a full field size beyond the upper corner on the three axes, so the
            // value is extrapolated and gets four times the usual tolerance.
            EXPECT_NEAR(sdf.getDistance(far), exact(far), 2 * maxVoxel(sdf));

            // The same field whatever the job count.
            UT_ThreadedAlgorithm::setMaxJobs(1);
            // The single-job build must finish before the limit goes back to 2, and the limit must
            // go back before the next combination builds its field.
            GU_SDF serial;
            ASSERT_TRUE(serial.build(shape ? &sphere : &cube, parms));
            UT_ThreadedAlgorithm::setMaxJobs(2);
            const UT_VoxelArrayF &va = *sdf.getVoxelArray(), &vb = *serial.getVoxelArray();
            // Exact equality is intended: splitting the work must not change rounding or the order
            // in which values are combined.
            for (int z = 0; z < va.getZRes(); ++z)
                for (int y = 0; y < va.getYRes(); ++y)
                    for (int x = 0; x < va.getXRes(); ++x)
                        ASSERT_EQ(va(x, y, z), vb(x, y, z));
        }
    }
    // Drops the limit of 2 so that tests run later in the same process do not inherit it.
    UT_ThreadedAlgorithm::setMaxJobs(0);
}

// The cube has side 1, so its volume is 1 and the expected moments follow by hand with unit
// density. The analytic box is then held against the same numbers.
TEST(GU_SDF, CubeMassProperties)
{
    const UT_Vector3 lo(0.2f, -0.3f, 0.5f), hi(1.2f, 0.7f, 1.5f);
    GU_Detail cube;
    makeBox(cube, lo, hi);
    GU_SDFParms parms;
    parms.setDivisions(24, 24, 24);
    GU_SDF sdf;
    ASSERT_TRUE(sdf.build(&cube, parms));
    EXPECT_NEAR(sdf.computeVolume(), 1.0f, 0.01f);
    const UT_Vector3 com = sdf.computeCenterOfMass();
    EXPECT_TRUE(com.isEqual(UT_Vector3(0.7f, 0.2f, 1.0f), 0.01f)) << com;
    UT_DMatrix3 I;
    sdf.computeInertialTensor(I, com);
    // About its centre a unit cube has diagonal moments (1 + 1) / 12 = 1/6, and symmetry makes the
    // off-diagonal terms zero. The tolerance is one percent of 1/6.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(I(i, j), i == j ? 1.0 / 6 : 0.0, 0.01 / 6) << i << j;
    // About the origin: the parallel-axis terms join.
    sdf.computeInertialTensor(I, UT_Vector3(0, 0, 0));
    // Moving the reference point to the origin adds y^2 + z^2 for the centre (0.7, 0.2, 1.0): 1/6
    // + 0.04 + 1 = 1.2067. The mixed xz term is -x z = -0.7, which also pins down the sign
    // convention.
    EXPECT_NEAR(I(0, 0), 1.0 / 6 + 0.2 * 0.2 + 1.0, 0.01);
    EXPECT_NEAR(I(0, 2), -0.7 * 1.0, 0.01);
    // The analytic box agrees.
    parms.setMode(GU_SDFParms::IMPLICIT_BOX);
    GU_SDF box;
    ASSERT_TRUE(box.build(&cube, parms));
    EXPECT_EQ(box.getType(), GU_SDF::SDF_BOUNDED);
    EXPECT_FLOAT_EQ(box.computeVolume(), 1.0f);
    UT_DMatrix3 J;
    box.computeInertialTensor(J, UT_Vector3(0, 0, 0));
    EXPECT_NEAR(J(0, 0), I(0, 0), 0.01);
    EXPECT_NEAR(J(0, 2), I(0, 2), 0.01);
}

TEST(GU_SDF, VolumeModeRedistancesTheZeroSurface)
{
    // Values r^2 - R^2: not a distance, but zero on the sphere of radius R.
    const int n = 40;
    UT_VoxelArrayF vol;
    vol.size(n, n, n);
    const UT_BoundingBox box(-1, -1, -1, 1, 1, 1);
    // Returns the centre of a voxel in the box from -1 to 1. With n = 40 the first centre is at
    // -0.975 and the last at 0.975.
    auto pos = [&](int x, int y, int z) {
        return UT_Vector3(-1 + 2 * (x + 0.5f) / n, -1 + 2 * (y + 0.5f) / n, -1 + 2 * (z + 0.5f) / n);
    };
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                vol.setValue(x, y, z, pos(x, y, z).length2() - 0.36f);
    GU_SDFParms parms;
    parms.setMode(GU_SDFParms::VOLUME);
    parms.setDivisions(n, n, n);
    parms.setBBox(box);
    parms.setVolume(&vol);
    parms.setForceBounds(false);
    GU_SDF sdf;
    // No geometry is passed, as the volume in the parameters is the whole source.
    ASSERT_TRUE(sdf.build(nullptr, parms));
    EXPECT_EQ(sdf.getType(), GU_SDF::SDF_GRID);
    const float voxel = 2.0f / n;
    // Every third voxel per axis is enough to catch values copied straight from the input. At the
    // corner voxel the input is 2.852 - 0.36 = 2.49, but the distance to the sphere is 1.689 - 0.6
    // = 1.09.
    for (int z = 0; z < n; z += 3)
        for (int y = 0; y < n; y += 3)
            for (int x = 0; x < n; x += 3)
                ASSERT_NEAR((*sdf.getVoxelArray())(x, y, z), pos(x, y, z).length() - 0.6f,
                            0.5f * voxel)
                    << x << " " << y << " " << z;
    EXPECT_NEAR(sdf.computeVolume(), 4.0 / 3.0 * M_PI * 0.216, 0.03);
    // Without a volume there is nothing to build.
    parms.setVolume(nullptr);
    // The same object held a grid until now, so this also shows that a refused build drops the
    // earlier field.
    EXPECT_FALSE(sdf.build(nullptr, parms));
    EXPECT_TRUE(sdf.isEmpty());
}

// Queries a unit sphere at the origin. The edge and triangle searches return the smallest distance
// along the shape, but only if it lies below the limit passed last.
TEST(GU_SDF, SearchesOnEdgesTrianglesAndRays)
{
    GU_Detail sphere;
    makeSphere(sphere, UT_Vector3(0, 0, 0), 1.0f, 32, 64);
    GU_SDFParms parms;
    parms.setDivisions(40, 40, 40);
    GU_SDF sdf;
    ASSERT_TRUE(sdf.build(&sphere, parms));
    const float tol = 0.5f * maxVoxel(sdf);
    float d;
    UT_Vector3 p;
    // A chord at height 0.5: its nearest point to the centre is (0, 0.5, 0).
    ASSERT_TRUE(sdf.findSmallestOnEdge(d, p, UT_Vector3(-1.5f, 0.5f, 0), UT_Vector3(1.5f, 0.5f, 0), 1e9f));
    EXPECT_NEAR(d, -0.5f, tol);
    EXPECT_NEAR(p.x(), 0.0f, 0.1f);
    // The smallest value on this chord is about -0.5, which does not beat the limit of -0.6, so
    // nothing is found.
    EXPECT_FALSE(sdf.findSmallestOnEdge(d, p, UT_Vector3(-1.5f, 0.5f, 0), UT_Vector3(1.5f, 0.5f, 0), -0.6f));
    // A triangle cutting the sphere off-centre.
    float u, v;
    // In the plane y = 0.3 the point nearest the centre is (0, 0.3, 0), at distance 0.3 - 1 =
    // -0.7. With legs of length 3 from a it has u = v = 1/3, well inside the triangle, so the
    // answer is not on an edge.
    const UT_Vector3 a(-1, 0.3f, -1), b(2, 0.3f, -1), c(-1, 0.3f, 2);
    ASSERT_TRUE(sdf.findSmallestOnTri(d, u, v, a, b, c, 1e9f));
    EXPECT_NEAR(d, -0.7f, tol);
    EXPECT_TRUE((a + (b - a) * u + (c - a) * v).isEqual(UT_Vector3(0, 0.3f, 0), 0.1f));
    EXPECT_FALSE(sdf.findSmallestOnTri(d, u, v, a, b, c, -0.8f));
    // Rays: entering meets the offset surface; starting inside gives the start.
    UT_Vector3 hit;
    // The last argument is an offset: with 0.1 the surface met has radius 1.1, so a ray from the
    // left stops at x = -1.1.
    ASSERT_TRUE(sdf.findRayIntersection(hit, UT_Vector3(-1.5f, 0, 0), UT_Vector3(0, 0, 0), 0.1f));
    EXPECT_NEAR(hit.x(), -1.1f, tol);
    ASSERT_TRUE(sdf.findRayIntersection(hit, UT_Vector3(0.2f, 0, 0), UT_Vector3(1.5f, 0, 0), 0));
    EXPECT_EQ(hit, UT_Vector3(0.2f, 0, 0));
    // At height 1.3 the ray stays at least 0.3 outside the unit sphere.
    EXPECT_FALSE(sdf.findRayIntersection(hit, UT_Vector3(-1.5f, 1.3f, 0), UT_Vector3(1.5f, 1.3f, 0), 0));
    // A grazing ray that dips in just past the middle.
    EXPECT_TRUE(sdf.findRayIntersection(hit, UT_Vector3(-1.5f, 0.9f, 0), UT_Vector3(1.5f, 0.9f, 0), 0));
}

// Checks the closed-form shapes fitted to a cube from -1 to 1, how offset and inversion combine,
// and the cases in which build() must refuse.
TEST(GU_SDF, AnalyticKindsOffsetAndInvert)
{
    GU_Detail cube;
    makeBox(cube, UT_Vector3(-1, -1, -1), UT_Vector3(1, 1, 1));
    struct Case
    {
        int mode;
        int kind;
        UT_Vector3 p;
        float want;
    };
    // The fitted sphere passes through the cube's corners, so its centre reads -sqrt(3), not -1.
    // The plane lies at z = -1 facing -z, which puts (0, 0, -4) at 3 on its outer side.
    const Case cases[] = {
        {GU_SDFParms::IMPLICIT_BOX, GU_SDF::SDF_BOUNDED, UT_Vector3(3, 0, 0), 2},
        {GU_SDFParms::IMPLICIT_BOX, GU_SDF::SDF_BOUNDED, UT_Vector3(0.5f, 0, 0), -0.5f},
        {GU_SDFParms::IMPLICIT_SPHERE, GU_SDF::SDF_BOUNDED, UT_Vector3(0, 0, 0), -std::sqrt(3.0f)},
        {GU_SDFParms::IMPLICIT_PLANE, GU_SDF::SDF_UNBOUNDED, UT_Vector3(0, 0, -4), 3}, // outward -z face
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.mode);
        GU_SDFParms parms;
        parms.setMode(c.mode);
        GU_SDF sdf;
        ASSERT_TRUE(sdf.build(&cube, parms));
        EXPECT_EQ(sdf.getType(), c.kind);
        EXPECT_TRUE(sdf.hasShape());
        EXPECT_EQ(sdf.getVoxelArray(), nullptr);
        EXPECT_NEAR(sdf.getDistance(c.p), c.want, 1e-5f);
        // The nudge moves off the centre of the sphere, where no gradient direction exists.
        EXPECT_NEAR(sdf.getGradient(c.p + UT_Vector3(0.01f, 0.02f, 0.03f)).length(), 1.0f, 1e-2f);
        parms.setOffset(0.25f);
        parms.setInvert(true);
        ASSERT_TRUE(sdf.build(&cube, parms));
        // Inversion comes first and the offset is subtracted afterwards: a distance of 2 becomes
        // -2 - 0.25 = -2.25. In the other order it would be -1.75.
        EXPECT_NEAR(sdf.getDistance(c.p), -c.want - 0.25f, 1e-5f);
        // Bounds grow for analytic kinds.
        UT_BoundingBox b(-1, -1, -1, 1, 1, 1);
        sdf.expandBounds(b, 10, 10, 10);
        // The box is 2 wide in 10 divisions, so a bounded shape adds one voxel of 0.2 per side,
        // while an unbounded one adds the full width of 2. A grid field, checked below, leaves the
        // bounds alone.
        EXPECT_FLOAT_EQ(b.maxvec().x(), c.kind == GU_SDF::SDF_UNBOUNDED ? 3.0f : 1.2f);
    }
    // Offset and invert on a grid field too.
    GU_SDFParms parms;
    parms.setDivisions(20, 20, 20);
    GU_SDF plain, moved;
    ASSERT_TRUE(plain.build(&cube, parms));
    parms.setOffset(0.1f);
    parms.setInvert(true);
    ASSERT_TRUE(moved.build(&cube, parms));
    const UT_Vector3 q(0.3f, 0.4f, 1.05f);
    // The tolerance is far below a voxel because both fields come from the same mesh and grid:
    // moved has to be plain negated and shifted, with no new sampling error.
    EXPECT_NEAR(moved.getDistance(q), -plain.getDistance(q) - 0.1f, 1e-5f);
    UT_BoundingBox b(-1, -1, -1, 1, 1, 1);
    plain.expandBounds(b, 10, 10, 10);
    EXPECT_FLOAT_EQ(b.maxvec().x(), 1.0f);
    // Nothing to build from.
    GU_Detail empty;
    GU_SDFParms none;
    EXPECT_FALSE(plain.build(&empty, none));
    EXPECT_TRUE(plain.isEmpty());
    // An empty field reads as very far outside, so a caller that compares distances finds no
    // contact.
    EXPECT_GT(plain.getDistance(UT_Vector3(0, 0, 0)), 1e30f);
    none.setMode(GU_SDFParms::METABALL);
    EXPECT_FALSE(plain.build(&cube, none));
    // A grid too large to hold is refused before anything is allocated.
    ErrorScope scope;
    GU_SDFParms huge;
    // A thousand million voxels would take about 4 GB as floats.
    huge.setDivisions(1000, 1000, 1000);
    EXPECT_FALSE(plain.build(&cube, huge));
    EXPECT_TRUE(plain.isEmpty());
}

// getShapeBox() hands out a box that can be evaluated without the field. Its distances must
// include the field's inversion and offset and equal getDistance() exactly.
TEST(GU_SDF, BoxFormReadsAsTheField)
{
    // A box from (0, -1, -2) to (2, 1, 2): centre (1, 0, 0), half sizes (1, 1, 2).
    GU_Detail cube;
    makeBox(cube, UT_Vector3(0, -1, -2), UT_Vector3(2, 1, 2));
    struct Case
    {
        UT_Vector3 p;
        float want; // closed form, plain box
    };
    // The second point is worked per axis from the centre: 0.5 - 1, 0.25 - 1 and 1 - 2, of which
    // -0.5 is the largest and so the distance to the nearest face.
    const Case cases[] = {
        {UT_Vector3(1, 0, 0), -1},             // centre: nearest faces at 1
        {UT_Vector3(1.5f, 0.25f, 1), -0.5f},   // nearest the +x face
        {UT_Vector3(5, 0, 0), 3},              // beyond a face
        {UT_Vector3(5, 5, 0), 5},              // beyond an edge: (3, 4) outside
        {UT_Vector3(3, 2, 3), std::sqrt(3.0f)}, // beyond a corner: (1, 1, 1)
        {UT_Vector3(2, 1, 2), 0},              // on a corner
    };
    struct Variant
    {
        bool invert;
        float offset;
    };
    // The three offsets differ, so the trace of the offset alone identifies the variant. In the
    // inverted one the centre reads 1 - 0.1 = 0.9.
    for (const Variant v : {Variant{false, 0}, Variant{false, 0.25f}, Variant{true, 0.1f}})
    {
        SCOPED_TRACE(v.offset);
        GU_SDFParms parms;
        parms.setMode(GU_SDFParms::IMPLICIT_BOX);
        parms.setOffset(v.offset);
        parms.setInvert(v.invert);
        GU_SDF sdf;
        ASSERT_TRUE(sdf.build(&cube, parms));
        GU_SDF::BoxShape box;
        ASSERT_TRUE(sdf.getShapeBox(box));
        for (const Case &c : cases)
        {
            const float d = box.distance(c.p);
            EXPECT_NEAR(d, (v.invert ? -c.want : c.want) - v.offset, 1e-5f);
            // the very bits the field reads
            EXPECT_EQ(d, sdf.getDistance(c.p));
        }
    }
    // Other kinds have no box form.
    for (int mode : {int(GU_SDFParms::IMPLICIT_SPHERE), int(GU_SDFParms::IMPLICIT_PLANE)})
    {
        GU_SDFParms parms;
        parms.setMode(mode);
        GU_SDF sdf;
        ASSERT_TRUE(sdf.build(&cube, parms));
        GU_SDF::BoxShape box;
        EXPECT_FALSE(sdf.getShapeBox(box));
    }
    // No mode is set here, and parameters left that way build a grid from the mesh.
    GU_SDFParms grid;
    grid.setDivisions(8, 8, 8);
    GU_SDF sdf;
    ASSERT_TRUE(sdf.build(&cube, grid));
    GU_SDF::BoxShape box;
    EXPECT_FALSE(sdf.getShapeBox(box));
    EXPECT_FALSE(GU_SDF().getShapeBox(box));
}

// Round trips a grid and an analytic sphere in binary and text form, then checks that data which
// cannot be loaded leaves the receiving field as it was.
TEST(GU_SDF, SaveLoadAndEmpty)
{
    GU_Detail cube;
    makeBox(cube, UT_Vector3(0, 0, 0), UT_Vector3(1, 2, 1));
    GU_SDFParms parms;
    parms.setDivisions(8, 12, 9);
    GU_SDF grid, shape;
    ASSERT_TRUE(grid.build(&cube, parms));
    parms.setMode(GU_SDFParms::IMPLICIT_SPHERE);
    ASSERT_TRUE(shape.build(&cube, parms));
    for (const GU_SDF *src : {&grid, &shape})
        for (bool binary : {true, false})
        {
            std::ostringstream os;
            ASSERT_TRUE(src->save(os, binary));
            const std::string bytes = os.str();
            GU_SDF back;
            UT_IStream is(bytes.data(), int64(bytes.size()), binary ? UT_ISTREAM_BINARY : UT_ISTREAM_ASCII);
            ASSERT_TRUE(back.load(is));
            EXPECT_EQ(back.getType(), src->getType());
            EXPECT_EQ(back.getVoxelSize(), src->getVoxelSize());
            // Exact equality also holds for the text form, so it has to write enough digits to
            // restore the same floats. The last point lies outside the shape and covers values
            // beyond the stored box.
            for (const UT_Vector3 &p : {UT_Vector3(0.5f, 0.5f, 0.5f), UT_Vector3(0.1f, 1.9f, 0.3f), UT_Vector3(3, 0, 0)})
                EXPECT_EQ(back.getDistance(p), src->getDistance(p));
            EXPECT_EQ(back.getMemoryUsage(), src->getMemoryUsage());

            // Truncated or altered data fails and keeps the field.
            ErrorScope scope;
            GU_SDF keep(grid);
            // The cuts give an empty stream, one that ends within the first few bytes, and one
            // that ends halfway through.
            for (size_t cut : {size_t(0), size_t(7), bytes.size() / 2})
            {
                UT_IStream bad(bytes.data(), int64(cut), binary ? UT_ISTREAM_BINARY : UT_ISTREAM_ASCII);
                EXPECT_FALSE(keep.load(bad));
                EXPECT_EQ(keep.getDistance(UT_Vector3(0.5f, 0.5f, 0.5f)),
                          grid.getDistance(UT_Vector3(0.5f, 0.5f, 0.5f)));
            }
        }
    // Hostile headers: huge resolutions, unknown kinds, contents that disagree.
    ErrorScope scope;
    // The first text asks for 4096^3, about 69 thousand million voxels, and supplies none of them,
    // so the size has to be refused before memory is taken for it.
    const char *bad[] = {
        "1397048881 0 8 8 8\n0 0 0 1 1 1\n0\n1\n4096 4096 4096\n",
        "1397048881 7 8 8 8\n0 0 0 1 1 1\n0\n0\n",
        "1397048881 0 8 8 8\n0 0 0 1 1 1\n0\n0\n",
        "1397048881 1 8 8 8\n0 0 0 1 1 1\n1 9 0 0 0 0 0 0 0 0 0 0 1 0 0 0\n0\n",
        "1397048881 0 8 8 8\n0 0 0 -1 1 1\n0\n0\n",
        "1397048881 0 1 1 1\n0 0 0 1 1 1\n0\n1\n1 1 1\nnan\n",
        "1397048881 0 2 1 1\n0 0 0 1 1 1\n0\n1\n1 1 1\n0.5\n",
    };
    for (const char *text : bad)
    {
        // Starting from the analytic sphere makes a partial load visible: had any of the text been
        // taken over, the type could change from SDF_BOUNDED.
        GU_SDF f(shape);
        UT_IStream is(text, int64(strlen(text)), UT_ISTREAM_ASCII);
        EXPECT_FALSE(f.load(is)) << text;
        EXPECT_EQ(f.getType(), GU_SDF::SDF_BOUNDED);
    }

    // A field never built saves and loads back empty.
    {
        std::ostringstream os;
        ASSERT_TRUE(GU_SDF().save(os, true));
        const std::string bytes = os.str();
        // The target begins with a shape, so ending up empty proves that load() replaced it and
        // did not merely skip an empty record.
        GU_SDF back(shape);
        UT_IStream is(bytes.data(), int64(bytes.size()), UT_ISTREAM_BINARY);
        ASSERT_TRUE(back.load(is));
        EXPECT_TRUE(back.isEmpty());
    }

    GU_SDF empty;
    empty.initEmpty(UT_BoundingBox(-1, -1, -1, 1, 1, 1), 4, 5, 6);
    EXPECT_EQ(empty.getType(), GU_SDF::SDF_GRID);
    ASSERT_NE(empty.getVoxelArray(), nullptr);
    EXPECT_EQ(empty.getVoxelArray()->getYRes(), 5);
    EXPECT_FLOAT_EQ(empty.getVoxelSize().x(), 0.5f);
    // The voxel edges are 2/4, 2/5 and 2/6, and the diameter is the length of their diagonal,
    // about 0.72.
    EXPECT_NEAR(empty.getVoxelDiameter(), UT_Vector3(0.5f, 0.4f, 2.0f / 6).length(), 1e-6f);
    int x, y, z;
    empty.getDivisions(x, y, z);
    EXPECT_EQ(z, 6);
    EXPECT_GT(empty.getMemoryUsage(), int64(sizeof(GU_SDF)));
}

// Covers sources that are not polygons: a sphere primitive, and a volume primitive that brings its
// own transform.
TEST(GU_SDF, SpherePrimitivesAndVolumePrimitives)
{
    // A sphere primitive (not polygons) of radius 0.8.
    GU_Detail gdp;
    GU_PrimSphereParms sp(&gdp);
    sp.xform.scale(0.8f, 0.8f, 0.8f);
    ASSERT_NE(GU_PrimSphere::build(sp, GEOPRIMSPHERE), nullptr);
    GU_SDFParms parms;
    parms.setDivisions(30, 30, 30);
    GU_SDF sdf;
    ASSERT_TRUE(sdf.build(&gdp, parms));
    const float tol = 0.5f * maxVoxel(sdf);
    // Away from the centre, where the distance has its kink.
    for (const UT_Vector3 &p : {UT_Vector3(0.2f, 0.1f, 0), UT_Vector3(0.5f, 0.3f, -0.2f), UT_Vector3(0.7f, 0.5f, 0.1f)})
        EXPECT_NEAR(sdf.getDistance(p), p.length() - 0.8f, tol) << p;

    // A volume primitive holding r^2 - 0.36 over [-1, 1]^3 scaled by 2.
    GU_Detail vg;
    GU_PrimVolume *vol = GU_PrimVolume::build(&vg);
    ASSERT_NE(vol, nullptr);
    const int n = 24;
    ASSERT_TRUE(vol->setRes(n, n, n));
    vol->setTransform(UT_Matrix3(2.0f));
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                const UT_Vector3 p(2 * (-1 + 2 * (x + 0.5f) / n), 2 * (-1 + 2 * (y + 0.5f) / n),
                                   2 * (-1 + 2 * (z + 0.5f) / n));
                // The transform doubles the volume's box to -2 to 2, so a zero radius of 0.6
                // becomes 1.2, whose square is 1.44.
                vol->setVoxel(x, y, z, p.length2() - 1.44f);
            }
    GU_SDFParms vp;
    vp.setMode(GU_SDFParms::VOLUME);
    GU_SDF fromvol;
    ASSERT_TRUE(fromvol.build(&vg, vp));
    // No divisions or bounds were set in vp, so the size of 4 has to come from the primitive.
    EXPECT_TRUE(fromvol.getSize().isEqual(UT_Vector3(4, 4, 4), 1e-5f));
    const float vt = 0.5f * maxVoxel(fromvol);
    for (const UT_Vector3 &p : {UT_Vector3(0.4f, 0.2f, 0), UT_Vector3(1.1f, 0.3f, 0), UT_Vector3(0.5f, -1.5f, 0.9f)})
        EXPECT_NEAR(fromvol.getDistance(p), p.length() - 1.2f, vt) << p;
    // No volume primitive: nothing to build.
    EXPECT_FALSE(fromvol.build(&gdp, vp));
}

// A single metaball of radius R and weight w: its field w k(|p - c|^2 / R^2)
// reaches 1 on the sphere where k(s) = 1/w, so the field is the distance
// to that sphere, |p - c| - r0.  Wyvill's k(1/4) = 1/2, (1 - s)^2 = 1/4 and
// (1 - s)^3 = 1/8 at s = 1/2.
TEST(GU_SDF, MetaballModeIsTheDistanceToTheFieldsSurface)
{
    const struct
    {
        const char *kernel;
        // surface is the radius r0 where the weighted kernel reaches 1. For the first row 2 k(s) =
        // 1 at s = 1/4, so r0 = 2 sqrt(1/4) = 1; the other two solve at s = 1/2, giving radius
        // times sqrt(1/2).
        float weight, radius, surface;
    } cases[] = {
        {"wyvill", 2, 2, 1},
        {"quartic", 4, 1.5f, 1.5f * std::sqrt(0.5f)},
        {"prman", 8, 1, std::sqrt(0.5f)},
    };
    const UT_Vector3 c(1, 2, -3);
    for (const auto &k : cases)
    {
        SCOPED_TRACE(k.kernel);
        GU_Detail gdp;
        GU_PrimMetaBallParms parms(&gdp);
        parms.xform = UT_Matrix4(1.0f);
        for (int a = 0; a < 3; ++a)
            parms.xform(a, a) = k.radius;
        // The translation sits in the fourth row, as points are multiplied as row vectors; the
        // diagonal set above scales a unit ball to the radius.
        parms.xform(3, 0) = c.x(), parms.xform(3, 1) = c.y(), parms.xform(3, 2) = c.z();
        parms.kernel = k.kernel;
        parms.weight = k.weight;
        ASSERT_TRUE(GU_PrimMetaBall::build(parms));
        GU_SDFParms sp;
        sp.setMode(GU_SDFParms::METABALL);
        sp.setDivisions(48, 48, 48);
        GU_SDF sdf;
        ASSERT_TRUE(sdf.build(&gdp, sp));
        ASSERT_TRUE(sdf.getVoxelArray());
        EXPECT_EQ(sdf.getType(), GU_SDF::SDF_GRID);
        const float voxel = sdf.getVoxelSize().x();
        // Guards against bounds that are far too loose: 48 voxels across a ball's diameter would
        // be radius / 24 each.
        EXPECT_LT(voxel, k.radius / 10);
        // The three directions have unit length (0.36 + 0.64 = 1 and 0.2304 + 0.36 + 0.4096 = 1),
        // so c + dir * r lies at distance r from the centre.
        for (const UT_Vector3 &dir : {UT_Vector3(1, 0, 0), UT_Vector3(0, -0.6f, 0.8f),
                                      UT_Vector3(0.48f, 0.6f, -0.64f)})
            for (float r : {0.0f, 0.5f * k.surface, k.surface, 1.3f * k.surface, k.radius})
                // the centre is a kink of the distance, which trilinear
                // sampling rounds off by about half a voxel's diagonal
                EXPECT_NEAR(sdf.getDistance(c + dir * r), r - k.surface,
                            r == 0 ? sdf.getVoxelDiameter() : 0.5f * voxel)
                    << r << " along " << dir.x() << " " << dir.y() << " " << dir.z();
        EXPECT_NEAR(sdf.computeVolume(), 4.0 / 3 * M_PI * std::pow(k.surface, 3),
                    0.05 * 4.0 / 3 * M_PI * std::pow(k.surface, 3));
    }
    // Without metaballs there is nothing to build from.
    GU_Detail none;
    // A lone point makes the geometry non-empty, so the refusal is due to the absence of
    // metaballs.
    none.insertPoint()->setPos(UT_Vector3(0, 0, 0));
    GU_SDFParms sp;
    sp.setMode(GU_SDFParms::METABALL);
    GU_SDF sdf;
    EXPECT_FALSE(sdf.build(&none, sp));
    EXPECT_TRUE(sdf.isEmpty());
}
