// IGES reading: arbitrary bytes through the section readers and the
// building of geometry.  The nesting of on-demand builds (composites,
// groups, surfaces of trimmed surfaces) must stay within its bound, and
// must be back to zero when the build is done.

#include "IGES_File.h"

#include "GU_Detail.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    IGES_File f("fuzz.igs");
    f.setIgnoreColors(size % 2 == 0);
    f.setReverseLoops(size % 3 == 0);
    if (f.readText(reinterpret_cast<const char *>(data), size) != 0)
        return 0;
    GU_Detail *gdp = f.getDetail();
    if (!gdp || f.getDeepestBuild() > IGES_File::theMaxBuildDepth)
        std::abort();
    // a second build is a no-op and the nesting came back to zero
    if (f.getDetail() != gdp || !f.enterBuild())
        std::abort();
    f.leaveBuild();
    return 0;
}
