/*
 * Checks GAS_SPH against answers found independently: kernel values from their closed forms,
 * neighbour lists and poly6 sums by brute force. A Cloud keeps the particles as plain arrays,
 * build() makes the detail from them, and a sampler's initialize() files that detail into a search
 * grid, in plain or spread mode, which the queries then read. The largest pscale sets the reach H
 * of the search, while a point's own pscale bounds its kernel weight. Neighbour searches need
 * initialize() first, and sampleVelocity() follows initVelocityData(). The arrays remain the
 * reference afterwards, so a test that moves points must change them and the detail together.
 */
#include "GasTestUtil.h"
#include "ProgramRun.h"

#include "GAS_SPH.h"
#include "GB_PointGroup.h"
#include "GEO_Point.h"
#include "UT_FloatArray.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <thread>

namespace
{
const double thePi = 3.14159265358979323846;

// Particles as plain arrays, the detail built from them.
struct Cloud
{
    // Parallel arrays: entry i of each belongs to point number i, so all must have the same length
    // before build().
    std::vector<UT_Vector3> pos;
    std::vector<float> pscale, mass, density, value;
    std::vector<UT_Vector3> vel;
    GU_Detail gdp;

    // Call once, after the arrays are filled. It appends points, so a second call would add them
    // all again, and later changes to the arrays do not reach the detail.
    void build()
    {
        for (const UT_Vector3 &p : pos)
            gdp.insertPoint()->setPos(p);
        GasTest::addFloat(&gdp, "pscale", pscale);
        GasTest::addFloat(&gdp, "mass", mass);
        GasTest::addFloat(&gdp, "density", density);
        GasTest::addFloat(&gdp, "value", value);
        GasTest::addVector(&gdp, "v", vel);
    }
};

// Neighbours by brute force: every finite point closer than H (strictly).
std::vector<int>
bruteNeighbours(const Cloud &c, const UT_Vector3 &q, double H)
{
    std::vector<int> found;
    for (size_t i = 0; i < c.pos.size(); ++i)
    {
        const UT_Vector3 &p = c.pos[i];
        // Widened to double before subtracting: at coordinates near 1e30 a squared difference
        // overflows a float, while 1e60 fits easily in a double.
        const double dx = (double)p.x() - q.x(), dy = (double)p.y() - q.y(),
                     dz = (double)p.z() - q.z();
        // A NaN coordinate makes the sum NaN and the comparison false, so such points drop out
        // without a test of their own. A point exactly at H is left out too.
        if (dx * dx + dy * dy + dz * dz < H * H)
            found.push_back((int)i);
    }
    // Numbers come out in ascending order, so callers sort the sampler's list before comparing.
    return found;
}

// The poly6 kernel of support h, straight from its closed form; a support
// of 0 reaches nothing (the closed form is 0 / 0 there).
double
poly6(double r2, double h)
{
    // r2 equal to h * h passes on, but the cube below is then 0 anyway. A NaN h also gets past
    // both tests and makes the result NaN, which close() matches only with another NaN.
    if (h == 0 || r2 > h * h)
        return 0;
    // The ninth power is odd, so a negative h gives a negative weight of the same size as its
    // positive counterpart.
    return 315 * std::pow(h * h - r2, 3) / (64 * thePi * std::pow(h, 9));
}

// Compares a sampler's result with the reference. NaN agrees only with NaN, so a point with a NaN
// pscale must spoil both sums alike.
bool
close(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // The tolerance is absolute up to magnitude 1 and relative above it: 0.5 may differ by 0.0001,
    // 200 by 0.02. Sums near zero would fail on float rounding under a purely relative test.
    return std::fabs(a - b) <= 1e-4 * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
}

// Evaluates kernels directly, without initialize(), at points where the closed forms reduce to
// simple constants.
TEST(GAS_SPHTest, KernelTable)
{
    GAS_SPH sph;
    const double h = 2; // kernel scale 1 and s 2
    // At distance 0 the factor (h * h)^3 / h^9 shrinks to 1 / h^3.
    EXPECT_NEAR(sph.weight(0, h, GAS_SPH::SPH_KERNEL_POLY6), 315 / (64 * thePi * h * h * h),
                1e-12);
    // With distance 1 and h = 2 the factor (h - r)^3 is 1, which leaves the normalising constant
    // alone.
    EXPECT_NEAR(sph.weight(1, h, GAS_SPH::SPH_KERNEL_SPIKY), 15 / (thePi * std::pow(h, 6)),
                1e-12);
    // weight() takes the squared distance: 0.25 stands for a distance of 0.5 and is divided by h *
    // h = 4.
    EXPECT_NEAR(sph.weight(0.25, h, GAS_SPH::SPH_KERNEL_UNNORMALIZED), std::pow(1 - 0.25 / 4, 3),
                1e-6);
    EXPECT_NEAR(sph.weight(1, h, GAS_SPH::SPH_KERNEL_CUBIC), 0.125, 1e-12);
    EXPECT_NEAR(sph.d2weight(1, h, GAS_SPH::SPH_KERNEL_VISCOSITY), 45 / (thePi * std::pow(h, 6)),
                1e-12);
    // Just past the support in each function's own unit: weight() takes a squared distance, so its
    // edge is at 4, while dweight() takes the distance itself, with its edge at 2.
    EXPECT_EQ(sph.weight(4.0001, h, GAS_SPH::SPH_KERNEL_POLY6), 0);
    EXPECT_EQ(sph.dweight(2.0001, h, GAS_SPH::SPH_KERNEL_SPIKY), 0);
    // Numbers are cast to the enum to reach values the named kernels above do not use; the answer
    // must be a plain 0.
    for (int k : {7, -1})
        EXPECT_EQ(sph.weight(0.5, h, (GAS_SPH::sphWeight)k), 0) << k;
    for (int k : {3, 4, 6})
        EXPECT_EQ(sph.dweight(0.5, h, (GAS_SPH::sphWeight)k), 0) << k;
    for (int k : {3, 4, 5, 6})
        EXPECT_EQ(sph.d2weight(0.5, h, (GAS_SPH::sphWeight)k), 0) << k;
    EXPECT_EQ(sph.scaleddweight(0.5, h, GAS_SPH::SPH_KERNEL_POLY6),
              sph.dweight(0.5, h, GAS_SPH::SPH_KERNEL_POLY6));
    EXPECT_EQ(sph.scaleddweight(0.5, h, GAS_SPH::SPH_KERNEL_SPIKY), 0);
}

// With every pscale 1 the support is 1: the point at distance 1 stands exactly on the edge and is
// left out, the one at 0.999 is in.
TEST(GAS_SPHTest, NeighboursAreStrictlyInsideTheSupport)
{
    for (bool spread : {false, true})
    {
        Cloud c;
        c.pos = {UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0), UT_Vector3(0, 0.999f, 0),
                 UT_Vector3(5, 5, 5)};
        c.pscale = {1, 1, 1, 1};
        c.mass = c.density = c.value = {1, 1, 1, 1};
        c.vel.assign(4, UT_Vector3(0, 0, 0));
        c.build();
        GAS_SPH sph;
        ASSERT_TRUE(sph.initialize(&c.gdp, spread, nullptr, 1, true));
        UT_PtrArray<GEO_Point *> found;
        sph.findClosePoints(UT_Vector3(0, 0, 0), found);
        std::vector<int> nums;
        for (unsigned i = 0; i < found.entries(); ++i)
            nums.push_back(found(i)->getNum());
        // The order of the list is not under test here, only its members.
        std::sort(nums.begin(), nums.end());
        EXPECT_EQ(nums, (std::vector<int>{0, 2})) << spread;

        // A lone point is skipped only by the spread grid's search.
        sph.excludeLonePoints(true);
        sph.findClosePoints(UT_Vector3(5, 5, 5), found);
        EXPECT_EQ(found.entries(), spread ? 0u : 1u);

        // Three entries for four points: an array that does not cover the points must give 0
        // rather than be read past its end.
        UT_FloatArray shorter(3, 3);
        EXPECT_EQ(sph.sampleF(UT_Vector3(0, 0, 0), shorter, GAS_SPH::SPH_KERNEL_POLY6, false,
                              false),
                  0);
        // Starts at 9 so that the zeros checked below can only come from the call. The component
        // asked for, 3, lies past those of v, which are 0 to 2.
        UT_Vector3 kernelsum(9, 9, 9);
        EXPECT_EQ(sph.gradient(UT_Vector3(0, 0, 0), c.gdp.getPointAttribute("v"),
                               GAS_SPH::SPH_KERNEL_SPIKY, 3, &kernelsum, false),
                  UT_Vector3(0, 0, 0));
        EXPECT_EQ(kernelsum, UT_Vector3(0, 0, 0));
    }
}

// Far from all particles the answer depends on the flag given to initVelocityData(): the nearest
// particle's velocity with it, zero without.
TEST(GAS_SPHTest, VelocityFarAwayIsTheNearestOrZero)
{
    Cloud c;
    c.pos = {UT_Vector3(0, 0, 0), UT_Vector3(0.5f, 0, 0)};
    c.pscale = {0.4f, 0.4f};
    c.mass = c.density = c.value = {1, 1};
    c.vel = {UT_Vector3(1, 0, 0), UT_Vector3(0, 2, 0)};
    c.build();
    for (bool tree : {true, false})
    {
        GAS_SPH sph;
        ASSERT_TRUE(sph.initialize(&c.gdp, true, nullptr, 1, true));
        ASSERT_TRUE(sph.initVelocityData(tree));
        // From x = 10 the nearest particle is the second, at 0.5, hence (0, 2, 0). The last
        // argument names a point number to skip, and -1 skips none.
        EXPECT_EQ(sph.sampleVelocity(UT_Vector3(10, 0, 0), GAS_SPH::SPH_KERNEL_QUINTIC, -1),
                  tree ? UT_Vector3(0, 2, 0) : UT_Vector3(0, 0, 0));
        // Beside one particle: its velocity; with it skipped, no weight is
        // left and the answer is zero rather than a division by zero.
        EXPECT_EQ(sph.sampleVelocity(UT_Vector3(-0.1f, 0, 0), GAS_SPH::SPH_KERNEL_QUINTIC, -1),
                  UT_Vector3(1, 0, 0));
        // At x = -0.1 the first particle is 0.1 away and the second 0.6, beyond its support of
        // 0.4. Skipping number 0 therefore leaves nothing to average.
        EXPECT_EQ(sph.sampleVelocity(UT_Vector3(-0.1f, 0, 0), GAS_SPH::SPH_KERNEL_QUINTIC, 0),
                  UT_Vector3(0, 0, 0));
    }
}

// A neighbour inside the grid's support but outside its own: every weight
// is zero, and the normalised sums answer as if nothing were near.
TEST(GAS_SPHTest, ZeroWeightTotalsDoNotDivide)
{
    Cloud c;
    c.pos = {UT_Vector3(5, 0, 0), UT_Vector3(0, 0, 0)};
    // The large pscale belongs to the distant point and stretches the search to 1, while the near
    // point's own support is only 0.1.
    c.pscale = {1, 0.1f};
    c.mass = c.density = c.value = {1, 1};
    c.vel = {UT_Vector3(0, 0, 0), UT_Vector3(1, 0, 0)};
    c.build();
    GAS_SPH sph;
    ASSERT_TRUE(sph.initialize(&c.gdp, false, nullptr, 1, true));
    const UT_Vector3 at(0.5f, 0, 0);
    UT_PtrArray<GEO_Point *> found;
    sph.findClosePoints(at, found);
    // The near point, 0.5 away, must be listed, or the checks below would pass on an empty list
    // without reaching a zero weight total.
    ASSERT_EQ(found.entries(), 1u);
    GEO_AttributeHandle radius = c.gdp.getPointAttribute("pscale");
    // -1 is the surface density's answer for nothing near; the gradients answer with a zero
    // vector.
    EXPECT_EQ(sph.sampleSurfaceDensity(at, radius), -1);
    EXPECT_EQ(sph.sampleSurfaceDensity(at, 0.5f), -1);
    EXPECT_EQ(sph.sampleSurfaceDensityGrad(at, radius), UT_Vector3(0, 0, 0));
    EXPECT_EQ(sph.sampleSurfaceDensityGrad(at), UT_Vector3(0, 0, 0));
    EXPECT_EQ(sph.colorGradientUnscaled(at, true), UT_Vector3(0, 0, 0));
    ASSERT_TRUE(sph.initVelocityData(false));
    EXPECT_EQ(sph.sampleVelocity(at, GAS_SPH::SPH_KERNEL_QUINTIC, -1), UT_Vector3(0, 0, 0));
}

// A grid needs a positive, finite support and at least one point with a finite position; a detail
// without points is accepted all the same.
TEST(GAS_SPHTest, RefusesGridsWithoutSupportOrPlace)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        std::vector<UT_Vector3> pos;
        std::vector<float> pscale;
        // What initialize() must return.
        bool ok;
    } cases[] = {
        {{UT_Vector3(0, 0, 0)}, {0}, false},
        {{UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 1)}, {-1, -2}, false},
        {{UT_Vector3(nan, 0, 0)}, {1}, false},
        {{UT_Vector3(0, 0, 0)}, {std::numeric_limits<float>::infinity()}, false},
        {{UT_Vector3(nan, 0, 0), UT_Vector3(1, 0, 0)}, {1, 1}, true},
        {{}, {}, true}, // nothing to search: every query finds nothing
    };
    for (const Case &k : cases)
    {
        Cloud c;
        c.pos = k.pos;
        c.pscale = k.pscale;
        c.mass = c.density = c.value = std::vector<float>(k.pos.size(), 1);
        c.vel.assign(k.pos.size(), UT_Vector3(0, 0, 0));
        c.build();
        GAS_SPH sph;
        EXPECT_EQ(sph.initialize(&c.gdp, false, nullptr, 1, false), k.ok) << k.pos.size();
        if (k.ok)
        {
            UT_PtrArray<GEO_Point *> found;
            sph.findClosePoints(UT_Vector3(0, 0, 0), found);
            EXPECT_EQ(found.entries(), 0u); // (1, 0, 0) lies exactly at H
            // In the mixed case only the finite point may be found here; its NaN companion is in
            // no list.
            sph.findClosePoints(UT_Vector3(1, 0, 0), found);
            EXPECT_EQ(found.entries(), k.pos.empty() ? 0u : 1u);
        }
    }
    // Nothing missing but mass and density when they are required.
    Cloud c;
    c.pos = {UT_Vector3(0, 0, 0)};
    // Built by hand rather than with build(), which would add mass and density as well.
    c.gdp.insertPoint()->setPos(c.pos[0]);
    GasTest::addFloat(&c.gdp, "pscale", {1});
    GAS_SPH sph;
    // The last argument says whether mass and density are required, so the same detail is refused
    // here and accepted on the next line.
    EXPECT_FALSE(sph.initialize(&c.gdp, false, nullptr, 1, true));
    EXPECT_TRUE(sph.initialize(&c.gdp, false, nullptr, 1, false));
    EXPECT_FALSE(sph.initialize(nullptr, false, nullptr, 1, false));
}

// Random clouds, odd sizes and extents included, against brute force in
// both grid modes.
TEST(GAS_SPHTest, MatchesBruteForceOnRandomClouds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A fixed seed lets a failure be repeated. The expected values are computed from the same
    // cloud, so none of them depends on the seed.
    std::mt19937 rng(5);
    struct Shape
    {
        // The last two shapes spread few points over a vast extent for their support, 1e30 against
        // 1 and 1e6 against 0.001, far more cells along an axis than could be stored.
        int count;
        float extent, scale;
    } shapes[] = {{1, 1, 0.3f},    {7, 1, 0.5f},  {100, 2, 0.3f},  {2000, 4, 0.2f},
                  {10000, 10, 0.3f}, {300, 1e30f, 1}, {300, 1e6f, 1e-3f}};
    for (const Shape &s : shapes)
    {
        std::uniform_real_distribution<float> coord(-s.extent, s.extent);
        std::uniform_real_distribution<float> size(0.2f * s.scale, s.scale);
        // Four of the twenty outcomes spoil the point, about one in five: a NaN position, or a
        // pscale that is zero, negative or NaN.
        std::uniform_int_distribution<int> odd(0, 19);
        Cloud c;
        for (int i = 0; i < s.count; ++i)
        {
            UT_Vector3 p(coord(rng), coord(rng), coord(rng));
            float ps = size(rng);
            switch (odd(rng))
            {
            case 0: p.x() = nan; break;
            case 1: ps = 0; break;
            case 2: ps = -ps; break;
            case 3: ps = nan; break;
            }
            c.pos.push_back(p);
            c.pscale.push_back(ps);
            c.mass.push_back(size(rng) + 1);
            c.density.push_back(size(rng) + 0.5f);
            c.value.push_back(coord(rng));
            c.vel.push_back(UT_Vector3(coord(rng), coord(rng), coord(rng)));
        }
        c.build();
        float largest = -std::numeric_limits<float>::max();
        // A NaN never compares greater, so it is passed over. Points with a NaN position still
        // count towards the largest pscale.
        for (float ps : c.pscale)
            largest = ps > largest ? ps : largest;
        for (bool spread : {false, true})
        {
            GAS_SPH sph;
            const bool ok = sph.initialize(&c.gdp, spread, nullptr, 1, true);
            // No positive pscale at all, as can happen in a cloud of one point, so the grid has no
            // support and must be refused.
            if (!(largest > 0))
            {
                EXPECT_FALSE(ok);
                continue;
            }
            ASSERT_TRUE(ok) << s.count;
            ASSERT_TRUE(sph.initVelocityData(true));
            std::uniform_int_distribution<int> pick(0, s.count - 1);
            for (int q = 0; q < 60; ++q)
            {
                UT_Vector3 at = c.pos[(size_t)pick(rng)];
                if (!std::isfinite(at.x()))
                    at = UT_Vector3(0, 0, 0);
                // Moves the query about 0.37 of the scale off the point, so that it has neighbours
                // at varied distances. At extent 1e30 rounding swallows the step and the query
                // stays on the point.
                at += UT_Vector3(0.3f, -0.2f, 0.1f) * s.scale;
                UT_PtrArray<GEO_Point *> found;
                sph.findClosePoints(at, found);
                std::vector<int> nums;
                for (unsigned i = 0; i < found.entries(); ++i)
                    nums.push_back(found(i)->getNum());
                std::sort(nums.begin(), nums.end());
                // The search reaches as far as the largest pscale, so the list may hold points
                // whose own support does not extend to the query.
                const std::vector<int> want = bruteNeighbours(c, at, largest);
                ASSERT_EQ(nums, want) << s.count << " " << spread;

                double density = 0, num = 0, wsum = 0;
                for (int j : want)
                {
                    const UT_Vector3 &p = c.pos[(size_t)j];
                    // Weighted with the neighbour's own pscale, not the search support; a
                    // neighbour too far for its own pscale adds 0.
                    const double w = poly6((double)(p - at).length2(), c.pscale[(size_t)j]);
                    density += w;
                    num += w * c.value[(size_t)j];
                    wsum += w;
                }
                // A tiny, negative or NaN total leaves the sum undivided, and sampleF must follow
                // the same rule: with a total of 0.000002 the expected value is the bare weighted
                // sum.
                if (wsum > 1e-5)
                    num /= wsum;
                EXPECT_TRUE(close(sph.sampleDensity(at, GAS_SPH::SPH_KERNEL_POLY6, false),
                                  density));
                EXPECT_TRUE(close(sph.sampleF(at, c.gdp.getPointAttribute("value"),
                                              GAS_SPH::SPH_KERNEL_POLY6, nullptr, true, false),
                                  num));
                // The other queries only have to stay defined.
                sph.sampleV3(at, c.gdp.getPointAttribute("v"), GAS_SPH::SPH_KERNEL_POLY6,
                             nullptr, true);
                sph.sampleVelocity(at, GAS_SPH::SPH_KERNEL_QUINTIC, -1);
                sph.colorGradient(at, GAS_SPH::SPH_KERNEL_SPIKY);
                sph.colorGradientUnscaled(at, true);
                sph.colorLaplacian(at, GAS_SPH::SPH_KERNEL_POLY6);
                sph.laplacianV3(at, c.gdp.getPointAttribute("v"),
                                GAS_SPH::SPH_KERNEL_VISCOSITY, nullptr);
                sph.gradient(at, c.gdp.getPointAttribute("v"), GAS_SPH::SPH_KERNEL_SPIKY, 1,
                             nullptr, true);
                GEO_AttributeHandle radius = c.gdp.getPointAttribute("pscale");
                sph.sampleSurfaceDensity(at, radius);
                sph.sampleSurfaceDensity(at, 0.5f);
                sph.sampleSurfaceDensityGrad(at, radius);
                sph.sampleSurfaceDensityGrad(at);
            }
        }
    }
}
} // namespace

namespace
{
// The point numbers findClosePoints lists at q, in its order.
std::vector<int>
listed(GAS_SPH &sph, const UT_Vector3 &q)
{
    UT_PtrArray<GEO_Point *> found;
    sph.findClosePoints(q, found);
    std::vector<int> nums;
    for (unsigned i = 0; i < found.entries(); ++i)
        nums.push_back(found(i)->getNum());
    return nums;
}

// Takes its argument by value, so the caller's list keeps the order that other checks compare.
std::vector<int>
sorted(std::vector<int> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// A random cloud of count points in a cube of side 2 m, pscale 0.3 m.
void
randomCloud(Cloud &c, int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> coord(-1, 1);
    for (int i = 0; i < count; ++i)
        c.pos.push_back(UT_Vector3(coord(rng), coord(rng), coord(rng)));
    // One pscale for all points, so the search support and each point's own support are both 0.3.
    c.pscale.assign((size_t)count, 0.3f);
    c.mass.assign((size_t)count, 1);
    c.density.assign((size_t)count, 1);
    c.value.assign((size_t)count, 1);
    c.vel.assign((size_t)count, UT_Vector3(0, 0, 0));
}
} // namespace

// Samplers over the same points share their neighbour lists: the shared
// lists are those the cells give (order included: the sums add in it), at
// the points and between them, from one thread or several.
TEST(GAS_SPHTest, SharedNeighbourListsAreTheCellsLists)
{
    Cloud c;
    randomCloud(c, 1600, 17);
    // The last point stands inside the others' bounds and is filed by hand below.
    c.pos.back() = UT_Vector3(0.1f, 0.2f, 0.3f);
    c.build();
    GB_Group *last = c.gdp.pointGroups().newGroup("last");
    ASSERT_NE(last, nullptr);
    // The group keeps this point out of the grid at initialize(), so that assignPoint() files it
    // exactly once. It has the highest number, so filing it last keeps the points in number order.
    last->add(c.gdp.points()(1599));
    std::vector<UT_Vector3> queries = c.pos;
    // These queries stand off the points, about 0.14 away, so they cannot be answered by a list
    // kept for a point.
    for (int i = 0; i < 100; ++i)
        queries.push_back(c.pos[(size_t)i] + UT_Vector3(0.07f, -0.11f, 0.05f));
    for (bool spread : {false, true})
    {
        GAS_SPH shared, cells;
        ASSERT_TRUE(shared.initialize(&c.gdp, spread, nullptr, 1, true));
        // Filing a point by hand leaves the sampler on its own cells.
        ASSERT_TRUE(cells.initialize(&c.gdp, spread, static_cast<GB_PointGroup *>(last), 1, true));
        cells.assignPoint(c.gdp.points()(1599));
        for (size_t q = 0; q < queries.size(); ++q)
        {
            const std::vector<int> a = listed(shared, queries[q]), b = listed(cells, queries[q]);
            // Compared unsorted: float sums depend on the order of their terms, so a reordered
            // list could change results in the last digits.
            ASSERT_EQ(a, b) << spread << " " << q;
            ASSERT_EQ(sorted(a), bruteNeighbours(c, queries[q], 0.3f)) << spread << " " << q;
            // The spread grid's lists must also come out in ascending point number; the plain
            // grid's order is only required to agree between the two samplers.
            if (spread)
            {
                ASSERT_TRUE(std::is_sorted(a.begin(), a.end())) << q;
            }
        }
        // Several samplers at once, each asking about its share.
        std::vector<std::vector<int>> seen(4);
        std::vector<std::thread> jobs;
        // t is copied because the loop changes it while the threads run. Thread t asks about
        // points 400 t to 400 t + 399, which together cover all 1600.
        for (int t = 0; t < 4; ++t)
            jobs.emplace_back([&, t] {
                GAS_SPH sph;
                // Leaving early keeps this thread's slot empty, which the comparison after the
                // join reports.
                if (!sph.initialize(&c.gdp, spread, nullptr, 1, true))
                    return;
                for (int i = t * 400; i < (t + 1) * 400; ++i)
                    for (int n : listed(sph, c.pos[(size_t)i]))
                        seen[(size_t)t].push_back(n);
            });
        for (std::thread &j : jobs)
            j.join();
        for (int t = 0; t < 4; ++t)
        {
            std::vector<int> want;
            for (int i = t * 400; i < (t + 1) * 400; ++i)
                for (int n : listed(cells, c.pos[(size_t)i]))
                    want.push_back(n);
            EXPECT_EQ(seen[(size_t)t], want) << spread << " " << t;
        }
    }
}

// A sampler made after the points moved, or after other points were
// loaded into the same geometry, finds the neighbours where the points now
// stand, never the lists of where they stood.
TEST(GAS_SPHTest, NeighbourListsNeverOutliveAMoveOrALoad)
{
    progtest::ScratchDir dir;
    const std::string saved = dir.file("cloud.bgeo");
    Cloud c, other;
    randomCloud(c, 1000, 3);
    randomCloud(other, 1000, 4);
    // Point 700 stands exactly one support from point 701, just outside it.
    c.pos[700] = UT_Vector3(0.3f, 0, 0);
    c.pos[701] = UT_Vector3(0, 0, 0);
    c.build();
    other.build();
    // Saved before any change, so the load below brings in different points. Both clouds have
    // 1000, so the point count alone cannot reveal the switch.
    ASSERT_EQ(other.gdp.save(saved.c_str(), 1), 0);

    struct Change
    {
        const char *name;
        std::function<void()> apply;
    } changes[] = {
        {"one point moved by one step of its float into the support",
         [&] {
             // The greatest float below 0.3f: with point 701 at the origin, the squared distance
             // drops just under H * H and each becomes a neighbour of the other.
             c.pos[700].x() = std::nextafter(0.3f, 0.0f);
             c.gdp.points()(700)->setPos(c.pos[700]);
         }},
        {"one point moved far",
         [&] {
             c.pos[10] = UT_Vector3(0.5f, 0.5f, 0.5f);
             c.gdp.points()(10)->setPos(c.pos[10]);
         }},
        {"other points loaded into the same geometry",
         [&] {
             // The reference array takes the loaded positions too, since the brute-force search
             // reads only c.pos.
             ASSERT_EQ(c.gdp.load(saved.c_str()), 0);
             c.pos = other.pos;
         }},
    };
    // The geometry is not rebuilt between rounds, so each change starts from what the earlier ones
    // left behind.
    for (bool spread : {false, true})
        for (const Change &change : changes)
        {
            {
                // Asks for lists at every seventh point so that some exist before the change. The
                // sampler is gone when its block ends, so any list met later has outlived it.
                GAS_SPH before;
                ASSERT_TRUE(before.initialize(&c.gdp, spread, nullptr, 1, true));
                for (size_t i = 0; i < c.pos.size(); i += 7)
                    listed(before, c.pos[i]);
            }
            change.apply();
            GAS_SPH after;
            ASSERT_TRUE(after.initialize(&c.gdp, spread, nullptr, 1, true));
            for (size_t i = 0; i < c.pos.size(); ++i)
                ASSERT_EQ(sorted(listed(after, c.pos[i])), bruteNeighbours(c, c.pos[i], 0.3f))
                    << change.name << " " << spread << " " << i;
            // The kernel sums follow the moved points too.
            const size_t i = 701;
            // Summed afresh from the changed positions. Lists alone could be right while the
            // sampler still used old distances in its weights.
            double want = 0;
            for (int j : bruteNeighbours(c, c.pos[i], 0.3f))
            {
                const UT_Vector3 d = c.pos[(size_t)j] - c.pos[i];
                want += poly6(d.length2(), 0.3f);
            }
            EXPECT_TRUE(close(after.sampleDensity(c.pos[i], GAS_SPH::SPH_KERNEL_POLY6, false),
                              want))
                << change.name;
        }
}
