// ostik command streams: the first byte picks the options (PostScript,
// its polygons, smoothing, shading model, UV render, consolidation), the
// rest is read line by line as standard input would be.  Every ot_detail
// loads one tiny mesh (two quads sharing an edge, an open curve and a
// sphere), and the output goes to a scratch file of a small size.

#include "OSTIK_Program.h"
#include "OSTIK_Renderer.h"

#include "CMD_Manager.h"
#include "GU_Detail.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
const char *const theMesh = "CorvaneGeometry 2 ascii\n"
                            "counts 7 4\n"
                            "attributes point 1\n\"linewidth\" 0 4 0 1\n"
                            "attributes vertex 1\n\"uv\" 0 12 0 0 0 0\n"
                            "attributes primitive 2\n\"Cd\" 0 12 0 1 1 1\n"
                            "\"linecolor\" 0 12 0 1 1 1\n"
                            "attributes detail 0\ndetail\n"
                            "points\n0 0 0 1 1\n1 0 0 1 2\n1 1 0 1 1\n0 1 0 1 3\n"
                            "2 0 0.5 1 1\n2 1 0.5 1 1\n0 0 1 1 2\n"
                            "primitives\n"
                            "1 1 4 1 0 0 0 1 0\n0 0 0 0\n1 1 0 0\n2 1 1 0\n3 0 1 0\n"
                            "1 1 4 0 1 0 1 0 1\n1 0.5 0.5 0\n4 0.9 0.1 0\n5 0.9 0.9 0\n2 0.5 0.5 0\n"
                            "1 0 3 0 0 1 1 1 0\n6 0 0 0\n3 0 0 0\n5 0 0 0\n"
                            "8192 0 1 0.5 0.5 0.5 0.5 0.5 0.5\n0.3 0 0 0 0.3 0 0 0 0.3\n6 0 0 0\n"
                            "pointgroups 0\nprimitivegroups 0\nend\n";

std::string theDir;
bool theFatal = false;

void
onFatal(const char *)
{
    theFatal = true;
}

void
setUp()
{
    if (!theDir.empty())
        return;
    char templ[] = "/tmp/fuzz_ostik_XXXXXX";
    if (!::mkdtemp(templ))
        std::abort();
    theDir = templ;
    FILE *f = std::fopen((theDir + "/mesh.geo").c_str(), "w");
    if (!f || std::fputs(theMesh, f) < 0 || std::fclose(f) != 0)
        std::abort();
    // the built-in memory report goes nowhere
    std::freopen("/dev/null", "w", stdout);
}
} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setUp();
    if (size == 0)
        return 0;
    OSTIK_Program &p = OSTIK_Program::get();
    p.reset();
    p.setFatalHandler(onFatal);
    theFatal = false;
    static CMD_Manager *mgr = nullptr;
    if (!mgr)
    {
        mgr = new CMD_Manager("ostik", 0);
        mgr->setErrorStream(stdout);
        p.installCommands(*mgr);
    }
    OSTIK_Renderer &r = p.renderer();
    const uint8_t opt = data[0];
    const bool ps = opt & 1;
    r.setPostScript(ps);
    r.myPostScriptPolys = (opt >> 1) & 1;
    r.setSmoothing((opt >> 2) & 1);
    r.setShadingModel((opt >> 3) & 7);
    if (opt & 64)
        r.setUVAttribute("uv");
    r.myConsolidate = !(opt & 128);
    // sizes as the -w and -h options would give them
    p.myWidth = ps ? 1 : 24;
    p.myHeight = ps ? 1 : 18;
    p.myImageName = theDir + (ps ? "/out.ps" : "/out.png");
    p.myHaveImageName = true;

    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    size_t pos = 0;
    for (int lines = 0; lines < 64 && pos < text.size() && !p.myQuit && !theFatal; ++lines)
    {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, std::min<size_t>(end - pos, 512));
        pos = end + 1;
        std::vector<std::string> words;
        CMD_Manager::splitLine(line.c_str(), words);
        if (words.size() == 3 && words[0] == "ot_detail")
            line = "ot_detail \"" + words[1] + "\" " + theDir + "/mesh.geo";
        mgr->sendInput(line.c_str(), true);
    }
    p.reset();
    return 0;
}
