// IGES reading and writing beside the peer CAD kernel's DRAWEXE.  A
// generated IGES file of copious-data (106) and B-spline curve (126)
// entities, about 150 MB by default, is written to the temporary directory.
// This program then runs itself as the converter ("--read IN OUT": IGES to
// a binary geometry file; "--write IN OUT": that geometry back to IGES),
// timing the read (parse and geometry built) and the write inside the
// process, and runs DRAWEXE in batch mode three times, each timing its own
// step with a DRAW chronometer: the parse alone (xload: the file's entities
// in the session, no shapes), the read (igesread: parse and shapes built),
// and, after a read, the write of those shapes (brepiges).  The entity
// counts of both written files are printed by type, so that the writes can
// be compared entity for entity.  Peak resident sizes come from wait4; the
// ratios ours / peer are printed, and the whole-process times beside them.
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
    // directory: each record's parameter lines hold up to 64 columns and
    // end at a delimiter, since a parameter may not go on to the next line
    int p = 1, d = 0;
    std::vector<std::vector<std::string>> lines(recs.size());
    std::vector<int> count(recs.size());
    for (size_t e = 0; e < recs.size(); ++e)
    {
        const std::string &r = recs[e];
        for (size_t at = 0; at < r.size();)
        {
            size_t end = std::min(r.size(), at + 64);
            if (end < r.size())
                while (end > at && r[end - 1] != ',' && r[end - 1] != ';')
                    --end;
            lines[e].push_back(r.substr(at, end - at));
            at = end;
        }
        count[e] = int(lines[e].size());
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
        for (const std::string &l : lines[e])
            line(s, l, 'P', ++seq, int(2 * e + 1));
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

// Seconds from a DRAW "dchrono NAME show" line ("Elapsed time: 0 Hours 0
// Minutes 0.235 Seconds"), the first at or after the tag "NAME:".
double
drawElapsed(const std::string &out, const std::string &tag)
{
    size_t at = out.find(tag + ":");
    if (at == std::string::npos)
        return -1;
    at = out.find("Elapsed time:", at);
    if (at == std::string::npos)
        return -1;
    double h = 0, m = 0, sec = 0;
    if (std::sscanf(out.c_str() + at, "Elapsed time: %lf Hours %lf Minutes %lf Seconds", &h, &m,
                    &sec) != 3)
        return -1;
    return 3600 * h + 60 * m + sec;
}

// Seconds that one of our children printed as "KEY seconds".
double
ourSeconds(const std::string &out, const char *key)
{
    const size_t at = out.find(key);
    double v = -1;
    if (at != std::string::npos)
        std::sscanf(out.c_str() + at + std::strlen(key), " %lf", &v);
    return v;
}

// The entities of an IGES file by type, from its directory section (two
// lines an entity, the type in the first eight columns).
std::string
entityCounts(const std::string &path)
{
    FILE *fp = std::fopen(path.c_str(), "r");
    if (!fp)
        return "(no file)";
    std::vector<std::pair<int, int>> counts;
    char buf[256];
    int total = 0;
    bool first = true;
    while (std::fgets(buf, sizeof(buf), fp))
    {
        if (std::strlen(buf) < 73 || buf[72] != 'D')
            continue;
        if (first)
        {
            const int type = std::atoi(std::string(buf, 8).c_str());
            auto it = std::find_if(counts.begin(), counts.end(),
                                   [&](const std::pair<int, int> &c) { return c.first == type; });
            if (it == counts.end())
                counts.push_back({type, 1});
            else
                ++it->second;
            ++total;
        }
        first = !first;
    }
    std::fclose(fp);
    std::sort(counts.begin(), counts.end());
    std::string r = std::to_string(total) + " entities (";
    for (size_t i = 0; i < counts.size(); ++i)
        r += (i ? ", " : "") + std::to_string(counts[i].second) + " of type " +
             std::to_string(counts[i].first);
    return r + ")";
}
} // namespace

int
main(int argc, char *argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "--read") == 0)
    {
        IGES_File f(argv[2]);
        const Clock::time_point t0 = Clock::now();
        if (f.read() != 0)
            return 1;
        const double sec = std::chrono::duration<double>(Clock::now() - t0).count();
        GU_Detail *gdp = f.getDetail();
        std::printf("primitives %d\nread_seconds %.6f\n", gdp->getNumPrimitives(), sec);
        return gdp->save(argv[3], 1) == 0 ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "--write") == 0)
    {
        GU_Detail gdp;
        if (gdp.load(argv[2]) != 0)
            return 1;
        IGES_File f(argv[3]);
        const Clock::time_point t0 = Clock::now();
        if (f.write(&gdp) != 0)
            return 1;
        std::printf("write_seconds %.6f\n",
                    std::chrono::duration<double>(Clock::now() - t0).count());
        return 0;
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
    std::printf("file %s: %.1f MB, %s\n", big.c_str(), std::filesystem::file_size(big) / 1e6,
                entityCounts(big).c_str());
    const std::string self = argv[0];
    const std::string draw = findDraw();
    const std::vector<std::string> env = {"CASROOT=" + dir + "/cas"};
    // The peer's scripts, each timing its step inside the process with a
    // DRAW chronometer: the parse alone (the file's entities loaded into
    // the session, no shapes), the read (parse and transfer to shapes), and
    // after a read the write of those shapes.
    auto script = [&](const char *name, const std::string &body) {
        const std::string tcl = dir + "/" + name + ".tcl";
        FILE *fp = std::fopen(tcl.c_str(), "w");
        std::fprintf(fp, "pload MODELING XSDRAW\n%s", body.c_str());
        std::fclose(fp);
        return tcl;
    };
    // A chronometer's figures come out only as the script's last command.
    auto timed = [](const char *name, const std::string &cmd, const std::string &after = "") {
        return std::string("dchrono ") + name + " reset\ndchrono " + name + " start\n" + cmd +
               "\ndchrono " + name + " stop\n" + after + "puts \"" + name + ":\"\ndchrono " +
               name + " show\n";
    };
    const std::string peerOut = dir + "/peer_out.igs", peerShapesOut = dir + "/peer_shapes.igs";
    const std::string parseTcl =
        script("parse", "xnorm IGES\n" + timed("tparse", "puts [xload " + big + "]"));
    const std::string readTcl =
        script("read", timed("tread", "igesread " + big + " s *", "puts [nbshapes s]\n"));
    // The write of the parsed entities as they are (the same entities as
    // ours), and beside it the write of the shapes a read built.
    const std::string writeTcl = script("write", "xnorm IGES\nxload " + big + "\n" +
                                                     timed("twrite", "writeall " + peerOut));
    const std::string shapesTcl = script(
        "shapes", "igesread " + big + " s *\n" + timed("tshapes", "brepiges s " + peerShapesOut));
    std::vector<double> our_r, our_w, our_rp, our_wp, peer_p, peer_r, peer_w, peer_s, peer_pp,
        peer_rp, peer_wp;
    long our_r_kb = 0, our_w_kb = 0, peer_p_kb = 0, peer_r_kb = 0;
    bool failed = false;
    for (int i = 0; i < rounds && !failed; ++i)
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
            std::printf("ours: read builds %s", a.out.substr(0, a.out.find('\n') + 1).c_str());
        our_r.push_back(ourSeconds(a.out, "read_seconds"));
        our_w.push_back(ourSeconds(b.out, "write_seconds"));
        our_rp.push_back(a.seconds);
        our_wp.push_back(b.seconds);
        our_r_kb = std::max(our_r_kb, a.peak_kb);
        our_w_kb = std::max(our_w_kb, b.peak_kb);
        if (draw.empty())
            continue;
        Run c = runProcess({draw, "-b", "-c", "source " + parseTcl}, env);
        Run d = runProcess({draw, "-b", "-c", "source " + readTcl}, env);
        Run e = runProcess({draw, "-b", "-c", "source " + writeTcl}, env);
        Run f = runProcess({draw, "-b", "-c", "source " + shapesTcl}, env);
        const double pc = drawElapsed(c.out, "tparse"), pd = drawElapsed(d.out, "tread"),
                     pe = drawElapsed(e.out, "twrite"), pf = drawElapsed(f.out, "tshapes");
        if (pc < 0 || pd < 0 || pe < 0 || pf < 0)
        {
            std::fprintf(stderr, "bench_iges: no timing from the peer\n%s%s%s%s", c.out.c_str(),
                         d.out.c_str(), e.out.c_str(), f.out.c_str());
            failed = true;
            break;
        }
        if (i == 0)
        {
            const size_t at = c.out.find("Total number of loaded entities");
            std::printf("peer: parse alone loads %s\n",
                        at == std::string::npos
                            ? "?"
                            : c.out.substr(at, c.out.find('\n', at) - at).c_str());
            // nbshapes: "Number of shapes in s", then a line per kind.
            std::string shapes;
            const size_t v = d.out.find("Number of shapes in");
            if (v != std::string::npos)
            {
                std::stringstream ls(d.out.substr(v));
                std::string l;
                std::getline(ls, l);
                while (std::getline(ls, l) && l.find(':') != std::string::npos)
                {
                    const std::string kind = l.substr(0, l.find(':'));
                    const long n = std::atol(l.c_str() + l.find(':') + 1);
                    if (n > 0 && kind.find("SHAPE") == std::string::npos)
                        shapes += (shapes.empty() ? "" : ", ") + std::to_string(n) + " " +
                                  kind.substr(kind.find_first_not_of(' '),
                                              kind.find_last_not_of(' ') -
                                                  kind.find_first_not_of(' ') + 1);
                }
            }
            std::printf("peer: read builds shapes: %s\n", shapes.empty() ? "?" : shapes.c_str());
        }
        peer_p.push_back(pc);
        peer_r.push_back(pd);
        peer_w.push_back(pe);
        peer_s.push_back(pf);
        peer_pp.push_back(c.seconds);
        peer_rp.push_back(d.seconds);
        peer_wp.push_back(e.seconds);
        peer_p_kb = std::max(peer_p_kb, c.peak_kb);
        peer_r_kb = std::max(peer_r_kb, d.peak_kb);
    }
    std::printf("ours: write writes %s\n", entityCounts(dir + "/ours_out.igs").c_str());
    std::printf("ours: read %.2f s (process %.2f s, peak %ld MB), write %.2f s (process %.2f s, "
                "peak %ld MB)\n",
                median(our_r), median(our_rp), our_r_kb / 1024, median(our_w), median(our_wp),
                our_w_kb / 1024);
    if (draw.empty())
        std::printf("DRAWEXE not found: no peer figures\n");
    else if (!failed)
    {
        std::printf("peer: write of the parsed entities writes %s\n",
                    entityCounts(peerOut).c_str());
        std::printf("peer: write of the shapes writes %s\n", entityCounts(peerShapesOut).c_str());
        std::printf("peer: parse alone %.2f s (process %.2f s, peak %ld MB), read %.2f s (process "
                    "%.2f s, peak %ld MB), write of the parsed entities %.2f s (process with its "
                    "parse %.2f s), write of the shapes %.2f s\n",
                    median(peer_p), median(peer_pp), peer_p_kb / 1024, median(peer_r),
                    median(peer_rp), peer_r_kb / 1024, median(peer_w), median(peer_wp),
                    median(peer_s));
        std::printf("ratio ours/peer: read / parse alone %.2f, write / write of the parsed "
                    "entities %.2f, memory (read / parse alone) %.2f; beside them read / read "
                    "%.2f, write / write of the shapes %.2f\n",
                    median(our_r) / median(peer_p), median(our_w) / median(peer_w),
                    double(our_r_kb) / double(std::max(1L, peer_p_kb)),
                    median(our_r) / median(peer_r), median(our_w) / median(peer_s));
    }
    std::filesystem::remove_all(dir, ec);
    return failed ? 1 : 0;
}
