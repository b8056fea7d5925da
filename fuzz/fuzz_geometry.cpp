// Geometry loads from arbitrary bytes.  Byte 0 picks the reader: even the
// Corvane geometry format, odd OBJ; the rest is the data.  A failed load
// must leave the detail as it was; a detail that loads must save in both
// forms of the geometry format and load back with the same counts and the
// same bytes when saved again.  Every loaded primitive is then queried, and
// a copy is converted to polygons and triangulated.

#include "GB_Basis.h"
#include "GEO_Curve.h"
#include "GEO_Point.h"
#include "GEO_TPSurf.h"
#include "GU_ConvertParms.h"
#include "GU_Detail.h"
#include "GU_ObjIO.h"
#include "UT_ErrorManager.h"
#include "UT_IStream.h"
#include "UT_Vector4.h"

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

// Knots of a primitive's bases (0 for other kinds).
int
knotCount(const GEO_Primitive *prim)
{
    if (const GEO_Curve *c = dynamic_cast<const GEO_Curve *>(prim))
        return c->getBasis() ? c->getBasis()->getLength() : 0;
    if (const GEO_TPSurf *s = dynamic_cast<const GEO_TPSurf *>(prim))
        return (s->getUBasis() ? s->getUBasis()->getLength() : 0) +
               (s->getVBasis() ? s->getVBasis()->getLength() : 0);
    return 0;
}

void
queries(const GU_Detail &gdp)
{
    bool small = gdp.getNumPrimitives() <= 64;
    for (int i = 0; i < gdp.getNumPrimitives() && i < 64; ++i)
    {
        const GEO_Primitive *prim = gdp.primitives()(i);
        small = small && knotCount(prim) <= 64 && prim->getVertexCount() <= 4096;
        UT_Vector4 pos;
        prim->evaluatePoint(pos, 0.3f, 0.7f);
        prim->evaluateInteriorPoint(pos, 0.5f, 0.25f);
        prim->getBaryCenter();
        prim->computeNormal();
        if (prim->getVertexCount() <= 4096)
            prim->calcArea();
        if (const GEO_Curve *c = dynamic_cast<const GEO_Curve *>(prim))
        {
            c->evaluate(0.6f, pos, 1);
            c->arcLength(0.1f, 0.9f, false, 2);
        }
    }
    if (!small)
        return;
    GU_Detail copy;
    copy.duplicate(gdp);
    for (int i = 0, n = copy.getNumPrimitives(); i < n; ++i)
        if (const GEO_Curve *c = dynamic_cast<const GEO_Curve *>(copy.primitives()(i)))
            c->cut(0.25f, 0.75f);
    GU_ConvertParms parms;
    parms.setLOD(0.5f, 0.5f, 0.5f);
    copy.convert(parms);
    copy.convex();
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
        std::ostringstream os2;
        check(again.save(os2, binary), "save failed");
        check(os2.str() == bytes, "a round trip changed the saved bytes");
    }
    queries(gdp);
    return 0;
}
