/*
 * Implements the operations that work on a whole detail: reading and writing files, blending,
 * fusing points, turning primitives into polygons, splitting and cleaning polygons, and sampling a
 * density into a surface. The operations that replace or remove elements walk them by number,
 * append new ones behind the old, mark the old in an array with one char per element and delete
 * all marked ones in one call after the walk. That order matters, because the marks, the groups
 * and the loops all rely on numbers that must not shift midway. The file functions return 0 or -1
 * and report to the error manager, while the editing functions mostly return how many elements
 * they changed.
 */
#include "GU_Detail.h"

#include "GB_Attribute.h"
#include "GB_PointGroup.h"
#include "GEO_Point.h"
#include "GB_PrimitiveGroup.h"
#include "GU_ConvertParms.h"
#include "GU_GeometryIO.h"
#include "GU_ObjIO.h"
#include "GB_Basis.h"
#include "GEO_Curve.h"
#include "GEO_Hull.h"
#include "GEO_TPSurf.h"
#include "GEO_Quadric.h"
#include "GU_PrimBezCurve.h"
#include "GU_PrimBezSurf.h"
#include "GU_PrimCircle.h"
#include "GU_PrimNURBCurve.h"
#include "GU_PrimNURBSurf.h"
#include "GU_PrimMesh.h"
#include "GU_PrimMetaBall.h"
#include "GU_PrimParticle.h"
#include "GU_PrimSphere.h"
#include "GU_PrimTube.h"
#include "GU_PrimVolume.h"
#include "GU_PrimPoly.h"
#include "UT_BoundingBox.h"
#include "UT_ErrorManager.h"
#include "UT_FileReplacer.h"
#include "UT_IFStream.h"
#include "UT_Vector4.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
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

namespace
{
// True when the name ends in the suffix, in any case.
bool
hasSuffix(const char *name, const char *suffix)
{
    const size_t n = std::strlen(name), m = std::strlen(suffix);
    if (n < m)
        return false;
    // Only the name is lowered, so the suffix has to be given in lower case. For "A.OBJ" and
    // ".obj", n - m is 1 and the comparison starts at the dot. The cast keeps negative chars away
    // from tolower, which is undefined for them.
    for (size_t i = 0; i < m; ++i)
        if (std::tolower((unsigned char)name[n - m + i]) != suffix[i])
            return false;
    return true;
}
} // namespace

int
GU_Detail::load(const char *filename)
{
    if (!filename || !*filename)
    {
        UTaddError("Common", UT_CE_FILE_OPEN, "(no file name)");
        return -1;
    }
    // The name alone picks the reader: a .obj file is opened as text, any other as a binary stream
    // for the stream form of load.
    const bool obj = hasSuffix(filename, ".obj");
    UT_IFStream is;
    if (!is.open(filename, obj ? UT_ISTREAM_ASCII : UT_ISTREAM_BINARY))
    {
        UTaddError("Common", UT_CE_FILE_OPEN, filename);
        return -1;
    }
    const bool ok = obj ? GU_ObjIO::load(*this, is) : load(is);
    return ok ? 0 : -1;
}

int
GU_Detail::save(const char *filename, int binary) const
{
    if (!filename || !*filename)
    {
        UTaddError("Common", UT_CE_FILE_OPEN, "(no file name)");
        // Callers may read the reason from errno, so it is set here too, where no system call has
        // failed to set it.
        errno = EINVAL;
        return -1;
    }
    // A new file beside the old one, put in its place only when whole.
    UT_FileReplacer out;
    if (!out.open(filename))
    {
        UTaddError("Common", UT_CE_FILE_OPEN, out.getError().c_str());
        errno = out.getErrno();
        return -1;
    }
    std::ostream &os = *out.getStream();
    bool ok;
    // The .obj suffix wins over the binary flag, and .bgeo asks for binary even when the flag is
    // 0.
    if (hasSuffix(filename, ".obj"))
        ok = GU_ObjIO::save(*this, os);
    else
        ok = save(os, binary != 0 || hasSuffix(filename, ".bgeo"));
    // A writer's failure is handed to the replacer, since commit() alone decides between success
    // and the error return.
    if (!ok)
        out.fail(EIO);
    if (!out.commit())
    {
        UTaddError("Common", UT_CE_FILE_WRITE, out.getError().c_str());
        errno = out.getErrno();
        return -1;
    }
    return 0;
}

GEO_Primitive *
GU_Detail::newPrimitive(unsigned type)
{
    // The type is compared as one whole value, not as a mask: several type bits together match no
    // case and give null.
    switch (type)
    {
    case GEOPRIMPOLY:
        return makePrimitive<GU_PrimPoly>();
    case GEOPRIMPART:
        return makePrimitive<GU_PrimParticle>();
    case GEOPRIMSPHERE:
        return makePrimitive<GU_PrimSphere>();
    case GEOPRIMCIRCLE:
        return makePrimitive<GU_PrimCircle>();
    case GEOPRIMTUBE:
        return makePrimitive<GU_PrimTube>();
    case GEOPRIMMETABALL:
        return makePrimitive<GU_PrimMetaBall>();
    case GEOPRIMVOLUME:
        return makePrimitive<GU_PrimVolume>();
    case GEOPRIMMESH:
        return makePrimitive<GU_PrimMesh>();
    case GEOPRIMNURBCURVE:
        return makePrimitive<GU_PrimNURBCurve>();
    case GEOPRIMBEZCURVE:
        return makePrimitive<GU_PrimBezCurve>();
    case GEOPRIMNURBSURF:
        return makePrimitive<GU_PrimNURBSurf>();
    case GEOPRIMBEZSURF:
        return makePrimitive<GU_PrimBezSurf>();
    default:
        return nullptr;
    }
}

void
GU_Detail::duplicate(const GEO_Detail &src, int)
{
    // Clearing comes before merging, so copying a detail onto itself would destroy the source
    // first.
    if (&src == this)
        return;
    clearAndDestroy();
    merge(src);
}

int
GU_Detail::blend(const GU_Detail *src, fpreal32 weight, int do_pos, int do_clr, int do_nml,
                 int do_txt)
{
    // Points are paired by number, so both details need the same count. Otherwise nothing is
    // touched and 0 is returned.
    if (!src || src->getNumPoints() != getNumPoints())
        return 0;
    const int npts = getNumPoints();

    struct Pair
    {
        int myOurs, myTheirs, myFloats;
    };
    // The attributes are looked up once, before the point loop. Each pair keeps two offsets
    // because the same attribute may lie at different places in the two details.
    std::vector<Pair> pairs;
    const GEO_Standard_Attributes which[3] = {GEO_ATTRIBUTE_DIFFUSE, GEO_ATTRIBUTE_NORMAL,
                                              GEO_ATTRIBUTE_TEXTURE};
    const int flags[3] = {do_clr, do_nml, do_txt};
    for (int k = 0; k < 3; ++k)
    {
        if (!flags[k])
            continue;
        const GB_Attribute *a = pointAttribs().find(getStdAttributeName(which[k]));
        // The blend below works on floats, so an attribute of another type is passed over without
        // an error.
        if (!a || (a->getType() != GB_ATTRIB_FLOAT && a->getType() != GB_ATTRIB_VECTOR))
            continue;
        // Name, size and type must all agree, or the loop would read past the source's values or
        // misread them. The size is in bytes: a normal of 12 bytes gives 3 floats.
        const GB_Attribute *b = src->pointAttribs().find(a->getName(), a->getSize(), a->getType());
        if (b)
            pairs.push_back({a->getOffset(), b->getOffset(), a->getSize() / 4});
    }

    for (int i = 0; i < npts; ++i)
    {
        GEO_Point *d = points()(i);
        const GEO_Point *s = src->points()(i);
        // Moves the value the given part of the way to the source: from 2 towards 10 with weight
        // 0.25 gives 4. The weight is not clamped, so values outside 0 to 1 extrapolate.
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

namespace
{
// The cell number of a coordinate; far or non-finite coordinates share the
// outermost cells (such points never fuse across them anyway).
int64
cellOf(fpreal32 x, double cell)
{
    // Floor, unlike truncation, keeps cells equally wide across zero: -0.3 with cell size 0.5
    // gives -1, while 0.3 gives 0.
    const double c = std::floor(double(x) / cell);
    const double limit = 4611686018427387904.0; // 2^62
    // Written as a negated test so that NaN enters as well; it fails c < 0 and lands in cell 0.
    // Converting NaN or a value too large to int64 would be undefined, and the limit of 2^62
    // leaves room for the caller to add or subtract 1.
    if (!(c > -limit))
        return c < 0 ? -int64(limit) : 0;
    return c < limit ? int64(c) : int64(limit);
}
} // namespace

// Goes through the points in number order; each either fuses into an earlier survivor or becomes a
// survivor itself. Fused points never enter the hash, so a target is always a survivor and one
// redirection is enough. With distance 1 and points at x = 0, 0.8 and 1.6, the second joins the
// first, and the third survives because it is 1.6 from the first. Returns the number of points
// fused.
int
GU_Detail::consolidatePoints(fpreal32 distance, const GB_PointGroup *group,
                             int delete_consolidated, int only_connected)
{
    const int npts = getNumPoints();
    if (distance < 0 || npts < 2)
        return 0;

    // Spatial hash of cell size distance; every point is compared with the
    // earlier survivors of its own and the neighbouring cells.
    const double cell = distance > 0 ? double(distance) : 1.0;
    // Squared, so the comparison needs no root. At distance 0 only points at the same place fuse,
    // and the cell size falls back to 1 because cellOf divides by it.
    const double d2max = double(distance) * double(distance);
    auto key = [](int64 x, int64 y, int64 z) {
        // Unsigned arithmetic lets the products wrap. Different cells may get the same key, which
        // merely adds candidates that the distance test then rejects.
        return uint64(x) * 73856093ULL ^ uint64(y) * 19349663ULL ^ uint64(z) * 83492791ULL;
    };
    std::unordered_map<uint64, std::vector<int>> cells;
    std::vector<int> target(size_t(npts), -1);
    // For only_connected: the primitives of each point, in number order.
    std::vector<std::vector<int>> prims_of;
    if (only_connected)
    {
        prims_of.resize(size_t(npts));
        for (int p = 0, n = getNumPrimitives(); p < n; ++p)
        {
            const GEO_Primitive *prim = primitives()(p);
            for (int v = 0, nv = prim->getVertexCount(); v < nv; ++v)
                if (const GEO_Point *pt = prim->getVertex(v).getPt())
                {
                    std::vector<int> &list = prims_of[size_t(pt->getNum())];
                    // Primitives arrive in rising order, so looking at the last entry is enough to
                    // keep a primitive that uses the point twice from being listed twice.
                    if (list.empty() || list.back() != p)
                        list.push_back(p);
                }
        }
    }
    // Walks both sorted lists in step until a common primitive turns up. For {1, 4, 7} and {2, 4}
    // it skips 1, then 2, and meets at 4. The lists describe the geometry before fusing: a
    // survivor does not take over the primitives of points fused into it.
    auto connected = [&](int a, int b) {
        const std::vector<int> &x = prims_of[size_t(a)], &y = prims_of[size_t(b)];
        for (size_t i = 0, j = 0; i < x.size() && j < y.size();)
        {
            if (x[i] == y[j])
                return true;
            if (x[i] < y[j])
                ++i;
            else
                ++j;
        }
        return false;
    };
    int fused = 0;
    for (int i = 0; i < npts; ++i)
    {
        // A point outside the group is neither moved nor entered in the hash, so group points
        // cannot fuse into it either.
        if (group && !group->containsIndex(i))
            continue;
        const UT_Vector4 &p = points()(i)->getPos();
        const int64 cx = cellOf(p.x(), cell), cy = cellOf(p.y(), cell), cz = cellOf(p.z(), cell);
        // A cell is as wide as the distance, so points close enough to fuse are at most one cell
        // apart on each axis, and 27 cells cover them. The first survivor within reach is taken,
        // which need not be the nearest.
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
                        if (ex * ex + ey * ey + ez * ez <= d2max &&
                            (!only_connected || connected(i, j)))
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

    // Vertices are moved to the survivors while target still matches the point numbers, so this
    // has to come before the deletion.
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
    // Without deletion the fused points stay in the detail, though no vertex refers to them any
    // more.
    if (delete_consolidated)
    {
        std::vector<char> dead(size_t(npts), 0);
        for (int i = 0; i < npts; ++i)
            dead[size_t(i)] = target[size_t(i)] >= 0;
        deletePointsMarked(dead, 0);
    }
    return fused;
}

namespace
{
// The primitives [first, end) made in place of primitive prim join the
// groups prim is in.
void
joinGroupsOf(GB_GroupList &groups, int prim, int first, int end)
{
    // Works on a range of numbers, so callers note the primitive count before they build and again
    // afterwards. It must run before the old primitive is deleted, while its number still finds
    // its groups.
    for (GB_Group *g = groups.head(); g; g = g->next())
        if (g->containsIndex(prim))
            for (int k = first; k < end; ++k)
                g->addIndex(k);
}

// Non-empty spans of a basis's valid domain.
int
knotSpans(const GB_Basis &b)
{
    fpreal32 lo, hi;
    b.getValidInterval(lo, hi);
    int n = 0;
    const std::vector<fpreal32> &k = b.getKnots();
    // Repeated knots add nothing: 0 0 0 0 0.5 1 1 1 1 with the valid interval 0 to 1 gives 2
    // spans.
    for (size_t i = 1; i < k.size(); ++i)
        n += k[i] > k[i - 1] && k[i - 1] >= lo && k[i] <= hi;
    // At least 1, since callers multiply by this to get a number of divisions.
    return std::max(n, 1);
}

// The radius a particle without "pscale" is drawn with by convert.
const float theParticleRadius = 0.05f;

int
divisions(fpreal32 lod, int base, int least)
{
    // Rounds to the nearest whole number but not below least: lod 1.3 with base 8 gives 10.4 and
    // so 10, while lod 0.1 gives 0.8 and falls back to least. A NaN lod fails the comparison and
    // also gives least.
    const fpreal32 n = lod * fpreal32(base);
    return n > fpreal32(least) ? std::min(int(n + 0.5f), 1 << 16) : least;
}
} // namespace

int
GU_Detail::convert(const GU_ConvertParms &parms)
{
    if (!(parms.toType & GEOPRIMPOLY))
        return 0;
    // Taken once before the loop, so the polygons appended during the walk are not visited
    // themselves.
    const int nprims = getNumPrimitives();
    std::vector<char> dead(size_t(nprims), 0);
    int replaced = 0;
    for (int i = 0; i < nprims; ++i)
    {
        GEO_Primitive *src = primitives()(i);
        const unsigned type = src->getPrimitiveId();
        // Types are bits here, so fromType may name several at once, and one shared bit is enough.
        if (!(type & parms.fromType) || (parms.primGroup && !parms.primGroup->containsIndex(i)))
            continue;
        // The polygons made for this primitive will be numbered from here up to the count after
        // building, the range joinGroupsOf needs.
        const int first = getNumPrimitives();
        // A new polygon over the given points, with the source's values.
        auto poly = [&](const std::vector<GEO_Point *> &pts, bool closed,
                        const std::vector<const GEO_Vertex *> *from = nullptr) {
            GU_PrimPoly *p = GU_PrimPoly::build(this, 0, closed ? 0 : 1, 0);
            p->copyAttributeData(*src);
            p->reserveVertices(int(pts.size()));
            for (size_t k = 0; k < pts.size(); ++k)
            {
                p->appendVertex(pts[k]);
                // When given, from runs parallel to pts, with one source vertex for each point.
                // Shapes evaluated at new points have no such vertices and pass none.
                if (from)
                    p->getVertex(int(k)).copyAttributeData(*(*from)[k],
                                                           vertexAttribs().getAllocSize());
            }
        };
        auto newPoint = [&](const UT_Vector3 &pos) {
            GEO_Point *pt = insertPoint();
            pt->setPos(pos);
            return pt;
        };

        if (type == GEOPRIMCIRCLE)
        {
            const GEO_Quadric *q = static_cast<const GEO_Quadric *>(src);
            // Points sit at u = k / n and stop short of u = 1, since the closed polygon returns to
            // its first point by itself.
            const int n = divisions(parms.lodU, 12, 3);
            std::vector<GEO_Point *> pts;
            for (int k = 0; k < n; ++k)
                pts.push_back(newPoint(q->localToWorld(q->localSurface(fpreal32(k) / n, 0))));
            poly(pts, true);
        }
        else if (type == GEOPRIMSPHERE || type == GEOPRIMTUBE)
        {
            const GEO_Quadric *q = static_cast<const GEO_Quadric *>(src);
            const bool sphere = type == GEOPRIMSPHERE;
            const int nu = divisions(parms.lodU, 8, 3);
            // At level 1 a sphere has nu 8 and nv 4, which gives 3 rings of 8 points and 2 poles,
            // 26 points in all, with 32 polygons. A tube has two rings of 8 and 8 sides.
            const int nv = sphere ? divisions(parms.lodV, 4, 2) : divisions(parms.lodV, 1, 1);
            // Rings from v = 0 to v = 1; a sphere's poles are single points.
            std::vector<std::vector<GEO_Point *>> ring(size_t(nv + 1));
            for (int j = 0; j <= nv; ++j)
            {
                const fpreal32 v = fpreal32(j) / fpreal32(nv);
                const bool pole = sphere && (j == 0 || j == nv);
                for (int k = 0; k < (pole ? 1 : nu); ++k)
                    ring[size_t(j)].push_back(
                        newPoint(q->localToWorld(q->localSurface(fpreal32(k) / nu, v))));
            }
            auto at = [&](int j, int k) {
                const std::vector<GEO_Point *> &r = ring[size_t(j)];
                // A pole answers for every k, and the modulo leads the last side of a ring back to
                // its first point. The face loop thus needs no special cases.
                return r.size() == 1 ? r[0] : r[size_t(k % nu)];
            };
            for (int j = 0; j < nv; ++j)
                for (int k = 0; k < nu; ++k)
                {
                    std::vector<GEO_Point *> pts;
                    // Next to a pole two corners are the same point. Dropping the repeat turns the
                    // four corners into a triangle: P, P, b, c becomes P, b, c.
                    for (GEO_Point *p : {at(j, k), at(j, k + 1), at(j + 1, k + 1), at(j + 1, k)})
                        if (pts.empty() || (p != pts.back() && p != pts.front()))
                            pts.push_back(p);
                    poly(pts, true);
                }
            const GEO_PrimTube *tube = sphere ? nullptr : static_cast<const GEO_PrimTube *>(src);
            if (tube && tube->endCaps())
            {
                // Reversed because the sides run along this ring from k to k + 1. The cap then
                // runs each shared edge the other way, as neighbouring polygons with the same
                // facing do.
                std::vector<GEO_Point *> bottom(ring[0].rbegin(), ring[0].rend());
                poly(bottom, true);
                // The caps reuse the ring points, so they are joined to the sides. With a taper of
                // 0 only the bottom is closed.
                if (tube->getTaper() != 0)
                    poly(ring[size_t(nv)], true);
            }
        }
        else if (type == GEOPRIMPART)
        {
            // Each particle becomes a small closed polygon ball about its
            // point, of radius "pscale" (a particle without one gets
            // theParticleRadius; one of no positive radius is dropped).
            // At level of detail 1 a ball is an octahedron.
            const int nu = divisions(parms.lodU, 4, 3);
            // The least values of 3 and 2 still give a closed solid. Level 1 gives one ring of 4
            // points and 2 poles: 6 points and 8 triangles for each particle.
            const int nv = divisions(parms.lodV, 2, 2);
            // Looked up once for all particles; a negative offset means that the points have no
            // such attribute.
            const int pscale = pointAttribs().getOffset("pscale", 4, GB_ATTRIB_FLOAT);
            const int count = src->getVertexCount();
            for (int k = 0; k < count; ++k)
            {
                const GEO_Point *pt = src->getVertex(k).getPt();
                if (!pt)
                    continue;
                const float r =
                    pscale >= 0 ? *pt->castAttribData<float>(pscale) : theParticleRadius;
                const UT_Vector4 &c = pt->getPos();
                // The negated comparison rejects a NaN radius along with zero and negative ones.
                // Skipped particles leave no polygons, yet the particle primitive as a whole still
                // counts as replaced.
                if (!(r > 0) || !std::isfinite(r) || !std::isfinite(c.x()) ||
                    !std::isfinite(c.y()) || !std::isfinite(c.z()))
                    continue;
                const UT_Vector3 centre(c.x(), c.y(), c.z());
                std::vector<std::vector<GEO_Point *>> ring(size_t(nv + 1));
                for (int j = 0; j <= nv; ++j)
                {
                    // The angle runs from the lower pole at v = 0, where y is -r, to the upper one
                    // at v = pi, where y is +r. For nv = 2 the middle ring lies at y = 0 with the
                    // full radius.
                    const float v = float(M_PI) * float(j) / float(nv);
                    const bool pole = j == 0 || j == nv;
                    for (int u = 0; u < (pole ? 1 : nu); ++u)
                    {
                        const float a = 2 * float(M_PI) * float(u) / float(nu);
                        ring[size_t(j)].push_back(newPoint(
                            centre + UT_Vector3(std::sin(v) * std::cos(a), -std::cos(v),
                                                std::sin(v) * std::sin(a)) *
                                         r));
                    }
                }
                auto at = [&](int j, int u) {
                    const std::vector<GEO_Point *> &row = ring[size_t(j)];
                    return row.size() == 1 ? row[0] : row[size_t(u % nu)];
                };
                for (int j = 0; j < nv; ++j)
                    for (int u = 0; u < nu; ++u)
                    {
                        std::vector<GEO_Point *> pts;
                        // Goes up to the next ring first and then around it. At angle 0 that is a
                        // step along +y and then +z, which is counter-clockwise seen from outside.
                        // Repeated pole points are dropped as for a sphere.
                        for (GEO_Point *q : {at(j, u), at(j + 1, u), at(j + 1, u + 1), at(j, u + 1)})
                            if (pts.empty() || (q != pts.back() && q != pts.front()))
                                pts.push_back(q);
                        poly(pts, true);
                    }
            }
        }
        else if (type == GEOPRIMMESH)
        {
            const GEO_Hull *h = static_cast<const GEO_Hull *>(src);
            const int nr = h->getNumRows(), nc = h->getNumCols();
            const GEO_SurfaceType st = h->getSurfaceType();
            // Both indices wrap, so the cell loops can ask for row r + 1 or column c + 1 past the
            // end of a wrapped mesh.
            auto vtx = [&](int r, int c) { return &h->getVertex(r % nr, c % nc); };
            if (st == GEO_PATCH_ROWS || st == GEO_PATCH_COLS || st == GEO_PATCH_ROWCOL)
            {
                // One polygon per row (alongrows) or per column.
                auto strips = [&](bool alongrows, bool wrapped) {
                    const int n = alongrows ? nr : nc, m = alongrows ? nc : nr;
                    for (int i = 0; i < n; ++i)
                    {
                        std::vector<GEO_Point *> pts;
                        std::vector<const GEO_Vertex *> from;
                        for (int j = 0; j < m; ++j)
                        {
                            from.push_back(alongrows ? vtx(i, j) : vtx(j, i));
                            pts.push_back(from.back()->getPt());
                        }
                        // The mesh's own points are reused and the vertex values copied along. The
                        // polygon is closed only where the mesh wraps in that direction.
                        poly(pts, wrapped, &from);
                    }
                };
                // Each test excludes just the opposite type, so GEO_PATCH_ROWCOL passes both and
                // gets its rows as well as its columns.
                if (st != GEO_PATCH_COLS)
                    strips(true, h->isWrappedU());
                if (st != GEO_PATCH_ROWS)
                    strips(false, h->isWrappedV());
            }
            else
            {
                // A wrapped direction has one more cell, the one that joins the last line to the
                // first. A mesh of 3 rows and 4 columns has 2 x 3 cells, or 2 x 4 when it wraps in
                // U.
                const int cr = h->isWrappedV() ? nr : nr - 1;
                const int cc = h->isWrappedU() ? nc : nc - 1;
                for (int r = 0; r < cr; ++r)
                    for (int c = 0; c < cc; ++c)
                    {
                        const GEO_Vertex *a = vtx(r, c), *b = vtx(r, c + 1),
                                         *d = vtx(r + 1, c + 1), *e = vtx(r + 1, c);
                        std::vector<std::vector<const GEO_Vertex *>> cells;
                        // The corners a, b, d, e go around the cell. Triangles are split along a-d
                        // or along b-e; the alternating type switches with the parity of r + c, so
                        // neighbouring cells get opposite diagonals.
                        if (st == GEO_PATCH_QUADS)
                            cells = {{a, b, d, e}};
                        else if (st == GEO_PATCH_TRIANGLE ||
                                 (st == GEO_PATCH_ALTTRIANGLE && (r + c) % 2 == 0))
                            cells = {{a, b, d}, {a, d, e}};
                        else
                            cells = {{a, b, e}, {b, d, e}};
                        for (const std::vector<const GEO_Vertex *> &cell : cells)
                        {
                            std::vector<GEO_Point *> pts;
                            for (const GEO_Vertex *v : cell)
                                pts.push_back(v->getPt());
                            poly(pts, true, &cell);
                        }
                    }
            }
        }
        else if (type == GEOPRIMNURBCURVE || type == GEOPRIMBEZCURVE)
        {
            const GEO_Curve *c = static_cast<const GEO_Curve *>(src);
            // An invalid curve is left in place and not counted, because continue skips the
            // marking at the end of the loop.
            if (!c->isValid())
                continue;
            // Four divisions per knot span at level 1, so a curve with 2 spans gets 8. An open
            // curve then has 9 points, a closed one 8.
            const int n = divisions(parms.lodU, 4 * knotSpans(*c->getBasis()), 1);
            std::vector<GEO_Point *> pts;
            for (int k = 0; k <= n; ++k)
            {
                // On a closed curve the parameter 1 is the start again, and a point there would
                // double the first one.
                if (k == n && c->isClosed())
                    break;
                UT_Vector4 p;
                c->evaluate(fpreal32(k) / fpreal32(n), p);
                pts.push_back(newPoint(UT_Vector3(p)));
            }
            poly(pts, c->isClosed());
        }
        else if (type == GEOPRIMNURBSURF || type == GEOPRIMBEZSURF)
        {
            const GEO_TPSurf *sf = static_cast<const GEO_TPSurf *>(src);
            if (!sf->isValid())
                continue;
            const bool wu = sf->isWrappedU(), wv = sf->isWrappedV();
            const int nu = divisions(parms.lodU, 4 * knotSpans(*sf->getUBasis()), 1);
            const int nv = divisions(parms.lodV, 4 * knotSpans(*sf->getVBasis()), 1);
            const int cu = wu ? nu : nu + 1, cv = wv ? nv : nv + 1;
            std::vector<GEO_Point *> grid;
            for (int j = 0; j < cv; ++j)
                for (int k = 0; k < cu; ++k)
                {
                    UT_Vector4 p;
                    sf->evaluatePoint(p, fpreal32(k) / fpreal32(nu), fpreal32(j) / fpreal32(nv));
                    grid.push_back(newPoint(UT_Vector3(p)));
                }
            // The grid is stored in rows of cu points: with nu = 4 and no wrapping cu is 5, and
            // g(1, 2) is entry 7. The modulo takes effect only in a wrapped direction.
            auto g = [&](int j, int k) { return grid[size_t(j % cv) * size_t(cu) + size_t(k % cu)]; };
            const GEO_SurfaceType st = sf->getSurfaceType();
            // The three triangle types are all split along the same diagonal here; any other type
            // gives quads.
            const bool tris = st == GEO_PATCH_TRIANGLE || st == GEO_PATCH_ALTTRIANGLE ||
                              st == GEO_PATCH_REVTRIANGLE;
            for (int j = 0; j < nv; ++j)
                for (int k = 0; k < nu; ++k)
                {
                    if (tris)
                    {
                        poly({g(j, k), g(j, k + 1), g(j + 1, k + 1)}, true);
                        poly({g(j, k), g(j + 1, k + 1), g(j + 1, k)}, true);
                    }
                    else
                        poly({g(j, k), g(j, k + 1), g(j + 1, k + 1), g(j + 1, k)}, true);
                }
        }
        else
            continue;

        // Reached only when the primitive was converted. Polygons, other types without a branch
        // above, and invalid curves or surfaces have already left through continue.
        if (parms.preserveGroups)
            joinGroupsOf(primitiveGroups(), i, first, getNumPrimitives());
        dead[size_t(i)] = 1;
        ++replaced;
    }
    if (replaced)
    {
        // The marks were sized for the old primitives; the new polygons behind them are added as
        // not dead.
        dead.resize(size_t(getNumPrimitives()), 0);
        deletePrimsMarked(dead, 1);
    }
    return replaced;
}

namespace
{
// Ear clipping of a simple polygon given in 2D; triangles as index triples.
void
clipEars(std::vector<fpreal64> xs, std::vector<fpreal64> ys, std::vector<int> &tris)
{
    // Cuts off one corner after another until three are left, so n corners give n - 2 triangles.
    // The indices written refer to the order of the input, whatever way the polygon turns.
    const int n = int(xs.size());
    std::vector<int> idx(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        idx[size_t(i)] = i;
    // Sums twice the signed area, positive for counter-clockwise: the unit square gives 2. A
    // clockwise polygon is walked backwards, so that a positive cross product means a convex
    // corner in both cases.
    fpreal64 area = 0;
    for (int i = 0; i < n; ++i)
    {
        const int j = (i + 1) % n;
        area += xs[size_t(i)] * ys[size_t(j)] - xs[size_t(j)] * ys[size_t(i)];
    }
    if (area < 0)
        std::reverse(idx.begin(), idx.end());
    auto cross = [&](int a, int b, int c) {
        return (xs[size_t(b)] - xs[size_t(a)]) * (ys[size_t(c)] - ys[size_t(a)]) -
               (ys[size_t(b)] - ys[size_t(a)]) * (xs[size_t(c)] - xs[size_t(a)]);
    };
    while (idx.size() > 3)
    {
        const int m = int(idx.size());
        int ear = -1;
        for (int k = 0; k < m && ear < 0; ++k)
        {
            const int a = idx[size_t((k + m - 1) % m)], b = idx[size_t(k)],
                      c = idx[size_t((k + 1) % m)];
            if (cross(a, b, c) <= 0)
                continue; // reflex or flat corner
            bool empty = true;
            // A corner is an ear only if no other remaining corner lies in its triangle. The >=
            // also counts points on the border as inside.
            for (int q = 0; q < m && empty; ++q)
            {
                const int p = idx[size_t(q)];
                if (p == a || p == b || p == c)
                    continue;
                empty = !(cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0);
            }
            if (empty)
                ear = k;
        }
        // Self-crossing or flat outlines may have no ear at all. Cutting one anyway makes each
        // pass remove a corner, so the loop ends.
        if (ear < 0)
            ear = 0; // degenerate: cut any corner
        const int m1 = int(idx.size());
        tris.push_back(idx[size_t((ear + m1 - 1) % m1)]);
        tris.push_back(idx[size_t(ear)]);
        tris.push_back(idx[size_t((ear + 1) % m1)]);
        idx.erase(idx.begin() + ear);
    }
    tris.insert(tris.end(), idx.begin(), idx.end());
    // The triangles were cut in counter-clockwise order; exchanging the first and last index of
    // each turns it back to the clockwise order of the input.
    if (area < 0)
        // Keep the polygon's own turning direction.
        for (size_t t = 0; t + 2 < tris.size(); t += 3)
            std::swap(tris[t], tris[t + 2]);
}
} // namespace

int
GU_Detail::convex(int maxpts, const GB_PrimitiveGroup *group)
{
    // No polygon can have fewer than three corners, so smaller limits act as 3.
    maxpts = std::max(maxpts, 3);
    const int nprims = getNumPrimitives();
    std::vector<char> dead(size_t(nprims), 0);
    int split = 0;
    for (int i = 0; i < nprims; ++i)
    {
        if (group && !group->containsIndex(i))
            continue;
        GEO_Primitive *prim = primitives()(i);
        if (prim->getPrimitiveId() != GEOPRIMPOLY)
            continue;
        GU_PrimPoly *poly = static_cast<GU_PrimPoly *>(prim);
        const int n = poly->getVertexCount();
        // Leaves open polygons, triangles, and convex polygons within the limit. The rest are cut
        // into triangles, not into pieces of maxpts corners: with maxpts 4 a convex quad stays, a
        // convex pentagon becomes 3 triangles and a concave quad 2.
        if (!poly->isClosed() || n <= 3 || (n <= maxpts && poly->isConvex()))
            continue;
        // Into the plane of the polygon: drop the normal's largest axis.
        UT_Vector3 nml = poly->computeNormal();
        int axis = 2;
        // Dropping the largest axis keeps the flat outline from collapsing to a line. For a normal
        // of (0.1, -0.9, 0.2) axis is 1, so z and x are kept.
        if (std::fabs(nml.x()) >= std::fabs(nml.y()) && std::fabs(nml.x()) >= std::fabs(nml.z()))
            axis = 0;
        else if (std::fabs(nml.y()) >= std::fabs(nml.z()))
            axis = 1;
        // The remaining axes are taken in cyclic order. A negative component on the dropped axis
        // makes the outline clockwise, which clipEars accepts.
        const int ax = (axis + 1) % 3, ay = (axis + 2) % 3;
        std::vector<fpreal64> xs(static_cast<size_t>(n)), ys(static_cast<size_t>(n));
        for (int v = 0; v < n; ++v)
        {
            const GEO_Point *pt = poly->getVertex(v).getPt();
            // A vertex without a point counts as the origin instead of being skipped, so that
            // entries of xs and ys keep matching vertex numbers.
            const UT_Vector4 p = pt ? pt->getPos() : UT_Vector4(0, 0, 0, 1);
            xs[size_t(v)] = p(ax);
            ys[size_t(v)] = p(ay);
        }
        std::vector<int> tris;
        clipEars(xs, ys, tris);
        const int first = getNumPrimitives();
        const int vsize = vertexAttribs().getAllocSize();
        // The triangles use the polygon's own points, so no points are added, and each corner
        // takes the attribute values of the vertex it came from.
        for (size_t t = 0; t + 2 < tris.size(); t += 3)
        {
            GU_PrimPoly *tri = GU_PrimPoly::build(this, 0, 0, 0);
            tri->copyAttributeData(*poly);
            for (int k = 0; k < 3; ++k)
            {
                const GEO_Vertex &from = poly->getVertex(tris[t + size_t(k)]);
                tri->appendVertex(from.getPt());
                tri->getVertex(k).copyAttributeData(from, vsize);
            }
        }
        // Unlike convert, group membership is always passed on.
        joinGroupsOf(primitiveGroups(), i, first, getNumPrimitives());
        dead[size_t(i)] = 1;
        ++split;
    }
    if (split)
    {
        dead.resize(size_t(getNumPrimitives()), 0);
        deletePrimsMarked(dead, 0);
    }
    return split;
}

// Samples the density on a grid, cuts each cell into tetrahedra and puts triangles where the value
// changes sign. Values below 0 are inside; 0 itself counts as outside. Returns the first triangle
// made, or null when the arguments are refused or no triangle results.
GEO_Primitive *
GU_Detail::polyIsoSurface(fpreal32 (*density)(const UT_Vector3 &), const UT_BoundingBox &box,
                          int xdiv, int ydiv, int zdiv)
{
    // Besides 1024 divisions per axis, the whole grid is limited to 2^24 cells: 256 x 256 x 256 is
    // just allowed, and 1024 x 1024 leaves room for 16 layers.
    if (!density || xdiv < 1 || ydiv < 1 || zdiv < 1 || xdiv > 1024 || ydiv > 1024 ||
        zdiv > 1024 || int64(xdiv) * ydiv * zdiv > (int64(1) << 24))
        return nullptr;
    // There is one more sample than cells along each axis, as cells have samples at both ends.
    const int nx = xdiv + 1, ny = ydiv + 1, nz = zdiv + 1;
    const UT_Vector3 lo(box.xmin(), box.ymin(), box.zmin());
    const UT_Vector3 step((box.xmax() - box.xmin()) / fpreal32(xdiv),
                          (box.ymax() - box.ymin()) / fpreal32(ydiv),
                          (box.zmax() - box.zmin()) / fpreal32(zdiv));
    // x runs fastest, then y, then z, and samplePos undoes it. With 3 samples per axis (1, 2, 1)
    // becomes (1 * 3 + 2) * 3 + 1 = 16; back, 16 % 3 is 1, 16 / 3 % 3 is 2 and 16 / 9 is 1.
    auto sampleIndex = [&](int i, int j, int k) { return (int64(k) * ny + j) * nx + i; };
    auto samplePos = [&](int64 s) {
        const int i = int(s % nx), j = int((s / nx) % ny), k = int(s / (int64(nx) * ny));
        return UT_Vector3(lo.x() + step.x() * fpreal32(i), lo.y() + step.y() * fpreal32(j),
                          lo.z() + step.z() * fpreal32(k));
    };
    std::vector<fpreal32> value(size_t(int64(nx) * ny * nz));
    for (int64 s = 0, n = int64(value.size()); s < n; ++s)
        value[size_t(s)] = density(samplePos(s));

    // One point per crossed grid edge, shared by the triangles around it.
    std::unordered_map<uint64, GEO_Point *> edge_points;
    auto crossing = [&](int64 a, int64 b) {
        // Ordered, so that an edge gets the same key from whichever end it is asked for.
        if (a > b)
            std::swap(a, b);
        // A crossing on a sample of value 0 is that sample, whichever edge
        // finds it.
        const uint64 n = uint64(value.size());
        // Edge keys stay below n * n because both numbers are below n. Keys for samples of value 0
        // start at n * n, so the two kinds cannot meet.
        uint64 key = uint64(a) * n + uint64(b);
        if (value[size_t(a)] == 0)
            key = n * n + uint64(a);
        else if (value[size_t(b)] == 0)
            key = n * n + uint64(b);
        auto it = edge_points.find(key);
        if (it != edge_points.end())
            return it->second;
        const fpreal32 va = value[size_t(a)], vb = value[size_t(b)];
        // Linear interpolation to the zero: with va = -1 and vb = 3, t is -1 / -4 = 0.25, a
        // quarter of the way from a to b. Equal values would divide by zero and take the middle.
        const fpreal32 t = va != vb ? va / (va - vb) : 0.5f;
        const UT_Vector3 pa = samplePos(a), pb = samplePos(b);
        GEO_Point *pt = insertPoint();
        pt->setPos(pa + (pb - pa) * t);
        edge_points.emplace(key, pt);
        return pt;
    };
    GEO_Primitive *first = nullptr;
    // A triangle facing from the inside sample towards the outside one.
    auto triangle = [&](GEO_Point *p0, GEO_Point *p1, GEO_Point *p2, int64 in, int64 out) {
        if (p0 == p1 || p1 == p2 || p2 == p0)
            return; // collapsed onto a zero sample
        const UT_Vector3 a(p0->getPos()), b(p1->getPos()), c(p2->getPos());
        const UT_Vector3 nml = cross(b - a, c - a);
        GU_PrimPoly *tri = GU_PrimPoly::build(this, 0, 0, 0);
        // The order in which the crossings arrive says nothing about facing, so the normal is
        // checked against the direction from inside to outside and two corners are exchanged if it
        // points back.
        const bool flip = dot(nml, samplePos(out) - samplePos(in)) < 0;
        tri->appendVertex(p0);
        tri->appendVertex(flip ? p2 : p1);
        tri->appendVertex(flip ? p1 : p2);
        if (!first)
            first = tri;
    };
    // Six tetrahedra around the cell diagonal from corner 0 to corner 6.
    static const int corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                      {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // Each face of the cell is cut along a diagonal, and opposite faces are cut alike: 0-2 below
    // matches 4-6 above. Neighbouring cells therefore split their common face the same way and
    // their triangles meet without gaps. Changing one row would break this.
    static const int tets[6][4] = {{0, 6, 1, 2}, {0, 6, 2, 3}, {0, 6, 3, 7},
                                   {0, 6, 7, 4}, {0, 6, 4, 5}, {0, 6, 5, 1}};
    for (int k = 0; k < zdiv; ++k)
        for (int j = 0; j < ydiv; ++j)
            for (int i = 0; i < xdiv; ++i)
            {
                int64 c[8];
                int inside = 0;
                for (int q = 0; q < 8; ++q)
                {
                    c[q] = sampleIndex(i + corner[q][0], j + corner[q][1], k + corner[q][2]);
                    inside += value[size_t(c[q])] < 0;
                }
                // With all eight corners on one side no edge is crossed, so the tetrahedra need
                // not be looked at.
                if (inside == 0 || inside == 8)
                    continue;
                for (const int *t : tets)
                {
                    int64 in[4], out[4];
                    int ni = 0, no = 0;
                    for (int q = 0; q < 4; ++q)
                    {
                        const int64 s = c[t[q]];
                        if (value[size_t(s)] < 0)
                            in[ni++] = s;
                        else
                            out[no++] = s;
                    }
                    // One sample alone on its side is cut off by a single triangle across the
                    // three edges that leave it; the case of three inside is the same with the
                    // sides exchanged. With none or four inside nothing is made.
                    if (ni == 1)
                        triangle(crossing(in[0], out[0]), crossing(in[0], out[1]),
                                 crossing(in[0], out[2]), in[0], out[0]);
                    else if (ni == 3)
                        triangle(crossing(in[0], out[0]), crossing(in[1], out[0]),
                                 crossing(in[2], out[0]), in[0], out[0]);
                    else if (ni == 2)
                    {
                        // Two against two gives a four-sided cut. Neighbours in the order a, b, d,
                        // e share a sample, so the outline does not cross itself and can be split
                        // along a-d. If out[0] is exactly 0, a and e are one point and only the
                        // first triangle remains.
                        GEO_Point *a = crossing(in[0], out[0]), *b = crossing(in[0], out[1]),
                                  *d = crossing(in[1], out[1]), *e = crossing(in[1], out[0]);
                        triangle(a, b, d, in[0], out[0]);
                        triangle(a, d, e, in[1], out[1]);
                    }
                }
            }
    return first;
}

int
GU_Detail::cleanData(const GB_PrimitiveGroup *group, int delete_unused_points, fpreal32 tol,
                     bool keep_degenerate)
{
    const fpreal64 tol2 = fpreal64(tol) * tol;
    // Vertices on the same point, or both without a point, count as close whatever the tolerance;
    // a vertex with a point is never close to one without. A tolerance of 0 still joins separate
    // points at equal positions.
    auto close = [&](const GEO_Vertex &a, const GEO_Vertex &b) {
        const GEO_Point *p = a.getPt(), *q = b.getPt();
        if (p == q)
            return true;
        if (!p || !q)
            return false;
        const fpreal64 dx = p->getPos().x() - q->getPos().x(),
                       dy = p->getPos().y() - q->getPos().y(),
                       dz = p->getPos().z() - q->getPos().z();
        return dx * dx + dy * dy + dz * dz <= tol2;
    };
    const int nprims = getNumPrimitives();
    std::vector<char> dead(size_t(nprims), 0);
    int ndead = 0;
    for (int i = 0; i < nprims; ++i)
    {
        if (group && !group->containsIndex(i))
            continue;
        GEO_Primitive *prim = primitives()(i);
        if (prim->getPrimitiveId() != GEOPRIMPOLY)
            continue;
        GU_PrimPoly *poly = static_cast<GU_PrimPoly *>(prim);
        // Runs from the back so that a deletion does not shift the vertices still to be compared,
        // and the earlier vertex of a pair stays. Closeness carries along a run: with tolerance 1,
        // vertices at 0, 0.8 and 1.6 shrink to the one at 0.
        for (int v = poly->getVertexCount() - 1; v > 0; --v)
            if (close(poly->getVertex(v), poly->getVertex(v - 1)))
                poly->deleteVertex(v);
        // In a closed polygon the last vertex is also a neighbour of the first, a pair the loop
        // above does not compare.
        if (poly->isClosed() && poly->getVertexCount() > 1 &&
            close(poly->getVertex(poly->getVertexCount() - 1), poly->getVertex(0)))
            poly->deleteVertex(poly->getVertexCount() - 1);
        // The least that still has an extent: three corners for a closed polygon, two for an open
        // one.
        const int least = poly->isClosed() ? 3 : 2;
        if (!keep_degenerate && poly->getVertexCount() < least)
        {
            dead[size_t(i)] = 1;
            ++ndead;
        }
    }
    // Deleted only after the loop, because i and the group both go by primitive number.
    if (ndead)
        deletePrimsMarked(dead, 0);
    if (delete_unused_points)
    {
        // Every point starts as unused and is cleared by any primitive of the detail, not only by
        // those of the group. Points that were loose before the call go too. This comes after the
        // primitives are deleted, so points used only by removed polygons are found.
        std::vector<char> unused(size_t(getNumPoints()), 1);
        for (int i = 0, n = getNumPrimitives(); i < n; ++i)
        {
            const GEO_Primitive *prim = primitives()(i);
            for (int v = 0, nv = prim->getVertexCount(); v < nv; ++v)
                if (const GEO_Point *pt = prim->getVertex(v).getPt())
                    unused[size_t(pt->getNum())] = 0;
        }
        deletePointsMarked(unused, 0);
    }
    // Counts the polygons removed; vertices and points deleted on the way are not included.
    return ndead;
}
