// igesout's geometry-to-IGES direction from hostile geometry: a geometry
// file (byte 0 picks the options and how points are spoiled: NaN, infinite,
// huge or tiny coordinates, or all points on one spot) is written as IGES.
// A write either fails with a reason or makes a file that reads back
// without an error.

#include "IGES_File.h"

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "UT_IStream.h"

#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace
{
void
check(bool ok)
{
    if (!ok)
        std::abort();
}

const std::string &
scratch()
{
    static std::string path;
    if (path.empty())
    {
        char templ[] = "/tmp/fuzz_iges_write_XXXXXX";
        check(::mkdtemp(templ) != nullptr);
        path = std::string(templ) + "/out.igs";
    }
    return path;
}

float
spoiled(int how, float v, int i)
{
    switch (how)
    {
        case 1: return (i % 3 == 0) ? std::numeric_limits<float>::quiet_NaN() : v;
        case 2: return (i % 2 == 0) ? std::numeric_limits<float>::infinity() : -v;
        case 3: return v * 3e38f + ((i & 1) ? 3.4e38f : -3.4e38f);
        case 4: return v * 1e-42f;
        case 5: return 0.0f;
        default: return v;
    }
}
} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t opts = data[0];
    UT_IStream is(reinterpret_cast<const char *>(data + 1), (int64)(size - 1), UT_ISTREAM_BINARY);
    GU_Detail gdp;
    if (!gdp.load(is))
        return 0;
    const int how = (opts >> 2) % 6;
    for (int i = 0; i < gdp.getNumPoints(); ++i)
    {
        GEO_Point *pt = gdp.points()(i);
        const UT_Vector4 &p = pt->getPos();
        pt->setPos(spoiled(how, p.x(), i), spoiled(how, p.y(), i + 1), spoiled(how, p.z(), i + 2));
    }
    const std::string &path = scratch();
    ::unlink(path.c_str());
    IGES_File out(path.c_str());
    out.setIgnoreColors(!(opts & 1));
    out.setReverseLoops(opts & 2);
    if (out.write(&gdp) != 0)
    {
        check(!out.getError().empty());
        check(::access(path.c_str(), F_OK) != 0);
        return 0;
    }
    IGES_File in(path.c_str());
    in.setIgnoreColors(!(opts & 1));
    check(in.read() == 0);
    check(in.getError().empty());
    check(in.getDetail() != nullptr);
    return 0;
}
