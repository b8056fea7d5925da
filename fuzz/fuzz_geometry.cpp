// Geometry loads from arbitrary bytes.  Byte 0 picks the reader: even the
// Corvane geometry format, odd OBJ; the rest is the data.  A failed load
// must leave the detail as it was; a detail that loads must save in both
// forms of the geometry format and load back with the same counts.

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_ObjIO.h"
#include "UT_ErrorManager.h"
#include "UT_IStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace
{

void
check(bool ok, const char *what)
{
    if (!ok)
    {
        std::fprintf(stderr, "fuzz_geometry: %s\n", what);
        std::abort();
    }
}

bool
sameCounts(const GU_Detail &a, const GU_Detail &b)
{
    return a.getNumPoints() == b.getNumPoints() && a.getNumPrimitives() == b.getNumPrimitives() &&
           a.pointAttribs().entries() == b.pointAttribs().entries() &&
           a.vertexAttribs().entries() == b.vertexAttribs().entries() &&
           a.primitiveAttribs().entries() == b.primitiveAttribs().entries() &&
           a.attribs().entries() == b.attribs().entries() &&
           a.pointGroups().entries() == b.pointGroups().entries() &&
           a.primitiveGroups().entries() == b.primitiveGroups().entries();
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool obj = data[0] & 1;
    UT_IStream is(reinterpret_cast<const char *>(data + 1), int64(size - 1),
                  obj ? UT_ISTREAM_ASCII : UT_ISTREAM_BINARY);
    GU_Detail gdp;
    gdp.insertPoint()->setPos(1, 2, 3);
    const bool ok = obj ? GU_ObjIO::load(gdp, is) : gdp.load(is);
    UTgetErrorManager()->clearAndDestroyErrors();
    if (!ok)
    {
        check(gdp.getNumPoints() == 1 && gdp.getNumPrimitives() == 0 &&
                  gdp.points()(0)->getPos().y() == 2,
              "a failed load changed the detail");
        return 0;
    }
    for (bool binary : {false, true})
    {
        std::ostringstream os;
        check(gdp.save(os, binary), "save failed");
        const std::string bytes = os.str();
        UT_IStream back(bytes.data(), int64(bytes.size()), UT_ISTREAM_BINARY);
        GU_Detail again;
        check(again.load(back), "a saved detail did not load");
        check(sameCounts(gdp, again), "counts changed in a round trip");
    }
    return 0;
}
