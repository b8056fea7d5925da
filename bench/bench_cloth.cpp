// The cloth block matrix on the pattern of a 100 x 100 point sheet (10 000
// points, the pattern built by the geometry handle: edges and hinge
// couplings): our block matrix-vector product and our filtered conjugate
// gradient (diagonal preconditioner, identity filter) beside Eigen's
// row-major sparse product and its ConjugateGradient with the diagonal
// preconditioner on the same matrix in CSR form.  Single precision, one
// thread on both sides.  Prints ms per product and per iteration and the
// ours/Eigen ratios.

#include "CLO_DiagonalMatrix.h"
#include "CLO_Initialize.h"
#include "CLO_Integrator.h"
#include "CLO_GeometryHandle.h"
#include "CLO_Matrix.h"
#include "CLO_MatrixPattern.h"
#include "CLO_Vector.h"
#include "GEO_Point.h"
#include "GEO_PrimPoly.h"
#include "GU_Detail.h"
#include "PRM_Template.h"
#include "SIM_DataUtils.h"
#include "SIM_DopDescription.h"
#include "SIM_Engine.h"
#include "SIM_Geometry.h"
#include "SIM_Initialize.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_SimulationState.h"
#include "UT_String.h"

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/Sparse>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
// Times one shared linear system through two libraries, with this class as the concrete integrator
// whose conjugate gradient can be called directly. Problem assembles the matrix once, copies it
// entry by entry to CSR and creates the integrator by name. Each benchmark fetches that system
// before its loop, times single calls and passes the times to record(), which keeps the smallest
// in theBest. main() reads theBest only after all the benchmarks have run, so the printed ratios
// compare best times, not the library's averages.
class BenchIntegrator : public CLO_Integrator
{
public:
    static const SIM_DopDescription *getDescription()
    {
        // Both arrays are static because the description outlives this call. The empty
        // PRM_Template ends the list. BM_OursSolve sets the solver's tolerance and iteration scale
        // as options on the instance.
        static const PRM_Template theTemplates[] = {*mpcgTolTemplate(), *mpcgMaxIterTemplate(),
                                                    PRM_Template()};
        static const SIM_DopDescription theDescription(false, "benchint", "Bench Integrator",
                                                       "Integrator", "BenchIntegrator",
                                                       theTemplates);
        return &theDescription;
    }

protected:
    explicit BenchIntegrator(const SIM_DataFactory *f) : CLO_Integrator(f) {}
    ~BenchIntegrator() override {}
    // Only there to make the class concrete: the benchmarks call mpcg_bw themselves and never
    // integrate a step.
    int integrateSubclass(CLO_SolverInstance &, CLO_Vector &, CLO_Vector &, CLO_Vector &,
                          const SIM_Time &, const SIM_Time &, int &, UT_String &) const override
    {
        return 3;
    }
    SIM_DECLARE_DATATYPE(BenchIntegrator)
};

SIM_IMPLEMENT_DATATYPE(BenchIntegrator, CLO_Integrator, "Bench Integrator", getDescription())

SIM_DataFactoryCreator theBenchIntegratorCreator(BenchIntegrator::createDataFactory);

const int theSide = 100;
// The iteration count for both solvers: Eigen gets it as its cap, ours through a computed scale
// that BM_OursSolve checks.
const int theIterations = 100;

// The sheet's system: pattern, our matrix, the same in CSR, a right side.
struct Problem
{
    Problem()
    {
        initializeSIM();
        initializeCLO();
        engine.reset(new SIM_Engine(nullptr));
        GU_Detail *gdp = new GU_Detail;
        std::vector<GEO_Point *> pts;
        for (int r = 0; r < theSide; ++r)
            for (int c = 0; c < theSide; ++c)
            {
                // Points are inserted row by row, so point (r, c) has index r * theSide + c, which
                // the triangles below rely on.
                GEO_Point *p = gdp->insertPoint();
                p->setPos(UT_Vector3((float)c, (float)r, 0));
                pts.push_back(p);
            }
        for (int r = 0; r + 1 < theSide; ++r)
            for (int c = 0; c + 1 < theSide; ++c)
            {
                // Each cell is split along its a-e diagonal. The first cell has a = 0, b = 1, d =
                // 100, e = 101 and gives (0, 1, 101) and (0, 101, 100), both wound the same way.
                const int a = r * theSide + c, b = a + 1, d = a + theSide, e = d + 1;
                const int tris[2][3] = {{a, b, e}, {a, e, d}};
                for (const auto &t : tris)
                {
                    GEO_PrimPoly *prim =
                        static_cast<GEO_PrimPoly *>(gdp->appendPrimitive(GEOPRIMPOLY));
                    for (int i : t)
                        prim->appendVertex(pts[(size_t)i]);
                    prim->close();
                }
            }
        SIM_Object *o = engine->getSimulationObjects().newObject(false, -1);
        o->setName("sheet");
        o->createNamedSubData("State", "CLO_State", 0);
        static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(
                                        o->createNamedSubData("InputGeometry", "SIM_GeometryCopy", 0),
                                        "SIM_Geometry"))
            ->setOwnGeometry(gdp);
        SIM_ObjectArray objs;
        objs.setCompare(SIM_ObjectArray::compareObjectId);
        objs.sortedInsert(o);
        {
            // The handle is needed only for what its construction leaves behind: the pattern is
            // read back from the object's State data after this scope ends.
            CLO_GeometryHandle h(objs, 0, nullptr);
        }
        pattern = static_cast<const CLO_MatrixPattern *>(SIM_Data::castConstPointerToType(
            o->getConstNamedSubData("State/MatrixPattern"), "CLO_MatrixPattern"));
        // Counts 3 x 3 block rows, so the scalar system has 3 * n rows.
        n = pattern->getNumRows();
        integrator = static_cast<BenchIntegrator *>(
            SIM_Data::castPointerToType(engine->newData("BenchIntegrator"), "BenchIntegrator"));
        // Keeps the integrator alive for as long as the Problem; the destructor gives the
        // reference back.
        integrator->incrementReferenceCount();

        // mass I on the diagonal plus a positive semi-definite block per
        // coupling, as the implicit system M - h^2 dfdx has
        std::mt19937 rng(1);
        // The fixed seed above gives the same matrix and right side on every run of a build.
        std::uniform_real_distribution<float> u(-1, 1);
        A.initialize(pattern);
        A.zero();
        for (int i = 0; i < n; ++i)
        {
            A.addBlock(i, i, UT_Matrix3(1.0f));
            const UT_IntArray &row = (*pattern)(i);
            // Starts at 1 because the row's first entry is taken to be the diagonal block, already
            // set above.
            for (unsigned k = 1; k < row.entries(); ++k)
            {
                const int j = row(k);
                // Each coupling is handled once, from its lower index, and that visit writes both
                // off-diagonal blocks.
                if (j < i)
                    continue;
                UT_Matrix3 g;
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c)
                        g(r, c) = 0.5f * u(rng);
                // g times its transpose is symmetric with no negative eigenvalue. The four blocks
                // below add (xi - xj)^T kb (xi - xj) >= 0 to the quadratic form, so with the
                // identity the whole matrix is positive definite, as conjugate gradients require.
                const UT_Matrix3 kb = g * g.transposed();
                A.addBlock(i, i, kb);
                A.addBlock(j, j, kb);
                A.addBlock(i, j, -kb);
                A.addBlock(j, i, -kb);
            }
        }
        std::vector<Eigen::Triplet<float>> t;
        for (int i = 0; i < n; ++i)
            for (unsigned k = 0; k < A.row(i).entries(); ++k)
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c)
                        t.emplace_back(3 * i + r, 3 * A.row(i).getColumn(k) + c,
                                       A.row(i).getEntry(k)(r, c));
        csr.resize(3 * n, 3 * n);
        csr.setFromTriplets(t.begin(), t.end());
        csr.makeCompressed();
        b = CLO_Vector(n);
        eb.resize(3 * n);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c)
            {
                b(i)[c] = u(rng);
                // Copied rather than drawn again, so both sides solve for the same right side.
                eb(3 * i + c) = b(i)[c];
            }
    }
    ~Problem() { integrator->decrementReferenceCount(); }

    // Declared first and so destroyed last: the pattern that A was initialized with belongs to an
    // object in this engine.
    std::unique_ptr<SIM_Engine> engine;
    const CLO_MatrixPattern *pattern;
    int n;
    BenchIntegrator *integrator;
    CLO_Matrix A;
    Eigen::SparseMatrix<float, Eigen::RowMajor> csr;
    CLO_Vector b;
    Eigen::VectorXf eb;
};

// Built on the first call and shared from then on. The benchmarks call it before their loops,
// which keeps the assembly out of the timings.
Problem &
problem()
{
    static Problem p;
    return p;
}

// best milliseconds per unit of each case
std::map<std::string, double> theBest;

// Keeps the minimum over every call, including the library's repeated runs of a benchmark with
// growing iteration counts, so slow first calls drop out.
void
record(const std::string &name, double ms)
{
    auto it = theBest.find(name);
    if (it == theBest.end() || ms < it->second)
        theBest[name] = ms;
}

double
now()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void
BM_OursProduct(benchmark::State &state)
{
    Problem &p = problem();
    CLO_Vector y;
    for (auto _ : state)
    {
        const double t0 = now();
        p.A.multVec(p.b, y);
        record("product ours", now() - t0);
        // Makes the result count as used, so the compiler cannot drop the product.
        benchmark::DoNotOptimize(y.array());
    }
}

void
BM_EigenProduct(benchmark::State &state)
{
    Problem &p = problem();
    Eigen::VectorXf y(p.eb.size());
    for (auto _ : state)
    {
        const double t0 = now();
        // noalias() writes straight into y without a temporary, which is valid because y is
        // separate from both operands.
        y.noalias() = p.csr * p.eb;
        record("product Eigen", now() - t0);
        benchmark::DoNotOptimize(y.data());
    }
}

void
BM_OursSolve(benchmark::State &state)
{
    Problem &p = problem();
    // a tolerance no single-precision run meets, and a limit of exactly
    // theIterations (ln(2 / tol) m n^(1/3) = 100)
    const float tol = 1e-30f;
    const double root = std::pow((float)p.n, 0.33333334f);
    // For n = 10 000, root is about 21.54 and ln(2 / tol) about 69.77, so scale comes to about
    // 0.132.
    const double scale = 2 * (theIterations - 0.5) / (std::log(2.0 / tol) * root);
    p.integrator->getOptions().setOptionF("tolerance", tol);
    p.integrator->getOptions().setOptionF("maxiterscale", scale);
    CLO_DiagonalMatrix S(p.n);
    S.identity();
    const CLO_Vector z(p.n);
    CLO_Vector x, r;
    for (auto _ : state)
    {
        int iters = 0;
        const double t0 = now();
        p.integrator->mpcg_bw(x, r, p.A, p.b, CLO_PRECON_DIAG, S, z, iters, false);
        const double ms = now() - t0;
        // Time per iteration is comparable only at the intended count, so any other count marks
        // the benchmark as failed.
        if (iters != theIterations)
            state.SkipWithError("unexpected iteration count");
        record("iteration ours", ms / iters);
        state.counters["iterations"] = iters;
    }
}

void
BM_EigenSolve(benchmark::State &state)
{
    Problem &p = problem();
    // Lower | Upper makes Eigen multiply by the full stored matrix instead of expanding one
    // triangle.
    Eigen::ConjugateGradient<Eigen::SparseMatrix<float, Eigen::RowMajor>,
                             Eigen::Lower | Eigen::Upper, Eigen::DiagonalPreconditioner<float>>
        cg;
    cg.setMaxIterations(theIterations);
    // With a zero tolerance the iteration cap is what normally ends the solve.
    cg.setTolerance(0);
    // Sets up the diagonal preconditioner once, outside the timed part.
    cg.compute(p.csr);
    Eigen::VectorXf x(p.eb.size());
    for (auto _ : state)
    {
        // Without this reset each solve would start from the previous answer instead of from zero.
        x.setZero();
        const double t0 = now();
        x = cg.solveWithGuess(p.eb, x);
        const double ms = now() - t0;
        record("iteration Eigen", ms / (double)cg.iterations());
        state.counters["iterations"] = (double)cg.iterations();
    }
}
} // namespace

BENCHMARK(BM_OursProduct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenProduct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursSolve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenSolve)->Unit(benchmark::kMillisecond);

int
main(int argc, char **argv)
{
    // Must come before any benchmark runs, to keep Eigen's products on one thread.
    Eigen::setNbThreads(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("points %d, rows %d, nonzeros %ld\n", problem().n, 3 * problem().n,
                (long)problem().csr.nonZeros());
    for (const char *what : {"product", "iteration"})
    {
        // A case left out by a benchmark filter has no entry; operator[] then yields 0 and the
        // test below skips the line, which also avoids dividing by zero.
        const double ours = theBest[std::string(what) + " ours"];
        const double peer = theBest[std::string(what) + " Eigen"];
        if (ours > 0 && peer > 0)
            std::printf("%-9s ours %.4f ms  Eigen %.4f ms  ours/Eigen %.2f\n", what, ours, peer,
                        ours / peer);
    }
    return 0;
}
