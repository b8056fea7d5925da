// Point tracers, field advection and diffusion of SIM_RawField.
#include "SIM_PointVelocity.h"
#include "SIM_RawField.h"

#include "UT_Interrupt.h"
#include "UT_JobInfo.h"
#include "UT_ThreadedAlgorithm.h"

#include <atomic>
#include <cmath>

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

// Advects every voxel of field, the jobs taking one tile at a time so that
// a job the machine holds back leaves its tiles to the others; each voxel's
// value is the same whichever job takes it.  trace(pos, info) traces one
// position.
template <typename Trace>
void
advectAllVoxels(SIM_RawField &field, const SIM_RawField &source, const Trace &trace)
{
    const int tiles = field.field()->numTiles();
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    auto job = [&](const UT_JobInfo &info) {
        UT_VoxelArrayIteratorF vit(field.fieldNC());
        for (int t; !stop.load(std::memory_order_relaxed) &&
                    (t = next.fetch_add(1, std::memory_order_relaxed)) < tiles;)
        {
            vit.setPartialRange(t, tiles);
            vit.rewind();
            if (!advectRange(vit, field, source, [&](UT_Vector3 &p) { trace(p, info); }))
                stop.store(true, std::memory_order_relaxed);
        }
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

int
SIM_RawField::advectInvokePartial(const AdvectArgs &args, const UT_JobInfo &info)
{
    return advectPartial(std::get<0>(args), std::get<1>(args), std::get<2>(args),
                         std::get<3>(args), std::get<4>(args), std::get<5>(args), info);
}

int
SIM_RawField::advect2InvokePartial(const Advect2Args &args, const UT_JobInfo &info)
{
    return advect2Partial(std::get<0>(args), std::get<1>(args), std::get<2>(args),
                          std::get<3>(args), std::get<4>(args), info);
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
