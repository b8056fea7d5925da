// UT_SymbolTable against std::unordered_map<std::string, void *>: inserting
// and looking up one million string keys, side by side in one run. The ratios
// (symbol table time / unordered_map time) are printed at the end.

#include "UT_SymbolTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

const int theKeyCount = 1000000;

struct KeySet
{
    std::vector<std::string> myKeys;   // insertion order
    std::vector<std::string> myProbes; // the same texts, shuffled, in other buffers
    double myMeanLength = 0;
};

// Name-like keys: 4 to 12 lowercase letters, an underscore and a serial number.
const KeySet &
keys()
{
    static KeySet set = []
    {
        KeySet s;
        std::mt19937 rng(20240611u);
        std::uniform_int_distribution<int> len(4, 12), letter('a', 'z');
        size_t total = 0;
        s.myKeys.reserve(theKeyCount);
        for (int i = 0; i < theKeyCount; ++i)
        {
            std::string k;
            for (int n = len(rng); n > 0; --n)
                k += (char)letter(rng);
            k += '_';
            k += std::to_string(i);
            total += k.size();
            s.myKeys.push_back(std::move(k));
        }
        s.myProbes = s.myKeys;
        std::shuffle(s.myProbes.begin(), s.myProbes.end(), rng);
        s.myMeanLength = (double)total / theKeyCount;
        return s;
    }();
    return set;
}

void *
valueOf(size_t i)
{
    return reinterpret_cast<void *>((uintptr_t)(i + 1) * 16);
}

void
BM_Insert_SymbolTable(benchmark::State &state)
{
    const std::vector<std::string> &k = keys().myKeys;
    for (auto _ : state)
    {
        UT_SymbolTable *table = new UT_SymbolTable;
        for (size_t i = 0; i < k.size(); ++i)
            table->addSymbol(k[i].c_str(), valueOf(i));
        benchmark::DoNotOptimize(table->entries());
        state.PauseTiming();
        delete table;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)k.size());
}

void
BM_Insert_UnorderedMap(benchmark::State &state)
{
    const std::vector<std::string> &k = keys().myKeys;
    for (auto _ : state)
    {
        auto *map = new std::unordered_map<std::string, void *>;
        for (size_t i = 0; i < k.size(); ++i)
            (*map)[k[i]] = valueOf(i);
        benchmark::DoNotOptimize(map->size());
        state.PauseTiming();
        delete map;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)k.size());
}

void
BM_Lookup_SymbolTable(benchmark::State &state)
{
    const std::vector<std::string> &k = keys().myKeys;
    const std::vector<std::string> &probes = keys().myProbes;
    UT_SymbolTable table;
    for (size_t i = 0; i < k.size(); ++i)
        table.addSymbol(k[i].c_str(), valueOf(i));
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (const std::string &p : probes)
        {
            UT_Thing v;
            if (table.findSymbol(p.c_str(), &v))
                sum += (uintptr_t)v.asWord();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)probes.size());
}

void
BM_Lookup_UnorderedMap(benchmark::State &state)
{
    const std::vector<std::string> &k = keys().myKeys;
    const std::vector<std::string> &probes = keys().myProbes;
    std::unordered_map<std::string, void *> map;
    for (size_t i = 0; i < k.size(); ++i)
        map[k[i]] = valueOf(i);
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (const std::string &p : probes)
        {
            auto it = map.find(p);
            if (it != map.end())
                sum += (uintptr_t)it->second;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)probes.size());
}

BENCHMARK(BM_Insert_SymbolTable)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Insert_UnorderedMap)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Lookup_SymbolTable)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Lookup_UnorderedMap)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Console output as usual, keeping each benchmark's real time per iteration.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
        {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                myTimes[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatio(const char *what, const std::string &ours, const std::string &theirs) const
    {
        auto a = myTimes.find(ours), b = myTimes.find(theirs);
        if (a == myTimes.end() || b == myTimes.end() || b->second <= 0)
            return;
        printf("%-8s UT_SymbolTable %.1f ms, unordered_map %.1f ms, ratio %.2f\n", what, a->second,
               b->second, a->second / b->second);
    }

private:
    std::map<std::string, double> myTimes;
};

} // namespace

int
main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    printf("%d keys, mean length %.1f\n", theKeyCount, keys().myMeanLength);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\nUT_SymbolTable time / unordered_map time:\n");
    reporter.printRatio("insert", "BM_Insert_SymbolTable", "BM_Insert_UnorderedMap");
    reporter.printRatio("lookup", "BM_Lookup_SymbolTable", "BM_Lookup_UnorderedMap");
    benchmark::Shutdown();
    return 0;
}
