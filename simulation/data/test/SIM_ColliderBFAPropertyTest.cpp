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

    // Random pairs of triangles (points 0-2 and 3-5, start s, velocity v,
    // over [0, 1]); the four points idx of each pair are sampled for sign
    // changes of their coplanarity, each root is refined and kept when
    // accept says the features meet there; test gives the event times of
    // the continuous test.  Every kept root must have an event within 1e-4.
    template <typename ACCEPT, typename TEST>
    int checkCrossings(unsigned seed, int trials, const int idx[4], ACCEPT accept, TEST test)
    {
        std::mt19937 gen(seed);
        const int samples = 400;
        int checked = 0;
        for (int trial = 0; trial < trials; ++trial)
        {
            UT_Vector3 s[6], v[6];
            for (int i = 0; i < 6; ++i)
            {
                s[i] = rnd(gen, 1);
                v[i] = rnd(gen, 1.5f);
            }
            Quad q{{s[idx[0]], s[idx[1]], s[idx[2]], s[idx[3]]},
                   {v[idx[0]], v[idx[1]], v[idx[2]], v[idx[3]]}};
            std::vector<LD> roots;
            for (int i = 0; i < samples; ++i)
            {
                const LD t0 = (LD)i / samples, t1 = (LD)(i + 1) / samples;
                if ((q.det(t0) < 0) == (q.det(t1) < 0))
                    continue;
                const LD r = q.root(t0, t1);
                V p[4];
                for (int k = 0; k < 4; ++k)
                    p[k] = at(q.x[k], q.v[k], r);
                if (accept(p))
                    roots.push_back(r);
            }
            if (roots.empty())
                continue;
            std::vector<UT_Vector3> e(6);
            for (int i = 0; i < 6; ++i)
                e[(size_t)i] = s[i] + v[i];
            std::unique_ptr<GU_Detail> a(mesh({e[0], e[1], e[2]}, {{0, 1, 2}}, {v[0], v[1], v[2]}));
            std::unique_ptr<GU_Detail> b(mesh({e[3], e[4], e[5]}, {{0, 1, 2}}, {v[3], v[4], v[5]}));
            Snapshot d0(1, *a, nullptr, UT_DMatrix4(1.0), UT_DMatrix4(1.0), 0.0, 1.0);
            Snapshot d1(2, *b, nullptr, UT_DMatrix4(1.0), UT_DMatrix4(1.0), 0.0, 1.0);
            int shares = 0;
            Pair pair(0, 0, -1, -1, 0, 0, shares);
            const std::vector<double> times = test(d0, d1, pair);
            for (LD r : roots)
            {
                ++checked;
                double best = 1e9;
                for (double t : times)
                    best = std::min(best, std::abs(t - (double)r));
                EXPECT_LT(best, 1e-4) << "trial " << trial << " crossing at " << (double)r;
            }
        }
        return checked;
    }
};

// The vertex (point 3) through the face (points 0-2), well inside it.
TEST_F(SIM_ColliderBFAPropertyTest, FaceVertexMissesNoSampledCrossing)
{
    SIM_TestColliderBFA *c = makeAs<SIM_TestColliderBFA>("SIM_TestColliderBFA");
    const int idx[4] = {0, 1, 2, 3};
    auto accept = [](const V p[4]) {
        const V n = crossl(sub(p[0], p[2]), sub(p[1], p[2]));
        const LD area2 = dotl(n, n);
        if (area2 < 1e-4L)
            return false;
        const LD wa = dotl(crossl(sub(p[1], p[3]), sub(p[2], p[3])), n) / area2;
        const LD wb = dotl(crossl(sub(p[2], p[3]), sub(p[0], p[3])), n) / area2;
        return wa > 0.05L && wb > 0.05L && 1 - wa - wb > 0.05L;
    };
    auto test = [c](Snapshot &d0, Snapshot &d1, Pair &pair) {
        c->intersectFaceVertex(pair, d0, d1, true, 0, true, 1e-3f);
        std::vector<double> t;
        for (unsigned k = 0; k < pair.faceVertexEvents.entries(); ++k)
            t.push_back(pair.faceVertexEvents(k).time);
        return t;
    };
    EXPECT_GT(checkCrossings(20261217, 2000, idx, accept, test), 20);
}

// Edge 0 of each triangle (points 0-1 and 3-4), crossing inside both.
TEST_F(SIM_ColliderBFAPropertyTest, EdgeEdgeMissesNoSampledCrossing)
{
    SIM_TestColliderBFA *c = makeAs<SIM_TestColliderBFA>("SIM_TestColliderBFA");
    const int idx[4] = {0, 1, 3, 4};
    auto accept = [](const V p[4]) {
        const V ea = sub(p[1], p[0]), eb = sub(p[3], p[2]), d = sub(p[2], p[0]);
        const LD aa = dotl(ea, ea), bb = dotl(eb, eb), ab = dotl(ea, eb);
        const LD den = aa * bb - ab * ab;
        if (den < 1e-3L * aa * bb)
            return false;
        const LD sp = (bb * dotl(ea, d) - ab * dotl(eb, d)) / den;
        const LD up = (ab * dotl(ea, d) - aa * dotl(eb, d)) / den;
        return sp > 0.05L && sp < 0.95L && up > 0.05L && up < 0.95L;
    };
    auto test = [c](Snapshot &d0, Snapshot &d1, Pair &pair) {
        c->intersectEdgeEdge(pair, 0, d0, 0, d1, true, 1e-3f);
        std::vector<double> t;
        for (unsigned k = 0; k < pair.edgeEdgeEvents.entries(); ++k)
            t.push_back(pair.edgeEdgeEvents(k).time);
        return t;
    };
    EXPECT_GT(checkCrossings(1217, 400, idx, accept, test), 20);
}
