// Continuous triangle collisions on a deforming two-layer sheet (the upper
// layer dips through the lower one and back, step after step): our
// getCollisions (self collision of the whole sheet, and the two layers as
// two objects) beside FCL's deforming-mesh continuous collision of the two
// layers (refit of both models, then the traversal with its polynomial
// vertex-face and edge-edge tests).  Same meshes, same motion, one thread.
// Counters: candidate triangle pairs per second, events per call and time
// per event (ours: a record per vertex-face or edge-edge contact; FCL: a
// colliding triangle pair), and for our two layers the distinct triangle
// pairs among the records and the time per such pair.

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

#include <benchmark/benchmark.h>
#include <fcl/fcl.h>
#include <fcl/narrowphase/detail/traversal/collision/mesh_continuous_collision_traversal_node.h>
#include <fcl/narrowphase/detail/traversal/collision_node.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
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

void
report(benchmark::State &state, int64 pairs, int64 events, int tris)
{
    state.counters["pairs/s"] = benchmark::Counter((double)pairs, benchmark::Counter::kIsRate);
    state.counters["events/call"] =
        benchmark::Counter((double)events, benchmark::Counter::kAvgIterations);
    // Time per reported event: the sides report events of different grain.
    state.counters["s/event"] = benchmark::Counter(
        (double)events, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["triangles"] = tris;
}

// The triangle pairs that have at least one event: what FCL lists, once
// per pair, beside our records of each vertex-face and edge-edge contact.
int64
distinctPrimitivePairs(const UT_RefArray<SIM_Isect> &out)
{
    std::vector<uint64_t> keys;
    keys.reserve((size_t)out.entries());
    for (int64 i = 0; i < out.entries(); ++i)
        keys.push_back(uint64_t(uint32_t(out(i).first.primitive)) << 32 |
                       uint32_t(out(i).second.primitive));
    std::sort(keys.begin(), keys.end());
    return int64(std::unique(keys.begin(), keys.end()) - keys.begin());
}

// n = 70: 19,600 triangles; n = 224: 200,704 triangles.
void
BM_OursSelf(benchmark::State &state)
{
    Scene scene((int)state.range(0));
    int64 events = 0;
    scene.myCollider->myConversions = 0;
    for (auto _ : state)
    {
        scene.advance({&scene.myWhole});
        UT_RefArray<SIM_Isect> out;
        scene.myCollider->getCollisions(out, *scene.myWhole.myObject, *scene.myWhole.myObject, 1,
                                        0, theStep, true, false, nullptr, nullptr, nullptr,
                                        nullptr);
        events += out.entries();
    }
    report(state, scene.myCollider->myConversions / 2, events,
           2 * scene.mySheet.trianglesPerLayer());
}

void
BM_OursTwoLayers(benchmark::State &state)
{
    Scene scene((int)state.range(0));
    int64 events = 0, trianglePairs = 0;
    scene.myCollider->myConversions = 0;
    for (auto _ : state)
    {
        scene.advance({&scene.myLower, &scene.myUpper});
        UT_RefArray<SIM_Isect> out;
        scene.myCollider->getCollisions(out, *scene.myLower.myObject, *scene.myUpper.myObject, 1,
                                        0, theStep, true, false, nullptr, nullptr, nullptr,
                                        nullptr);
        events += out.entries();
        state.PauseTiming();
        trianglePairs += distinctPrimitivePairs(out);
        state.ResumeTiming();
    }
    report(state, scene.myCollider->myConversions / 2, events,
           2 * scene.mySheet.trianglesPerLayer());
    state.counters["tri pairs/call"] =
        benchmark::Counter((double)trianglePairs, benchmark::Counter::kAvgIterations);
    state.counters["s/tri pair"] = benchmark::Counter(
        (double)trianglePairs, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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

void
fclMove(FclModel &m, const Sheet &s, int layer, int shape)
{
    const int per = s.pointsPerLayer();
    std::vector<fcl::Vector3d> pts;
    for (int i = 0; i < per; ++i)
    {
        const UT_Vector3 &p = s.myPos[shape][(size_t)(layer * per + i)];
        pts.emplace_back(p.x(), p.y(), p.z());
    }
    m.beginUpdateModel();
    m.updateSubModel(pts);
    m.endUpdateModel(true, true);
}

void
BM_FclTwoLayers(benchmark::State &state)
{
    const Sheet sheet((int)state.range(0));
    std::unique_ptr<FclModel> lower = fclLayer(sheet, 0, 0), upper = fclLayer(sheet, 1, 0);
    int shape = 0;
    int64 pairs = 0, events = 0;
    const fcl::Transform3d id = fcl::Transform3d::Identity();
    fcl::CollisionRequestd request(std::numeric_limits<int>::max());
    for (auto _ : state)
    {
        shape = 1 - shape;
        fclMove(*lower, sheet, 0, shape);
        fclMove(*upper, sheet, 1, shape);
        fcl::detail::MeshContinuousCollisionTraversalNode<fcl::OBBd> node;
        fcl::detail::initialize(node, *lower, id, *upper, id, request);
        node.enable_statistics = true;
        fcl::detail::collide(&node);
        pairs += node.num_leaf_tests;
        events += (int64)node.pairs.size();
    }
    report(state, pairs, events, 2 * sheet.trianglesPerLayer());
}
} // namespace

BENCHMARK(BM_OursSelf)->Arg(70)->Arg(224)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursTwoLayers)->Arg(70)->Arg(224)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FclTwoLayers)->Arg(70)->Arg(224)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
