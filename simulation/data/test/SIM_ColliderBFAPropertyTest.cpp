// Random moving triangle pairs: every crossing that sampling the step finds
// is reported by the continuous tests, at the time a high-precision root
// finder gives.

#include "ColliderTestUtil.h"

#include <cmath>
#include <memory>
#include <random>

namespace
{
typedef long double LD;

struct V
{
    LD x, y, z;
};
V
at(const UT_Vector3 &p, const UT_Vector3 &v, LD t)
{
    return {p.x() + v.x() * t, p.y() + v.y() * t, p.z() + v.z() * t};
}
V
sub(V a, V b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
LD
dotl(V a, V b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V
crossl(V a, V b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Four moving points: det[x1 - x0, x2 - x0, x3 - x0] at t.
struct Quad
{
    UT_Vector3 x[4], v[4];
    LD det(LD t) const
    {
        const V p0 = at(x[0], v[0], t);
        return dotl(crossl(sub(at(x[1], v[1], t), p0), sub(at(x[2], v[2], t), p0)),
                    sub(at(x[3], v[3], t), p0));
    }
    // Bisection to long-double precision inside a bracket.
    LD root(LD lo, LD hi) const
    {
        LD flo = det(lo);
        for (int i = 0; i < 80; ++i)
        {
            const LD mid = (lo + hi) / 2;
            const LD fm = det(mid);
            if ((fm < 0) == (flo < 0))
            {
                lo = mid;
                flo = fm;
            }
            else
                hi = mid;
        }
        return (lo + hi) / 2;
    }
};

UT_Vector3
rnd(std::mt19937 &g, float s)
{
    std::uniform_real_distribution<float> u(-s, s);
    return UT_Vector3(u(g), u(g), u(g));
}
} // namespace

class SIM_ColliderBFAPropertyTest : public ColliderTest
{
protected:
    typedef SIM_ColliderBFA::simDetail Snapshot;
    typedef SIM_ColliderBFA::simPrimPairEvent Pair;

    // Two triangles ending at the positions given, moving at the velocities.
    void snapshots(const UT_Vector3 s[6], const UT_Vector3 v[6])
    {
        std::vector<UT_Vector3> e(6);
        for (int i = 0; i < 6; ++i)
            e[(size_t)i] = s[i] + v[i];
        myA.reset(mesh({e[0], e[1], e[2]}, {{0, 1, 2}}, {v[0], v[1], v[2]}));
        myB.reset(mesh({e[3], e[4], e[5]}, {{0, 1, 2}}, {v[3], v[4], v[5]}));
    }
    std::unique_ptr<GU_Detail> myA, myB;
};

TEST_F(SIM_ColliderBFAPropertyTest, FaceVertexMissesNoSampledCrossing)
{
    SIM_TestColliderBFA *c = makeAs<SIM_TestColliderBFA>("SIM_TestColliderBFA");
    std::mt19937 gen(20261217);
    const int samples = 400;
    int checked = 0;
    for (int trial = 0; trial < 2000; ++trial)
    {
        UT_Vector3 s[6], v[6];
        for (int i = 0; i < 6; ++i)
        {
            s[i] = rnd(gen, 1);
            v[i] = rnd(gen, 1.5f);
        }
        snapshots(s, v);
        Quad q{{s[0], s[1], s[2], s[3]}, {v[0], v[1], v[2], v[3]}};
        // Sampled crossings well inside the face.
        std::vector<LD> roots;
        for (int i = 0; i < samples; ++i)
        {
            const LD t0 = (LD)i / samples, t1 = (LD)(i + 1) / samples;
            if ((q.det(t0) < 0) == (q.det(t1) < 0))
                continue;
            const LD r = q.root(t0, t1);
            const V a = at(s[0], v[0], r), b = at(s[1], v[1], r), cc = at(s[2], v[2], r),
                    p = at(s[3], v[3], r);
            const V n = crossl(sub(a, cc), sub(b, cc));
            const LD area2 = dotl(n, n);
            if (area2 < 1e-4L)
                continue;
            // Barycentric weights of p in the plane.
            const LD wa = dotl(crossl(sub(b, p), sub(cc, p)), n) / area2;
            const LD wb = dotl(crossl(sub(cc, p), sub(a, p)), n) / area2;
            if (wa > 0.05L && wb > 0.05L && 1 - wa - wb > 0.05L)
                roots.push_back(r);
        }
        if (roots.empty())
            continue;
        Snapshot d0(1, *myA, nullptr, UT_DMatrix4(1.0), UT_DMatrix4(1.0), 0.0, 1.0);
        Snapshot d1(2, *myB, nullptr, UT_DMatrix4(1.0), UT_DMatrix4(1.0), 0.0, 1.0);
        int shares = 0;
        Pair pair(0, 0, -1, -1, 0, 0, shares);
        c->intersectFaceVertex(pair, d0, d1, true, 0, true, 1e-3f);
        for (LD r : roots)
        {
            ++checked;
            double best = 1e9;
            for (unsigned k = 0; k < pair.faceVertexEvents.entries(); ++k)
                best = std::min(best, std::abs(pair.faceVertexEvents(k).time - (double)r));
            EXPECT_LT(best, 1e-4) << "trial " << trial << " crossing at " << (double)r;
        }
    }
    EXPECT_GT(checked, 20);
}

TEST_F(SIM_ColliderBFAPropertyTest, EdgeEdgeMissesNoSampledCrossing)
{
    SIM_TestColliderBFA *c = makeAs<SIM_TestColliderBFA>("SIM_TestColliderBFA");
    std::mt19937 gen(1217);
    const int samples = 400;
    int checked = 0;
    for (int trial = 0; trial < 400; ++trial)
    {
        UT_Vector3 s[6], v[6];
        for (int i = 0; i < 6; ++i)
        {
            s[i] = rnd(gen, 1);
            v[i] = rnd(gen, 1.5f);
        }
        snapshots(s, v);
        // Edge 0 of each triangle: points 0-1 and 3-4.
        Quad q{{s[0], s[1], s[3], s[4]}, {v[0], v[1], v[3], v[4]}};
        std::vector<LD> roots;
        for (int i = 0; i < samples; ++i)
        {
            const LD t0 = (LD)i / samples, t1 = (LD)(i + 1) / samples;
            if ((q.det(t0) < 0) == (q.det(t1) < 0))
                continue;
            const LD r = q.root(t0, t1);
            const V a0 = at(s[0], v[0], r), a1 = at(s[1], v[1], r), b0 = at(s[3], v[3], r),
                    b1 = at(s[4], v[4], r);
            const V ea = sub(a1, a0), eb = sub(b1, b0), d = sub(b0, a0);
            const LD aa = dotl(ea, ea), bb = dotl(eb, eb), ab = dotl(ea, eb);
            const LD den = aa * bb - ab * ab;
            if (den < 1e-3L * aa * bb)
                continue;
            const LD sp = (bb * dotl(ea, d) - ab * dotl(eb, d)) / den;
            const LD up = (ab * dotl(ea, d) - aa * dotl(eb, d)) / den;
            if (sp > 0.05L && sp < 0.95L && up > 0.05L && up < 0.95L)
                roots.push_back(r);
        }
        if (roots.empty())
            continue;
        Snapshot d0(1, *myA, nullptr, UT_DMatrix4(1.0), UT_DMatrix4(1.0), 0.0, 1.0);
        Snapshot d1(2, *myB, nullptr, UT_DMatrix4(1.0), UT_DMatrix4(1.0), 0.0, 1.0);
        int shares = 0;
        Pair pair(0, 0, -1, -1, 0, 0, shares);
        c->intersectEdgeEdge(pair, 0, d0, 0, d1, true, 1e-3f);
        for (LD r : roots)
        {
            ++checked;
            double best = 1e9;
            for (unsigned k = 0; k < pair.edgeEdgeEvents.entries(); ++k)
                best = std::min(best, std::abs(pair.edgeEdgeEvents(k).time - (double)r));
            EXPECT_LT(best, 1e-4) << "trial " << trial << " crossing at " << (double)r;
        }
    }
    EXPECT_GT(checked, 20);
}
