// GU_Detail binary save / load against plain fwrite / fread of the same
// number of bytes: a 1000x1000 grid of points (2M triangles) with the point
// attributes "v", "mass" and "Cd", saved to and loaded from the temporary
// directory, side by side in one run (best of several rounds each).
// Prints the four times, the file size and the ratios, and beside them the
// first load (memory the process has not used before) and an in-memory
// duplicate of the detail.

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_PrimPoly.h"
#include "UT_IFStream.h"
#include "UT_Vector3.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

const int theGrid = 1000;
const int theRounds = 3;

// A steady clock does not move when the system time is set, so a measured round cannot come out
// negative.
typedef std::chrono::steady_clock Clock;

double
seconds(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void
buildGrid(GU_Detail &gdp)
{
    const fpreal32 one = 1.0f;
    // The attributes are appended before the first insertPoint, and the three returned values are
    // what castAttribData is given for every point below.
    const int v = gdp.pointAttribs().append("v", 12, GB_ATTRIB_VECTOR, nullptr);
    const int mass = gdp.pointAttribs().append("mass", 4, GB_ATTRIB_FLOAT, &one);
    const int cd = gdp.addDiffuseAttribute(GEO_POINT_DICT);

    // The cast comes first so that the product is computed in size_t rather than int.
    std::vector<GEO_Point *> pts(size_t(theGrid) * theGrid);
    for (int j = 0; j < theGrid; ++j)
        for (int i = 0; i < theGrid; ++i)
        {
            GEO_Point *p = gdp.insertPoint();
            const fpreal32 x = fpreal32(i) / theGrid, y = fpreal32(j) / theGrid;
            p->setPos(x, y, 0);
            *p->castAttribData<UT_Vector3>(v) = UT_Vector3(y, -x, 0.5f);
            *p->castAttribData<fpreal32>(mass) = 1.0f + x * y;
            *p->castAttribData<UT_Vector3>(cd) = UT_Vector3(x, y, 1.0f - x);
            // Points are stored row by row, so i = 2, j = 3 lands in slot 3002. The lookup lambda
            // below computes the same index and must change with this line.
            pts[size_t(j) * theGrid + size_t(i)] = p;
        }

    // Two triangles per cell of the (theGrid - 1)^2 cells, plus a closing
    // row and column wrapped round so the count is 2 * theGrid^2.
    auto at = [&](int i, int j) { return pts[size_t(j % theGrid) * theGrid + size_t(i % theGrid)]; };
    // i and j run to theGrid - 1, so i + 1 and j + 1 can reach 1000, which the lambda wraps to 0.
    // Cell (999, 999) therefore joins point (999, 999) to (0, 999), (0, 0) and (999, 0), and its
    // triangles stretch across the whole grid.
    for (int j = 0; j < theGrid; ++j)
        for (int i = 0; i < theGrid; ++i)
        {
            // The two triangles share the diagonal from (i, j) to (i + 1, j + 1) and list their
            // corners in the same turning direction.
            GU_PrimPoly *a = GU_PrimPoly::build(&gdp, 3, 0, 0);
            a->getVertex(0).setPt(at(i, j));
            a->getVertex(1).setPt(at(i + 1, j));
            a->getVertex(2).setPt(at(i + 1, j + 1));
            GU_PrimPoly *b = GU_PrimPoly::build(&gdp, 3, 0, 0);
            b->getVertex(0).setPt(at(i, j));
            b->getVertex(1).setPt(at(i + 1, j + 1));
            b->getVertex(2).setPt(at(i, j + 1));
        }
}

bool
saveDetail(const GU_Detail &gdp, const std::string &path)
{
    std::ofstream os(path.c_str(), std::ios::binary | std::ios::trunc);
    const bool ok = gdp.save(os, true);
    // Closing flushes what the stream still buffers and sets the fail bit if that write fails, so
    // the test has to follow it. It also puts the flush inside the caller's timed span.
    os.close();
    return ok && !os.fail();
}

bool
loadDetail(GU_Detail &gdp, const std::string &path)
{
    UT_IFStream is(path.c_str(), UT_ISTREAM_BINARY);
    return gdp.load(is);
}

bool
writeRaw(const std::vector<char> &buf, const std::string &path)
{
    FILE *fp = std::fopen(path.c_str(), "wb");
    if (!fp)
        return false;
    const bool ok = std::fwrite(buf.data(), 1, buf.size(), fp) == buf.size();
    // fclose stands first in the expression so that the file is closed even after a short write.
    // Its result counts because buffered bytes may reach the disk, and fail, only here.
    return std::fclose(fp) == 0 && ok;
}

bool
readRaw(std::vector<char> &buf, const std::string &path)
{
    FILE *fp = std::fopen(path.c_str(), "rb");
    if (!fp)
        return false;
    // The caller sizes buf beforehand; a file shorter than that is a failure, while bytes beyond
    // it go unnoticed.
    const bool ok = std::fread(buf.data(), 1, buf.size(), fp) == buf.size();
    // Makes the buffer count as used, so the compiler cannot drop the read as dead work.
    benchmark::DoNotOptimize(buf.data());
    std::fclose(fp);
    return ok;
}

long
fileSize(const std::string &path)
{
    FILE *fp = std::fopen(path.c_str(), "rb");
    if (!fp)
        return -1;
    std::fseek(fp, 0, SEEK_END);
    const long n = std::ftell(fp);
    std::fclose(fp);
    return n;
}

} // namespace

int
main()
{
    // An empty TMPDIR is treated like an unset one, and the process id keeps runs going on at the
    // same time from sharing files.
    const char *tmp = ::getenv("TMPDIR");
    const std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_geometry_io_" +
                             std::to_string((long)::getpid());
    const std::string geo = base + ".bgeo";
    const std::string raw = base + ".raw";

    Clock::time_point t0 = Clock::now();
    GU_Detail gdp;
    buildGrid(gdp);
    std::printf("build: %d points, %d primitives in %.3f s\n", gdp.getNumPoints(),
                gdp.getNumPrimitives(), seconds(t0));

    // The best times start at a huge value so that the first round replaces them through std::min.
    double save = 1e30, load = 1e30, wr = 1e30, rd = 1e30, first = 0;
    bool ok = true;
    long size = 0;
    std::vector<char> buf;
    for (int r = 0; r < theRounds && ok; ++r)
    {
        t0 = Clock::now();
        ok = saveDetail(gdp, geo);
        save = std::min(save, seconds(t0));
        // Leaving here skips the unlink calls inside the loop; the pair after the loop removes
        // whatever is left.
        if (!ok)
            break;
        // The raw buffer takes its length from the first saved file, so fwrite and fread move as
        // many bytes as that save produced.
        if (r == 0)
        {
            size = fileSize(geo);
            buf.assign(size_t(size), 'x');
        }

        // A fresh detail each round, built before the clock starts and destroyed at the end of the
        // round, so neither step enters the load time.
        GU_Detail back;
        t0 = Clock::now();
        ok = loadDetail(back, geo);
        const double took = seconds(t0);
        load = std::min(load, took);
        if (r == 0)
            first = took;
        // Catches a load that reports success but comes back with other counts. Attribute values
        // and positions are not compared.
        if (ok && (back.getNumPoints() != gdp.getNumPoints() ||
                   back.getNumPrimitives() != gdp.getNumPrimitives()))
            ok = false;
        ::unlink(geo.c_str());
        if (!ok)
            break;

        t0 = Clock::now();
        ok = writeRaw(buf, raw);
        wr = std::min(wr, seconds(t0));
        t0 = Clock::now();
        // The read is skipped when the write failed. The tiny time then recorded is not printed,
        // because a failure returns before the report.
        ok = ok && readRaw(buf, raw);
        rd = std::min(rd, seconds(t0));
        ::unlink(raw.c_str());
    }
    ::unlink(geo.c_str());
    ::unlink(raw.c_str());

    // An in-memory copy of the same detail, as a floor for what building it
    // costs without any parsing.
    double dup = 1e30;
    for (int r = 0; r < theRounds && ok; ++r)
    {
        GU_Detail copy;
        t0 = Clock::now();
        copy.duplicate(gdp);
        dup = std::min(dup, seconds(t0));
        ok = copy.getNumPrimitives() == gdp.getNumPrimitives();
    }
    // Returning before the report also keeps the 1e30 starting values out of the printed figures.
    if (!ok)
    {
        std::fprintf(stderr, "bench_geometry_io: save, load or raw i/o failed\n");
        return 1;
    }

    std::printf("file size:        %ld bytes (%.1f MB)\n", size, double(size) / (1024.0 * 1024.0));
    // A megabyte here is 1048576 bytes: 104857600 bytes in 0.5 s would print as 200 MB/s.
    std::printf("GU_Detail::save:  %8.3f s  (%.0f MB/s)\n", save, double(size) / 1048576.0 / save);
    std::printf("fwrite:           %8.3f s  (%.0f MB/s)\n", wr, double(size) / 1048576.0 / wr);
    std::printf("GU_Detail::load:  %8.3f s  (%.0f MB/s)\n", load, double(size) / 1048576.0 / load);
    std::printf("fread:            %8.3f s  (%.0f MB/s)\n", rd, double(size) / 1048576.0 / rd);
    // The first round also competes for the best load, so this figure is never below the load time
    // above.
    std::printf("first load:       %8.3f s  (memory new to the process)\n", first);
    std::printf("GU_Detail::duplicate (in memory, for scale): %.3f s\n", dup);
    std::printf("ratio save / fwrite: %.1f\n", save / wr);
    std::printf("ratio load / fread:  %.1f\n", load / rd);
    return 0;
}
