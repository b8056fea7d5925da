// The wire equation of a 1000-segment rope (1001 points, each with a
// linear and an angular variable: 6006 rows), beside Eigen in one run:
//   ours: wireCreateEquations (masses, inertias, rod springs) and
//   WIRE_DynamicsEquation::solve, which forms A = M - h D - h^2 K and
//   b = h (F + h K v) and, the rope being a chain, factors A's band in
//   chain order and solves directly;
//   peer: Eigen's SimplicialLDLT (its own fill-reducing ordering, then the
//   factorization and the two triangular solves) on the same A and b, so
//   that both give the solution to rounding (rel_diff).
// The rope hangs under gravity, bent and moving, so that every spring
// carries force.  One thread and four (ours runs as many jobs as Eigen has
// threads for its remaining threaded products).  The time column is ours
// (solve only); the counters give the medians ours_ms and peer_ms, ratio =
// ours / peer for the solve, and assembly_ms for the assembly (the elements
// added and gathered into compressed rows), which the peer has no part in.
#include "bench_alternate.h"

#include "GB_AttribType.h"
#include "GEO_Point.h"
#include "GEO_PrimPoly.h"
#include "GU_Detail.h"
#include "SIM_Engine.h"
#include "SIM_Initialize.h"
#include "SIM_Object.h"
#include "SIM_SimulationState.h"
#include "UT_Quaternion.h"
#include "UT_SparseMatrix.h"
#include "UT_ThreadedAlgorithm.h"
#include "UT_Vector.h"
#include "WIRE_DynamicsEquation.h"
#include "WIRE_Initialize.h"
#include "WIRE_LiveDetail.h"
#include "wireCreateEquations.h"
#include "wireVariableMap.h"

#include <Eigen/Core>
#include <Eigen/Sparse>
#include <Eigen/SparseCholesky>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
typedef Eigen::SparseMatrix<double, Eigen::RowMajor> EigenMatrix;

const int theSegments = 1000;
const double theStep = 1.0 / 96;
// the solver option "tol" at its default
const float theTol = 1e-4f;

GU_Detail *
ropeDetail(bool bent)
{
    GU_Detail *gdp = new GU_Detail();
    GEO_PrimPoly *prim = static_cast<GEO_PrimPoly *>(gdp->appendPrimitive(GEOPRIMPOLY));
    for (int i = 0; i <= theSegments; ++i)
    {
        GEO_Point *pt = gdp->insertPoint();
        const float s = 0.01f * float(i);
        if (bent)
            pt->setPos(0.3f * std::sin(3 * s), -s, 0.1f * std::cos(5 * s));
        else
            pt->setPos(0, -s, 0);
        prim->appendVertex(pt);
    }
    prim->open();
    return gdp;
}

// Copies a square sparse matrix into Eigen by its columns.
EigenMatrix
toEigen(const UT_SparseMatrix &m)
{
    const int n = m.getNumRows();
    std::vector<Eigen::Triplet<double>> t;
    UT_Vector e(0, n - 1), col(0, n - 1);
    e.zero();
    for (int j = 0; j < n; ++j)
    {
        e(j) = 1;
        m.multVec(e, col);
        e(j) = 0;
        for (int i = 0; i < n; ++i)
            if (col(i) != 0)
                t.emplace_back(i, j, col(i));
    }
    EigenMatrix out(n, n);
    out.setFromTriplets(t.begin(), t.end());
    return out;
}

Eigen::VectorXd
toEigen(const UT_Vector &v)
{
    Eigen::VectorXd out(v.length());
    for (int i = 0; i < v.length(); ++i)
        out(i) = v(v.getNL() + i);
    return out;
}

struct Rope
{
    Rope()
    {
        initializeSIM();
        initializeWIRE();
        engine.reset(new SIM_Engine(nullptr));
        object = engine->getSimulationObjects().newObject(false, -1);
        input.reset(ropeDetail(false));
        live.reset(ropeDetail(true));
        const UT_Vector3 zero(0, 0, 0);
        const UT_Quaternion ident;
        const float zeroMass = 0;
        GB_AttributeDict &a = live->pointAttribs();
        a.append("v", 12, GB_ATTRIB_VECTOR, zero.data());
        a.append("orient", 16, GB_ATTRIB_FLOAT, ident.data());
        a.append("angvel", 12, GB_ATTRIB_VECTOR, zero.data());
        a.append("mass", 4, GB_ATTRIB_FLOAT, &zeroMass);
        detail.reset(new WIRE_LiveDetail(*object, live.get(), input.get()));
        const int n = detail->getNumPoints();
        linear.addObject();
        angular.addObject();
        for (int i = 0; i < n; ++i)
        {
            *detail->getPoint(i)->castAttribData<float>(detail->getMassOffset()) =
                detail->getMass(i);
            UT_Quaternion q;
            q.updateFromAngleAxis(0.2f * std::sin(0.05f * float(i)), UT_Vector3(1, 0, 0));
            detail->setOrient(i, q);
            detail->setVector(detail->getVelocityOffset(), i,
                              UT_Vector3(std::cos(0.1f * float(i)), 0, 0.2f));
            detail->setVector(detail->getAngVelOffset(), i, UT_Vector3(0, 10, 0));
            linear.addPoint(0, i);
            angular.addPoint(0, n + i);
        }
        numVars = 2 * n;
        details.append(detail.get());
    }

    void assemble(WIRE_DynamicsEquation &eq) const
    {
        eq.init(numVars);
        wireCreateEquations(&eq, details, linear, angular, nullptr, nullptr);
        // gravity on every linear variable
        for (int i = 0; i < detail->getNumPoints(); ++i)
            eq.addForce(i, UT_Vector3(0, -9.80665f * detail->getMass(i), 0));
    }

    std::unique_ptr<SIM_Engine> engine;
    SIM_Object *object = nullptr;
    std::unique_ptr<GU_Detail> input, live;
    std::unique_ptr<WIRE_LiveDetail> detail;
    wireVariableMap linear, angular;
    int numVars = 0;
    UT_PtrArray<const WIRE_LiveDetail *> details;
};

Rope &
theRope()
{
    static Rope rope;
    return rope;
}

void
BM_WireRopeSolve(benchmark::State &state)
{
    const int threads = (int)state.range(0);
    UT_ThreadedAlgorithm::setMaxJobs(threads);
    Eigen::setNbThreads(threads);
    const Rope &rope = theRope();

    // The peer's system: the same A and b, built as solve builds them.
    WIRE_DynamicsEquation eq;
    rope.assemble(eq);
    const int n = 3 * eq.getNumVars();
    UT_SparseMatrix A(n, n);
    A += eq.getPositionJacobian();
    A *= theStep;
    A += eq.getVelocityJacobian();
    A *= -theStep;
    A += eq.getMass();
    const EigenMatrix Ae = toEigen(A);
    const EigenMatrix Ke = toEigen(eq.getPositionJacobian());
    const Eigen::VectorXd be =
        theStep * (toEigen(eq.getForce()) + theStep * (Ke * toEigen(eq.getVelocity())));

    std::vector<double> assembly;
    UT_Vector dv(0, n - 1);
    Eigen::VectorXd x;
    bench::alternate(
        state,
        [&] {
            const auto t0 = std::chrono::steady_clock::now();
            Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt;
            ldlt.compute(Ae);
            x = ldlt.solve(be);
            const double ms = bench::msSince(t0);
            benchmark::DoNotOptimize(x.data());
            return ms;
        },
        [&] {
            WIRE_DynamicsEquation e;
            // the assembly gathers its elements into compressed rows, as the
            // peer's matrix already is
            assembly.push_back(bench::timeMs([&] {
                rope.assemble(e);
                e.getMass().compile();
                e.getPositionJacobian().compile();
                e.getVelocityJacobian().compile();
            }));
            const auto t0 = std::chrono::steady_clock::now();
            e.solve(dv, theStep, theTol, nullptr, nullptr);
            return bench::msSince(t0);
        });
    UT_ThreadedAlgorithm::setMaxJobs(0);
    state.counters["rows"] = n;
    state.counters["threads"] = threads;
    state.counters["assembly_ms"] = bench::median(assembly);
    state.counters["rel_diff"] = (toEigen(dv) - x).norm() / x.norm();
}
} // namespace

BENCHMARK(BM_WireRopeSolve)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);

BENCHMARK_MAIN();
