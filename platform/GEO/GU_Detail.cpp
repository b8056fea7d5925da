#include "GU_Detail.h"

#include "GB_Attribute.h"
#include "GB_PointGroup.h"
#include "GEO_Point.h"
#include "GU_GeometryIO.h"
#include "GU_PrimParticle.h"
#include "GU_PrimPoly.h"
#include "UT_Vector4.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

GU_Detail::~GU_Detail() = default;

bool
GU_Detail::save(std::ostream &os, bool binary) const
{
    return GU_GeometryIO::save(*this, os, binary);
}

bool
GU_Detail::load(UT_IStream &is)
{
    return GU_GeometryIO::load(*this, is);
}

GEO_Primitive *
GU_Detail::newPrimitive(unsigned type)
{
    switch (type)
    {
    case GEOPRIMPOLY:
        return new GU_PrimPoly(this);
    case GEOPRIMPART:
        return new GU_PrimParticle(this);
    default:
        return nullptr;
    }
}

void
GU_Detail::duplicate(const GEO_Detail &src, int)
{
    if (&src == this)
        return;
    clearAndDestroy();
    merge(src);
}

int
GU_Detail::blend(const GU_Detail *src, fpreal32 weight, int do_pos, int do_clr, int do_nml,
                 int do_txt)
{
    if (!src || src->getNumPoints() != getNumPoints())
        return 0;
    const int npts = getNumPoints();

    struct Pair
    {
        int myOurs, myTheirs, myFloats;
    };
    std::vector<Pair> pairs;
    const GEO_Standard_Attributes which[3] = {GEO_ATTRIBUTE_DIFFUSE, GEO_ATTRIBUTE_NORMAL,
                                              GEO_ATTRIBUTE_TEXTURE};
    const int flags[3] = {do_clr, do_nml, do_txt};
    for (int k = 0; k < 3; ++k)
    {
        if (!flags[k])
            continue;
        const GB_Attribute *a = pointAttribs().find(getStdAttributeName(which[k]));
        if (!a || (a->getType() != GB_ATTRIB_FLOAT && a->getType() != GB_ATTRIB_VECTOR))
            continue;
        const GB_Attribute *b = src->pointAttribs().find(a->getName(), a->getSize(), a->getType());
        if (b)
            pairs.push_back({a->getOffset(), b->getOffset(), a->getSize() / 4});
    }

    for (int i = 0; i < npts; ++i)
    {
        GEO_Point *d = points()(i);
        const GEO_Point *s = src->points()(i);
        if (do_pos)
            d->setPos(d->getPos() + (s->getPos() - d->getPos()) * weight);
        for (const Pair &p : pairs)
        {
            fpreal32 *dv = d->castAttribData<fpreal32>(p.myOurs);
            const fpreal32 *sv = s->castAttribData<fpreal32>(p.myTheirs);
            for (int c = 0; c < p.myFloats; ++c)
                dv[c] += (sv[c] - dv[c]) * weight;
        }
    }
    return 1;
}

int
GU_Detail::consolidatePoints(fpreal32 distance, const GB_PointGroup *group,
                             int delete_consolidated, int)
{
    const int npts = getNumPoints();
    if (distance < 0 || npts < 2)
        return 0;

    // Spatial hash of cell size distance; every point is compared with the
    // earlier survivors of its own and the neighbouring cells.
    const double cell = distance > 0 ? double(distance) : 1.0;
    const double d2max = double(distance) * double(distance);
    auto key = [](int64 x, int64 y, int64 z) {
        return uint64(x) * 73856093ULL ^ uint64(y) * 19349663ULL ^ uint64(z) * 83492791ULL;
    };
    std::unordered_map<uint64, std::vector<int>> cells;
    std::vector<int> target(size_t(npts), -1);
    int fused = 0;
    for (int i = 0; i < npts; ++i)
    {
        if (group && !group->containsIndex(i))
            continue;
        const UT_Vector4 &p = points()(i)->getPos();
        const int64 cx = int64(std::floor(double(p.x()) / cell));
        const int64 cy = int64(std::floor(double(p.y()) / cell));
        const int64 cz = int64(std::floor(double(p.z()) / cell));
        int found = -1;
        for (int64 dx = -1; dx <= 1 && found < 0; ++dx)
            for (int64 dy = -1; dy <= 1 && found < 0; ++dy)
                for (int64 dz = -1; dz <= 1 && found < 0; ++dz)
                {
                    auto it = cells.find(key(cx + dx, cy + dy, cz + dz));
                    if (it == cells.end())
                        continue;
                    for (int j : it->second)
                    {
                        const UT_Vector4 &q = points()(j)->getPos();
                        const double ex = double(p.x()) - q.x(), ey = double(p.y()) - q.y(),
                                     ez = double(p.z()) - q.z();
                        if (ex * ex + ey * ey + ez * ez <= d2max)
                        {
                            found = j;
                            break;
                        }
                    }
                }
        if (found >= 0)
        {
            target[size_t(i)] = found;
            ++fused;
        }
        else
            cells[key(cx, cy, cz)].push_back(i);
    }
    if (!fused)
        return 0;

    for (int i = 0, n = getNumPrimitives(); i < n; ++i)
    {
        GEO_Primitive *prim = primitives()(i);
        for (int v = 0, nv = prim->getVertexCount(); v < nv; ++v)
        {
            GEO_Vertex &vtx = prim->getVertex(v);
            if (vtx.getPt() && target[size_t(vtx.getPt()->getNum())] >= 0)
                vtx.setPt(points()(target[size_t(vtx.getPt()->getNum())]));
        }
    }
    if (delete_consolidated)
    {
        std::vector<char> dead(size_t(npts), 0);
        for (int i = 0; i < npts; ++i)
            dead[size_t(i)] = target[size_t(i)] >= 0;
        deletePointsMarked(dead, 0);
    }
    return fused;
}
