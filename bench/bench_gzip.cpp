// UT_IGZStream against zlib's gzread: a ~200 MB (uncompressed) gzip file of
// text-like records, written to the temporary directory, is read in 64 KB
// blocks by both, side by side in one run, with the same 256 KB input
// buffer and beside it zlib's default buffer (medians of alternating
// rounds).  Prints the times and the ratios (UT_IGZStream / gzread).

#include "UT_IFStream.h"
#include "UT_IGZStream.h"

#include "bench_alternate.h"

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

// Exactly 209715200 bytes. The writer cuts its last record to end on this count, and main requires
// the same total from each reader.
const int64 theDataSize = 200LL * 1024 * 1024;
const int theBlock = 64 * 1024;
const int theRounds = 7;
// The compressed bytes read at a time: UT_IGZStream's input block.
const int theSourceBuffer = 256 * 1024;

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
    // Binary write at compression level 6.
    gzFile gz = gzopen(path.c_str(), "wb6");
    if (!gz)
        return false;
    // zlib accepts a buffer size only before the first read or write on the handle.
    gzbuffer(gz, 1 << 20);
    std::string chunk;
    chunk.reserve(1 << 20);
    // The fixed seed makes the records the same on each run, so times can be compared between
    // runs.
    unsigned x = 12345;
    int64 written = 0;
    char line[160];
    for (int64 i = 0; written < theDataSize; ++i)
    {
        // A linear congruential step that relies on unsigned arithmetic wrapping round.
        x = x * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so higher bits are mixed
        // into them before the modulo operations.
        unsigned y = x ^ (x >> 13);
        // The modulus 14 is the length of names and must change with it. A record fits well inside
        // the 160 bytes of line, so n is its full length.
        int n = ::snprintf(line, sizeof(line), "%lld %s/%s %u %.4f %.4f %.4f %d\n",
                           (long long)i, names[(x >> 7) % 14], names[(y >> 3) % 14],
                           (y >> 12) % 100000, (double)(x % 20000) / 7.0 - 1000.0,
                           (double)(y % 30011) / 13.0, (double)((x ^ y) % 9973) / 3.0,
                           (int)((y >> 20) & 7));
        // With 30 bytes left and a 60-byte record, n becomes 30 and written lands exactly on
        // theDataSize. The final flush below tests for that equality.
        if (written + n > theDataSize)
            n = (int)(theDataSize - written);
        chunk.append(line, (size_t)n);
        written += n;
        // Flushing 200 bytes short of the reserved 1 MB leaves room for one more record, so the
        // string does not have to grow. The second condition sends out the last, partly filled
        // chunk.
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
    // gzclose compresses what is still pending and writes the gzip trailer, so a late disk error
    // shows up here.
    return gzclose(gz) == Z_OK;
}

int64
readOurs(const std::string &path, std::vector<char> &buf, bool &ok)
{
    // The file is declared before the stream that reads from it, so it is destroyed after that
    // stream.
    UT_IFStream file(path.c_str(), UT_ISTREAM_BINARY);
    UT_IGZStream is(file);
    int64 total = 0, n;
    while ((n = is.bread(buf.data(), theBlock)) > 0)
    {
        benchmark::DoNotOptimize(buf.data());
        total += n;
    }
    // The loop ends on zero or a negative count alike; the error flag decides whether the end was
    // a proper one.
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
    // Zero keeps zlib's default buffer. Any other size has to be set before the first gzread.
    if (bufsize)
        gzbuffer(gz, bufsize);
    int64 total = 0;
    int n;
    while ((n = gzread(gz, buf.data(), theBlock)) > 0)
    {
        benchmark::DoNotOptimize(buf.data());
        total += n;
    }
    // gzread returns 0 at the end of the data and -1 on an error.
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
    // The packed size is for the report alone; it stays 0 if the file cannot be opened.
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

    // One block shared by all three readers, allocated outside the timed calls.
    std::vector<char> buf(theBlock);
    // Rounds alternate the order of the three readers; medians of the rounds.
    std::vector<double> times[3];
    bool ok = true;
    for (int round = 0; round < theRounds; ++round)
        for (int i = 0; i < 3; ++i)
        {
            // Rotates the starting reader: round 0 runs 0, 1, 2, round 1 runs 1, 2, 0 and round 2
            // runs 2, 0, 1, so no reader is tied to one place in the round.
            const int k = (round + i) % 3;
            bool good;
            t0 = Clock::now();
            int64 n = k == 0   ? readOurs(path, buf, good)
                      : k == 1 ? readZlib(path, buf, theSourceBuffer, good)
                               : readZlib(path, buf, 0, good);
            times[k].push_back(seconds(t0));
            // The total is compared as well, which catches a stream that ends early without
            // reporting an error.
            ok = ok && good && n == theDataSize;
        }
    ::unlink(path.c_str());
    const double ours = bench::median(times[0]), same = bench::median(times[1]),
                 plain = bench::median(times[2]);

    double mb = theDataSize / 1048576.0;
    std::printf("work: both inflate the whole file with zlib into a %d KB output block and "
                "check its CRC-32, reading the file %d KB at a time and handing out 64 KB "
                "blocks; medians of %d alternating rounds\n",
                2 * theSourceBuffer / 1024, theSourceBuffer / 1024, theRounds);
    std::printf("UT_IGZStream bread 64 KB (256 KB reads): %.3f s  (%.0f MB/s)\n", ours, mb / ours);
    std::printf("gzread 64 KB, 256 KB buffer:             %.3f s  (%.0f MB/s)\n", same, mb / same);
    std::printf("gzread 64 KB, default 8 KB buffer:       %.3f s  (%.0f MB/s)\n", plain, mb / plain);
    // A ratio below 1 means UT_IGZStream was the faster one.
    std::printf("ratio ours / gzread, same 256 KB buffer: %.3f\n", ours / same);
    std::printf("ratio ours / gzread, zlib's default:     %.3f\n", ours / plain);
    // Tested after the report, so the figures are printed even when a reader failed; the exit
    // status tells the two cases apart.
    if (!ok)
    {
        std::fprintf(stderr, "bench_gzip: a reader failed or came short\n");
        return 1;
    }
    return 0;
}
