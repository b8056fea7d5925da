// The simulation cache under load: 10,000 objects with 8 sub-data each,
// one solver that changes one item ("Position") of every object per step.
// First one state is spilled through a cache entry and its file reloaded
// into a fresh engine (every item read back), alternating round by round
// with gzip -6 and gunzip of the same bytes (whole processes, from and to
// files as the spill does; neither side flushes to the disk, as a spill
// file is scratch); the medians give ours / peer, in wall time and in
// processor time (ours: every thread of the process; the peer's: the
// shell and the program).  Beside them, in the same rounds, the floors
// each side stands on: zlib deflating the same bytes at the same level in
// one call, libdeflate at that level on each 1 MB of them (how a spill
// file is packed), and the reload's gzip reader inflating the spilled file
// to its end without parsing it.  Then 200 steps
// with caching on (no limit), 200 steps with a limit of 0 bytes and
// spilling to disk, and every spilled state sought back: microseconds per
// object-step and bytes per cached state.  "bench_simcache state" runs the
// first part alone.

#include "bench_alternate.h"

#include "SIM_CacheEntry.h"
#include "SIM_CacheOptions.h"
#include "SIM_DataFactoryCreator.h"
#include "SIM_DataUtils.h"
#include "SIM_Engine.h"
#include "SIM_Initialize.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_OptionsUser.h"
#include "SIM_PositionSimple.h"
#include "SIM_SimulationState.h"
#include "SIM_Solver.h"
#include "UT_IFStream.h"
#include "UT_IGZStream.h"
#include "UT_Vector3.h"
#include "sim_InflateStream.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <libdeflate.h>
#include <vector>
#include <zlib.h>

// Moves every object's position by one step in x.
class SIM_BenchSolver : public SIM_Solver
{
protected:
    explicit SIM_BenchSolver(const SIM_DataFactory *f) : SIM_Solver(f) {}
    ~SIM_BenchSolver() override {}
    int solveObjectsSubclass(SIM_Engine &, SIM_ObjectArray &objects, SIM_ObjectArray &,
                             SIM_ObjectArray &, const SIM_Time &) override
    {
        for (unsigned i = 0; i < objects.entries(); ++i)
        {
            SIM_PositionSimple *p = static_cast<SIM_PositionSimple *>(
                SIM_Data::castPointerToType(objects(i)->getNamedSubData("Position"), "SIM_PositionSimple"));
            if (!p)
                continue;
            UT_Vector3 t = p->getOptions().getOptionV3("t");
            t.x() += 0.1f;
            p->getOptions().setOptionV3("t", t);
        }
        return 1;
    }

    SIM_DECLARE_DATATYPE(SIM_BenchSolver)
};

SIM_IMPLEMENT_DATATYPE(SIM_BenchSolver, SIM_Solver, "Bench Solver",
                       SIM_Data::getEmptyDopDescription())

namespace
{

const int theObjects = 10000;
const int theSteps = 200;

typedef std::chrono::steady_clock Clock;

double
seconds(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

SIM_DataFactoryCreator theSolverCreator(SIM_BenchSolver::createDataFactory);

// A reset engine at time 0 holding the objects, caching as asked.
SIM_Engine *
makeEngine(int64 limit, bool disk)
{
    SIM_Engine *engine = new SIM_Engine(nullptr);
    SIM_CacheOptions options(engine->getCacheOptions());
    options.setIsCacheEnabled(true);
    options.setMaxCacheMemSize(limit);
    options.setAllowSaveToDisk(disk);
    engine->setCacheOptions(options);
    engine->setSimulationTime(0, false, false);

    static const char *const names[] = {"Position", "PhysicalParms", "ColliderLabel",
                                        "Blend",    "Switch",        "Active",
                                        "Empty",    "Container"};
    static const char *const types[] = {"SIM_PositionSimple", "SIM_PhysicalParms",
                                        "SIM_ColliderLabel", "SIM_BlendFactor",
                                        "SIM_SwitchValue",  "SIM_ActiveValue",
                                        "SIM_EmptyData",    "SIM_Container"};
    SIM_Data *solver = nullptr;
    for (int i = 0; i < theObjects; ++i)
    {
        SIM_Object *o = engine->addSimulationObject(false);
        for (int k = 0; k < 8; ++k)
            o->createNamedSubData(names[k], types[k], 0);
        if (!solver)
            solver = o->createNamedSubData("Solver", "SIM_BenchSolver", 0);
        else
            o->setNamedSubData("Solver", solver, 0);
    }
    return engine;
}

double
runSteps(SIM_Engine &engine)
{
    Clock::time_point t0 = Clock::now();
    for (int s = 1; s <= theSteps; ++s)
        engine.setSimulationTime(engine.getSimulationTime(s + 1), false, false);
    return seconds(t0);
}

// The bytes inside a gzip file.
std::string
gunzipFile(const std::string &path)
{
    UT_IFStream file(path.c_str(), UT_ISTREAM_BINARY);
    UT_IGZStream gz(file);
    std::string out;
    char buf[1 << 16];
    int64 n;
    while ((n = gz.bread(buf, sizeof(buf))) > 0)
        out.append(buf, (size_t)n);
    return out;
}

int64
fileSize(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (int64)st.st_size : -1;
}


// Processor seconds used so far by this process (every thread) or by its
// waited-for children.
double
cpuSeconds(int who)
{
    struct rusage ru;
    if (::getrusage(who, &ru) != 0)
        return 0;
    return (double)(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           (double)(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

// Wall seconds of the command; its processor seconds in cpu.
double
timeCommand(const std::string &command, double &cpu)
{
    const double c0 = cpuSeconds(RUSAGE_CHILDREN);
    Clock::time_point t0 = Clock::now();
    if (std::system(command.c_str()) != 0)
        return -1;
    const double t = seconds(t0);
    cpu = cpuSeconds(RUSAGE_CHILDREN) - c0;
    return t;
}

// zlib deflating bytes into a gzip member at level 6 in one call.
double
deflateAlone(const std::string &raw)
{
    Clock::time_point t0 = Clock::now();
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return -1;
    std::vector<unsigned char> out(deflateBound(&z, (uLong)raw.size()));
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.data()));
    z.avail_in = (uInt)raw.size();
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    const int status = deflate(&z, Z_FINISH);
    deflateEnd(&z);
    return status == Z_STREAM_END ? seconds(t0) : -1;
}

// libdeflate at level 6 on each 1 MB of the bytes, as a spill packs them.
double
membersAlone(const std::string &raw)
{
    Clock::time_point t0 = Clock::now();
    const size_t block = 1 << 20;
    libdeflate_compressor *c = libdeflate_alloc_compressor(6);
    if (!c)
        return -1;
    std::vector<char> out(libdeflate_gzip_compress_bound(c, block));
    bool ok = true;
    for (size_t at = 0; ok && at < raw.size(); at += block)
        ok = libdeflate_gzip_compress(c, raw.data() + at, std::min(block, raw.size() - at),
                                      out.data(), out.size()) > 0;
    libdeflate_free_compressor(c);
    return ok ? seconds(t0) : -1;
}

// The reload's gzip reader inflating a file to its end, its bytes dropped.
double
inflateAlone(const std::string &path)
{
    Clock::time_point t0 = Clock::now();
    UT_IFStream file(path.c_str(), UT_ISTREAM_BINARY);
    sim_InflateStream gz(file);
    static char buf[1 << 16];
    while (gz.bread(buf, sizeof(buf)) > 0)
    {
    }
    return gz.isError() ? -1 : seconds(t0);
}

// One state of engine spilled and reloaded beside gzip and gunzip, rounds
// alternating; false when a step fails.
bool
spillAndReload(SIM_Engine &engine, int rounds)
{
    const std::string base = "/tmp/bench_simcache_" + std::to_string(::getpid());
    const std::string rawpath = base + ".raw", gzpath = base + ".raw.gz";
    std::vector<double> spill, load, gzip, gunzip, cspill, cload, cgzip, cgunzip, dfl, mfl, ifl;
    std::string raw;
    int64 packed = 0, gzsize = 0;
    for (int r = 0; r < rounds; ++r)
    {
        SIM_CacheEntry entry(&engine, engine.getSimulationTime(), engine.getSimulationObjects());
        double c0 = cpuSeconds(RUSAGE_SELF);
        Clock::time_point t0 = Clock::now();
        if (!entry.saveToDisk())
        {
            std::fprintf(stderr, "bench_simcache: spill failed\n");
            return false;
        }
        spill.push_back(seconds(t0));
        cspill.push_back(cpuSeconds(RUSAGE_SELF) - c0);
        const std::string path = entry.getCacheFile().buffer();
        if (raw.empty())
        {
            raw = gunzipFile(path);
            packed = fileSize(path);
            FILE *fp = std::fopen(rawpath.c_str(), "wb");
            if (!fp || std::fwrite(raw.data(), 1, raw.size(), fp) != raw.size() ||
                std::fclose(fp) != 0)
            {
                std::fprintf(stderr, "bench_simcache: cannot write %s\n", rawpath.c_str());
                return false;
            }
        }
        double cpu = 0;
        gzip.push_back(timeCommand("gzip -6 -c " + rawpath + " > " + gzpath, cpu));
        cgzip.push_back(cpu);
        gzsize = fileSize(gzpath);
        gunzip.push_back(timeCommand("gunzip -c " + gzpath + " > " + rawpath + ".out", cpu));
        cgunzip.push_back(cpu);
        dfl.push_back(deflateAlone(raw));
        mfl.push_back(membersAlone(raw));
        ifl.push_back(inflateAlone(path));
        SIM_Engine fresh(nullptr);
        {
            SIM_SimulationState state(&fresh);
            c0 = cpuSeconds(RUSAGE_SELF);
            t0 = Clock::now();
            UT_IFStream file(path.c_str(), UT_ISTREAM_BINARY);
            bool ok = state.load(file, -1, false);
            load.push_back(seconds(t0));
            cload.push_back(cpuSeconds(RUSAGE_SELF) - c0);
            if (!ok || (int)state.getObjects().entries() != theObjects)
            {
                std::fprintf(stderr, "bench_simcache: reload failed\n");
                return false;
            }
        }
    }
    std::remove(rawpath.c_str());
    std::remove(gzpath.c_str());
    std::remove((rawpath + ".out").c_str());
    const double mb = (double)raw.size() / 1e6;
    const double ts = bench::median(spill), tl = bench::median(load), tz = bench::median(gzip), tu = bench::median(gunzip);
    std::printf("one state: %.2f MB of records, %.2f MB spilled (gzip -6: %.2f MB); "
                "medians of %d alternating rounds\n",
                mb, packed / 1e6, gzsize / 1e6, rounds);
    std::printf("spill:  %7.1f ms (%6.1f MB/s)   gzip -6: %7.1f ms (%6.1f MB/s)   ours/peer %.2f\n",
                ts * 1e3, mb / ts, tz * 1e3, mb / tz, ts / tz);
    std::printf("reload: %7.1f ms (%6.1f MB/s)   gunzip:  %7.1f ms (%6.1f MB/s)   ours/peer %.2f\n",
                tl * 1e3, mb / tl, tu * 1e3, mb / tu, tl / tu);
    const double cs = bench::median(cspill), cl = bench::median(cload), cz = bench::median(cgzip),
                 cu = bench::median(cgunzip);
    std::printf("processor time: spill %.1f ms, gzip -6 %.1f ms, ours/peer %.2f; "
                "reload %.1f ms, gunzip %.1f ms, ours/peer %.2f\n",
                cs * 1e3, cz * 1e3, cs / cz, cl * 1e3, cu * 1e3, cl / cu);
    const double td = bench::median(dfl), tm = bench::median(mfl), ti = bench::median(ifl);
    std::printf("floors: zlib deflate -6 of the records in one call %.1f ms (%.2f of gzip -6); "
                "libdeflate -6 in members of 1 MB %.1f ms (%.2f); "
                "inflating the spilled file alone %.1f ms (%.2f of gunzip)\n",
                td * 1e3, td / tz, tm * 1e3, tm / tz, ti * 1e3, ti / tu);
    return true;
}

// "spill N" or "reload N": only that half, N times, for a profiler; prints
// the median time of one (for a reload, the load alone), wall and processor.
int
profileOnly(const char *what, int rounds)
{
    SIM_Engine *engine = makeEngine(0, true);
    engine->setSimulationTime(engine->getSimulationTime(2), false, false);
    SIM_CacheEntry entry(engine, engine->getSimulationTime(), engine->getSimulationObjects());
    if (!entry.saveToDisk())
        return 1;
    const bool spill = std::string(what) == "spill";
    std::vector<double> times, cpu;
    for (int r = 0; r < rounds; ++r)
    {
        Clock::time_point t0 = Clock::now();
        double c0 = cpuSeconds(RUSAGE_SELF);
        if (spill)
        {
            SIM_CacheEntry again(engine, engine->getSimulationTime(), engine->getSimulationObjects());
            if (!again.saveToDisk())
                return 1;
            times.push_back(seconds(t0));
            cpu.push_back(cpuSeconds(RUSAGE_SELF) - c0);
        }
        else
        {
            SIM_Engine fresh(nullptr);
            SIM_SimulationState state(&fresh);
            t0 = Clock::now();
            c0 = cpuSeconds(RUSAGE_SELF);
            UT_IFStream file(entry.getCacheFile().buffer(), UT_ISTREAM_BINARY);
            if (!state.load(file, -1, false))
                return 1;
            times.push_back(seconds(t0));
            cpu.push_back(cpuSeconds(RUSAGE_SELF) - c0);
        }
    }
    std::printf("%s: median %.1f ms of %d, processor time %.1f ms (least %.1f ms)\n", what,
                bench::median(times) * 1e3, rounds, bench::median(cpu) * 1e3,
                *std::min_element(cpu.begin(), cpu.end()) * 1e3);
    delete engine;
    return 0;
}
} // namespace

int
main(int argc, char **argv)
{
    initializeSIM();
    if (argc == 3)
        return profileOnly(argv[1], std::atoi(argv[2]));
    const double objectsteps = (double)theObjects * theSteps;

    // One state (one step in) spilled and reloaded beside gzip and gunzip;
    // "state" stops there.
    {
        SIM_Engine *engine = makeEngine(0, true);
        engine->setSimulationTime(engine->getSimulationTime(2), false, false);
        const bool ok = spillAndReload(*engine, 9);
        delete engine;
        if (!ok)
            return 1;
    }
    std::fflush(stdout);
    if (argc == 2 && std::string(argv[1]) == "state")
        return 0;

    // Caching on, nothing dropped.
    SIM_Engine *cached = makeEngine(1LL << 50, false);
    const int64 before = cached->getTotalMemorySize();
    const double tcached = runSteps(*cached);
    const int64 after = cached->getTotalMemorySize();
    std::printf("caching on:   %d objects x %d steps: %.3f s, %.3f us per object-step, "
                "%.0f bytes per cached state (%.1f per object)\n",
                theObjects, theSteps, tcached, tcached * 1e6 / objectsteps,
                (double)(after - before) / theSteps,
                (double)(after - before) / theSteps / theObjects);
    delete cached;

    // Limit 0 with spilling: every state but the current one in a file.
    SIM_Engine *spilled = makeEngine(0, true);
    const double tspilled = runSteps(*spilled);
    const int files = SIM_CacheEntry::getNumCacheFiles();
    Clock::time_point t0 = Clock::now();
    for (int s = theSteps - 1; s >= 1; --s)
        spilled->setSimulationTime(spilled->getSimulationTime(s + 1), false, false);
    const double tseek = seconds(t0);
    std::printf("limit 0+disk: %d objects x %d steps: %.3f s, %.3f us per object-step, "
                "%d states in files; %d states sought back in %.3f s (%.1f ms each)\n",
                theObjects, theSteps, tspilled, tspilled * 1e6 / objectsteps, files,
                theSteps - 1, tseek, tseek * 1e3 / (theSteps - 1));
    delete spilled;
    return 0;
}
