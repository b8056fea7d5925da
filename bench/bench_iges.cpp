// IGES reading and writing beside the peer CAD kernel's DRAWEXE, whole
// process.  A generated IGES file of copious-data (106) and B-spline curve
// (126) entities, about 150 MB by default, is written to the temporary
// directory.  This program then runs itself as the converter ("--read IN
// OUT": IGES to a binary geometry file; "--write IN OUT": that geometry
// back to IGES) and runs DRAWEXE in batch mode, once reading the file
// (igesread) and once reading and writing it (igesread, brepiges); the
// peer's write time is the difference.  Wall times of each process come
// from the clock around it, peak resident sizes from wait4; the ratios
// ours / peer are printed.
//
//   bench_iges [megabytes] [rounds]

#include "IGES_File.h"

#include "GU_Detail.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
typedef std::chrono::steady_clock Clock;

struct Run
{
    double seconds = 0;
    long peak_kb = 0;
    int status = -1;
    std::string out;
};

Run
runProcess(const std::vector<std::string> &args, const std::vector<std::string> &env = {})
{
    Run r;
    const std::string log = std::filesystem::temp_directory_path().string() + "/bench_iges_log_" +
                            std::to_string(getpid());
    std::fflush(stdout);
    const Clock::time_point t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        FILE *fp = std::freopen(log.c_str(), "w", stdout);
        (void)fp;
        dup2(1, 2);
        for (const std::string &e : env)
            putenv(const_cast<char *>(e.c_str()));
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int st = 0;
    struct rusage ru;
    wait4(pid, &st, 0, &ru);
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    r.peak_kb = ru.ru_maxrss;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    if (FILE *fp = std::fopen(log.c_str(), "r"))
    {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof(buf), fp)) > 0)
            r.out.append(buf, n);
        std::fclose(fp);
    }
    std::remove(log.c_str());
    return r;
}

// One 80-column record line.
void
line(std::string &s, const std::string &data, char letter, int seq, int de = 0)
{
    char tail[24];
    std::string l = data;
    if (letter == 'P')
    {
        l.resize(64, ' ');
        std::snprintf(tail, sizeof(tail), "%8dP%7d", de, seq);
    }
    else
    {
        l.resize(72, ' ');
        std::snprintf(tail, sizeof(tail), "%c%7d", letter, seq);
    }
    s += l;
    s += tail;
    s += '\n';
}

bool
generate(const std::string &path, double megabytes)
{
    // entity records, alternating copious data (60 points) and cubic
    // B-spline curves (24 control points)
    std::vector<std::string> recs;
    std::vector<int> types;
    size_t bytes = 0;
    char num[64];
    for (int e = 0; bytes < size_t(megabytes * 1e6); ++e)
    {
        std::string r;
        const double ox = (e % 100) * 3.0, oy = (e / 100 % 100) * 3.0, oz = e / 10000 * 3.0;
        if (e % 2 == 0)
        {
            r = "106,2,60,";
            for (int i = 0; i < 60; ++i)
            {
                const double t = i / 59.0;
                std::snprintf(num, sizeof(num), "%.6f,%.6f,%.6f%c", ox + 2 * t,
                              oy + std::sin(6.28318 * t), oz + 0.5 * std::cos(3.14159 * t),
                              i == 59 ? ';' : ',');
                r += num;
            }
            types.push_back(106);
        }
        else
        {
            const int n = 24, m = 3;
            std::snprintf(num, sizeof(num), "126,%d,%d,0,0,1,0,", n - 1, m);
            r = num;
            for (int i = 0; i < n + m + 1; ++i)
            {
                const int k = std::min(std::max(i - m, 0), n - m);
                std::snprintf(num, sizeof(num), "%.6f,", double(k) / (n - m));
                r += num;
            }
            for (int i = 0; i < n; ++i)
                r += "1.,";
            for (int i = 0; i < n; ++i)
            {
                const double t = i / double(n - 1);
                std::snprintf(num, sizeof(num), "%.6f,%.6f,%.6f,", ox + 2 * t,
                              oy + 1 + 0.7 * std::sin(9.4 * t), oz + t * t);
                r += num;
            }
            r += "0.,1.,0.,0.,0.;";
            types.push_back(126);
        }
        bytes += r.size() / 64 * 81 + 81 + 162;
        recs.push_back(r);
    }
    FILE *fp = std::fopen(path.c_str(), "w");
    if (!fp)
        return false;
    std::string s;
    line(s, "generated copious data and B-spline curves", 'S', 1);
    const std::string g = "1H,,1H;,5Hbench,8Hbench.igs,5Hbench,3H1.0,32,38,6,308,15,5Hbench,1.,2,"
                          "2HMM,1,1.,15H20250101.000000,1.E-07,300.,5Hbench,5Hbench,11,0,"
                          "15H20250101.000000;";
    int gs = 0;
    for (size_t i = 0; i < g.size(); i += 72)
        line(s, g.substr(i, 72), 'G', ++gs);
    std::fputs(s.c_str(), fp);
    // directory: parameter lines are 64 columns of each record
    int p = 1, d = 0;
    std::vector<int> count(recs.size());
    for (size_t e = 0; e < recs.size(); ++e)
    {
        count[e] = int((recs[e].size() + 63) / 64);
        char l1[80], l2[80];
        std::snprintf(l1, sizeof(l1), "%8d%8d%8d%8d%8d%8d%8d%8d%s", types[e], p, 0, 0, 0, 0, 0, 0,
                      "00000000");
        std::snprintf(l2, sizeof(l2), "%8d%8d%8d%8d%8d%16s%8d%8d", types[e], 0, 0, count[e],
                      types[e] == 106 ? 12 : 0, "", 0, 0);
        s.clear();
        line(s, l1, 'D', ++d);
        line(s, l2, 'D', ++d);
        std::fputs(s.c_str(), fp);
        p += count[e];
    }
    int seq = 0;
    for (size_t e = 0; e < recs.size(); ++e)
    {
        s.clear();
        for (size_t i = 0; i < recs[e].size(); i += 64)
            line(s, recs[e].substr(i, 64), 'P', ++seq, int(2 * e + 1));
        std::fputs(s.c_str(), fp);
    }
    char t[80];
    std::snprintf(t, sizeof(t), "S%7dG%7dD%7dP%7d", 1, gs, d, seq);
    s.clear();
    line(s, t, 'T', 1);
    std::fputs(s.c_str(), fp);
    return std::fclose(fp) == 0;
}

std::string
findDraw()
{
    const char *path = std::getenv("PATH");
    std::stringstream ss(path ? path : "");
    std::string dir;
    while (std::getline(ss, dir, ':'))
        for (const char *n : {"DRAWEXE", "occt-draw"})
            if (!dir.empty() && access((dir + "/" + n).c_str(), X_OK) == 0)
                return dir + "/" + n;
    return "";
}

double
median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
} // namespace

int
main(int argc, char *argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "--read") == 0)
    {
        IGES_File f(argv[2]);
        if (f.read() != 0)
            return 1;
        GU_Detail *gdp = f.getDetail();
        std::printf("primitives %d\n", gdp->getNumPrimitives());
        return gdp->save(argv[3], 1) == 0 ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "--write") == 0)
    {
        GU_Detail gdp;
        if (gdp.load(argv[2]) != 0)
            return 1;
        IGES_File f(argv[3]);
        return f.write(&gdp) == 0 ? 0 : 1;
    }
    const double mb = argc > 1 ? std::atof(argv[1]) : 150;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const std::string dir = std::filesystem::temp_directory_path().string() + "/bench_iges_" +
                            std::to_string(getpid());
    std::filesystem::create_directories(dir + "/cas");
    std::error_code ec;
    std::filesystem::create_directory_symlink("/usr/share/opencascade/resources", dir + "/cas/src",
                                              ec);
    const std::string big = dir + "/big.igs";
    if (!generate(big, mb))
        return 1;
    std::printf("file %s: %.1f MB\n", big.c_str(), std::filesystem::file_size(big) / 1e6);
    const std::string self = argv[0];
    const std::string draw = findDraw();
    const std::vector<std::string> env = {"CASROOT=" + dir + "/cas"};
    auto script = [&](bool write) {
        const std::string tcl = dir + (write ? "/rw.tcl" : "/r.tcl");
        FILE *fp = std::fopen(tcl.c_str(), "w");
        std::fprintf(fp, "pload MODELING XSDRAW\nigesread %s s *\n", big.c_str());
        if (write)
            std::fprintf(fp, "brepiges s %s/peer_out.igs\n", dir.c_str());
        std::fclose(fp);
        return tcl;
    };
    const std::string rtcl = script(false), rwtcl = script(true);
    std::vector<double> our_r, our_w, peer_r, peer_rw;
    long our_r_kb = 0, our_w_kb = 0, peer_r_kb = 0, peer_rw_kb = 0;
    for (int i = 0; i < rounds; ++i)
    {
        Run a = runProcess({self, "--read", big, dir + "/ours.bgeo"});
        Run b = runProcess({self, "--write", dir + "/ours.bgeo", dir + "/ours_out.igs"});
        if (a.status != 0 || b.status != 0)
        {
            std::fprintf(stderr, "bench_iges: our conversion failed\n%s%s", a.out.c_str(),
                         b.out.c_str());
            return 1;
        }
        if (i == 0)
            std::printf("ours: %s", a.out.c_str());
        our_r.push_back(a.seconds);
        our_w.push_back(b.seconds);
        our_r_kb = std::max(our_r_kb, a.peak_kb);
        our_w_kb = std::max(our_w_kb, b.peak_kb);
        if (draw.empty())
            continue;
        Run c = runProcess({draw, "-b", "-c", "source " + rtcl}, env);
        Run d = runProcess({draw, "-b", "-c", "source " + rwtcl}, env);
        if (i == 0)
        {
            const size_t at = c.out.find("Total number of loaded entities");
            std::printf("peer: %s\n",
                        at == std::string::npos ? "?" : c.out.substr(at, c.out.find('\n', at) - at).c_str());
        }
        peer_r.push_back(c.seconds);
        peer_rw.push_back(d.seconds);
        peer_r_kb = std::max(peer_r_kb, c.peak_kb);
        peer_rw_kb = std::max(peer_rw_kb, d.peak_kb);
    }
    std::printf("ours: read %.2f s (peak %ld MB), write %.2f s (peak %ld MB)\n", median(our_r),
                our_r_kb / 1024, median(our_w), our_w_kb / 1024);
    if (draw.empty())
    {
        std::printf("DRAWEXE not found: no peer figures\n");
    }
    else
    {
        const double pr = median(peer_r), pw = median(peer_rw) - median(peer_r);
        std::printf("peer: read %.2f s (peak %ld MB), read+write %.2f s (peak %ld MB), write %.2f s\n",
                    pr, peer_r_kb / 1024, median(peer_rw), peer_rw_kb / 1024, pw);
        std::printf("ratio ours/peer: read %.2f, write %.2f, memory (read) %.2f\n",
                    median(our_r) / pr, pw > 0 ? median(our_w) / pw : 0.0,
                    double(our_r_kb) / double(std::max(1L, peer_r_kb)));
    }
    std::filesystem::remove_all(dir, ec);
    return 0;
}
