/*
 * Builds a signed-distance field from geometry, metaballs or a volume, then answers distance,
 * search and mass queries on it and streams it. A field is held either as voxels of sampled
 * distances or as an analytic box, sphere or plane; values are negative inside and positive
 * outside. build() clears the field and hands over to one builder; the volume primitive and
 * metaball builders only sample values and pass them to buildFromVolume, which turns them into
 * distances. The builders fix the box and divisions through setBox, and the voxel size derived
 * there sets the step length of the later searches.
 */
#include "GU_SDF.h"

#include "GEO_Face.h"
#include "GEO_MetaExpression.h"
#include "GEO_PrimMetaBall.h"
#include "GEO_Point.h"
#include "GEO_PrimVolume.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "GEO_PointTree.h"
#include "GU_RayIntersect.h"
#include "UT_ErrorManager.h"
#include "UT_ThreadedAlgorithm.h"
#include "UT_JobInfo.h"
#include "gu_StreamIO.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// Stored form (text or binary, big-endian 32-bit values):
//   magic 0x53444631, kind, three divisions, origin (3 floats), size (3)
//   shape flag; with a shape: its mode, then 14 floats: centre, half
//     sizes, radius, normal, sign, offset
//   voxel flag; with voxels: three resolutions, then the values with x
//     varying fastest, then y, then z

namespace
{
const int theMagic = 0x53444631;
// The most voxels a field holds (1 GB of values).
const int64 theMaxVoxels = int64(1) << 28;

// A value that is not a number comes back as lo, because both comparisons with it fail. If lo
// exceeds hi, the result is hi.
fpreal32 clampf(fpreal32 v, fpreal32 lo, fpreal32 hi)
{
    return std::min(hi, std::max(lo, v));
}

// Runs body(start, end) over [0, n) split among the process's jobs.
template <typename F>
void parallelRange(int n, F &&body)
{
    if (n <= 0)
        return;
    // The algorithm object is locked for the whole run and must be given back by the release
    // below. The body is shared by every job, so it may write only to elements that belong to its
    // own range.
    UT_ThreadedAlgorithm *alg = UT_ThreadedAlgorithm::lockThreadedAlgorithm();
    auto job = [&](const UT_JobInfo &info) {
        int s, e;
        info.divideWork(n, s, e);
        // With more jobs than items some shares are empty, and the body is not called for those.
        if (s < e)
            body(s, e);
    };
    alg->run(job, nullptr);
    UT_ThreadedAlgorithm::releaseThreadedAlgorithm(alg);
}

// Records the message and returns false, so load() can leave with the result directly.
bool readFail(const char *msg)
{
    UTaddError("Common", UT_CE_FILE_READ, msg);
    return false;
}
} // namespace

// The starting state is a grid kind with no divisions, voxels or shape, the state load()
// recognises as an empty field.
GU_SDF::GU_SDF() : myType(SDF_GRID), myVoxelDiameter(0)
{
    myDiv[0] = myDiv[1] = myDiv[2] = 0;
}

// The default constructor runs first, so the assignment works on members that already have values.
GU_SDF::GU_SDF(const GU_SDF &src) : GU_SDF()
{
    *this = src;
}

// Copies deeply: the voxels and the shape are duplicated, so changing or clearing one field leaves
// the other as it was.
GU_SDF &GU_SDF::operator=(const GU_SDF &src)
{
    if (this == &src)
        return *this;
    myType = src.myType;
    myOrig = src.myOrig;
    mySize = src.mySize;
    myVoxelSize = src.myVoxelSize;
    myVoxelDiameter = src.myVoxelDiameter;
    for (int a = 0; a < 3; ++a)
        myDiv[a] = src.myDiv[a];
    myVoxels.reset(src.myVoxels ? new UT_VoxelArrayF(*src.myVoxels) : nullptr);
    myShape.reset(src.myShape ? new Shape(*src.myShape) : nullptr);
    return *this;
}

GU_SDF::~GU_SDF() = default;

// Returns to the default-constructed state and frees the voxels and shape. The builders rely on
// this, as they set only the members their own kind of field needs.
void GU_SDF::clear()
{
    myType = SDF_GRID;
    myOrig = mySize = myVoxelSize = UT_Vector3(0, 0, 0);
    myVoxelDiameter = 0;
    myDiv[0] = myDiv[1] = myDiv[2] = 0;
    myVoxels.reset();
    myShape.reset();
}

// Places the box and derives the voxel size from it. Divisions below 1 are raised to 1, which
// keeps the division by them defined. A 10 x 10 x 10 box with divisions 10, 10, 5 gets voxels of 1
// x 1 x 2 and a voxel diameter of sqrt(6), about 2.45.
void GU_SDF::setBox(const UT_Vector3 &orig, const UT_Vector3 &size, int xdiv, int ydiv, int zdiv)
{
    myOrig = orig;
    mySize = size;
    myDiv[0] = std::max(1, xdiv);
    myDiv[1] = std::max(1, ydiv);
    myDiv[2] = std::max(1, zdiv);
    for (int a = 0; a < 3; ++a)
        myVoxelSize[a] = mySize[a] / fpreal32(myDiv[a]);
    myVoxelDiameter = myVoxelSize.length();
}

void GU_SDF::getDivisions(int &x, int &y, int &z) const
{
    x = myDiv[0];
    y = myDiv[1];
    z = myDiv[2];
}

// Prepares a grid over the box for a caller to fill; no distances are computed here. clear() has
// to come before setBox, since it would wipe the box again.
void GU_SDF::initEmpty(const UT_BoundingBox &box, int xdiv, int ydiv, int zdiv)
{
    clear();
    setBox(box.minvec(), box.maxvec() - box.minvec(), xdiv, ydiv, zdiv);
    myVoxels.reset(new UT_VoxelArrayF);
    myVoxels->setBorder(UT_VOXELBORDER_STREAK, 0);
    // The array is sized from myDiv and not from the arguments, so it agrees with the divisions
    // after setBox has raised them to at least 1.
    myVoxels->size(myDiv[0], myDiv[1], myDiv[2]);
    myType = SDF_GRID;
}

// --- Queries ----------------------------------------------------------------

fpreal32 GU_SDF::gridDistance(const UT_Vector3 &p) const
{
    // Beyond the outermost voxel centres: the value there plus the way to it.
    UT_Vector3 pc, n;
    // pc is p pulled back to the span between the first and last voxel centres, and n is pc as a 0
    // to 1 position in the box. For a box from 0 to 10 with voxels of 1, p = 12 gives pc = 9.5 and
    // n = 0.95, and 2.5 is added to the value read there. Between the centres pc equals p and
    // nothing is added.
    for (int a = 0; a < 3; ++a)
    {
        const fpreal32 h = 0.5f * myVoxelSize[a];
        pc[a] = clampf(p[a], myOrig[a] + h, myOrig[a] + mySize[a] - h);
        // A box without extent on this axis is read at its middle instead of dividing by zero.
        n[a] = mySize[a] > 0 ? (pc[a] - myOrig[a]) / mySize[a] : 0.5f;
    }
    return (*myVoxels)(n) + distance(p, pc);
}

// Central differences: along each axis the distance is read a step h either side of p and the
// difference divided by 2h. The result is not normalized, and an empty field gives zero.
UT_Vector3 GU_SDF::getGradient(const UT_Vector3 &p) const
{
    if (isEmpty())
        return UT_Vector3(0, 0, 0);
    // A box's samples are read without the dispatch (the same bits).
    BoxShape box;
    const bool isBox = getShapeBox(box);
    UT_Vector3 g;
    for (int a = 0; a < 3; ++a)
    {
        // A grid is read half a voxel to each side, so the two samples are one voxel apart. A
        // shape is exact between voxels and takes a much smaller step, a thousandth of the voxel
        // diameter.
        fpreal32 h = myVoxels ? 0.5f * myVoxelSize[a] : 1e-3f * std::max(myVoxelDiameter, 1e-3f);
        // A flat box can have a voxel size of 0 on this axis; the fallback keeps the division by
        // 2h defined.
        if (!(h > 0))
            h = 1e-4f;
        UT_Vector3 lo = p, hi = p;
        lo[a] -= h;
        hi[a] += h;
        g[a] = isBox ? (box.distance(hi) - box.distance(lo)) / (2 * h)
                     : (getDistance(hi) - getDistance(lo)) / (2 * h);
    }
    return g;
}

// Samples the segment evenly, then refines around the lowest sample. True only when the smallest
// distance found is below bound; otherwise dist and pt are left untouched.
bool GU_SDF::findSmallestOnEdge(fpreal32 &dist, UT_Vector3 &pt, const UT_Vector3 &a,
                                const UT_Vector3 &b, fpreal32 bound) const
{
    if (isEmpty())
        return false;
    const fpreal32 len = distance(a, b);
    // Samples lie half of the smallest voxel side apart. The floor of 1e-6 covers boxes with a
    // zero side, and the cap of 4096 below limits the work on long segments, whose samples then
    // lie farther apart.
    const fpreal32 step = 0.5f * std::max(1e-6f, std::min(myVoxelSize.x(),
                                                        std::min(myVoxelSize.y(), myVoxelSize.z())));
    const int n = std::min(4096, std::max(1, int(std::ceil(len / step))));
    int best = 0;
    fpreal32 bestd = getDistance(a);
    for (int i = 1; i <= n; ++i)
    {
        const fpreal32 d = getDistance(lerp(a, b, fpreal32(i) / fpreal32(n)));
        if (d < bestd)
        {
            bestd = d;
            best = i;
        }
    }
    // Golden-section search between the neighbours of the best sample.
    fpreal32 lo = fpreal32(std::max(0, best - 1)) / fpreal32(n);
    // The bracket reaches one sample to each side of the best one, cut off at the ends of the
    // segment. With n = 10 and best = 0 it is 0 to 0.1.
    fpreal32 hi = fpreal32(std::min(n, best + 1)) / fpreal32(n);
    fpreal32 bestt = fpreal32(best) / fpreal32(n);
    // The golden-section fraction: each round keeps about 0.618 of the bracket, so 24 rounds
    // shrink it to about a hundred-thousandth of its width.
    const fpreal32 g = 0.381966f;
    for (int it = 0; it < 24; ++it)
    {
        const fpreal32 m1 = lo + (hi - lo) * g, m2 = hi - (hi - lo) * g;
        const fpreal32 d1 = getDistance(lerp(a, b, m1)), d2 = getDistance(lerp(a, b, m2));
        if (d1 <= d2)
            hi = m2;
        else
            lo = m1;
        // The best point so far is kept apart from the bracket, so refining can never return
        // something worse than the coarse samples.
        if (std::min(d1, d2) < bestd)
        {
            bestd = std::min(d1, d2);
            bestt = d1 <= d2 ? m1 : m2;
        }
    }
    // Written as a negated test so that a distance that is not a number also counts as not found.
    if (!(bestd < bound))
        return false;
    dist = bestd;
    pt = lerp(a, b, bestt);
    return true;
}

// The same idea as findSmallestOnEdge over a triangle. The point found is a + (b - a) u + (c - a)
// v, so u and v are the weights of b and c. On failure the outputs are left untouched.
bool GU_SDF::findSmallestOnTri(fpreal32 &dist, fpreal32 &u, fpreal32 &v, const UT_Vector3 &a,
                               const UT_Vector3 &b, const UT_Vector3 &c, fpreal32 bound) const
{
    if (isEmpty())
        return false;
    const fpreal32 len = std::max(distance(a, b), std::max(distance(b, c), distance(a, c)));
    const fpreal32 step = 0.5f * std::max(1e-6f, std::min(myVoxelSize.x(),
                                                        std::min(myVoxelSize.y(), myVoxelSize.z())));
    // The samples form a triangular lattice with n + 1 points along each side, at most 65, which
    // makes 2145 samples at the cap.
    const int n = std::min(64, std::max(1, int(std::ceil(len / step))));
    auto at = [&](fpreal32 s, fpreal32 t) { return a + (b - a) * s + (c - a) * t; };
    fpreal32 bs = 0, bt = 0, bestd = getDistance(a);
    for (int i = 0; i <= n; ++i)
        for (int j = 0; i + j <= n; ++j)
        {
            const fpreal32 s = fpreal32(i) / fpreal32(n), t = fpreal32(j) / fpreal32(n);
            const fpreal32 d = getDistance(at(s, t));
            if (d < bestd)
            {
                bestd = d;
                bs = s;
                bt = t;
            }
        }
    // Pattern search in (s, t) from the best sample, staying on the triangle.
    fpreal32 h = 1.0f / fpreal32(n);
    // Four moves change one coordinate. The last two trade s against t, which lets the search
    // slide along the edge from b to c, where s + t = 1 blocks a growing s or t alone.
    static const int dirs[6][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, -1}, {-1, 1}};
    for (int it = 0; it < 40 && h > 1e-5f; ++it)
    {
        bool moved = false;
        for (const auto &d : dirs)
        {
            const fpreal32 s = bs + h * fpreal32(d[0]), t = bt + h * fpreal32(d[1]);
            // Moves that would leave the triangle are skipped, so (s, t) always keeps s and t at 0
            // or more and their sum at 1 or less.
            if (s < 0 || t < 0 || s + t > 1)
                continue;
            const fpreal32 dd = getDistance(at(s, t));
            if (dd < bestd)
            {
                bestd = dd;
                bs = s;
                bt = t;
                moved = true;
            }
        }
        // The step is halved only after a full round without any gain; while something improves,
        // the search goes on at the same scale.
        if (!moved)
            h *= 0.5f;
    }
    if (!(bestd < bound))
        return false;
    dist = bestd;
    u = bs;
    v = bt;
    return true;
}

// Finds where the segment from p0 to p1 first samples at or below offset. A start already there is
// returned as the hit itself. The hit is a point on the segment, and it is written only when the
// result is true.
bool GU_SDF::findRayIntersection(UT_Vector3 &hit, const UT_Vector3 &p0, const UT_Vector3 &p1,
                                 fpreal32 offset) const
{
    if (isEmpty())
        return false;
    fpreal32 d = getDistance(p0) - offset;
    if (d <= 0)
    {
        hit = p0;
        return true;
    }
    const fpreal32 len = distance(p0, p1);
    // a segment or distance that is not a number never meets the surface
    // (and would march every step)
    if (len == 0 || !std::isfinite(len) || !std::isfinite(d))
        return false;
    // At most 100000 steps, however long the segment.
    const fpreal32 minstep = std::max(
        len * 1e-5f,
        0.25f * std::max(1e-6f, std::min(myVoxelSize.x(), std::min(myVoxelSize.y(), myVoxelSize.z()))));
    // March by half the distance (never less than a quarter voxel), then
    // bisect the step that crossed.
    fpreal32 s = 0;
    for (int it = 0; it <= 100001; ++it)
    {
        // The step is clipped to the segment's end, so p1 is tested too. With d = 2 and minstep =
        // 0.1 the march advances 1; close to the surface, at d = 0.05, it advances 0.1.
        const fpreal32 ns = std::min(len, s + std::max(0.5f * d, minstep));
        const fpreal32 nd = getDistance(lerp(p0, p1, ns / len)) - offset;
        if (nd <= 0)
        {
            // s was still outside and ns is not, so the crossing lies between them. Each pass
            // keeps lo outside and hi at or past the surface, and returning hi places the hit on
            // the surface or just inside.
            fpreal32 lo = s, hi = ns;
            for (int k = 0; k < 30; ++k)
            {
                const fpreal32 m = 0.5f * (lo + hi);
                if (getDistance(lerp(p0, p1, m / len)) - offset <= 0)
                    hi = m;
                else
                    lo = m;
            }
            hit = lerp(p0, p1, hi / len);
            return true;
        }
        // The end of the segment was tested above and is outside, so there is no hit.
        if (ns >= len)
            break;
        s = ns;
        d = nd;
    }
    return false;
}

// --- Mass properties --------------------------------------------------------

template <typename F>
void GU_SDF::forEachInside(F &&f) const
{
    // Each voxel counts by how much of it lies inside, estimated from its
    // value over the mean voxel size.
    const fpreal32 h = (myVoxelSize.x() + myVoxelSize.y() + myVoxelSize.z()) / 3.0f;
    // A box without any size has no mean voxel size to divide by, so no voxel is visited. The
    // caller must make sure the voxels exist.
    if (!(h > 0))
        return;
    for (int z = 0; z < myVoxels->getZRes(); ++z)
        for (int y = 0; y < myVoxels->getYRes(); ++y)
            for (int x = 0; x < myVoxels->getXRes(); ++x)
            {
                // A voxel with its centre on the surface counts half. For h = 0.2 a value of -0.1
                // or less gives weight 1, 0.05 gives 0.25, and 0.1 or more gives 0, so those
                // voxels are not passed on.
                const fpreal32 w = clampf(0.5f - (*myVoxels)(x, y, z) / h, 0, 1);
                if (w > 0)
                    f(UT_Vector3D(myOrig.x() + (fpreal32(x) + 0.5f) * myVoxelSize.x(),
                                  myOrig.y() + (fpreal32(y) + 0.5f) * myVoxelSize.y(),
                                  myOrig.z() + (fpreal32(z) + 0.5f) * myVoxelSize.z()),
                      double(w));
            }
}

// For voxels, the sum of the inside weights times the volume of one voxel. Shapes use closed
// formulas; a plane gives 0, and so does an inverted shape, whose inside has no limit.
fpreal32 GU_SDF::computeVolume() const
{
    if (myVoxels)
    {
        double sum = 0;
        forEachInside([&](const UT_Vector3D &, double w) { sum += w; });
        return fpreal32(sum * double(myVoxelSize.x()) * double(myVoxelSize.y()) *
                        double(myVoxelSize.z()));
    }
    if (!myShape || myShape->sign < 0)
        return 0;
    const Shape &s = *myShape;
    if (s.mode == GU_SDFParms::IMPLICIT_SPHERE)
    {
        // The offset moves the sphere's surface outward, so it adds to the radius. An offset that
        // shrinks the sphere past its centre leaves a volume of 0, not a negative one.
        const double r = std::max(0.0, double(s.radius) + s.offset);
        return fpreal32(4.0 / 3.0 * M_PI * r * r * r);
    }
    if (s.mode == GU_SDFParms::IMPLICIT_BOX)
        return 8 * s.half.x() * s.half.y() * s.half.z();
    return 0;
}

// The weighted mean of the voxel centres, or the centre of the shape. With no voxel inside, or
// nothing built, it falls back to the middle of the box, so there is no division by a zero sum.
UT_Vector3 GU_SDF::computeCenterOfMass() const
{
    if (myVoxels)
    {
        double sum = 0;
        UT_Vector3D c;
        forEachInside([&](const UT_Vector3D &p, double w) {
            sum += w;
            c += p * w;
        });
        if (sum > 0)
            return UT_Vector3(c / sum);
    }
    else if (myShape)
        return myShape->centre;
    return myOrig + mySize * 0.5f;
}

// The tensor is for a mass of 1, spread evenly over the inside and taken about pivot; callers
// scale it by the real mass. Planes, inverted shapes and grids with nothing inside return before
// anything is added.
void GU_SDF::computeInertialTensor(UT_DMatrix3 &tensor, const UT_Vector3 &pivot) const
{
    tensor = UT_DMatrix3();
    const UT_Vector3D pv(pivot);
    // Adds a point mass w at r: w (r.r) on the diagonal minus w r[i] r[j]. With weight 1 and r
    // from pivot to centre it is also the parallel-axis shift: a centre 2 away along x adds 4 to
    // the y and z diagonal terms and nothing to x.
    auto addPoint = [&](UT_DMatrix3 &t, const UT_Vector3D &r, double w) {
        const double r2 = r.length2();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                t(i, j) += w * ((i == j ? r2 : 0.0) - r[i] * r[j]);
    };
    if (myVoxels)
    {
        double sum = 0;
        UT_DMatrix3 t;
        forEachInside([&](const UT_Vector3D &p, double w) {
            sum += w;
            addPoint(t, p - pv, w);
        });
        // Also guards the division by the sum below.
        if (!(sum > 0))
            return;
        // Each voxel's own spread.
        const double sx = myVoxelSize.x(), sy = myVoxelSize.y(), sz = myVoxelSize.z();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                tensor(i, j) = t(i, j) / sum;
        // The sum above treats each voxel as a point at its centre. These terms add the tensor of
        // a solid block of the voxel's size, so a body a few voxels wide is not underestimated.
        tensor(0, 0) += (sy * sy + sz * sz) / 12;
        tensor(1, 1) += (sx * sx + sz * sz) / 12;
        tensor(2, 2) += (sx * sx + sy * sy) / 12;
        return;
    }
    if (!myShape || myShape->mode == GU_SDFParms::IMPLICIT_PLANE || myShape->sign < 0)
        return;
    const Shape &s = *myShape;
    if (s.mode == GU_SDFParms::IMPLICIT_SPHERE)
    {
        const double r = std::max(0.0, double(s.radius) + s.offset);
        // A solid sphere of unit mass has 2/5 r^2 about every axis through its centre.
        for (int i = 0; i < 3; ++i)
            tensor(i, i) = 0.4 * r * r;
    }
    else
    {
        // The block formula needs full side lengths, so the half sizes are doubled.
        const double a = 2.0 * s.half.x(), b = 2.0 * s.half.y(), c = 2.0 * s.half.z();
        tensor(0, 0) = (b * b + c * c) / 12;
        tensor(1, 1) = (a * a + c * c) / 12;
        tensor(2, 2) = (a * a + b * b) / 12;
    }
    // Moved to the pivot.
    addPoint(tensor, UT_Vector3D(s.centre) - pv, 1.0);
}

// Grids leave the box alone. Bounded shapes grow it by one cell of the given divisions, and
// unbounded ones by the whole size of the box, on the axis concerned.
void GU_SDF::expandBounds(UT_BoundingBox &box, int xdiv, int ydiv, int zdiv) const
{
    if (myType == SDF_GRID)
        return;
    const UT_Vector3 size = box.maxvec() - box.minvec();
    if (myType == SDF_UNBOUNDED)
    {
        box.expandBounds(size.x(), size.y(), size.z());
        return;
    }
    box.expandBounds(size.x() / fpreal32(std::max(1, xdiv)), size.y() / fpreal32(std::max(1, ydiv)),
                     size.z() / fpreal32(std::max(1, zdiv)));
}

// Counts the object with its voxels and shape; the shape holds no further allocations in this sum.
int64 GU_SDF::getMemoryUsage() const
{
    return int64(sizeof(*this)) + (myVoxels ? myVoxels->getMemoryUsage() : 0) +
           (myShape ? int64(sizeof(Shape)) : 0);
}

// --- Building ---------------------------------------------------------------

bool GU_SDF::build(const GU_Detail *gdp, const GU_SDFParms &parms)
{
    // The old field is gone even when the new build fails: the result is then false and the field
    // empty.
    clear();
    bool ok = false;
    switch (parms.getMode())
    {
    case GU_SDFParms::RAY_INTERSECT:
        ok = gdp && buildFromMesh(*gdp, parms);
        break;
    case GU_SDFParms::IMPLICIT_BOX:
    case GU_SDFParms::IMPLICIT_SPHERE:
    case GU_SDFParms::IMPLICIT_PLANE:
        ok = gdp && buildShape(*gdp, parms);
        break;
    case GU_SDFParms::METABALL:
        ok = gdp && buildFromMetaballs(*gdp, parms);
        break;
    case GU_SDFParms::VOLUME:
        // An explicit volume takes precedence over the geometry, and this is the one mode that
        // works without a detail. With neither, buildFromVolume finds no volume and returns false.
        if (parms.getVolume() || !gdp)
            ok = buildFromVolume(parms);
        else
            ok = buildFromVolumePrim(*gdp, parms);
        break;
    default:
        break;
    }
    if (!ok)
        clear();
    return ok;
}

// Fits an analytic shape to the geometry's box. The divisions still matter although no voxels are
// made: they set the voxel size from which the searches take their steps.
bool GU_SDF::buildShape(const GU_Detail &gdp, const GU_SDFParms &parms)
{
    UT_BoundingBox box;
    // Without a box from the detail, one is made from the bare points. A detail with no points
    // either leaves the box invalid, and the build fails.
    if (!gdp.getBBox(&box))
    {
        for (int i = 0; i < gdp.getNumPoints(); ++i)
            box.enlargeBounds(UT_Vector3(gdp.points()(i)->getPos()));
        if (!box.isValid())
            return false;
    }
    int dx, dy, dz;
    parms.getDivisions(dx, dy, dz);
    setBox(box.minvec(), box.maxvec() - box.minvec(), dx, dy, dz);
    std::unique_ptr<Shape> s(new Shape);
    s->mode = parms.getMode();
    s->centre = (box.minvec() + box.maxvec()) * 0.5f;
    s->half = (box.maxvec() - box.minvec()) * 0.5f;
    s->radius = 0;
    s->normal = UT_Vector3(0, 1, 0);
    s->sign = parms.getInvert() ? -1.0f : 1.0f;
    s->offset = parms.getOffset();
    myType = SDF_BOUNDED;
    if (s->mode == GU_SDFParms::IMPLICIT_SPHERE)
    {
        // The sphere is centred on the box and reaches the farthest point, so it encloses all
        // points. It need not be the smallest sphere that does.
        for (int i = 0; i < gdp.getNumPoints(); ++i)
            s->radius = std::max(s->radius, distance(UT_Vector3(gdp.points()(i)->getPos()), s->centre));
    }
    else if (s->mode == GU_SDFParms::IMPLICIT_PLANE)
    {
        myType = SDF_UNBOUNDED;
        // The first face with at least three vertices and a usable normal gives the plane. If
        // there is none, the plane stays at the box centre, facing up the y axis.
        for (int i = 0; i < gdp.getNumPrimitives(); ++i)
        {
            const GEO_Primitive *prim = gdp.primitives()(i);
            if (!(prim->getPrimitiveId() & GEOPRIMFACE) || prim->getVertexCount() < 3)
                continue;
            const UT_Vector3 n = prim->computeNormal();
            if (n.length2() > 0)
            {
                s->normal = n;
                s->centre = prim->getBaryCenter();
                break;
            }
        }
    }
    myShape = std::move(s);
    return true;
}

// Takes the size of each distance from the closest surface point and its sign from rays shot along
// the three axes. The two are computed separately and joined only when the voxels are written.
bool GU_SDF::buildFromMesh(const GU_Detail &gdp, const GU_SDFParms &parms)
{
    GU_RayIntersect rays(&gdp);
    // Open polygons and curves can be found by closest-point queries but not hit by rays, so they
    // alone could give distances but no inside.
    if (!rays.hasSurfaces())
        return false;
    const UT_BoundingBox gbox = rays.getBBox();

    int div[3];
    parms.getDivisions(div[0], div[1], div[2]);
    for (int a = 0; a < 3; ++a)
        div[a] = std::max(1, div[a]);
    UT_Vector3 lo, hi;
    if (parms.hasBBox())
    {
        UT_BoundingBox box = parms.getBBox();
        // Unless the bounds are forced, the given box is grown to hold the geometry. Forced bounds
        // may cut through it, which the scan lines below allow for.
        if (!parms.getForceBounds())
            box.enlargeBounds(gbox);
        lo = box.minvec();
        hi = box.maxvec();
    }
    else
    {
        // The geometry's box and one voxel beyond it on every side.
        const UT_Vector3 ext = gbox.maxvec() - gbox.minvec();
        const fpreal32 big = std::max(ext.x(), std::max(ext.y(), ext.z()));
        lo = gbox.minvec();
        hi = gbox.maxvec();
        for (int a = 0; a < 3; ++a)
        {
            // An axis without extent is given a tenth of the largest one, or 1 when the geometry
            // is a single point, so that voxels never have zero width.
            const fpreal32 e = ext[a] > 0 ? ext[a] : (big > 0 ? 0.1f * big : 1.0f);
            // Two of the divisions are set aside for the margins. An extent of 10 with 12
            // divisions gives v = 1 and a box 12 wide, so each voxel is 1 and the outermost layer
            // lies just beyond the geometry.
            const fpreal32 v = e / fpreal32(std::max(1, div[a] - 2));
            const fpreal32 mid = 0.5f * (lo[a] + hi[a]);
            lo[a] = mid - 0.5f * e - v;
            hi[a] = mid + 0.5f * e + v;
        }
    }
    // Checked before the per-voxel vectors below are allocated.
    if (int64(div[0]) * div[1] * div[2] > theMaxVoxels)
    {
        UTaddError("Common", UT_CE_MESSAGE, "signed-distance field: too many voxels");
        return false;
    }
    setBox(lo, hi - lo, div[0], div[1], div[2]);
    const int nx = myDiv[0], ny = myDiv[1], nz = myDiv[2];
    const int64 nvox = int64(nx) * ny * nz;
    auto centre = [&](int x, int y, int z) {
        return UT_Vector3(myOrig.x() + (fpreal32(x) + 0.5f) * myVoxelSize.x(),
                          myOrig.y() + (fpreal32(y) + 0.5f) * myVoxelSize.y(),
                          myOrig.z() + (fpreal32(z) + 0.5f) * myVoxelSize.z());
    };

    // Unsigned distances, by rows.
    std::vector<fpreal32> dist(static_cast<size_t>(nvox));
    // A row is a line of voxels along x, numbered z * ny + y. Every row starts its own search
    // bound, so the result does not depend on how rows are split among jobs.
    parallelRange(ny * nz, [&](int s, int e) {
        for (int row = s; row < e; ++row)
        {
            const int y = row % ny, z = row / ny;
            // Along a row each distance is at most the last one plus a
            // voxel, which bounds the search.
            fpreal32 last = -1;
            for (int x = 0; x < nx; ++x)
            {
                // The first voxel of a row searches without a real limit. Later ones allow
                // slightly more than one voxel over the last distance, so rounding does not shut
                // out the closest point.
                GU_MinInfo mi(last < 0 ? 1e18 : double(last) + 1.001 * myVoxelSize.x() + 1e-6);
                // If the bounded search still finds nothing, the info is reset and the search
                // repeated without the row's bound.
                if (!rays.minimumPoint(centre(x, y, z), mi))
                {
                    mi.init();
                    rays.minimumPoint(centre(x, y, z), mi);
                }
                dist[size_t((int64(z) * ny + y) * nx + x)] = last = mi.myDist;
            }
        }
    });

    // Inside votes from scan lines along each axis.
    std::vector<unsigned char> votes(static_cast<size_t>(nvox), 0);
    const int res[3] = {nx, ny, nz};
    // Hits closer together than this count as one crossing, for example where a ray meets the
    // shared edge of two triangles. A tolerance of 0.001 in a box with a diagonal of 10 merges
    // hits within 0.01.
    const fpreal32 dedup = parms.getTol() * mySize.length();
    const bool laser = parms.getLaserScan();
    for (int a = 0; a < 3; ++a)
    {
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        // Rays start before both the field's box and the geometry. With forced bounds the geometry
        // can begin outside the box, and a ray starting inside it would miss crossings and turn
        // the parity around.
        const fpreal32 start = std::min(myOrig[a], gbox.minvec()[a]) - myVoxelSize[a] - 1.0f;
        parallelRange(res[b] * res[c], [&](int s, int e) {
            GU_RayInfo info(1e18, 0, GU_FIND_ALL);
            std::vector<fpreal32> ts;
            for (int line = s; line < e; ++line)
            {
                int idx[3];
                // A line's number is split into its positions on the other two axes. Each voxel
                // belongs to one line per axis, so jobs working on the same axis do not write the
                // same vote.
                idx[b] = line % res[b];
                idx[c] = line / res[b];
                idx[a] = 0;
                UT_Vector3 org = centre(idx[0], idx[1], idx[2]);
                org[a] = start;
                UT_Vector3 dir(0, 0, 0);
                dir[a] = 1;
                info.init(1e18, 0, GU_FIND_ALL);
                rays.sendRay(org, dir, info);
                ts.clear();
                // Compares each hit with the last one kept, which relies on the hits being in
                // order of increasing t.
                for (const GU_RayHit &h : info.myHits)
                    if (ts.empty() || h.t - ts.back() > dedup)
                        ts.push_back(h.t);
                if (ts.empty())
                    continue;
                size_t k = 0;
                for (int i = 0; i < res[a]; ++i)
                {
                    idx[a] = i;
                    const fpreal32 t = centre(idx[0], idx[1], idx[2])[a] - start;
                    // k is the number of crossings before this voxel's centre. It carries over
                    // from voxel to voxel, as t only grows along the line.
                    while (k < ts.size() && ts[k] < t)
                        ++k;
                    // With crossings at 2, 5, 7 and 9, a centre at 3 has k = 1 and is inside
                    // either way. A centre at 6 has k = 2: outside by parity, but inside for a
                    // laser scan, which fills everything between the first and last crossing.
                    const bool inside = laser ? (k > 0 && k < ts.size()) : (k % 2 == 1);
                    if (inside)
                        ++votes[size_t((int64(idx[2]) * ny + idx[1]) * nx + idx[0])];
                }
            }
        });
    }
    std::vector<char> inside(static_cast<size_t>(nvox));
    // Two of the three axes must agree, so a bad count along a single line cannot turn a voxel
    // around by itself.
    for (size_t i = 0; i < inside.size(); ++i)
        inside[i] = votes[i] >= 2;
    if (parms.getFixSigns())
    {
        // Changes go to a copy while the tests read the original votes, so the outcome does not
        // depend on the order in which voxels are visited.
        std::vector<char> fixed = inside;
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                {
                    const size_t i = size_t((int64(z) * ny + y) * nx + x);
                    const int nb[6][3] = {{x - 1, y, z}, {x + 1, y, z}, {x, y - 1, z},
                                          {x, y + 1, z}, {x, y, z - 1}, {x, y, z + 1}};
                    int same = 0, count = 0;
                    for (const auto &q : nb)
                    {
                        // Neighbours beyond the grid are not counted, so a corner voxel is judged
                        // by three. A grid of a single voxel has none and keeps its sign.
                        if (q[0] < 0 || q[1] < 0 || q[2] < 0 || q[0] >= nx || q[1] >= ny || q[2] >= nz)
                            continue;
                        ++count;
                        same += inside[size_t((int64(q[2]) * ny + q[1]) * nx + q[0])] == inside[i];
                    }
                    // Only a voxel that disagrees with all its neighbours is flipped; a pair of
                    // adjoining odd voxels stays.
                    if (count > 0 && same == 0)
                        fixed[i] = !inside[i];
                }
        inside.swap(fixed);
    }

    const fpreal32 sign = parms.getInvert() ? -1.0f : 1.0f;
    const fpreal32 offset = parms.getOffset();
    myVoxels.reset(new UT_VoxelArrayF);
    myVoxels->setBorder(UT_VOXELBORDER_STREAK, 0);
    myVoxels->size(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
            {
                const size_t i = size_t((int64(z) * ny + y) * nx + x);
                // The offset is taken off after the inversion. A distance of 0.3 with offset 0.1
                // stores 0.2, moving the surface out by 0.1; inverted, it stores -0.4, so a
                // positive offset grows whichever side is inside.
                const fpreal32 d = inside[i] ? -dist[i] : dist[i];
                myVoxels->setValue(x, y, z, sign * d - offset);
            }
    myType = SDF_GRID;
    return true;
}

bool GU_SDF::buildFromVolumePrim(const GU_Detail &gdp, const GU_SDFParms &parms)
{
    // The first volume primitive, sampled at its own resolution over the
    // box it fills in the detail's space.
    const GEO_PrimVolume *prim = nullptr;
    // The search stops at the first volume; later ones are ignored.
    for (int i = 0; i < gdp.getNumPrimitives() && !prim; ++i)
        if (gdp.primitives()(i)->getPrimitiveId() == GEOPRIMVOLUME)
            prim = static_cast<const GEO_PrimVolume *>(gdp.primitives()(i));
    if (!prim || prim->getNumVoxels() <= 0)
        return false;
    if (prim->getNumVoxels() > theMaxVoxels)
    {
        UTaddError("Common", UT_CE_MESSAGE, "signed-distance field: too many voxels");
        return false;
    }
    int res[3];
    prim->getRes(res[0], res[1], res[2]);
    UT_BoundingBox box;
    // The three bits of c pick a corner of the volume's local cube from -1 to 1. Taking all eight
    // gives a box that encloses the volume even when its transform rotates it.
    for (int c = 0; c < 8; ++c)
        box.enlargeBounds(prim->localToWorld(UT_Vector3((c & 1) ? 1.0f : -1.0f, (c & 2) ? 1.0f : -1.0f,
                                                        (c & 4) ? 1.0f : -1.0f)));
    UT_VoxelArrayF vol;
    vol.size(res[0], res[1], res[2]);
    const UT_Vector3 lo = box.minvec(), size = box.maxvec() - box.minvec();
    for (int z = 0; z < res[2]; ++z)
        for (int y = 0; y < res[1]; ++y)
            for (int x = 0; x < res[0]; ++x)
                vol.setValue(x, y, z,
                             prim->getValue(lo + size * UT_Vector3((x + 0.5f) / fpreal32(res[0]),
                                                                   (y + 0.5f) / fpreal32(res[1]),
                                                                   (z + 0.5f) / fpreal32(res[2]))));
    // The copy keeps the other settings, such as inversion and offset, but swaps in the sampled
    // values and their box. It points at the local vol, which buildFromVolume reads before this
    // method returns.
    GU_SDFParms p = parms;
    p.setVolume(&vol);
    p.setBBox(box);
    return buildFromVolume(p);
}

bool GU_SDF::buildFromMetaballs(const GU_Detail &gdp, const GU_SDFParms &parms)
{
    // The summed field of the metaballs, its surface where it reaches 1:
    // 1 - field sampled over the balls' reach, then turned into distances.
    std::unique_ptr<GEO_MetaExpression> expr(gdp.getMetaExpression());
    if (!expr || expr->entries() == 0)
        return false;
    UT_BoundingBox box;
    for (int i = 0; i < gdp.getNumPrimitives(); ++i)
    {
        const GEO_Primitive *prim = gdp.primitives()(i);
        if (prim->getPrimitiveId() != GEOPRIMMETABALL)
            continue;
        const GEO_PrimMetaBall *ball = static_cast<const GEO_PrimMetaBall *>(prim);
        // the kernel reaches the unit sphere through the ball's transform
        const UT_Matrix3 &m = ball->getTransform();
        const UT_Vector3 c = ball->getCenter();
        for (int a = 0; a < 3; ++a)
        {
            // Sums the sizes of the entries that feed world axis a, which bounds the transformed
            // unit cube and with it the sphere. A scale of 2 gives 2; a 45 degree turn gives about
            // 1.41 where the sphere needs 1, so the box may be loose but never too small.
            const fpreal32 r = std::fabs(m(0, a)) + std::fabs(m(1, a)) + std::fabs(m(2, a));
            UT_Vector3 lo = c, hi = c;
            lo[a] -= r;
            hi[a] += r;
            box.enlargeBounds(lo);
            box.enlargeBounds(hi);
        }
    }
    int div[3];
    parms.getDivisions(div[0], div[1], div[2]);
    for (int &d : div)
        d = std::max(d, 1);
    if (int64(div[0]) * div[1] * div[2] > theMaxVoxels)
    {
        UTaddError("Common", UT_CE_MESSAGE, "signed-distance field: too many voxels");
        return false;
    }
    // one voxel beyond the reach on every side, so the outermost voxels
    // read outside
    const UT_Vector3 size0 = box.maxvec() - box.minvec();
    UT_Vector3 pad;
    // A reach of 8 with 10 divisions gives a pad of 1 and a box 10 wide, so the outer layer is
    // exactly the margin. With one or two divisions there is no layer to set aside, and the box is
    // padded by its full size.
    for (int a = 0; a < 3; ++a)
        pad[a] = div[a] > 2 ? size0[a] / fpreal32(div[a] - 2) : size0[a];
    box = UT_BoundingBox(box.minvec() - pad, box.maxvec() + pad);
    const UT_Vector3 lo = box.minvec(), size = box.maxvec() - box.minvec();
    std::vector<fpreal32> values(size_t(div[0]) * size_t(div[1]) * size_t(div[2]));
    // Each job fills its own rows of a plain vector, and the voxel array is filled from it
    // afterwards on one thread. A density of 1.5 becomes -0.5, inside; no density becomes 1,
    // outside.
    parallelRange(div[1] * div[2], [&](int s, int e) {
        for (int row = s; row < e; ++row)
        {
            const int y = row % div[1], z = row / div[1];
            for (int x = 0; x < div[0]; ++x)
                values[size_t(row) * size_t(div[0]) + size_t(x)] =
                    1 - expr->density(lo + size * UT_Vector3((x + 0.5f) / fpreal32(div[0]),
                                                             (y + 0.5f) / fpreal32(div[1]),
                                                             (z + 0.5f) / fpreal32(div[2])));
        }
    });
    UT_VoxelArrayF vol;
    vol.size(div[0], div[1], div[2]);
    for (int z = 0; z < div[2]; ++z)
        for (int y = 0; y < div[1]; ++y)
            for (int x = 0; x < div[0]; ++x)
                vol.setValue(x, y, z, values[(size_t(z) * size_t(div[1]) + size_t(y)) * size_t(div[0]) + size_t(x)]);
    GU_SDFParms p = parms;
    p.setVolume(&vol);
    p.setBBox(box);
    return buildFromVolume(p);
}

// Uses only where the values change sign and in what proportion, so a volume with all values
// scaled by 10 gives the same field. Negative input is inside. The resolution is the volume's own,
// not the divisions in parms, and the box defaults to the unit cube.
bool GU_SDF::buildFromVolume(const GU_SDFParms &parms)
{
    const UT_VoxelArrayF *vol = parms.getVolume();
    if (!vol || vol->numVoxels() <= 0)
        return false;
    if (vol->numVoxels() > theMaxVoxels)
    {
        UTaddError("Common", UT_CE_MESSAGE, "signed-distance field: too many voxels");
        return false;
    }
    const int nx = vol->getXRes(), ny = vol->getYRes(), nz = vol->getZRes();
    UT_BoundingBox box = parms.hasBBox() ? parms.getBBox() : UT_BoundingBox(0, 0, 0, 1, 1, 1);
    setBox(box.minvec(), box.maxvec() - box.minvec(), nx, ny, nz);
    const size_t n = size_t(vol->numVoxels());
    auto at = [&](int x, int y, int z) { return size_t((int64(z) * ny + y) * nx + x); };
    // The values are copied out first, so the passes below read neighbours from a plain array with
    // the same layout as d.
    std::vector<fpreal32> phi(n);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                phi[at(x, y, z)] = (*vol)(x, y, z);

    // Distances next to the zero surface from the crossings on each axis.
    const fpreal32 inf = std::numeric_limits<fpreal32>::infinity();
    std::vector<fpreal32> d(n, inf);
    const int res[3] = {nx, ny, nz};
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
            {
                // Each voxel beside the surface finds its nearest crossing on every axis and takes
                // the distance to the plane through those crossings.
                const fpreal32 p = phi[at(x, y, z)];
                fpreal32 inv2 = 0;
                bool any = p == 0;
                for (int a = 0; a < 3; ++a)
                {
                    fpreal32 best = inf;
                    for (int s = -1; s <= 1; s += 2)
                    {
                        int q[3] = {x, y, z};
                        q[a] += s;
                        if (q[a] < 0 || q[a] >= res[a])
                            continue;
                        const fpreal32 pq = phi[at(q[0], q[1], q[2])];
                        // Zero counts as the positive side. The crossing is placed by linear
                        // interpolation: p = 1 and pq = -3 put it a quarter of a voxel away. The
                        // test p != pq keeps the divisor from being zero.
                        if ((p < 0) != (pq < 0) && p != pq)
                            best = std::min(best, p / (p - pq) * myVoxelSize[a]);
                    }
                    if (best < inf)
                    {
                        any = true;
                        // The plane with intercepts a, b, c lies 1 / sqrt(1/a^2 + 1/b^2 + 1/c^2)
                        // from the voxel. Crossings 3 away on x and 4 on y give 2.4. A crossing at
                        // the voxel itself makes the sum infinite, which becomes a distance of 0
                        // below.
                        inv2 += best > 0 ? 1.0f / (best * best) : inf;
                    }
                }
                if (any)
                    d[at(x, y, z)] = (p == 0 || !(inv2 < inf)) ? 0.0f : 1.0f / std::sqrt(inv2);
            }
    // Farther voxels: the distance to the nearest crossing point.
    auto centre = [&](int x, int y, int z) {
        return UT_Vector3(myOrig.x() + (fpreal32(x) + 0.5f) * myVoxelSize.x(),
                          myOrig.y() + (fpreal32(y) + 0.5f) * myVoxelSize.y(),
                          myOrig.z() + (fpreal32(z) + 0.5f) * myVoxelSize.z());
    };
    GEO_PointTree crossings;
    std::vector<UT_Vector3> cpts;
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
            {
                // Collects each crossing as a point. Only the next voxel on each axis is looked
                // at, so a pair of neighbours is not entered twice; a voxel that is exactly zero
                // adds its own centre.
                const fpreal32 p = phi[at(x, y, z)];
                const UT_Vector3 c = centre(x, y, z);
                if (p == 0)
                    cpts.push_back(c);
                for (int a = 0; a < 3; ++a)
                {
                    int q[3] = {x, y, z};
                    if (++q[a] >= res[a])
                        continue;
                    const fpreal32 pq = phi[at(q[0], q[1], q[2])];
                    if ((p < 0) != (pq < 0) && p != pq)
                    {
                        UT_Vector3 cp = c;
                        cp[a] += p / (p - pq) * myVoxelSize[a];
                        cpts.push_back(cp);
                    }
                }
            }
    // The index stored with each point is its position in cpts, which is how the nearest index
    // found below leads back to a point.
    for (size_t i = 0; i < cpts.size(); ++i)
        crossings.appendPt(cpts[i], int(i));
    // The tree has to be finished before the jobs start to query it.
    crossings.harden();
    // Without crossings there is no nearest point to index, and the distances stay infinite for
    // the far value below.
    if (!cpts.empty())
    {
        parallelRange(ny * nz, [&](int s, int e) {
            for (int row = s; row < e; ++row)
            {
                const int y = row % ny, z = row / ny;
                for (int x = 0; x < nx; ++x)
                {
                    fpreal32 &dv = d[at(x, y, z)];
                    // Voxels beside the surface keep their plane distance, which is smoother than
                    // the distance to a single crossing point.
                    if (dv < inf)
                        continue;
                    const UT_Vector3 c = centre(x, y, z);
                    dv = distance(c, cpts[size_t(crossings.findNearestIdx(c))]);
                }
            }
        });
    }

    const fpreal32 sign = parms.getInvert() ? -1.0f : 1.0f;
    const fpreal32 offset = parms.getOffset();
    // No zero surface at all: the whole box is one side, far from it.
    const fpreal32 far = mySize.length();
    myVoxels.reset(new UT_VoxelArrayF);
    myVoxels->setBorder(UT_VOXELBORDER_STREAK, 0);
    myVoxels->size(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
            {
                const size_t i = at(x, y, z);
                const fpreal32 mag = d[i] < inf ? d[i] : far;
                myVoxels->setValue(x, y, z, sign * (phi[i] < 0 ? -mag : mag) - offset);
            }
    myType = SDF_GRID;
    return true;
}

// --- Save and load ----------------------------------------------------------

bool GU_SDF::save(std::ostream &os, bool binary) const
{
    const int head[5] = {theMagic, myType, myDiv[0], myDiv[1], myDiv[2]};
    guWriteVals(os, binary, head, 5);
    const fpreal32 box[6] = {myOrig.x(), myOrig.y(), myOrig.z(), mySize.x(), mySize.y(), mySize.z()};
    guWriteVals(os, binary, box, 6);
    const int hasshape[2] = {myShape ? 1 : 0, myShape ? myShape->mode : 0};
    // Only the flag is written when there is no shape; the mode follows it only when a shape does.
    guWriteVals(os, binary, hasshape, myShape ? 2 : 1);
    if (myShape)
    {
        const Shape &s = *myShape;
        // The last two values are fixed zeros that pad the record to 14. load() reads them but
        // does not use them.
        const fpreal32 f[14] = {s.centre.x(), s.centre.y(), s.centre.z(), s.half.x(), s.half.y(),
                                s.half.z(), s.radius, s.normal.x(), s.normal.y(), s.normal.z(),
                                s.sign, s.offset, 0, 0};
        guWriteVals(os, binary, f, 14);
    }
    const int hasvox[4] = {myVoxels ? 1 : 0, myVoxels ? myVoxels->getXRes() : 0,
                           myVoxels ? myVoxels->getYRes() : 0, myVoxels ? myVoxels->getZRes() : 0};
    guWriteVals(os, binary, hasvox, myVoxels ? 4 : 1);
    if (myVoxels)
    {
        // Voxels go out one row at a time, so the buffer stays the size of a single row.
        std::vector<fpreal32> row(static_cast<size_t>(myVoxels->getXRes()));
        for (int z = 0; z < myVoxels->getZRes(); ++z)
            for (int y = 0; y < myVoxels->getYRes(); ++y)
            {
                for (int x = 0; x < myVoxels->getXRes(); ++x)
                    row[size_t(x)] = (*myVoxels)(x, y, z);
                guWriteVals(os, binary, row.data(), int64(row.size()));
            }
    }
    // Failed writes are not checked one by one; the state of the stream at the end tells of any of
    // them.
    return bool(os);
}

// Reads and checks everything into locals first and changes the field only once all of it agrees.
// After a failed load the field is as it was before, while the stream has been partly consumed.
bool GU_SDF::load(UT_IStream &is)
{
    const bool binary = is.isBinary();
    int head[5];
    if (!guReadVals(is, binary, head, 5) || head[0] != theMagic)
        return readFail("signed-distance field: not a field");
    const int kind = head[1];
    if (kind < SDF_GRID || kind > SDF_UNBOUNDED)
        return readFail("signed-distance field: unknown kind");
    for (int a = 0; a < 3; ++a)
        if (head[2 + a] < 0 || head[2 + a] > (1 << 15))
            return readFail("signed-distance field: bad divisions");
    fpreal32 box[6];
    if (!guReadVals(is, binary, box, 6))
        return readFail("signed-distance field: truncated box");
    // The last three values are the size and may be zero, for flat boxes, but not negative.
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(box[i]) || (i >= 3 && box[i] < 0))
            return readFail("signed-distance field: bad box");
    int flag;
    std::unique_ptr<Shape> shape;
    if (!guReadVals(is, binary, &flag, 1) || (flag != 0 && flag != 1))
        return readFail("signed-distance field: bad shape flag");
    if (flag)
    {
        int mode;
        fpreal32 f[14];
        if (!guReadVals(is, binary, &mode, 1) || !guReadVals(is, binary, f, 14))
            return readFail("signed-distance field: truncated shape");
        if (mode != GU_SDFParms::IMPLICIT_BOX && mode != GU_SDFParms::IMPLICIT_SPHERE &&
            mode != GU_SDFParms::IMPLICIT_PLANE)
            return readFail("signed-distance field: unknown shape");
        // The padding values are checked along with the rest, so they must be finite too.
        for (fpreal32 v : f)
            if (!std::isfinite(v))
                return readFail("signed-distance field: bad shape");
        shape.reset(new Shape);
        shape->mode = mode;
        shape->centre = UT_Vector3(f[0], f[1], f[2]);
        shape->half = UT_Vector3(f[3], f[4], f[5]);
        shape->radius = f[6];
        shape->normal = UT_Vector3(f[7], f[8], f[9]);
        // Reduced to exactly 1 or -1, whatever size the stored sign has.
        shape->sign = f[10] < 0 ? -1.0f : 1.0f;
        shape->offset = f[11];
    }
    if (!guReadVals(is, binary, &flag, 1) || (flag != 0 && flag != 1))
        return readFail("signed-distance field: bad voxel flag");
    std::unique_ptr<UT_VoxelArrayF> vox;
    if (flag)
    {
        int res[3];
        if (!guReadVals(is, binary, res, 3))
            return readFail("signed-distance field: truncated resolution");
        for (int r : res)
            if (r < 1 || r > (1 << 12))
                return readFail("signed-distance field: bad resolution");
        // Needed besides the limit per axis: three resolutions of 4096 each pass that test but
        // multiply to 2^36 voxels, far beyond 2^28.
        if (int64(res[0]) * res[1] * res[2] > theMaxVoxels)
            return readFail("signed-distance field: too many voxels");
        // Rows are read before the array is made, so a false resolution
        // cannot allocate much beyond what the stream holds.
        std::vector<fpreal32> vals;
        std::vector<fpreal32> row(static_cast<size_t>(res[0]));
        for (int64 r = 0; r < int64(res[1]) * res[2]; ++r)
        {
            if (!guReadVals(is, binary, row.data(), res[0]))
                return readFail("signed-distance field: truncated voxels");
            for (fpreal32 v : row)
                if (!std::isfinite(v))
                    return readFail("signed-distance field: bad voxel value");
            vals.insert(vals.end(), row.begin(), row.end());
        }
        vox.reset(new UT_VoxelArrayF);
        vox->setBorder(UT_VOXELBORDER_STREAK, 0);
        vox->size(res[0], res[1], res[2]);
        size_t i = 0;
        for (int z = 0; z < res[2]; ++z)
            for (int y = 0; y < res[1]; ++y)
                for (int x = 0; x < res[0]; ++x)
                    vox->setValue(x, y, z, vals[i++]);
    }
    // An empty field (never built) saves as a grid without divisions or
    // voxels.
    const bool empty = kind == SDF_GRID && !vox && !shape && !head[2] && !head[3] && !head[4];
    if (empty)
    {
        clear();
        return true;
    }
    // A grid must come with voxels, and the other kinds must come with a shape and without voxels.
    if ((kind == SDF_GRID) != bool(vox) || (kind != SDF_GRID && !shape))
        return readFail("signed-distance field: kind and contents disagree");
    // The resolution is stored twice, and the two must match because queries combine the box's
    // voxel size with the array's own resolution.
    if (vox && (vox->getXRes() != head[2] || vox->getYRes() != head[3] || vox->getZRes() != head[4]))
        return readFail("signed-distance field: divisions and voxels disagree");
    // Nothing can be rejected from here on. The contents are moved in after clear(), which would
    // otherwise free them again.
    clear();
    myType = kind;
    setBox(UT_Vector3(box[0], box[1], box[2]), UT_Vector3(box[3], box[4], box[5]), head[2], head[3],
           head[4]);
    myVoxels = std::move(vox);
    myShape = std::move(shape);
    return true;
}
