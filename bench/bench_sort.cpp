// UT_QuickSort against std::sort on the same 10M random floats.
#include "UT_QuickSort.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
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

void
BM_UT_QuickSort(benchmark::State &state)
{
    const std::vector<float> &src = input();
    std::vector<float> work(src.size());
    UT_QuickSort qs;
    for (auto _ : state)
    {
        state.PauseTiming();
        std::memcpy(work.data(), src.data(), src.size() * sizeof(float));
        state.ResumeTiming();
        qs.sort(work.data(), unsigned(work.size()));
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}

void
BM_StdSort(benchmark::State &state)
{
    const std::vector<float> &src = input();
    std::vector<float> work(src.size());
    for (auto _ : state)
    {
        state.PauseTiming();
        std::memcpy(work.data(), src.data(), src.size() * sizeof(float));
        state.ResumeTiming();
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}

BENCHMARK(BM_UT_QuickSort)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StdSort)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Console output plus the ratio of the two mean times.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                myTimes[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void printRatio() const
    {
        auto ut = myTimes.find("BM_UT_QuickSort/min_time:2.000");
        auto st = myTimes.find("BM_StdSort/min_time:2.000");
        if (ut == myTimes.end() || st == myTimes.end())
        {
            for (const auto &t : myTimes)
                if (t.first.rfind("BM_UT_QuickSort", 0) == 0)
                    ut = myTimes.find(t.first);
                else if (t.first.rfind("BM_StdSort", 0) == 0)
                    st = myTimes.find(t.first);
        }
        if (ut != myTimes.end() && st != myTimes.end() && st->second > 0)
            std::printf("UT_QuickSort / std::sort time ratio: %.3f (%.1f ms vs %.1f ms)\n",
                        ut->second / st->second, ut->second, st->second);
    }

private:
    std::map<std::string, double> myTimes;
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
