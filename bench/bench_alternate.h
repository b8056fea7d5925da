#ifndef BENCH_ALTERNATE_H
#define BENCH_ALTERNATE_H

// Side-by-side timing for the benchmarks: our case and the peer's run
// alternately within one benchmark, a round at a time, and the medians of
// the rounds give the ratio ours / peer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <time.h>

namespace bench
{
// CPU seconds of the waited-for child processes so far.
inline double
childCpu()
{
    rusage r;
    ::getrusage(RUSAGE_CHILDREN, &r);
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           1e-6 * double(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
}

inline double
median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

inline double
msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
        .count();
}

// Milliseconds on a CPU-time clock (CLOCK_PROCESS_CPUTIME_ID or
// CLOCK_THREAD_CPUTIME_ID).
inline double
clockMs(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return 1e3 * double(t.tv_sec) + 1e-6 * double(t.tv_nsec);
}

// Milliseconds of one call of f on that clock.
template <typename F>
double
clockMs(clockid_t clock, const F &f)
{
    const double t0 = clockMs(clock);
    f();
    return clockMs(clock) - t0;
}

// Milliseconds of one call of f.
template <typename F>
double
timeMs(const F &f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return msSince(t0);
}

// Runs peer() and ours() (each returning its milliseconds) once a round,
// the peer first in even rounds and ours first in odd ones. The iteration
// time is ours (use UseManualTime); the counters ours_ms and peer_ms are
// the medians, ratio their quotient.
template <typename Peer, typename Ours>
void
alternate(benchmark::State &state, const Peer &peer, const Ours &ours,
          const std::string &ratioName = "ratio")
{
    std::vector<double> p, o;
    int round = 0;
    for (auto _ : state)
    {
        double a, b;
        if (round++ & 1)
        {
            b = ours();
            a = peer();
        }
        else
        {
            a = peer();
            b = ours();
        }
        p.push_back(a);
        o.push_back(b);
        state.SetIterationTime(b / 1000.0);
    }
    const double pm = median(p), om = median(o);
    state.counters["ours_ms"] = om;
    state.counters["peer_ms"] = pm;
    if (pm > 0)
        state.counters[ratioName] = om / pm;
}
} // namespace bench

#endif
