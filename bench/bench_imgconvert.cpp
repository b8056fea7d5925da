// imgtool convert of a 3840x2160 RGBA half EXR beside oiiotool doing the
// same conversion, both as whole processes, read and written with the same
// compression (piz to piz, zip to zip).  Each runs on one thread (imgtool
// under CORVANE_MAXTHREADS=1, oiiotool --threads 1) and on its default
// threads (one per processor for both); rounds alternate ours and the
// peer's, and the medians give ours / peer in wall time and in CPU time.
// The picture is made by oiiotool: a gradient with gaussian noise.
// imgtool and the EXR plug-in are taken from this build's folders.

#include "bench_alternate.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
const int theRounds = 5;

std::string
buildDir()
{
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0)
        return ".";
    exe[n] = '\0';
    std::string dir(exe);
    dir = dir.substr(0, dir.rfind('/')); // bench/
    return dir.substr(0, dir.rfind('/'));
}


using bench::childCpu;

// Wall seconds of a shell command (its CPU seconds into cpu); negative when
// it fails.
double
timeCommand(const std::string &command, double *cpu = nullptr)
{
    const double c0 = childCpu();
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(command.c_str());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (cpu)
        *cpu = childCpu() - c0;
    return rc == 0 ? s : -1;
}
} // namespace

int
main()
{
    const std::string build = buildDir();
    const std::string imgtool = build + "/platform/imgtool";
    if (::access(imgtool.c_str(), X_OK) != 0)
    {
        std::fprintf(stderr, "bench_imgconvert: %s not built\n", imgtool.c_str());
        return 1;
    }
    const char *tmp = std::getenv("TMPDIR");
    const std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_imgconvert_" +
                             std::to_string(::getpid());
    const std::string env = "CORVANE_IMAGE_DSO_PATH=" + build + "/plugins/exrio ";
    std::printf("3840x2160 RGBA half, whole processes, medians of %d alternating rounds;\n"
                "both read the EXR and write it again with the same compression:\n"
                "\"imgtool convert -o compression=C in out\" (EXR plug-in) and "
                "\"oiiotool in --compression C -o out\"\n",
                theRounds);
    std::printf("%-5s %-8s %10s %10s %8s %10s %10s %8s\n", "comp", "threads", "imgtool",
                "oiiotool", "ratio", "cpu ours", "cpu peer", "ratio");
    bool ok = true;
    for (const char *comp : {"piz", "zip"})
    {
        const std::string in = base + "_in_" + comp + ".exr";
        const std::string ours = base + "_ours.exr", theirs = base + "_peer.exr";
        const std::string make = std::string("oiiotool --pattern fill:top=0.1,0.2,0.3,1:bottom="
                                             "0.9,0.8,0.7,1 3840x2160 4 --noise:type=gaussian:"
                                             "stddev=0.05 -d half --compression ") +
                                 comp + " -o " + in;
        if (timeCommand(make) < 0)
        {
            std::fprintf(stderr, "bench_imgconvert: oiiotool could not make %s\n", in.c_str());
            return 1;
        }
        for (int single : {1, 0})
        {
            const std::string oursCmd = (single ? "CORVANE_MAXTHREADS=1 " : "") + env + imgtool +
                                        " convert -o compression=" + comp + " " + in + " " +
                                        ours;
            const std::string peerCmd = std::string("oiiotool ") +
                                        (single ? "--threads 1 " : "") + in +
                                        " --compression " + comp + " -o " + theirs;
            std::vector<double> o, p, oc, pc;
            for (int r = 0; r < theRounds; ++r)
            {
                double a, b, ac = 0, bc = 0;
                if (r & 1)
                {
                    a = timeCommand(oursCmd, &ac);
                    b = timeCommand(peerCmd, &bc);
                }
                else
                {
                    b = timeCommand(peerCmd, &bc);
                    a = timeCommand(oursCmd, &ac);
                }
                ok = ok && a >= 0 && b >= 0;
                o.push_back(a);
                p.push_back(b);
                oc.push_back(ac);
                pc.push_back(bc);
            }
            const double om = bench::median(o), pm = bench::median(p);
            const double ocm = bench::median(oc), pcm = bench::median(pc);
            std::printf("%-5s %-8s %9.3fs %9.3fs %8.3f %9.3fs %9.3fs %8.3f\n", comp,
                        single ? "1" : "default", om, pm, pm > 0 ? om / pm : 0.0, ocm, pcm,
                        pcm > 0 ? ocm / pcm : 0.0);
        }
        std::remove(in.c_str());
        std::remove(ours.c_str());
        std::remove(theirs.c_str());
    }
    if (!ok)
    {
        std::fprintf(stderr, "bench_imgconvert: a conversion failed\n");
        return 1;
    }
    return 0;
}
