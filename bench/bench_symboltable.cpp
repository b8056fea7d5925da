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

// Both containers are filled from one generated key set and probed with one shuffled copy of it,
// so the two sides do equal work on equal data. main calls keys() before any benchmark runs, which
// keeps key generation out of the timings. RatioReporter picks up the times as the library reports
// them, and main asks it for the ratios at the end. It finds them by benchmark function name, so
// renaming a benchmark means changing the strings in main too.
const int theKeyCount = 1000000;

// Because the probes live in other buffers, a lookup has to compare text and cannot succeed on
// equal pointers; the shuffle keeps lookups from following insertion order.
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
        // The fixed seed gives the same keys on each run with the same standard library.
        std::mt19937 rng(20240611u);
        std::uniform_int_distribution<int> len(4, 12), letter('a', 'z');
        size_t total = 0;
        s.myKeys.reserve(theKeyCount);
        for (int i = 0; i < theKeyCount; ++i)
        {
            std::string k;
            // The letters may repeat between keys; the serial number added after them makes each
            // key unique. Lengths run from 6 (4 + 1 + 1) to 19 (12 + 1 + 6).
            for (int n = len(rng); n > 0; --n)
                k += (char)letter(rng);
            k += '_';
            k += std::to_string(i);
            // The size must be read before k is moved from.
            total += k.size();
            s.myKeys.push_back(std::move(k));
        }
        s.myProbes = s.myKeys;
        std::shuffle(s.myProbes.begin(), s.myProbes.end(), rng);
        // Expected near 14.9: 8 letters on average, the underscore and about 5.9 digits.
        s.myMeanLength = (double)total / theKeyCount;
        return s;
    }();
    return set;
}

// Gives distinct, non-null values shaped like aligned pointers: 0 gives 16, 2 gives 48. They are
// never dereferenced.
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
        // Allocated on the heap so that the delete can sit between PauseTiming and ResumeTiming; a
        // local object would be destroyed inside the timed part.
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
        // Starts empty with no reserve, so the time includes rehashing as the map grows, and a
        // copy of each key.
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
    // Filled before the loop, so the timing covers lookups alone.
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
        // Every probe is present, so the sum comes to 16 * (1 + ... + 1000000) = 8000008000000.
        // Passing it to DoNotOptimize keeps the lookups from being discarded.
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

BENCHMARK(BM_Insert_SymbolTable)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Insert_UnorderedMap)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Lookup_SymbolTable)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Lookup_UnorderedMap)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// Console output as usual, keeping each benchmark's real time per iteration
// (the median when the runs are repeated).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
        {
            if (run.error_occurred)
                continue;
            // This is the bare function name, without the min_time suffix seen in the console
            // output, and so matches the names main passes to printRatio.
            const std::string &name = run.run_name.function_name;
            // With repetitions and aggregates only, the median arrives here as an aggregate run;
            // with a single repetition only the plain iteration runs do. The adjusted time is per
            // iteration in the benchmark's own unit, milliseconds for all four.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                myMedians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration)
                myTimes[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatio(const char *what, const std::string &ours, const std::string &theirs) const
    {
        double a = timeOf(ours), b = timeOf(theirs);
        // timeOf() gives 0 for a benchmark that did not run, for example one filtered out; the
        // line is then left out and no division by zero happens.
        if (a <= 0 || b <= 0)
            return;
        printf("%-8s UT_SymbolTable %.1f ms, unordered_map %.1f ms, ratio %.2f\n", what, a, b,
               a / b);
    }

private:
    // Prefers the median and falls back to the last single run.
    double timeOf(const std::string &name) const
    {
        auto m = myMedians.find(name);
        if (m != myMedians.end())
            return m->second;
        auto t = myTimes.find(name);
        return t != myTimes.end() ? t->second : 0;
    }

    std::map<std::string, double> myTimes, myMedians;
};

} // namespace

int
main(int argc, char **argv)
{
    // Repeated, interleaved runs by default, so that a busy machine weighs on
    // both sides alike; flags given on the command line come later and win.
    std::vector<char *> args(argv, argv + argc);
    // Writable arrays, since Initialize takes char pointers; they must outlive the args that point
    // at them.
    char repetitions[] = "--benchmark_repetitions=5";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    // Inserted just after the program name, so "prog --x" becomes prog, the three defaults, then
    // --x.
    args.insert(args.begin() + 1, {repetitions, interleave, aggregates});
    // Counted before the closing null is appended. Initialize lowers nargs as it removes the flags
    // it knows, leaving the unknown ones for the check below.
    int nargs = (int)args.size();
    args.push_back(nullptr);
    benchmark::Initialize(&nargs, args.data());
    if (benchmark::ReportUnrecognizedArguments(nargs, args.data()))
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
