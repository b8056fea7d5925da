// UT_QuickSort against std::sort on the same 10M random floats, alternating
// round by round; thread CPU time gives the ratio, wall time is beside it.
#include "bench_alternate.h"

#include "UT_QuickSort.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace
{
const size_t theCount = 10000000;

const std::vector<float> &
input()
{
    static const std::vector<float> data = [] {
        std::mt19937 rng(20240601u);
        std::uniform_real_distribution<float> dist(-1.0e6f, 1.0e6f);
        std::vector<float> v(theCount);
        for (float &f : v)
            f = dist(rng);
        return v;
    }();
    return data;
}

double
cpuMs()
{
    return bench::clockMs(CLOCK_THREAD_CPUTIME_ID);
}

// Copies the input into work, then times sort(work) in thread CPU time
// (wall time into wall).
template <typename Sort>
double
timeSort(std::vector<float> &work, std::vector<double> &wall, const Sort &sort)
{
    const std::vector<float> &src = input();
    std::memcpy(work.data(), src.data(), src.size() * sizeof(float));
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = cpuMs();
    sort(work);
    const double c = cpuMs() - c0;
    wall.push_back(bench::msSince(t0));
    benchmark::DoNotOptimize(work.data());
    return c;
}

// UT_QuickSort and std::sort alternate round by round on copies of the
// same input; the counters are the medians of thread CPU time (ours_ms,
// peer_ms, ratio) and of wall time (*_wall_ms, wall_ratio).
void
BM_Sort(benchmark::State &state)
{
    std::vector<float> work(input().size());
    std::vector<double> oursWall, peerWall;
    UT_QuickSort qs;
    bench::alternate(
        state,
        [&] {
            return timeSort(work, peerWall,
                            [](std::vector<float> &v) { std::sort(v.begin(), v.end()); });
        },
        [&] {
            return timeSort(work, oursWall, [&](std::vector<float> &v) {
                qs.sort(v.data(), unsigned(v.size()));
            });
        });
    const double ow = bench::median(oursWall), pw = bench::median(peerWall);
    state.counters["ours_wall_ms"] = ow;
    state.counters["peer_wall_ms"] = pw;
    if (pw > 0)
        state.counters["wall_ratio"] = ow / pw;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(input().size()));
}

BENCHMARK(BM_Sort)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

// Console output, then the ratio in one line.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                myCounters = r.counters;
    }
    void printRatio() const
    {
        auto get = [&](const char *name) {
            auto i = myCounters.find(name);
            return i == myCounters.end() ? 0.0 : double(i->second);
        };
        std::printf("%zu random floats, each side sorting a fresh copy ascending in place; "
                    "medians of alternating rounds\n",
                    theCount);
        std::printf("UT_QuickSort / std::sort: cpu %.3f (%.1f ms vs %.1f ms), wall %.3f "
                    "(%.1f ms vs %.1f ms)\n",
                    get("ratio"), get("ours_ms"), get("peer_ms"), get("wall_ratio"),
                    get("ours_wall_ms"), get("peer_wall_ms"));
    }

private:
    benchmark::UserCounters myCounters;
};

bool
sameResult()
{
    std::vector<float> a = input(), b = input();
    UT_QuickSort().sort(a.data(), unsigned(a.size()));
    std::sort(b.begin(), b.end());
    return std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}
} // namespace

int
main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!sameResult())
    {
        std::fprintf(stderr, "bench_sort: the two sorts disagree\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio();
    benchmark::Shutdown();
    return 0;
}
