// Spatial queries side by side with their peers in one run:
//   - signed-distance sampling: 10M random points in a 64^3 field of a
//     sphere mesh (GU_SDF::getDistance), beside OpenVDB's trilinear
//     sampler on its level set of the same mesh;
//   - nearest points: 1M queries on 1M random points (GEO_PointTree),
//     beside nanoflann's k-d tree (build and queries timed apart);
//   - mesh to field: a 100k-triangle sphere to a 64^3 grid (GU_SDF::build),
//     beside OpenVDB's mesh-to-volume with bands over the whole grid and
//     with its default narrow band.
// Each case runs ours and the peer's alternately in rounds; the time column
// is ours (in the nearest-point cases, which run on one thread, that
// thread's processor time; in the others wall time), the counters give the
// medians ours_ms and peer_ms and the ratio ours / peer (the mesh-to-field case also ratio_narrow, against OpenVDB's
// narrow band, which does much less work).
// The OpenVDB parts are built with CORVANE_BENCH_OPENVDB (and libopenvdb).

#include "GEO_Point.h"
#include "GEO_PointTree.h"
#include "GU_Detail.h"
#include "GU_PrimPoly.h"
#include "GU_SDF.h"

#include "bench_alternate.h"

#include <benchmark/benchmark.h>
#include <nanoflann.hpp>

#ifdef CORVANE_BENCH_OPENVDB
#include <openvdb/openvdb.h>
#include <openvdb/tools/Interpolation.h>
#include <openvdb/tools/MeshToVolume.h>
#endif

#include <cmath>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

namespace
{
const int theRes = 64;

// A UV sphere of radius 1 with about the given number of triangles
// (quadrilaterals count as two).
void makeSphere(GU_Detail &gdp, int rings, int segs)
{
    GEO_Point *top = gdp.insertPoint(), *bottom = gdp.insertPoint();
    top->setPos(0, 1, 0);
    bottom->setPos(0, -1, 0);
    std::vector<GEO_Point *> pts;
    for (int i = 1; i < rings; ++i)
        for (int j = 0; j < segs; ++j)
        {
            const double th = M_PI * i / rings, ph = 2 * M_PI * j / segs;
            GEO_Point *p = gdp.insertPoint();
            p->setPos(float(std::sin(th) * std::cos(ph)), float(std::cos(th)),
                      float(std::sin(th) * std::sin(ph)));
            pts.push_back(p);
        }
    auto at = [&](int i, int j) { return pts[size_t((i - 1) * segs + (j % segs))]; };
    auto poly = [&](std::initializer_list<GEO_Point *> v) {
        GU_PrimPoly *p = GU_PrimPoly::build(&gdp, 0, 0, 0);
        for (GEO_Point *q : v)
            p->appendVertex(q);
    };
    for (int j = 0; j < segs; ++j)
    {
        poly({top, at(1, j + 1), at(1, j)});
        poly({bottom, at(rings - 1, j), at(rings - 1, j + 1)});
        for (int i = 1; i + 1 < rings; ++i)
            poly({at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
    }
}

const GU_Detail &bigSphere()
{
    static GU_Detail *gdp = [] {
        GU_Detail *g = new GU_Detail;
        makeSphere(*g, 160, 320); // 640 + 2 * 320 * 158 = 101760 triangles
        return g;
    }();
    return *gdp;
}

const GU_SDF &field()
{
    static GU_SDF *sdf = [] {
        GU_Detail small;
        makeSphere(small, 48, 96);
        GU_SDFParms parms;
        parms.setDivisions(theRes, theRes, theRes);
        GU_SDF *s = new GU_SDF;
        s->build(&small, parms);
        return s;
    }();
    return *sdf;
}

const std::vector<UT_Vector3> &samplePoints()
{
    static std::vector<UT_Vector3> *pts = [] {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> u(-1.1f, 1.1f);
        auto *v = new std::vector<UT_Vector3>(10000000);
        for (UT_Vector3 &p : *v)
            p = UT_Vector3(u(rng), u(rng), u(rng));
        return v;
    }();
    return *pts;
}

// Nearest points.
struct Cloud
{
    std::vector<UT_Vector3> pts;
    size_t kdtree_get_point_count() const { return pts.size(); }
    float kdtree_get_pt(size_t i, size_t d) const { return pts[i][int(d)]; }
    template <class B> bool kdtree_get_bbox(B &) const { return false; }
};

const Cloud &cloud()
{
    static Cloud *c = [] {
        std::mt19937 rng(2);
        std::uniform_real_distribution<float> u(0, 1);
        Cloud *cl = new Cloud;
        cl->pts.resize(1000000);
        for (UT_Vector3 &p : cl->pts)
            p = UT_Vector3(u(rng), u(rng), u(rng));
        return cl;
    }();
    return *c;
}

const std::vector<UT_Vector3> &queries()
{
    static std::vector<UT_Vector3> *q = [] {
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> u(0, 1);
        auto *v = new std::vector<UT_Vector3>(1000000);
        for (UT_Vector3 &p : *v)
            p = UT_Vector3(u(rng), u(rng), u(rng));
        return v;
    }();
    return *q;
}

// Processor milliseconds of the calling thread in one call of f.
template <typename F>
double threadCpuMs(const F &f)
{
    return bench::clockMs(CLOCK_THREAD_CPUTIME_ID, f);
}

typedef nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Cloud>, Cloud, 3>
    FlannTree;

void buildOurs(GEO_PointTree &tree)
{
    const Cloud &c = cloud();
    for (size_t i = 0; i < c.pts.size(); ++i)
        tree.appendPt(c.pts[i], int(i));
    tree.harden();
}

void BM_PointTreeBuild(benchmark::State &state)
{
    bench::alternate(
        state,
        [] {
            return threadCpuMs([] {
                FlannTree tree(3, cloud(), nanoflann::KDTreeSingleIndexAdaptorParams(10));
                tree.buildIndex();
                benchmark::DoNotOptimize(&tree);
            });
        },
        [] {
            return threadCpuMs([] {
                GEO_PointTree tree;
                buildOurs(tree);
                benchmark::DoNotOptimize(tree.entries());
            });
        });
    state.SetLabel("ratio ours/peer (thread CPU time): 1M points appended and built, GEO_PointTree "
                   "vs nanoflann k-d tree on the same points");
}
BENCHMARK(BM_PointTreeBuild)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_PointTreeNearest(benchmark::State &state)
{
    GEO_PointTree tree;
    buildOurs(tree);
    FlannTree flann(3, cloud(), nanoflann::KDTreeSingleIndexAdaptorParams(10));
    flann.buildIndex();
    const std::vector<UT_Vector3> &q = queries();
    long peerSum = 0, oursSum = 0;
    bench::alternate(
        state,
        [&] {
            return threadCpuMs([&] {
                long sum = 0;
                for (const UT_Vector3 &p : q)
                {
                    size_t idx = 0;
                    float d2 = 0;
                    nanoflann::KNNResultSet<float> res(1);
                    res.init(&idx, &d2);
                    flann.findNeighbors(res, p.data(), nanoflann::SearchParams(10));
                    sum += long(idx);
                }
                peerSum = sum;
            });
        },
        [&] {
            return threadCpuMs([&] {
                long sum = 0;
                for (const UT_Vector3 &p : q)
                    sum += tree.findNearestIdx(p);
                oursSum = sum;
            });
        });
    // The sums of the nearest indices found: equal when both find the same.
    state.counters["ours_sum"] = double(oursSum);
    state.counters["peer_sum"] = double(peerSum);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(q.size()));
    state.SetLabel("ratio ours/peer (thread CPU time): 1M nearest points on 1M, GEO_PointTree vs "
                   "nanoflann");
}
BENCHMARK(BM_PointTreeNearest)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

[[maybe_unused]] double meshToSDFOurs()
{
    const GU_Detail &gdp = bigSphere();
    GU_SDFParms parms;
    parms.setDivisions(theRes, theRes, theRes);
    return bench::timeMs([&] {
        GU_SDF sdf;
        sdf.build(&gdp, parms);
        benchmark::DoNotOptimize(sdf.getVoxelArray());
    });
}

[[maybe_unused]] double sampleOurs()
{
    const GU_SDF &sdf = field();
    const std::vector<UT_Vector3> &pts = samplePoints();
    return bench::timeMs([&] {
        float sum = 0;
        for (const UT_Vector3 &p : pts)
            sum += sdf.getDistance(p);
        benchmark::DoNotOptimize(sum);
    });
}

#ifdef CORVANE_BENCH_OPENVDB
struct VdbMesh
{
    std::vector<openvdb::Vec3s> pts;
    std::vector<openvdb::Vec3I> tris;
    std::vector<openvdb::Vec4I> quads;
};

const VdbMesh &vdbMesh()
{
    static VdbMesh *m = [] {
        openvdb::initialize();
        const GU_Detail &gdp = bigSphere();
        VdbMesh *mesh = new VdbMesh;
        for (int i = 0; i < gdp.getNumPoints(); ++i)
        {
            const UT_Vector4 &p = gdp.points()(i)->getPos();
            mesh->pts.push_back(openvdb::Vec3s(p.x(), p.y(), p.z()));
        }
        for (int i = 0; i < gdp.getNumPrimitives(); ++i)
        {
            const GEO_Primitive *prim = gdp.primitives()(i);
            auto n = [&](int k) { return unsigned(prim->getVertex(k).getPt()->getNum()); };
            if (prim->getVertexCount() == 3)
                mesh->tris.push_back(openvdb::Vec3I(n(0), n(1), n(2)));
            else
                mesh->quads.push_back(openvdb::Vec4I(n(0), n(1), n(2), n(3)));
        }
        return mesh;
    }();
    return *m;
}

// The same voxel size as our 64^3 grid over the sphere's box.
double vdbVoxel()
{
    return 2.0 / (theRes - 2);
}

double meshToVdb(float band)
{
    const VdbMesh &m = vdbMesh();
    openvdb::math::Transform::Ptr xf = openvdb::math::Transform::createLinearTransform(vdbVoxel());
    return bench::timeMs([&] {
        openvdb::FloatGrid::Ptr grid = openvdb::tools::meshToSignedDistanceField<openvdb::FloatGrid>(
            *xf, m.pts, m.tris, m.quads, band, band);
        benchmark::DoNotOptimize(grid.get());
    });
}

// Against bands over the whole grid (the same work); the narrow band's
// median comes from rounds of its own between ours.
void BM_MeshToSDF(benchmark::State &state)
{
    std::vector<double> narrow;
    bench::alternate(
        state, [] { return meshToVdb(float(theRes)); },
        [&] {
            const double ms = meshToSDFOurs();
            narrow.push_back(meshToVdb(3.0f));
            return ms;
        });
    const double nm = bench::median(narrow);
    state.counters["peer_narrow_ms"] = nm;
    if (nm > 0)
        state.counters["ratio_narrow"] = state.counters["ours_ms"] / nm;
    state.SetLabel("ratio ours/peer: 100k-triangle sphere to a 64^3 distance grid, GU_SDF vs "
                   "OpenVDB mesh to volume over the whole grid (ratio_narrow: its narrow band)");
}
BENCHMARK(BM_MeshToSDF)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_SDFSample(benchmark::State &state)
{
    vdbMesh();
    GU_Detail small;
    makeSphere(small, 48, 96);
    VdbMesh m;
    for (int i = 0; i < small.getNumPoints(); ++i)
    {
        const UT_Vector4 &p = small.points()(i)->getPos();
        m.pts.push_back(openvdb::Vec3s(p.x(), p.y(), p.z()));
    }
    for (int i = 0; i < small.getNumPrimitives(); ++i)
    {
        const GEO_Primitive *prim = small.primitives()(i);
        auto n = [&](int k) { return unsigned(prim->getVertex(k).getPt()->getNum()); };
        if (prim->getVertexCount() == 3)
            m.tris.push_back(openvdb::Vec3I(n(0), n(1), n(2)));
        else
            m.quads.push_back(openvdb::Vec4I(n(0), n(1), n(2), n(3)));
    }
    openvdb::math::Transform::Ptr xf = openvdb::math::Transform::createLinearTransform(vdbVoxel());
    openvdb::FloatGrid::Ptr grid = openvdb::tools::meshToSignedDistanceField<openvdb::FloatGrid>(
        *xf, m.pts, m.tris, m.quads, float(theRes), float(theRes));
    // The sampler keeps a reference to the accessor: it must outlive it.
    const openvdb::FloatGrid::ConstAccessor accessor = grid->getConstAccessor();
    openvdb::tools::GridSampler<openvdb::FloatGrid::ConstAccessor, openvdb::tools::BoxSampler>
        sampler(accessor, grid->transform());
    const std::vector<UT_Vector3> &pts = samplePoints();
    field();
    bench::alternate(
        state,
        [&] {
            return bench::timeMs([&] {
                float sum = 0;
                for (const UT_Vector3 &p : pts)
                    sum += sampler.wsSample(openvdb::Vec3R(p.x(), p.y(), p.z()));
                benchmark::DoNotOptimize(sum);
            });
        },
        sampleOurs);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pts.size()));
    state.SetLabel("ratio ours/peer: 10M trilinear distance samples, GU_SDF vs OpenVDB "
                   "sampler on its level set");
}
BENCHMARK(BM_SDFSample)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
#endif
} // namespace

BENCHMARK_MAIN();
