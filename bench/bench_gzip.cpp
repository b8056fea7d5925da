// UT_IGZStream against zlib's gzread: a ~200 MB (uncompressed) gzip file of
// text-like records, written to the temporary directory, is read in 64 KB
// blocks by both, side by side in one run (best of several rounds each).
// Prints both times and the ratio (UT_IGZStream time / gzread time).

#include "UT_IFStream.h"
#include "UT_IGZStream.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

const int64 theDataSize = 200LL * 1024 * 1024;
const int theBlock = 64 * 1024;
const int theRounds = 4;

typedef std::chrono::steady_clock Clock;

double
seconds(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Records like a simulation log: an index, a name, a few numbers.
bool
writeFile(const std::string &path)
{
    static const char *const names[] = {"alpha", "beta", "gamma", "delta", "point",
                                        "prim", "vertex", "velocity", "mass", "force",
                                        "collider", "constraint", "impact", "solver"};
    gzFile gz = gzopen(path.c_str(), "wb6");
    if (!gz)
        return false;
    gzbuffer(gz, 1 << 20);
    std::string chunk;
    chunk.reserve(1 << 20);
    unsigned x = 12345;
    int64 written = 0;
    char line[160];
    for (int64 i = 0; written < theDataSize; ++i)
    {
        x = x * 1664525u + 1013904223u;
        unsigned y = x ^ (x >> 13);
        int n = ::snprintf(line, sizeof(line), "%lld %s/%s %u %.4f %.4f %.4f %d\n",
                           (long long)i, names[(x >> 7) % 14], names[(y >> 3) % 14],
                           (y >> 12) % 100000, (double)(x % 20000) / 7.0 - 1000.0,
                           (double)(y % 30011) / 13.0, (double)((x ^ y) % 9973) / 3.0,
                           (int)((y >> 20) & 7));
        if (written + n > theDataSize)
            n = (int)(theDataSize - written);
        chunk.append(line, (size_t)n);
        written += n;
        if (chunk.size() >= (1 << 20) - 200 || written == theDataSize)
        {
            if (gzwrite(gz, chunk.data(), (unsigned)chunk.size()) != (int)chunk.size())
            {
                gzclose(gz);
                return false;
            }
            chunk.clear();
        }
    }
    return gzclose(gz) == Z_OK;
}

int64
readOurs(const std::string &path, std::vector<char> &buf, bool &ok)
{
    UT_IFStream file(path.c_str(), UT_ISTREAM_BINARY);
    UT_IGZStream is(file);
    int64 total = 0, n;
    while ((n = is.bread(buf.data(), theBlock)) > 0)
    {
        benchmark::DoNotOptimize(buf.data());
        total += n;
    }
    ok = !is.isError();
    return total;
}

int64
readZlib(const std::string &path, std::vector<char> &buf, unsigned bufsize, bool &ok)
{
    gzFile gz = gzopen(path.c_str(), "rb");
    if (!gz)
    {
        ok = false;
        return 0;
    }
    if (bufsize)
        gzbuffer(gz, bufsize);
    int64 total = 0;
    int n;
    while ((n = gzread(gz, buf.data(), theBlock)) > 0)
    {
        benchmark::DoNotOptimize(buf.data());
        total += n;
    }
    ok = n == 0;
    gzclose(gz);
    return total;
}

} // namespace

int
main()
{
    const char *tmp = ::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_gzip_" +
                       std::to_string((long)::getpid()) + ".gz";
    Clock::time_point t0 = Clock::now();
    if (!writeFile(path))
    {
        std::fprintf(stderr, "bench_gzip: cannot write %s\n", path.c_str());
        ::unlink(path.c_str());
        return 1;
    }
    FILE *fp = ::fopen(path.c_str(), "rb");
    long packed = 0;
    if (fp)
    {
        ::fseek(fp, 0, SEEK_END);
        packed = ::ftell(fp);
        ::fclose(fp);
    }
    std::printf("data: %.1f MB uncompressed, %.1f MB gzip (written in %.2f s)\n",
                theDataSize / 1048576.0, packed / 1048576.0, seconds(t0));

    std::vector<char> buf(theBlock);
    double ours = 1e30, plain = 1e30, big = 1e30;
    bool ok = true;
    for (int round = 0; round < theRounds; ++round)
    {
        bool good;
        t0 = Clock::now();
        int64 n = readOurs(path, buf, good);
        double t = seconds(t0);
        ok = ok && good && n == theDataSize;
        ours = t < ours ? t : ours;

        t0 = Clock::now();
        n = readZlib(path, buf, 0, good);
        t = seconds(t0);
        ok = ok && good && n == theDataSize;
        plain = t < plain ? t : plain;

        t0 = Clock::now();
        n = readZlib(path, buf, 256 * 1024, good);
        t = seconds(t0);
        ok = ok && good && n == theDataSize;
        big = t < big ? t : big;
    }
    ::unlink(path.c_str());

    double mb = theDataSize / 1048576.0;
    std::printf("UT_IGZStream bread 64 KB:           %.3f s  (%.0f MB/s)\n", ours, mb / ours);
    std::printf("gzread 64 KB, default buffer:       %.3f s  (%.0f MB/s)\n", plain, mb / plain);
    std::printf("gzread 64 KB, 256 KB buffer:        %.3f s  (%.0f MB/s)\n", big, mb / big);
    std::printf("ratio UT_IGZStream / gzread:        %.3f (default buffer), %.3f (256 KB buffer)\n",
                ours / plain, ours / big);
    if (!ok)
    {
        std::fprintf(stderr, "bench_gzip: a reader failed or came short\n");
        return 1;
    }
    return 0;
}
