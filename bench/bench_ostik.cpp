// ostik against Mesa's software rasteriser (llvmpipe through EGL
// surfaceless), whole processes side by side in one run: one million
// triangles (a bumpy terrain of 708 x 707 quads seen at a slant) at
// 1920 x 1080.  ostik resolves 32 samples per pixel and adds its outline
// and silhouette wires; Mesa draws the same triangles with multisampling
// (the largest sample count llvmpipe offers, asked for as 8) and a depth
// buffer.  Both read the same OBJ file and write a PNG through the same
// image library; Mesa runs on one thread like ostik (LP_NUM_THREADS=1).
// Prints wall time, CPU time and peak memory of each process and the
// ratios.  "bench_ostik --mesa <obj> <png> <samples>" is the Mesa side.

#include "IMG_File.h"
#include "IMG_Stat.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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

bool
writeTerrain(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    // camera space: x across, y up, z away; the terrain spans z 2..14
    for (int j = 0; j <= theM; ++j)
        for (int i = 0; i <= theN; ++i)
        {
            const float u = float(i) / theN, v = float(j) / theM;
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

// The Mesa side: parse the OBJ, draw, read back, write the PNG.
int
mesaMain(const char *obj, const char *png, int samples)
{
    std::vector<float> pts, tris;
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
    samples = std::min(samples, int(maxSamples));
    std::fprintf(stderr, "mesa: %s, %d samples\n", glGetString(GL_RENDERER), samples);
    GLuint fbo[2], rb[3];
    glGenFramebuffers(2, fbo);
    glGenRenderbuffers(3, rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, theW, theH);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, theW, theH);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return 3;
    glViewport(0, 0, theW, theH);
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
    glColor4f(0.25f, 0.25f, 0.25f, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, tris.data());
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(tris.size() / 3));
    glBindRenderbuffer(GL_RENDERBUFFER, rb[2]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, theW, theH);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo[1]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[2]);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo[0]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo[1]);
    glBlitFramebuffer(0, 0, theW, theH, 0, 0, theW, theH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo[1]);
    std::vector<unsigned char> px(size_t(theW) * theH * 4);
    glReadPixels(0, 0, theW, theH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(d, ctx);
    eglTerminate(d);
    IMG_Stat stat(theW, theH, IMG_UCHAR, IMG_RGBA);
    IMG_File *img = IMG_File::create(png, stat);
    if (!img)
        return 4;
    bool ok = true;
    // GL rows run bottom up, the image library's top down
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
} // namespace

int
main(int argc, char *argv[])
{
    if (argc == 5 && std::strcmp(argv[1], "--mesa") == 0)
        return mesaMain(argv[2], argv[3], std::atoi(argv[4]));

    char templ[] = "/tmp/bench_ostik_XXXXXX";
    if (!mkdtemp(templ))
        return 1;
    const std::string dir = templ, obj = dir + "/terrain.obj", cmd = dir + "/scene.cmd";
    if (!writeTerrain(obj))
        return 1;
    FILE *c = std::fopen(cmd.c_str(), "w");
    if (!c)
        return 1;
    std::fprintf(c, "ot_clipping 0.1 100\not_display %s/ostik.png %d %d\not_detail t %s\n"
                    "ot_object t\not_render\not_quit\n",
                 dir.c_str(), theW, theH, obj.c_str());
    if (std::fclose(c) != 0)
        return 1;
    std::printf("1001112 triangles at %d x %d; best of 3 whole-process runs\n", theW, theH);
    Run best[2];
    for (int round = 0; round < 3; ++round)
    {
        Run o = runProcess({OSTIK_PROGRAM}, cmd.c_str(), {});
        Run m = runProcess({argv[0], "--mesa", obj, dir + "/mesa.png", "8"}, nullptr,
                           {"LP_NUM_THREADS=1", "EGL_PLATFORM=surfaceless"});
        if (o.status != 0 || m.status != 0)
        {
            std::printf("a run failed: ostik %d, mesa %d\n", o.status, m.status);
            return 1;
        }
        if (round == 0 || o.wall < best[0].wall)
            best[0] = o;
        if (round == 0 || m.wall < best[1].wall)
            best[1] = m;
    }
    std::printf("%-32s %9s %9s %11s\n", "", "wall s", "cpu s", "peak MiB");
    const char *names[2] = {"ostik (32 samples, wires)", "Mesa llvmpipe (multisampled)"};
    for (int i = 0; i < 2; ++i)
        std::printf("%-32s %9.3f %9.3f %11.1f\n", names[i], best[i].wall, best[i].cpu,
                    double(best[i].maxrssKB) / 1024);
    std::printf("ratio ostik / Mesa: wall %.2f, peak memory %.2f\n", best[0].wall / best[1].wall,
                double(best[0].maxrssKB) / double(best[1].maxrssKB));
    std::remove((dir + "/ostik.png").c_str());
    std::remove((dir + "/mesa.png").c_str());
    std::remove(obj.c_str());
    std::remove(cmd.c_str());
    rmdir(dir.c_str());
    return 0;
}
