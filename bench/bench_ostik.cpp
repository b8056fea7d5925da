// ostik against Mesa's software rasteriser (llvmpipe through EGL
// surfaceless), whole processes side by side in one run, alternating, with
// medians of the rounds.  One million triangles at 1920 x 1080:
//  - "wires": a bumpy terrain of 708 x 707 quads seen at a slant.  ostik
//    resolves 32 samples per pixel and adds its outline and silhouette
//    wires; Mesa draws the triangles with its most samples (4) at 4 x 2 the
//    size (32 per final pixel after the box filter), then a depth-tested line pass
//    over the same edges (the terrain's border and every edge between a
//    front- and a back-facing triangle).
//  - "no wires": the same grid as a gently waved wall filling the view with
//    its border outside it, so that neither side has a line to draw.
// Both sides read the same OBJ file and write a PNG through libpng; Mesa
// runs on as many threads as ostik (one: LP_NUM_THREADS=1).  Also timed: a
// 320 x 240 frame of the small example scene (start-up; goal 50 ms).
// Prints wall time, CPU time and peak memory of each process and the ratios
// ours / peer.
//
//   bench_ostik [rounds] [--before <ostik>]   (--before: an older ostik timed
//                                              in the same rounds)
//   bench_ostik --mesa <obj> <png> <wires 0|1>   (the Mesa side)

#include "OSTIK_ImageOut.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
const int theW = 1920, theH = 1080;
const int theN = 708, theM = 707; // quads: 2 * 708 * 707 = 1001112 triangles

float
height(float x, float z)
{
    return 0.25f * std::sin(3.1f * x) * std::cos(2.3f * z) + 0.1f * std::sin(11.0f * x + 7.0f * z);
}

// wall = 0: the terrain (camera space: x across, y up, z away, spanning z
// 2..14); wall = 1: a waved wall about 6 away, wider than the view.
bool
writeTerrain(const std::string &path, bool wall)
{
    FILE *f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    for (int j = 0; j <= theM; ++j)
        for (int i = 0; i <= theN; ++i)
        {
            const float u = float(i) / theN, v = float(j) / theM;
            if (wall)
            {
                const float x = -4 + 8 * u, y = -2.5f + 5 * v;
                const float z = 6 + 0.3f * y + 0.02f * std::sin(5.0f * x) * std::cos(4.0f * y);
                std::fprintf(f, "v %.6g %.6g %.6g\n", x, y, z);
                continue;
            }
            const float x = -6 + 12 * u, z = 2 + 12 * v;
            std::fprintf(f, "v %.6g %.6g %.6g\n", x, -1.2f + height(x, z) + 0.15f * z, z);
        }
    for (int j = 0; j < theM; ++j)
        for (int i = 0; i < theN; ++i)
        {
            const int a = j * (theN + 1) + i + 1;
            std::fprintf(f, "f %d %d %d\nf %d %d %d\n", a, a + 1, a + theN + 2, a, a + theN + 2,
                         a + theN + 1);
        }
    return std::fclose(f) == 0;
}

// The edges ostik draws as wires: those of one triangle only (the border)
// and those between a triangle facing the eye and one facing away.  The
// triangles' corners are point numbers (idx), their positions in tris.
std::vector<float>
wireEdges(const std::vector<float> &tris, const std::vector<long> &idx)
{
    const size_t n = idx.size() / 3;
    std::vector<char> back(n);
    for (size_t t = 0; t < n; ++t)
    {
        const float *p = &tris[9 * t];
        const float e1[3] = {p[3] - p[0], p[4] - p[1], p[5] - p[2]};
        const float e2[3] = {p[6] - p[0], p[7] - p[1], p[8] - p[2]};
        const float nx = e1[1] * e2[2] - e1[2] * e2[1], ny = e1[2] * e2[0] - e1[0] * e2[2],
                    nz = e1[0] * e2[1] - e1[1] * e2[0];
        // the plane's value at the eye (the origin)
        back[t] = -(nx * p[0] + ny * p[1] + nz * p[2]) < 0;
    }
    // every triangle side by its two point numbers, sorted to pair them up
    std::vector<std::pair<uint64_t, uint32_t>> sides;
    sides.reserve(3 * n);
    for (size_t t = 0; t < n; ++t)
        for (int e = 0; e < 3; ++e)
        {
            const uint64_t a = uint64_t(idx[3 * t + size_t(e)]);
            const uint64_t b = uint64_t(idx[3 * t + size_t((e + 1) % 3)]);
            sides.push_back({std::min(a, b) << 32 | std::max(a, b), uint32_t(3 * t + size_t(e))});
        }
    std::sort(sides.begin(), sides.end());
    std::vector<float> lines;
    for (size_t i = 0; i < sides.size();)
    {
        size_t j = i + 1;
        while (j < sides.size() && sides[j].first == sides[i].first)
            ++j;
        const uint32_t s0 = sides[i].second;
        if (j - i == 1 || back[s0 / 3] != back[sides[i + 1].second / 3])
        {
            const size_t t = s0 / 3, e = s0 % 3;
            const float *a = &tris[9 * t + 3 * e], *b = &tris[9 * t + 3 * ((e + 1) % 3)];
            lines.insert(lines.end(), {a[0], a[1], a[2], b[0], b[1], b[2]});
        }
        i = j;
    }
    return lines;
}

// The Mesa side: parse the OBJ, draw, read back, write the PNG.
int
mesaMain(const char *obj, const char *png, bool wires)
{
    std::vector<float> pts, tris;
    std::vector<long> idx;
    FILE *f = std::fopen(obj, "r");
    if (!f)
        return 1;
    char line[256];
    while (std::fgets(line, sizeof line, f))
    {
        float x, y, z;
        long a, b, c;
        if (line[0] == 'v' && std::sscanf(line + 1, "%f %f %f", &x, &y, &z) == 3)
            pts.insert(pts.end(), {x, y, z});
        else if (line[0] == 'f' && std::sscanf(line + 1, "%ld %ld %ld", &a, &b, &c) == 3)
        {
            const long n = long(pts.size() / 3);
            if (a < 1 || b < 1 || c < 1 || a > n || b > n || c > n)
                continue;
            idx.insert(idx.end(), {a, b, c});
            for (long k : {a, b, c})
                tris.insert(tris.end(), pts.begin() + (k - 1) * 3, pts.begin() + (k - 1) * 3 + 3);
        }
    }
    std::fclose(f);

    auto getDisplay =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (!getDisplay)
        return 2;
    EGLDisplay d = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint maj, min;
    if (!eglInitialize(d, &maj, &min) || !eglBindAPI(EGL_OPENGL_API))
        return 2;
    EGLContext ctx = eglCreateContext(d, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
    if (!ctx || !eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx))
        return 2;
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // 32 samples per pixel: the most multisamples llvmpipe offers, drawn at
    // a multiple of the size and box-filtered down by halves
    const int samples = std::max(2, std::min(8, int(maxSamples)));
    const int per = 32 / samples;
    const int fx = per >= 8 ? 4 : 2, fy = per >= 16 ? 4 : 2;
    const int SW = fx * theW, SH = fy * theH;
    std::fprintf(stderr, "mesa: %s, %d samples at %d x %d\n", glGetString(GL_RENDERER), samples,
                 SW, SH);
    GLuint fbo[1], rb[2];
    glGenFramebuffers(1, fbo);
    glGenRenderbuffers(2, rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, SW, SH);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, SW, SH);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return 3;
    glViewport(0, 0, SW, SH);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_MULTISAMPLE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // the same 45-degree view as ostik's default zoom
    const double hx = 0.5 / 1.20711, hy = hx * theH / theW, nearZ = 0.1;
    glFrustum(-hx * nearZ, hx * nearZ, -hy * nearZ, hy * nearZ, nearZ, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(1, 1, -1); // camera space looks along +z
    // ostik's default colours: black fill, white wires half a pixel wide
    glColor4f(0, 0, 0, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    if (wires)
    {
        // the fill stays behind the lines drawn on it
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1, 1);
    }
    glVertexPointer(3, GL_FLOAT, 0, tris.data());
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(tris.size() / 3));
    size_t lineCount = 0;
    if (wires)
    {
        const std::vector<float> lines = wireEdges(tris, idx);
        lineCount = lines.size() / 6;
        glDepthFunc(GL_LEQUAL);
        // half a picture pixel wide, as ostik's wires
        glLineWidth(float(std::max(fx, fy)) / 2);
        glColor4f(1, 1, 1, 1);
        glVertexPointer(3, GL_FLOAT, 0, lines.data());
        glDrawArrays(GL_LINES, 0, GLsizei(lines.size() / 3));
    }
    std::fprintf(stderr, "mesa: %zu triangles, %zu lines\n", tris.size() / 9, lineCount);
    // resolve the samples, then halve the size until it is the picture's
    GLuint plain[2], plainRb[2];
    glGenFramebuffers(2, plain);
    glGenRenderbuffers(2, plainRb);
    int w = SW, h = SH, cur = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, plainRb[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, SW, SH);
    glBindFramebuffer(GL_FRAMEBUFFER, plain[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, plainRb[0]);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo[0]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, plain[0]);
    glBlitFramebuffer(0, 0, SW, SH, 0, 0, SW, SH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    while (w > theW || h > theH)
    {
        const int nw = w > theW ? w / 2 : w, nh = h > theH ? h / 2 : h;
        const int next = 1 - cur;
        glBindRenderbuffer(GL_RENDERBUFFER, plainRb[next]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, nw, nh);
        glBindFramebuffer(GL_FRAMEBUFFER, plain[next]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  plainRb[next]);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, plain[cur]);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, plain[next]);
        // at exactly half the size a linear filter is the box filter
        glBlitFramebuffer(0, 0, w, h, 0, 0, nw, nh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        w = nw, h = nh, cur = next;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, plain[cur]);
    std::vector<unsigned char> px(size_t(theW) * theH * 4);
    glReadPixels(0, 0, theW, theH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(d, ctx);
    eglTerminate(d);
    // the same PNG writer as ostik's
    OSTIK_ImageOut *img = OSTIK_ImageOut::open(png, theW, theH);
    if (!img)
        return 4;
    bool ok = true;
    // GL rows run bottom up, PNG rows top down
    for (int y = 0; y < theH && ok; ++y)
        ok = img->write(y, px.data() + size_t(theH - 1 - y) * theW * 4);
    ok = img->close() && ok;
    delete img;
    return ok ? 0 : 4;
}

struct Run
{
    int status = -1;
    double wall = 0, cpu = 0;
    long maxrssKB = 0;
};

Run
runProcess(const std::vector<std::string> &args, const char *stdinPath,
           const std::vector<std::string> &env)
{
    Run r;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0)
    {
        if (stdinPath && !std::freopen(stdinPath, "r", stdin))
            _exit(127);
        for (const std::string &e : env)
            putenv(const_cast<char *>(e.c_str()));
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int st = 0;
    struct rusage ru;
    std::memset(&ru, 0, sizeof ru);
    if (pid < 0 || wait4(pid, &st, 0, &ru) < 0)
        return r;
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
            1e-6 * double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
    r.maxrssKB = ru.ru_maxrss;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return r;
}

double
median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

struct Series
{
    const char *name;
    std::vector<double> wall, cpu, mib;
    void add(const Run &r)
    {
        wall.push_back(r.wall);
        cpu.push_back(r.cpu);
        mib.push_back(double(r.maxrssKB) / 1024);
    }
    double w() const { return median(wall); }
    double c() const { return median(cpu); }
    double m() const { return median(mib); }
    void print() const
    {
        std::printf("  %-44s %9.3f %9.3f %10.1f\n", name, median(wall), median(cpu), median(mib));
    }
};

bool
writeCommands(const std::string &cmd, const std::string &png, const std::string &obj)
{
    FILE *c = std::fopen(cmd.c_str(), "w");
    if (!c)
        return false;
    std::fprintf(c, "ot_clipping 0.1 100\not_display %s %d %d\not_detail t %s\n"
                    "ot_object t\not_render\not_quit\n",
                 png.c_str(), theW, theH, obj.c_str());
    return std::fclose(c) == 0;
}
} // namespace

int
main(int argc, char *argv[])
{
    if (argc == 5 && std::strcmp(argv[1], "--mesa") == 0)
        return mesaMain(argv[2], argv[3], std::atoi(argv[4]) != 0);
    int rounds = 3;
    std::string before;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--before") == 0 && i + 1 < argc)
            before = argv[++i];
        else
            rounds = std::max(1, std::atoi(argv[i]));
    }

    char templ[] = "/tmp/bench_ostik_XXXXXX";
    if (!mkdtemp(templ))
        return 1;
    const std::string dir = templ;
    const std::string obj[2] = {dir + "/terrain.obj", dir + "/wall.obj"};
    const std::string cmd[2] = {dir + "/terrain.cmd", dir + "/wall.cmd"};
    for (int k = 0; k < 2; ++k)
        if (!writeTerrain(obj[k], k == 1) || !writeCommands(cmd[k], dir + "/ostik.png", obj[k]))
            return 1;
    const std::string small = dir + "/small.cmd";
    {
        // the example scene, from its own folder
        FILE *c = std::fopen(small.c_str(), "w");
        if (!c)
            return 1;
        std::fprintf(c, "ot_clipping 0.1 100\not_display %s/small.png 320 240\n"
                        "ot_detail ground %s/ground.obj\not_detail cube %s/cube.obj\n"
                        "ot_detail sphere %s/sphere.geo\n"
                        "ot_transform 1 0 0 0  0 0.9659 -0.2588 0  0 0.2588 0.9659 0  0 -0.9 5 1\n"
                        "ot_object ground\n"
                        "ot_transform 0.866 0 -0.5 0  0.1294 0.9659 0.2241 0  0.483 -0.2588 "
                        "0.8365 0  -0.8 -0.05 4.5 1\not_object cube\n"
                        "ot_transform 1 0 0 0  0 1 0 0  0 0 1 0  0.9 -0.2 4.2 1\not_lod 3\n"
                        "ot_object sphere\not_render\not_quit\n",
                     dir.c_str(), OSTIK_EXAMPLES, OSTIK_EXAMPLES, OSTIK_EXAMPLES);
        if (std::fclose(c) != 0)
            return 1;
    }
    std::printf("1001112 triangles at %d x %d; whole processes, medians of %d alternating "
                "rounds\n",
                theW, theH, rounds);
    std::printf("ostik: 32 samples per pixel, hidden-line wires; Mesa llvmpipe: its most samples "
                "at a multiple of the size (32 per pixel), depth-tested lines over the same "
                "edges; both one thread\n");
    const std::vector<std::string> mesaEnv = {"LP_NUM_THREADS=1", "EGL_PLATFORM=surfaceless"};
    const char *cases[2] = {"wires", "no wires"};
    Series ours[2] = {{"ostik", {}, {}, {}}, {"ostik", {}, {}, {}}};
    Series peer[2] = {{"Mesa llvmpipe", {}, {}, {}}, {"Mesa llvmpipe", {}, {}, {}}};
    Series old[2] = {{"ostik --before", {}, {}, {}}, {"ostik --before", {}, {}, {}}};
    Series startup = {"ostik, 320 x 240 example scene", {}, {}, {}};
    Series oldStartup = {"ostik --before, 320 x 240 example scene", {}, {}, {}};
    for (int round = 0; round < rounds; ++round)
    {
        for (int k = 0; k < 2; ++k)
        {
            const Run o = runProcess({OSTIK_PROGRAM}, cmd[k].c_str(), {});
            const Run m = runProcess({argv[0], "--mesa", obj[k], dir + "/mesa.png", k ? "0" : "1"},
                                     nullptr, mesaEnv);
            if (o.status != 0 || m.status != 0)
            {
                std::printf("a run failed: ostik %d, mesa %d\n", o.status, m.status);
                return 1;
            }
            ours[k].add(o);
            peer[k].add(m);
            if (!before.empty())
            {
                const Run b = runProcess({before}, cmd[k].c_str(), {});
                if (b.status != 0)
                    return 1;
                old[k].add(b);
            }
        }
        const Run s = runProcess({OSTIK_PROGRAM}, small.c_str(), {});
        if (s.status != 0)
            return 1;
        startup.add(s);
        if (!before.empty())
            oldStartup.add(runProcess({before}, small.c_str(), {}));
    }
    std::printf("  %-44s %9s %9s %10s\n", "", "wall s", "cpu s", "peak MiB");
    for (int k = 0; k < 2; ++k)
    {
        std::printf("%s:\n", cases[k]);
        ours[k].print();
        peer[k].print();
        if (!before.empty())
            old[k].print();
        // on a shared machine the CPU times say more than the wall times
        std::printf("  ratio ostik / Mesa: wall %.2f, cpu %.2f, peak memory %.2f\n",
                    ours[k].w() / peer[k].w(), ours[k].c() / peer[k].c(), ours[k].m() / peer[k].m());
        if (!before.empty())
            std::printf("  ratio ostik --before / Mesa: wall %.2f, cpu %.2f, peak memory %.2f\n",
                        old[k].w() / peer[k].w(), old[k].c() / peer[k].c(),
                        old[k].m() / peer[k].m());
    }
    std::printf("start-up (goal: 0.050 s wall):\n");
    startup.print();
    if (!before.empty())
        oldStartup.print();
    for (const std::string &f : {dir + "/ostik.png", dir + "/mesa.png", dir + "/small.png", obj[0],
                                 obj[1], cmd[0], cmd[1], small})
        std::remove(f.c_str());
    rmdir(dir.c_str());
    return 0;
}
