// Continuous triangle collisions on a deforming two-layer sheet (the upper
// layer dips through the lower one and back, step after step), one thread,
// ours and the peer's in alternating rounds, thread CPU times, medians:
//  - BM_TwoLayers: our getCollisions of the two layers as two objects beside
//    FCL's deforming-mesh continuous collision of the same two layers (the
//    refit of both models, then the traversal with its vertex-face and
//    edge-edge tests), the same query on both sides: every colliding
//    triangle pair of the step.
//  - BM_SelfPerPair: our self collision of the whole sheet (every
//    neighbouring pair within a layer is a candidate too) beside the same
//    FCL query, compared per colliding triangle pair.
// The sides count the same events: FCL lists each colliding triangle pair
// once; ours records each vertex-face and edge-edge contact, and the
// triangle pairs holding those features are counted once.  Printed: our
// records, both sides' triangle pairs and those both found, ratio (whole
// call) and ratio_per_pair, our candidate pairs beside FCL's leaf tests,
// and as the label a checksum of our records in their order
// (records_sum), the same before and after a change of the collider, and
// of each side's sorted triangle pairs (ours_pairs_sum, peer_pairs_sum).
// The two layers have the same grid, so many contacts are exactly along
// shared edges and corners in projection, where the two tests' tolerances
// decide differently: the pairs only one side finds.  Since the layers move along z only, a pair whose triangles share
// no grid corner cannot meet: *_pairs_apart counts those each side lists.

#include "../simulation/data/test/SimSweepLeafIterator.h"
#include "GEO_PrimPoly.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "SIM_ColliderBFA.h"
#include "SIM_Engine.h"
#include "SIM_Geometry.h"
#include "SIM_Initialize.h"
#include "SIM_Object.h"
#include "SIM_SimulationState.h"
#include "bench_alternate.h"

#include <benchmark/benchmark.h>
#include <fcl/fcl.h>
#include <fcl/narrowphase/detail/traversal/collision/mesh_continuous_collision_traversal_node.h>
#include <fcl/narrowphase/detail/traversal/collision_node.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

namespace
{
const fpreal32 theStep = 1.0f / 24;

// A triangle collider over deforming details that counts its candidate
// pairs (two leaf conversions per pair).
class SIM_BenchColliderBFA : public SIM_ColliderBFA
{
public:
    BV_LeafIterator *createLeafIt(const SIM_Object &object, const SIM_Time &steplength,
                                  bool staticboxes) const override
    {
        return SimSweepLeafIterator::forObject(*this, object, (fpreal32)steplength,
                                               staticboxes);
    }
    void convertLeafToPrim(const BV_LeafIterator &, int leaf, int &prim,
                           int &secondary) const override
    {
        ++myConversions;
        prim = leaf;
        secondary = -1;
    }
    fpreal32 getLeafRadius(const BV_LeafIterator &, int) const override { return 1e-4f; }
    bool getTrianglePairTests() const override { return true; }

    mutable int64 myConversions = 0;

protected:
    explicit SIM_BenchColliderBFA(const SIM_DataFactory *f) : SIM_ColliderBFA(f) {}
    ~SIM_BenchColliderBFA() override {}

    SIM_DECLARE_DATATYPE(SIM_BenchColliderBFA)
};

SIM_IMPLEMENT_DATATYPE(SIM_BenchColliderBFA, SIM_ColliderBFA, "Bench Triangle Collider",
                       SIM_Data::getEmptyDopDescription())

class BenchEngine : public SIM_Engine
{
public:
    BenchEngine() : SIM_Engine(nullptr) {}
};

// Two layers of an n x n grid over the unit square.  Shape 0: the upper
// layer 0.01 above the wavy lower one; shape 1: the upper layer tilted
// through it (below it where x > 0.5).
struct Sheet
{
    explicit Sheet(int n) : myN(n)
    {
        for (int shape = 0; shape < 2; ++shape)
            for (int layer = 0; layer < 2; ++layer)
                for (int j = 0; j <= n; ++j)
                    for (int i = 0; i <= n; ++i)
                    {
                        const float x = (float)i / n, y = (float)j / n;
                        float z = 0.02f * std::sin(6 * x) * std::cos(5 * y);
                        if (layer == 1)
                            z += shape == 0 ? 0.01f : 0.01f - 0.02f * x;
                        myPos[shape].emplace_back(x, y, z);
                    }
        const int row = n + 1, per = row * row;
        for (int layer = 0; layer < 2; ++layer)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                {
                    const int a = layer * per + j * row + i;
                    myTris.push_back({a, a + 1, a + row + 1});
                    myTris.push_back({a, a + row + 1, a + row});
                }
    }
    int pointsPerLayer() const { return (myN + 1) * (myN + 1); }
    int trianglesPerLayer() const { return 2 * myN * myN; }

    int myN;
    std::vector<UT_Vector3> myPos[2];
    std::vector<std::array<int, 3>> myTris;
};

// A detail of the sheet's points [first, first + count) and the triangles
// among them, with "v".
GU_Detail *
makeDetail(const Sheet &s, int first, int count)
{
    GU_Detail *gdp = new GU_Detail();
    std::vector<GEO_Point *> pts;
    for (int i = 0; i < count; ++i)
    {
        GEO_Point *p = gdp->insertPoint();
        p->setPos(s.myPos[0][(size_t)(first + i)]);
        pts.push_back(p);
    }
    const float zero[3] = {0, 0, 0};
    gdp->pointAttribs().append("v", 12, GB_ATTRIB_VECTOR, zero);
    for (const std::array<int, 3> &t : s.myTris)
    {
        if (t[0] < first || t[0] >= first + count)
            continue;
        GEO_PrimPoly *poly = static_cast<GEO_PrimPoly *>(gdp->appendPrimitive(GEOPRIMPOLY));
        for (int k = 0; k < 3; ++k)
            poly->appendVertex(pts[(size_t)(t[k] - first)]);
        poly->close();
    }
    return gdp;
}

// Moves a detail to the given shape, its velocity from the other shape.
void
moveDetail(GU_Detail &gdp, const Sheet &s, int first, int to)
{
    const int v = gdp.findVelocityAttribute(GEO_POINT_DICT);
    for (int i = 0; i < gdp.getNumPoints(); ++i)
    {
        GEO_Point *p = gdp.points()(i);
        const UT_Vector3 &a = s.myPos[1 - to][(size_t)(first + i)];
        const UT_Vector3 &b = s.myPos[to][(size_t)(first + i)];
        p->setPos(b);
        fpreal32 *d = p->castAttribData<fpreal32>(v);
        const UT_Vector3 vel = (b - a) * (1.0f / theStep);
        for (int c = 0; c < 3; ++c)
            d[c] = vel[c];
    }
}

struct Scene
{
    explicit Scene(int n) : mySheet(n)
    {
        initializeSIM();
        static SIM_DataFactoryCreator creator(SIM_BenchColliderBFA::createDataFactory);
        myEngine.reset(new BenchEngine());
        myCollider = static_cast<SIM_BenchColliderBFA *>(myEngine->newData("SIM_BenchColliderBFA"));
        myCollider->incrementReferenceCount();
        const int per = mySheet.pointsPerLayer();
        myWhole = object(0, 2 * per);
        myLower = object(0, per);
        myUpper = object(per, per);
    }
    ~Scene() { myCollider->decrementReferenceCount(); }

    struct Part
    {
        SIM_Object *myObject;
        GU_Detail *myGdp;
        int myFirst;
    };
    Part object(int first, int count)
    {
        SIM_Object *o = myEngine->getSimulationObjects().newObject(false, -1);
        GU_Detail *gdp = makeDetail(mySheet, first, count);
        GU_DetailHandle gdh;
        gdh.allocateAndSet(gdp, true);
        SIM_Geometry *g = static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(
            o->createNamedSubData("Geometry", "SIM_GeometryCopy", 0), "SIM_Geometry"));
        g->setOwnGeometry(gdh);
        return {o, gdp, first};
    }
    void advance(std::initializer_list<Part *> parts)
    {
        myShape = 1 - myShape;
        for (Part *p : parts)
            moveDetail(*p->myGdp, mySheet, p->myFirst, myShape);
    }

    Sheet mySheet;
    std::unique_ptr<BenchEngine> myEngine;
    SIM_BenchColliderBFA *myCollider;
    Part myWhole, myLower, myUpper;
    int myShape = 0;
};

// Milliseconds of this thread's CPU time in one call of f (both sides run
// on one thread; steadier than wall time on a loaded machine).
template <typename F>
double
cpuMs(const F &f)
{
    return bench::clockMs(CLOCK_THREAD_CPUTIME_ID, f);
}

// A checksum of the records' content in their order (FNV-1a over each
// field's bytes), folded to 32 bits, shown as the label.
double
recordSum(const UT_RefArray<SIM_Isect> &out)
{
    uint64_t h = 14695981039346656037ull;
    auto add = [&h](const void *p, size_t n) {
        const unsigned char *c = static_cast<const unsigned char *>(p);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ c[i]) * 1099511628211ull;
    };
    auto side = [&add](const SIM_Isect::simSide &s) {
        add(&s.objectId, 4);
        add(s.position.data(), 12);
        add(&s.featureType, 4);
        add(&s.primitive, 4);
        add(&s.edgeOrU, 4);
        add(&s.paramOrV, 4);
    };
    for (int64 i = 0; i < out.entries(); ++i)
    {
        const SIM_Isect &r = out(i);
        add(&r.depth, 8);
        add(r.normal.data(), 12);
        add(&r.time, 8);
        side(r.first);
        side(r.second);
    }
    return double(uint32_t(h ^ (h >> 32)));
}

// A checksum of sorted triangle-pair keys (FNV-1a over their bytes),
// folded to 32 bits.
uint32_t
pairSum(const std::vector<uint64_t> &keys)
{
    uint64_t h = 14695981039346656037ull;
    for (uint64_t k : keys)
        for (int i = 0; i < 8; ++i)
            h = (h ^ ((k >> (8 * i)) & 0xff)) * 1099511628211ull;
    return uint32_t(h ^ (h >> 32));
}

// Colliding triangle pairs as keys (lower layer's triangle, upper layer's),
// each layer's triangles numbered from 0 as both sides number them.
typedef std::vector<uint64_t> TriPairs;

uint64_t
triKey(int lower, int upper)
{
    return uint64_t(uint32_t(lower)) << 32 | uint32_t(upper);
}

// A part's triangles (its own point numbers) and the triangles at each point.
struct PartMesh
{
    PartMesh(const Sheet &s, int first, int count)
    {
        myPointTris.resize((size_t)count);
        for (const std::array<int, 3> &t : s.myTris)
        {
            if (t[0] < first || t[0] >= first + count)
                continue;
            const int tri = (int)myTris.size();
            myTris.push_back({t[0] - first, t[1] - first, t[2] - first});
            for (int k = 0; k < 3; ++k)
                myPointTris[(size_t)(t[k] - first)].push_back(tri);
        }
    }
    // The triangles holding a record's feature: every triangle at a point
    // or along an edge, the one of a face.
    void feature(const SIM_Isect::simSide &side, std::vector<int> &tris) const
    {
        tris.clear();
        if (side.featureType == SIM_Isect::SIM_FEATURE_POINT)
            tris = myPointTris[(size_t)side.primitive];
        else if (side.featureType == SIM_Isect::SIM_FEATURE_FACE)
            tris.push_back(side.primitive);
        else if (side.featureType == SIM_Isect::SIM_FEATURE_EDGE)
        {
            const std::array<int, 3> &t = myTris[(size_t)side.primitive];
            const int k = side.getEdge();
            const std::vector<int> &a = myPointTris[(size_t)t[(size_t)k]];
            const std::vector<int> &b = myPointTris[(size_t)t[(size_t)(k + 1) % 3]];
            for (int x : a)
                if (std::find(b.begin(), b.end(), x) != b.end())
                    tris.push_back(x);
        }
    }
    std::vector<std::array<int, 3>> myTris;
    std::vector<std::vector<int>> myPointTris;
};

// The triangle pairs that hold the features of our records: what FCL
// lists once per colliding pair, beside our record of each vertex-face and
// edge-edge contact.  For the whole sheet (a == b), pairs within one layer
// are counted apart, in *within.
void
triPairs(const Sheet &s, const UT_RefArray<SIM_Isect> &out, int idA, const PartMesh &a,
         const PartMesh &b, bool whole, TriPairs &keys, int64 *within)
{
    const int per = s.trianglesPerLayer();
    keys.clear();
    TriPairs same;
    std::vector<int> ta, tb;
    for (int64 i = 0; i < out.entries(); ++i)
    {
        const SIM_Isect &r = out(i);
        const bool firstIsA = r.first.objectId == idA;
        const SIM_Isect::simSide &sa = firstIsA ? r.first : r.second;
        const SIM_Isect::simSide &sb = firstIsA ? r.second : r.first;
        a.feature(sa, ta);
        b.feature(sb, tb);
        for (int x : ta)
            for (int y : tb)
            {
                if (!whole)
                    keys.push_back(triKey(x, y));
                else if (x / per != y / per)
                    keys.push_back(x < y ? triKey(x, y - per) : triKey(y, x - per));
                else
                    same.push_back(triKey(std::min(x, y), std::max(x, y)));
            }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::sort(same.begin(), same.end());
    if (within)
        *within = int64(std::unique(same.begin(), same.end()) - same.begin());
}

typedef fcl::BVHModel<fcl::OBBd> FclModel;

std::unique_ptr<FclModel>
fclLayer(const Sheet &s, int layer, int shape)
{
    std::unique_ptr<FclModel> m(new FclModel());
    const int per = s.pointsPerLayer();
    std::vector<fcl::Vector3d> pts;
    for (int i = 0; i < per; ++i)
    {
        const UT_Vector3 &p = s.myPos[shape][(size_t)(layer * per + i)];
        pts.emplace_back(p.x(), p.y(), p.z());
    }
    std::vector<fcl::Triangle> tris;
    for (const std::array<int, 3> &t : s.myTris)
        if (t[0] / per == layer)
            tris.emplace_back(t[0] - layer * per, t[1] - layer * per, t[2] - layer * per);
    m->beginModel();
    m->addSubModel(pts, tris);
    m->endModel();
    return m;
}

std::vector<fcl::Vector3d>
fclPoints(const Sheet &s, int layer, int shape)
{
    const int per = s.pointsPerLayer();
    std::vector<fcl::Vector3d> pts;
    for (int i = 0; i < per; ++i)
    {
        const UT_Vector3 &p = s.myPos[shape][(size_t)(layer * per + i)];
        pts.emplace_back(p.x(), p.y(), p.z());
    }
    return pts;
}

void
fclMove(FclModel &m, const std::vector<fcl::Vector3d> &pts)
{
    m.beginUpdateModel();
    m.updateSubModel(pts);
    m.endUpdateModel(true, true);
}

// FCL's refit of both layers and its traversal; the colliding triangle
// pairs (lower layer, upper layer) as keys.
double
fclQuery(FclModel &lower, FclModel &upper, const Sheet &sheet, int shape, TriPairs &pairs,
         int64 &tests)
{
    const fcl::Transform3d id = fcl::Transform3d::Identity();
    fcl::CollisionRequestd request(std::numeric_limits<int>::max());
    const std::vector<fcl::Vector3d> pl = fclPoints(sheet, 0, shape), pu = fclPoints(sheet, 1, shape);
    fcl::detail::MeshContinuousCollisionTraversalNode<fcl::OBBd> node;
    const double ms = cpuMs([&] {
        fclMove(lower, pl);
        fclMove(upper, pu);
        fcl::detail::initialize(node, lower, id, upper, id, request);
        node.enable_statistics = true;
        fcl::detail::collide(&node);
    });
    tests = node.num_leaf_tests;
    pairs.clear();
    for (const auto &p : node.pairs)
        pairs.push_back(triKey(p.id1, p.id2));
    std::sort(pairs.begin(), pairs.end());
    return ms;
}

size_t
common(const TriPairs &a, const TriPairs &b)
{
    TriPairs both;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
    return both.size();
}

// The pairs whose triangles' projections on the sheet's plane are apart
// (no corner in common: the layers share one grid), which a motion along z
// alone never brings together.
int64
apartInPlane(const TriPairs &pairs, const PartMesh &layer)
{
    int64 n = 0;
    for (uint64_t k : pairs)
    {
        const std::array<int, 3> &a = layer.myTris[size_t(k >> 32)];
        const std::array<int, 3> &b = layer.myTris[size_t(k & 0xffffffffu)];
        int shared = 0;
        for (int i : a)
            shared += std::count(b.begin(), b.end(), i);
        n += shared == 0;
    }
    return n;
}

void
report(benchmark::State &state, const Sheet &sheet, const PartMesh &layer, int64 records,
       const TriPairs &ours, const TriPairs &peer, int64 within, int64 candidates, int64 tests,
       double sum)
{
    char label[96];
    std::snprintf(label, sizeof label, "records_sum=%08x ours_pairs_sum=%08x peer_pairs_sum=%08x",
                  (unsigned)sum, (unsigned)pairSum(ours), (unsigned)pairSum(peer));
    state.SetLabel(label);
    state.counters["ours_pairs_apart"] = (double)apartInPlane(ours, layer);
    state.counters["peer_pairs_apart"] = (double)apartInPlane(peer, layer);
    state.counters["ours_candidate_pairs"] = (double)candidates;
    state.counters["peer_leaf_tests"] = (double)tests;
    const double om = state.counters["ours_ms"], pm = state.counters["peer_ms"];
    state.counters["triangles"] = 2 * sheet.trianglesPerLayer();
    state.counters["ours_records"] = (double)records;
    state.counters["ours_tri_pairs"] = (double)ours.size();
    state.counters["peer_tri_pairs"] = (double)peer.size();
    state.counters["common_tri_pairs"] = (double)common(ours, peer);
    if (within >= 0)
        state.counters["ours_same_layer_pairs"] = (double)within;
    // Time per colliding triangle pair on each side.
    if (!ours.empty() && !peer.empty() && pm > 0)
        state.counters["ratio_per_pair"] = (om / (double)ours.size()) / (pm / (double)peer.size());
}

// The two layers as two objects beside FCL's two models: the same query
// (all colliding triangle pairs of the step, trees refitted on both sides).
void
BM_TwoLayers(benchmark::State &state)
{
    Scene scene((int)state.range(0));
    const Sheet &sheet = scene.mySheet;
    std::unique_ptr<FclModel> lower = fclLayer(sheet, 0, 0), upper = fclLayer(sheet, 1, 0);
    const int per = sheet.pointsPerLayer();
    const PartMesh lowerMesh(sheet, 0, per), upperMesh(sheet, per, per);
    int fclShape = 0;
    TriPairs ours, peer;
    int64 records = 0, candidates = 0, tests = 0;
    double sum = 0;
    auto oursRun = [&] {
        scene.advance({&scene.myLower, &scene.myUpper});
        UT_RefArray<SIM_Isect> out;
        scene.myCollider->myConversions = 0;
        const double ms = cpuMs([&] {
            scene.myCollider->getCollisions(out, *scene.myLower.myObject,
                                            *scene.myUpper.myObject, 1, 0, theStep, true, false,
                                            nullptr, nullptr, nullptr, nullptr);
        });
        records = out.entries();
        sum = recordSum(out);
        candidates = scene.myCollider->myConversions / 2;
        triPairs(sheet, out, scene.myLower.myObject->getObjectId(), lowerMesh, upperMesh, false,
                 ours, nullptr);
        return ms;
    };
    auto peerRun = [&] {
        fclShape = 1 - fclShape;
        return fclQuery(*lower, *upper, sheet, fclShape, peer, tests);
    };
    // The first call of each side builds its trees.
    oursRun();
    peerRun();
    bench::alternate(state, peerRun, oursRun);
    report(state, sheet, lowerMesh, records, ours, peer, -1, candidates, tests, sum);
}

// Our self collision of the whole sheet (both layers in one object, so
// every neighbouring pair within a layer is a candidate too) beside FCL's
// two layers, compared per colliding triangle pair.
void
BM_SelfPerPair(benchmark::State &state)
{
    Scene scene((int)state.range(0));
    const Sheet &sheet = scene.mySheet;
    std::unique_ptr<FclModel> lower = fclLayer(sheet, 0, 0), upper = fclLayer(sheet, 1, 0);
    const PartMesh wholeMesh(sheet, 0, 2 * sheet.pointsPerLayer());
    const PartMesh lowerMesh(sheet, 0, sheet.pointsPerLayer());
    int fclShape = 0;
    TriPairs ours, peer;
    int64 records = 0, within = 0, candidates = 0, tests = 0;
    double sum = 0;
    auto oursRun = [&] {
        scene.advance({&scene.myWhole});
        UT_RefArray<SIM_Isect> out;
        scene.myCollider->myConversions = 0;
        const double ms = cpuMs([&] {
            scene.myCollider->getCollisions(out, *scene.myWhole.myObject,
                                            *scene.myWhole.myObject, 1, 0, theStep, true, false,
                                            nullptr, nullptr, nullptr, nullptr);
        });
        records = out.entries();
        sum = recordSum(out);
        candidates = scene.myCollider->myConversions / 2;
        triPairs(sheet, out, scene.myWhole.myObject->getObjectId(), wholeMesh, wholeMesh, true,
                 ours, &within);
        return ms;
    };
    auto peerRun = [&] {
        fclShape = 1 - fclShape;
        return fclQuery(*lower, *upper, sheet, fclShape, peer, tests);
    };
    oursRun();
    peerRun();
    bench::alternate(state, peerRun, oursRun, "ratio_whole_call");
    report(state, sheet, lowerMesh, records, ours, peer, within, candidates, tests, sum);
}
} // namespace

// n = 70: 19,600 triangles; n = 224: 200,704 triangles.
BENCHMARK(BM_TwoLayers)->Arg(70)->Arg(224)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelfPerPair)->Arg(70)->Arg(224)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
