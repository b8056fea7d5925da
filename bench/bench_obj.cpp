// OBJ loading beside tinyobjloader, whole process: a generated mesh of
// 1000 x 1000 points with a "vt" and a "vn" each and two triangles per grid
// cell (about 2M faces in "p/t/n" form, some 220 MB) is written to the
// temporary directory, then this program runs itself as a small driver over
// our library ("--ours FILE": GU_Detail::load) and as one over tinyobjloader
// ("--peer FILE": LoadObj, no triangulation, no colour fallback), the two
// alternating for several rounds.  Both print a digest of what they read
// (positions, and per face vertex its point, uv and normal), which must agree.  The medians of the wall time and of the
// peak resident size (from wait4) are printed with the ratios ours / peer;
// the exit status is 1 when a ratio is over its goal.
//
//   bench_obj [rounds] [grid side]

#include "GB_Attribute.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "UT_ErrorManager.h"
#include "UT_String.h"

#include <tiny_obj_loader.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
typedef std::chrono::steady_clock Clock;
// The ratios ours / peer to stay within; the program fails when missed.
const double theTimeGoal = 1.0;
const double theMemoryGoal = 1.5;

// FNV-1a over the bits of what a load gives, in file order: positions,
// then per face vertex its point number, u, v and normal.
struct Digest
{
    uint64_t myHash = 14695981039346656037ull;
    void add(const void *data, size_t n)
    {
        const unsigned char *p = static_cast<const unsigned char *>(data);
        for (size_t i = 0; i < n; ++i)
            myHash = (myHash ^ p[i]) * 1099511628211ull;
    }
    void add(float f) { add(&f, 4); }
    void add(int i) { add(&i, 4); }
};

int
loadOurs(const char *path)
{
    GU_Detail gdp;
    if (gdp.load(path) != 0)
    {
        UT_String msg;
        UTgetErrorManager()->getErrorMessages(msg);
        std::fprintf(stderr, "bench_obj: %s\n", msg.c_str());
        return 1;
    }
    Digest d;
    for (int i = 0; i < gdp.getNumPoints(); ++i)
        for (int c = 0; c < 3; ++c)
            d.add(gdp.points()(i)->getPos()(c));
    const GB_Attribute *uv = gdp.vertexAttribs().find("uv");
    const GB_Attribute *n = gdp.vertexAttribs().find("N");
    for (int i = 0; i < gdp.getNumPrimitives(); ++i)
    {
        const GEO_Primitive *prim = gdp.primitives()(i);
        for (int v = 0; v < prim->getVertexCount(); ++v)
        {
            const GEO_Vertex &vtx = prim->getVertex(v);
            d.add(vtx.getPt()->getNum());
            const float *t = uv ? vtx.castAttribData<float>(uv->getOffset()) : nullptr;
            const float *nv = n ? vtx.castAttribData<float>(n->getOffset()) : nullptr;
            for (int c = 0; c < 2; ++c)
                d.add(t ? t[c] : 0.0f);
            for (int c = 0; c < 3; ++c)
                d.add(nv ? nv[c] : 0.0f);
        }
    }
    std::printf("%d points %d primitives, digest %016llx\n", gdp.getNumPoints(),
                gdp.getNumPrimitives(), static_cast<unsigned long long>(d.myHash));
    return 0;
}

int
loadPeer(const char *path)
{
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path, nullptr, false, false))
    {
        std::fprintf(stderr, "bench_obj: %s\n", err.c_str());
        return 1;
    }
    Digest d;
    for (float f : attrib.vertices)
        d.add(f);
    size_t faces = 0;
    for (const tinyobj::shape_t &s : shapes)
    {
        faces += s.mesh.num_face_vertices.size();
        for (const tinyobj::index_t &x : s.mesh.indices)
        {
            d.add(x.vertex_index);
            for (int c = 0; c < 2; ++c)
                d.add(x.texcoord_index >= 0 ? attrib.texcoords[size_t(2 * x.texcoord_index + c)]
                                            : 0.0f);
            for (int c = 0; c < 3; ++c)
                d.add(x.normal_index >= 0 ? attrib.normals[size_t(3 * x.normal_index + c)]
                                          : 0.0f);
        }
    }
    std::printf("%zu points %zu primitives, digest %016llx\n", attrib.vertices.size() / 3, faces,
                static_cast<unsigned long long>(d.myHash));
    return 0;
}

bool
writeMesh(const std::string &path, int side)
{
    FILE *fp = std::fopen(path.c_str(), "w");
    if (!fp)
        return false;
    std::fprintf(fp, "# generated grid\no grid\n");
    // Positions and normals of a wavy sheet; values of several magnitudes.
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
        {
            const double x = i * 0.013 - 6.5, z = j * 0.017 - 8.5;
            std::fprintf(fp, "v %.6f %.6f %.6f\n", x, 0.25 * std::sin(x) * std::cos(z), z);
        }
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            std::fprintf(fp, "vt %.6f %.6f\n", double(i) / (side - 1), double(j) / (side - 1));
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
        {
            const double x = i * 0.013 - 6.5, z = j * 0.017 - 8.5;
            double n[3] = {-0.25 * std::cos(x) * std::cos(z), 1, 0.25 * std::sin(x) * std::sin(z)};
            const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            std::fprintf(fp, "vn %.6f %.6f %.6f\n", n[0] / len, n[1] / len, n[2] / len);
        }
    std::fprintf(fp, "g sheet\n");
    for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i)
        {
            const int a = j * side + i + 1, b = a + 1, c = a + side, d = c + 1;
            std::fprintf(fp, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, d, d, d);
            std::fprintf(fp, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, d, d, d, c, c, c);
        }
    const bool ok = !std::ferror(fp);
    return std::fclose(fp) == 0 && ok;
}

struct Run
{
    double mySeconds = 0;
    double myMiB = 0;
    std::string myOutput;
};

// Runs this program with the mode and file; false when it fails.
bool
runDriver(const char *mode, const std::string &path, Run &run)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const Clock::time_point t0 = Clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0)
    {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execl("/proc/self/exe", "bench_obj", mode, path.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buf[256];
    ssize_t n;
    run.myOutput.clear();
    while ((n = read(fds[0], buf, sizeof(buf))) > 0)
        run.myOutput.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    struct rusage ru;
    if (wait4(pid, &status, 0, &ru) != pid)
        return false;
    run.mySeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    run.myMiB = double(ru.ru_maxrss) / 1024.0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double
median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}
} // namespace

int
main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--ours") == 0)
        return loadOurs(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--peer") == 0)
        return loadPeer(argv[2]);

    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int side = argc > 2 ? std::max(2, std::atoi(argv[2])) : 1000;
    const char *tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_obj_" +
                             std::to_string(getpid()) + ".obj";
    if (!writeMesh(path, side))
    {
        std::fprintf(stderr, "bench_obj: cannot write %s\n", path.c_str());
        std::remove(path.c_str());
        return 1;
    }
    FILE *fp = std::fopen(path.c_str(), "r");
    std::fseek(fp, 0, SEEK_END);
    const double mb = double(std::ftell(fp)) / 1e6;
    std::fclose(fp);
    std::printf("OBJ load, whole process: %d x %d grid, %.1f MB, %d rounds alternating\n", side,
                side, mb, rounds);

    std::vector<double> ours_s, ours_m, peer_s, peer_m;
    bool ok = true;
    for (int r = 0; r < rounds && ok; ++r)
    {
        Run a, b;
        // Alternate which side goes first.
        const bool ours_first = r % 2 == 0;
        ok = runDriver(ours_first ? "--ours" : "--peer", path, ours_first ? a : b) &&
             runDriver(ours_first ? "--peer" : "--ours", path, ours_first ? b : a);
        if (!ok)
            break;
        if (a.myOutput != b.myOutput)
        {
            std::fprintf(stderr, "bench_obj: the loads differ: %s / %s", a.myOutput.c_str(),
                         b.myOutput.c_str());
            ok = false;
            break;
        }
        std::printf("round %d: ours %.3f s %.0f MiB, tinyobjloader %.3f s %.0f MiB\n", r + 1,
                    a.mySeconds, a.myMiB, b.mySeconds, b.myMiB);
        ours_s.push_back(a.mySeconds);
        ours_m.push_back(a.myMiB);
        peer_s.push_back(b.mySeconds);
        peer_m.push_back(b.myMiB);
    }
    std::remove(path.c_str());
    if (!ok)
    {
        std::fprintf(stderr, "bench_obj: a load failed\n");
        return 1;
    }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("median: ours %.3f s %.0f MiB, tinyobjloader %.3f s %.0f MiB\n", median(ours_s),
                median(ours_m), median(peer_s), median(peer_m));
    const double rt = median(ours_s) / median(peer_s), rm = median(ours_m) / median(peer_m);
    const bool met = rt <= theTimeGoal && rm <= theMemoryGoal;
    std::printf("ratio ours / tinyobjloader: time %.2f, peak memory %.2f (load average %.2f)\n",
                rt, rm, load[0]);
    std::printf("goal time <= %.2f, peak memory <= %.2f: %s\n", theTimeGoal, theMemoryGoal,
                met ? "met" : "missed");
    return met ? 0 : 1;
}
