// Point tracers, field advection and diffusion of SIM_RawField.
#include "SIM_PointVelocity.h"
#include "SIM_RawField.h"

#include "UT_Interrupt.h"
#include "UT_JobInfo.h"
#include "UT_ThreadedAlgorithm.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// A trace longer than this is cut short: no trace through a sound velocity
// field crosses a grid this many times over, and a huge velocity (or a
// degenerate step limit) would otherwise take next to forever.
constexpr int theMaxSubsteps = 1 << 14;

bool
finite3(const UT_Vector3 &v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// The substep of the remaining time for velocity v, so that no component
// of the step v * dt exceeds its limit.
void
limitStep(const UT_Vector3 &v, const UT_Vector3 &limit, float &dt, UT_Vector3 &s)
{
    s = v * dt;
    for (int a = 0; a < 3; ++a)
    {
        if (std::fabs(s[a]) > limit[a])
        {
            dt = dt * limit[a] / std::fabs(s[a]);
            s = v * dt;
        }
    }
}

// Walks pos through time (negative: backwards) in substeps: step(pos, dir,
// dt, back) shortens dt to the substep it takes, moves pos by it and sets
// back to what a collision takes back; false ends the trace where it is.
template <typename Step>
void
trace(UT_Vector3 &pos, float time, const SIM_RawField *collision, const Step &step)
{
    float dir = 1.0f;
    if (time < 0)
    {
        dir = -1.0f;
        time = -time;
    }
    if (!(time > 0))
        return;
    float remaining = time;
    for (int steps = 1; steps <= theMaxSubsteps; ++steps)
    {
        float dt = remaining;
        UT_Vector3 back;
        if (!step(pos, dir, dt, back))
            return;
        if (collision && collision->getValue(pos) > 0)
        {
            pos -= dir * back;
            return;
        }
        remaining -= dt;
        if ((steps & 127) == 0 && UTgetInterrupt()->opInterrupt())
            return;
        if (!(remaining > 0))
            return;
    }
}

template <typename Velocity>
void
traceEuler(UT_Vector3 &pos, const Velocity &velocity, float time, const UT_Vector3 &limit,
           const SIM_RawField *collision)
{
    trace(pos, time, collision, [&](UT_Vector3 &p, float dir, float &dt, UT_Vector3 &s) {
        limitStep(velocity(p), limit, dt, s);
        if (!(dt > 0) || !finite3(s))
            return false;
        p += dir * s;
        return true;
    });
}

template <typename Velocity>
void
traceMidpoint(UT_Vector3 &pos, const Velocity &velocity, float time, const UT_Vector3 &limit,
              const SIM_RawField *collision)
{
    trace(pos, time, collision, [&](UT_Vector3 &p, float dir, float &dt, UT_Vector3 &s1) {
        limitStep(velocity(p), limit, dt, s1);
        if (!(dt > 0) || !finite3(s1))
            return false;
        const UT_Vector3 p1 = p + dir * s1;
        const UT_Vector3 p2 = p1 + dir * (velocity(p1) * dt);
        if (!finite3(p2))
            return false;
        p = (p + p2) * 0.5f;
        return true;
    });
}

struct sim_FieldVelocity
{
    sim_FieldVelocity(const SIM_RawField *x, const SIM_RawField *y, const SIM_RawField *z)
        : vx(x), vy(y), vz(z)
    {
        // Components of one placement share the voxel and weights of a lookup.
        const UT_VoxelArrayF &a = *x->field(), &b = *y->field(), &c = *z->field();
        shared = x->getOrig() == y->getOrig() && x->getOrig() == z->getOrig() &&
                 x->getSize() == y->getSize() && x->getSize() == z->getSize();
        for (int i = 0; i < 3; ++i)
            shared = shared && a.getRes(i) == b.getRes(i) && a.getRes(i) == c.getRes(i);
    }
    UT_Vector3 operator()(const UT_Vector3 &p) const
    {
        int x, y, z;
        float fx, fy, fz;
        if (shared &&
            vx->field()->insideCell((p - vx->getOrig()) / vx->getSize(), x, y, z, fx, fy, fz))
            return UT_Vector3(vx->field()->lerpInside(x, y, z, fx, fy, fz),
                              vy->field()->lerpInside(x, y, z, fx, fy, fz),
                              vz->field()->lerpInside(x, y, z, fx, fy, fz));
        return UT_Vector3(vx->getValue(p), vy->getValue(p), vz->getValue(p));
    }
    const SIM_RawField *vx, *vy, *vz;
    bool shared;
};

struct sim_CallbackVelocity
{
    const SIM_PointVelocity &velocity;
    int thread;
    UT_Vector3 operator()(const UT_Vector3 &p) const { return velocity.getVelocity(p, thread); }
};

// Each voxel of vit's range of field takes source's value where trace(pos)
// moves the voxel's position; false when interrupted.
template <typename Trace>
bool
advectRange(UT_VoxelArrayIteratorF &vit, SIM_RawField &field, const SIM_RawField &source,
            const Trace &trace)
{
    vit.setCompressOnExit(true);
    UT_Vector3 p;
    for (; !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && UTgetInterrupt()->opInterrupt())
            return false;
        field.indexToPos(vit.x(), vit.y(), vit.z(), p);
        trace(p);
        vit.setValue(source.getValue(p));
    }
    return true;
}

// Job body: the job's share of field's tiles.
template <typename Trace>
void
advectVoxels(SIM_RawField &field, const SIM_RawField &source, const UT_JobInfo &info,
             const Trace &trace)
{
    UT_VoxelArrayIteratorF vit;
    field.getPartialRange(vit, info);
    advectRange(vit, field, source, trace);
}

// Runs body(state, t, info) for every tile t of field, the jobs taking one
// tile at a time so that a job the machine holds back leaves its tiles to
// the others; each job keeps one State.  A body returning false (it was
// interrupted) stops the jobs.
template <typename State, typename Body>
void
forEachTile(SIM_RawField &field, const Body &body)
{
    const int tiles = field.field()->numTiles();
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    auto job = [&](const UT_JobInfo &info) {
        State state;
        for (int t; !stop.load(std::memory_order_relaxed) &&
                    (t = next.fetch_add(1, std::memory_order_relaxed)) < tiles;)
            if (!body(state, t, info))
                stop.store(true, std::memory_order_relaxed);
    };
    if (tiles > 1)
    {
        UT_ThreadedAlgorithm *alg = UT_ThreadedAlgorithm::lockThreadedAlgorithm();
        alg->run(job, nullptr);
        UT_ThreadedAlgorithm::releaseThreadedAlgorithm(alg);
    }
    else
    {
        UT_Lock lock;
        job(UT_JobInfo(0, 1, &lock));
    }
}

// Advects every voxel of field; each voxel's value is the same whichever
// job takes it.  trace(pos, info) traces one position.
template <typename Trace>
void
advectAllVoxels(SIM_RawField &field, const SIM_RawField &source, const Trace &trace)
{
    forEachTile<UT_VoxelArrayIteratorF>(
        field, [&](UT_VoxelArrayIteratorF &vit, int t, const UT_JobInfo &info) {
            vit.setArray(field.fieldNC());
            vit.setPartialRange(t, field.field()->numTiles());
            vit.rewind();
            return advectRange(vit, field, source, [&](UT_Vector3 &p) { trace(p, info); });
        });
}

#if defined(__SSE2__)
// Voxels [x0, x1) of row (y, z) of a, all inside the grid, into dst.
void
readRow(const UT_VoxelArrayF &a, int x0, int x1, int y, int z, float *dst)
{
    const int ty = y >> 4, tz = z >> 4, ly = y & 15, lz = z & 15;
    for (int x = x0; x < x1;)
    {
        const UT_VoxelTile<float> *tile = a.getTile(x >> 4, ty, tz);
        const int lx = x & 15, n = std::min(x1 - x, tile->xres() - lx);
        if (tile->isRaw())
            std::memcpy(dst,
                        static_cast<const float *>(tile->getRawData()) +
                            (lz * tile->yres() + ly) * tile->xres() + lx,
                        sizeof(float) * (size_t)n);
        else
            for (int i = 0; i < n; ++i)
                dst[i] = (*tile)(lx + i, ly, lz);
        dst += n;
        x += n;
    }
}

inline __m128
lerp4(__m128 a, __m128 b, float w)
{
    return _mm_add_ps(_mm_mul_ps(_mm_set1_ps(1 - w), a), _mm_mul_ps(_mm_set1_ps(w), b));
}

// The blocks one job fills for each tile.
struct sim_TileBlocks
{
    std::vector<float> velocity, source, rows;
};

// advectSelf through velocity components of one placement without a
// collision field, a tile at a time: the velocities around the tile are
// copied interleaved (x, y, z, 0 per voxel) and the source voxels around it
// into blocks, so that a trace reads its eight corners without tile
// lookups and blends the three components at once.  Every voxel gets the
// bits of the point-wise trace and lookup (advect, then getValue): the
// same operations in the same order, lane by lane; voxels the blocks do
// not serve (a step cut to the voxel limit, a velocity cell or a traced
// position outside the grids) take the point-wise path itself.
class sim_TileAdvector
{
public:
    sim_TileAdvector(SIM_RawField &field, const SIM_RawField &source, const SIM_RawField *vx,
                     const SIM_RawField *vy, const SIM_RawField *vz, float time)
        : myField(field), mySource(source), myVx(vx), myVy(vy), myVz(vz), myTime(time)
    {
        myDir = time < 0 ? -1.0f : 1.0f;
        myDt = time < 0 ? -time : time;
        const UT_VoxelArrayF &out = *field.field();
        const UT_VoxelArrayF &vel = *vx->field();
        for (int a = 0; a < 3; ++a)
        {
            // Voxel centres as indexToPos gives them, and the velocity cell
            // and weight at each as insideCell finds them.
            const int n = out.getRes(a), vres = vel.getRes(a);
            myPos[a].resize((size_t)n);
            myCell[a].resize((size_t)n);
            myWeight[a].resize((size_t)n);
            for (int i = 0; i < n; ++i)
            {
                UT_Vector3 p;
                field.indexToPos(a == 0 ? i : 0, a == 1 ? i : 0, a == 2 ? i : 0, p);
                myPos[a][i] = p[a];
                const float q = (p[a] - vx->getOrig()[a]) / vx->getSize()[a];
                const float c = q * (float)vres - 0.5f;
                const bool inside = c >= 0.0f && c < (float)(vres - 1);
                myCell[a][i] = inside ? (int)c : -1;
                myWeight[a][i] = inside ? c - (float)(int)c : 0.0f;
            }
        }
    }

    // Advects tile t of the field; false when interrupted before it.
    bool tile(sim_TileBlocks &blocks, int t) const;

private:
    float pointwise(int x, int y, int z) const
    {
        UT_Vector3 p;
        myField.indexToPos(x, y, z, p);
        SIM_RawField::advect(p, myVx, myVy, myVz, myTime, nullptr);
        return mySource.getValue(p);
    }

    SIM_RawField &myField;
    const SIM_RawField &mySource;
    const SIM_RawField *myVx, *myVy, *myVz;
    float myTime, myDir, myDt;
    std::vector<float> myPos[3], myWeight[3];
    std::vector<int> myCell[3];
};

bool
sim_TileAdvector::tile(sim_TileBlocks &blocks, int t) const
{
    if (UTgetInterrupt()->opInterrupt())
        return false;
    UT_VoxelArrayF &out = *myField.fieldNC();
    const UT_VoxelArrayF &src = *mySource.field();
    UT_VoxelTile<float> *dest = out.getLinearTile(t);
    int lo[3], hi[3];
    out.linearTileToXYZ(t, lo[0], lo[1], lo[2]);
    const int tres[3] = {dest->xres(), dest->yres(), dest->zres()};
    for (int a = 0; a < 3; ++a)
    {
        lo[a] *= 16;
        hi[a] = lo[a] + tres[a];
    }

    // The velocity cells the tile's voxels read (corners up to the last
    // cell + 1), at most twice the tile across.
    int vlo[3], vn[3];
    bool velocityBlock = true;
    for (int a = 0; a < 3 && velocityBlock; ++a)
    {
        int mn = INT_MAX, mx = -1;
        for (int i = lo[a]; i < hi[a]; ++i)
            if (myCell[a][i] >= 0)
            {
                mn = std::min(mn, myCell[a][i]);
                mx = std::max(mx, myCell[a][i]);
            }
        vlo[a] = mn;
        vn[a] = mx + 2 - mn;
        velocityBlock = mx >= 0 && vn[a] <= 34;
    }
    if (!velocityBlock)
    {
        for (int z = lo[2]; z < hi[2]; ++z)
            for (int y = lo[1]; y < hi[1]; ++y)
                for (int x = lo[0]; x < hi[0]; ++x)
                    dest->setValue(x - lo[0], y - lo[1], z - lo[2], pointwise(x, y, z));
        dest->tryCompress(out.getTolerance());
        return true;
    }
    const UT_VoxelArrayF *vel[3] = {myVx->field(), myVy->field(), myVz->field()};
    blocks.velocity.resize((size_t)vn[0] * vn[1] * vn[2] * 4);
    blocks.rows.resize((size_t)vn[0] * 3);
    float *vb = blocks.velocity.data();
    for (int z = vlo[2]; z < vlo[2] + vn[2]; ++z)
        for (int y = vlo[1]; y < vlo[1] + vn[1]; ++y)
        {
            float *rows = blocks.rows.data();
            for (int c = 0; c < 3; ++c)
                readRow(*vel[c], vlo[0], vlo[0] + vn[0], y, z, rows + c * vn[0]);
            for (int x = 0; x < vn[0]; ++x, vb += 4)
            {
                vb[0] = rows[x];
                vb[1] = rows[vn[0] + x];
                vb[2] = rows[2 * vn[0] + x];
                vb[3] = 0.0f;
            }
        }

    // The source voxels of the cells a step of up to a voxel reaches.
    int slo[3], sn[3];
    for (int a = 0; a < 3; ++a)
    {
        slo[a] = std::max(0, lo[a] - 1);
        sn[a] = std::min(src.getRes(a) - 1, hi[a] + 1) - slo[a] + 1;
    }
    blocks.source.resize((size_t)sn[0] * sn[1] * sn[2]);
    float *sb = blocks.source.data();
    for (int z = slo[2]; z < slo[2] + sn[2]; ++z)
        for (int y = slo[1]; y < slo[1] + sn[1]; ++y, sb += sn[0])
            readRow(src, slo[0], slo[0] + sn[0], y, z, sb);

    const UT_Vector3 &lim = myVx->getVoxelSize();
    const __m128 limit = _mm_setr_ps(lim.x(), lim.y(), lim.z(), HUGE_VALF);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 zero = _mm_setzero_ps(), dt = _mm_set1_ps(myDt), dir = _mm_set1_ps(myDir);
    const UT_Vector3 &so = mySource.getOrig(), &ss = mySource.getSize();
    const __m128 sorig = _mm_setr_ps(so.x(), so.y(), so.z(), 0.0f);
    const __m128 ssize = _mm_setr_ps(ss.x(), ss.y(), ss.z(), 1.0f);
    const __m128 sres = _mm_setr_ps((float)src.getRes(0), (float)src.getRes(1),
                                    (float)src.getRes(2), 1.0f);
    const __m128 sresm1 = _mm_setr_ps((float)(src.getRes(0) - 1), (float)(src.getRes(1) - 1),
                                      (float)(src.getRes(2) - 1), 1.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const int vsx = 4, vsy = 4 * vn[0], vsz = 4 * vn[0] * vn[1];
    const int ssy = sn[0], ssz = sn[0] * sn[1];
    const float *vblock = blocks.velocity.data(), *sblock = blocks.source.data();
    alignas(16) float q[4], f[4];
    alignas(16) int c[4];

    for (int z = lo[2]; z < hi[2]; ++z)
    {
        const int cz = myCell[2][z];
        const float wz = myWeight[2][z];
        for (int y = lo[1]; y < hi[1]; ++y)
        {
            const int cy = myCell[1][y];
            const float wy = myWeight[1][y];
            for (int x = lo[0]; x < hi[0]; ++x)
            {
                const int cx = myCell[0][x];
                float value;
                if ((cx | cy | cz) < 0)
                    value = pointwise(x, y, z);
                else
                {
                    const float wx = myWeight[0][x];
                    const float *b =
                        vblock + (cz - vlo[2]) * vsz + (cy - vlo[1]) * vsy + (cx - vlo[0]) * vsx;
                    const __m128 x00 = lerp4(_mm_loadu_ps(b), _mm_loadu_ps(b + vsx), wx);
                    const __m128 x10 =
                        lerp4(_mm_loadu_ps(b + vsy), _mm_loadu_ps(b + vsy + vsx), wx);
                    const __m128 x01 =
                        lerp4(_mm_loadu_ps(b + vsz), _mm_loadu_ps(b + vsz + vsx), wx);
                    const __m128 x11 = lerp4(_mm_loadu_ps(b + vsz + vsy),
                                             _mm_loadu_ps(b + vsz + vsy + vsx), wx);
                    const __m128 v = lerp4(lerp4(x00, x10, wy), lerp4(x01, x11, wy), wz);
                    // One substep: not cut to the limit and finite.
                    const __m128 s = _mm_mul_ps(v, dt);
                    const int cut = _mm_movemask_ps(_mm_cmpgt_ps(_mm_and_ps(s, absMask), limit));
                    const int finite = _mm_movemask_ps(_mm_cmpeq_ps(_mm_sub_ps(s, s), zero));
                    if (cut || finite != 15)
                        value = pointwise(x, y, z);
                    else
                    {
                        const __m128 p0 = _mm_setr_ps(myPos[0][x], myPos[1][y], myPos[2][z], 0);
                        const __m128 p1 = _mm_add_ps(p0, _mm_mul_ps(s, dir));
                        const __m128 qv = _mm_sub_ps(
                            _mm_mul_ps(_mm_div_ps(_mm_sub_ps(p1, sorig), ssize), sres), half);
                        const int inside = _mm_movemask_ps(
                            _mm_and_ps(_mm_cmpge_ps(qv, zero), _mm_cmplt_ps(qv, sresm1)));
                        if ((inside & 7) != 7)
                        {
                            _mm_store_ps(q, p1);
                            value = mySource.getValue(UT_Vector3(q[0], q[1], q[2]));
                        }
                        else
                        {
                            const __m128i ci = _mm_cvttps_epi32(qv);
                            _mm_store_ps(f, _mm_sub_ps(qv, _mm_cvtepi32_ps(ci)));
                            _mm_store_si128(reinterpret_cast<__m128i *>(c), ci);
                            const int bx = c[0] - slo[0], by = c[1] - slo[1], bz = c[2] - slo[2];
                            if (bx >= 0 && by >= 0 && bz >= 0 && bx + 1 < sn[0] &&
                                by + 1 < sn[1] && bz + 1 < sn[2])
                            {
                                const float *e = sblock + bz * ssz + by * ssy + bx;
                                const float corners[8] = {e[0],
                                                          e[1],
                                                          e[ssy],
                                                          e[ssy + 1],
                                                          e[ssz],
                                                          e[ssz + 1],
                                                          e[ssz + ssy],
                                                          e[ssz + ssy + 1]};
                                value = UT_VoxelArrayF::lerp8(corners, f[0], f[1], f[2]);
                            }
                            else
                                value = src.lerpInside(c[0], c[1], c[2], f[0], f[1], f[2]);
                        }
                    }
                }
                dest->setValue(x - lo[0], y - lo[1], z - lo[2], value);
            }
        }
    }
    dest->tryCompress(out.getTolerance());
    return true;
}
#endif
} // namespace

int
SIM_RawField::getMaxAdvectSubsteps()
{
    return theMaxSubsteps;
}

void
SIM_RawField::advect(UT_Vector3 &pos, const SIM_RawField *vx, const SIM_RawField *vy,
                     const SIM_RawField *vz, float time, const SIM_RawField *collision)
{
    if (!vx || !vy || !vz)
        return;
    traceEuler(pos, sim_FieldVelocity{vx, vy, vz}, time, vx->getVoxelSize(), collision);
}

void
SIM_RawField::advect(UT_Vector3 &pos, const SIM_PointVelocity &velocity, float time,
                     float voxelSize, int thread, const SIM_RawField *collision)
{
    traceEuler(pos, sim_CallbackVelocity{velocity, thread}, time, UT_Vector3(voxelSize),
               collision);
}

void
SIM_RawField::advectMidpoint(UT_Vector3 &pos, const SIM_RawField *vx, const SIM_RawField *vy,
                             const SIM_RawField *vz, float time, const SIM_RawField *collision)
{
    if (!vx || !vy || !vz)
        return;
    traceMidpoint(pos, sim_FieldVelocity{vx, vy, vz}, time, vx->getVoxelSize(), collision);
}

void
SIM_RawField::advectMidpoint(UT_Vector3 &pos, const SIM_PointVelocity &velocity, float time,
                             float voxelSize, int thread, const SIM_RawField *collision)
{
    traceMidpoint(pos, sim_CallbackVelocity{velocity, thread}, time, UT_Vector3(voxelSize),
                  collision);
}

int
SIM_RawField::advectPartial(const SIM_RawField *source, const SIM_RawField *vx,
                            const SIM_RawField *vy, const SIM_RawField *vz, float time,
                            const SIM_RawField *collision, const UT_JobInfo &info)
{
    advectVoxels(*this, *source, info,
                 [&](UT_Vector3 &p) { advect(p, vx, vy, vz, time, collision); });
    return 0;
}

int
SIM_RawField::advect2Partial(const SIM_RawField *source, const SIM_PointVelocity *velocity,
                             float time, float voxelSize, const SIM_RawField *collision,
                             const UT_JobInfo &info)
{
    advectVoxels(*this, *source, info, [&](UT_Vector3 &p) {
        advect(p, *velocity, time, voxelSize, info.job(), collision);
    });
    return 0;
}

void
SIM_RawField::advectSelf(const SIM_RawField *vx, const SIM_RawField *vy, const SIM_RawField *vz,
                         float time, const SIM_RawField *collision)
{
    if (!vx || !vy || !vz)
        return;
    SIM_RawField *temp = new SIM_RawField;
    temp->match(*this);
    // The result replaces this field's array, which keeps its tolerance.
    temp->fieldNC()->setTolerance(field()->getTolerance());
#if defined(__SSE2__)
    if (!collision && (time < 0 || time > 0) && sim_FieldVelocity(vx, vy, vz).shared)
    {
        const sim_TileAdvector advector(*temp, *this, vx, vy, vz, time);
        forEachTile<sim_TileBlocks>(*temp, [&](sim_TileBlocks &blocks, int t, const UT_JobInfo &) {
            return advector.tile(blocks, t);
        });
    }
    else
#endif
        advectAllVoxels(*temp, *this, [&](UT_Vector3 &p, const UT_JobInfo &) {
            advect(p, vx, vy, vz, time, collision);
        });
    UT_VoxelArrayF *result = temp->fieldNC();
    temp->myField = new UT_VoxelArrayF;
    delete temp;
    replaceField(result);
}

void
SIM_RawField::advectSelf(const SIM_PointVelocity &velocity, float time, float voxelSize,
                         const SIM_RawField *collision)
{
    SIM_RawField *temp = new SIM_RawField;
    temp->match(*this);
    temp->fieldNC()->setTolerance(field()->getTolerance());
    advectAllVoxels(*temp, *this, [&](UT_Vector3 &p, const UT_JobInfo &info) {
        advect(p, velocity, time, voxelSize, info.job(), collision);
    });
    UT_VoxelArrayF *result = temp->fieldNC();
    temp->myField = new UT_VoxelArrayF;
    delete temp;
    replaceField(result);
}

void
SIM_RawField::diffuse(float rate, int iterations, const SIM_RawField *collision)
{
    UT_VoxelArrayF *copy = new UT_VoxelArrayF(*myField);
    const float a = 9.0f * rate;
    const float norm = 1.0f + 6.0f * a;
    for (int it = 0; it < iterations; ++it)
    {
        UT_VoxelArrayIteratorF vit(copy);
        vit.setCompressOnExit(true);
        for (; !vit.atEnd(); vit.advance())
        {
            if (vit.isStartOfTile() && UTgetInterrupt()->opInterrupt())
                break;
            const int x = vit.x(), y = vit.y(), z = vit.z();
            const float s = copy->getValue(x - 1, y, z) + copy->getValue(x + 1, y, z) +
                            copy->getValue(x, y - 1, z) + copy->getValue(x, y + 1, z) +
                            copy->getValue(x, y, z - 1) + copy->getValue(x, y, z + 1);
            vit.setValue(((*myField)(x, y, z) + a * s) / norm);
        }
        enforceBoundary(SIM_BOUNDARY_SAME, collision, nullptr);
    }
    replaceField(copy);
}
