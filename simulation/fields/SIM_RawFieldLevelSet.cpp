// Level-set operations of SIM_RawField: WENO derivatives, motion along the
// normal and by curvature, reinitialisation, extrapolation.
#include "SIM_RawField.h"
#include "sim_FieldMap.h"

#include "UT_Interrupt.h"
#include "UT_JobInfo.h"
#include "UT_PriorityQueue.h"

#include <algorithm>
#include <cmath>

namespace
{
// Bounds the walk in movePtToIso, which gives up with false after this many steps, so a point that
// circles or creeps around the iso value still ends.
constexpr int theMaxIsoSteps = 1000;

bool
interrupted()
{
    return UTgetInterrupt()->opInterrupt() != 0;
}

float
smallestVoxel(const UT_Vector3 &h)
{
    return std::min(h.x(), std::min(h.y(), h.z()));
}

float
largestVoxel(const UT_Vector3 &h)
{
    return std::max(h.x(), std::max(h.y(), h.z()));
}

// One voxel waiting to be extrapolated, nearest the region first.
struct gu_sdf_qelem
{
    int x, y, z;
    float dist;
};

struct gu_sdf_compare
{
    // The order is reversed: the element with the smaller |dist| ranks as the greater one, so a
    // queue that hands out its greatest element first yields the nearest voxel.
    bool isLess(const gu_sdf_qelem &a, const gu_sdf_qelem &b) const
    {
        return std::fabs(a.dist) > std::fabs(b.dist);
    }
};

typedef UT_PriorityQueue<gu_sdf_qelem, gu_sdf_compare> gu_sdf_queue;
} // namespace

int
SIM_RawField::getMaxIsoSteps()
{
    return theMaxIsoSteps;
}

// Blends three third-order estimates (p1, p2, p3) of a derivative from five consecutive
// differences, v3 being the one next to the voxel. s1 to s3 measure how rough each sub-stencil is,
// and a rough one loses its weight. For 0, 0, 0, 1, 1 they are 0, 1.33 and 3.33, so p1 takes
// nearly all the weight and the result stays near 0 instead of smearing the jump. Equal smoothness
// leaves the weights 0.1, 0.6 and 0.3.
double
SIM_RawField::calculateHJWENO(double v1, double v2, double v3, double v4, double v5)
{
    const double p1 = v1 / 3.0 - 7.0 * v2 / 6.0 + 11.0 * v3 / 6.0;
    const double p2 = -v2 / 6.0 + 5.0 * v3 / 6.0 + v4 / 3.0;
    const double p3 = v3 / 3.0 + 5.0 * v4 / 6.0 - v5 / 6.0;
    const double s1 = 13.0 / 12.0 * (v1 - 2 * v2 + v3) * (v1 - 2 * v2 + v3) +
                      0.25 * (v1 - 4 * v2 + 3 * v3) * (v1 - 4 * v2 + 3 * v3);
    const double s2 = 13.0 / 12.0 * (v2 - 2 * v3 + v4) * (v2 - 2 * v3 + v4) +
                      0.25 * (v2 - v4) * (v2 - v4);
    const double s3 = 13.0 / 12.0 * (v3 - 2 * v4 + v5) * (v3 - 2 * v4 + v5) +
                      0.25 * (3 * v3 - 4 * v4 + v5) * (3 * v3 - 4 * v4 + v5);
    const double m = std::max(std::max(std::max(v1 * v1, v2 * v2), std::max(v3 * v3, v4 * v4)),
                              v5 * v5);
    // Scaling by the largest squared difference makes the weights independent of the units of phi.
    // The tiny constant keeps the divisions defined when all five inputs are 0; its square,
    // 1e-198, still fits a double but would vanish in a float.
    const double eps = 1e-6 * m + 1e-99;
    const double a1 = 0.1 / ((s1 + eps) * (s1 + eps));
    const double a2 = 0.6 / ((s2 + eps) * (s2 + eps));
    const double a3 = 0.3 / ((s3 + eps) * (s3 + eps));
    const double sum = a1 + a2 + a3;
    return (a1 * p1 + a2 * p2 + a3 * p3) / sum;
}

namespace
{
// The one-sided differences D(m) = (phi(m) - phi(m - 1)) / h, m in -2 .. 3,
// around a voxel along an axis, indices clamped into [0, n - 1].
void
oneSidedDifferences(const UT_VoxelArrayF &f, int n, double h, int x, int y, int z, int axis,
                    double *D)
{
    // phi[o + 3] holds the sample at offset o. Clamped indices repeat the edge sample, so
    // differences beyond the grid are 0: at index 0 the offsets -3 to 0 all read voxel 0, and D[0]
    // to D[2] vanish.
    double phi[7];
    int idx[3] = {x, y, z};
    const int centre = idx[axis];
    for (int o = -3; o <= 3; ++o)
    {
        int i = centre + o;
        i = i < 0 ? 0 : (i > n - 1 ? n - 1 : i);
        idx[axis] = i;
        phi[o + 3] = f.getValue(idx[0], idx[1], idx[2]);
    }
    for (int m = -2; m <= 3; ++m)
        D[m + 2] = (phi[m + 3] - phi[m + 2]) / h;
}
} // namespace

// The backward derivative is centred on D(0), the forward one on D(1). The forward call passes its
// differences in descending order, because its stencil is the mirror image of the backward one and
// calculateHJWENO expects the upwind end first.
double
SIM_RawField::calculateDerivative(int x, int y, int z, int axis, bool forward) const
{
    double D[6];
    oneSidedDifferences(*myField, getVoxelRes(axis), myVoxelSize[axis], x, y, z, axis, D);
    // D[m + 2] is D(m).
    if (forward)
        return calculateHJWENO(D[5], D[4], D[3], D[2], D[1]);
    return calculateHJWENO(D[0], D[1], D[2], D[3], D[4]);
}

// One explicit Euler step, phi - dt * speed * |grad phi|, written into this field. Speed and phi
// are read at this field's own voxel indices with no mapping of positions, so the three grids must
// line up.
int
SIM_RawField::moveAlongNormalPartial(const SIM_RawField *speed, const SIM_RawField *phi, float dt,
                                     const UT_JobInfo &info)
{
    UT_VoxelArrayIteratorF vit;
    getPartialRange(vit, info);
    vit.setCompressOnExit(true);
    const UT_VoxelArrayF &s = *speed->field();
    const UT_VoxelArrayF &f = *phi->field();
    for (; !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && interrupted())
            break;
        const int x = vit.x(), y = vit.y(), z = vit.z();
        const double sp = s.getValue(x, y, z);
        double len2 = 0;
        for (int a = 0; a < 3; ++a)
        {
            double D[6];
            oneSidedDifferences(f, phi->getVoxelRes(a), phi->getVoxelSize()[a], x, y, z, a, D);
            const double dp = calculateHJWENO(D[5], D[4], D[3], D[2], D[1]);
            const double dm = calculateHJWENO(D[0], D[1], D[2], D[3], D[4]);
            // Godunov's upwind choice per axis. When both slopes agree with the speed's sign,
            // information comes from behind (dm); when neither does, from ahead (dp). Where fronts
            // collide the steeper slope wins: sp = 1, dm = 0.5, dp = -2 gives -2. Where they
            // spread apart, as with dm = -1, dp = 1, the slope is 0. A zero speed falls through to
            // dp, which the product below cancels.
            double d;
            if (sp * dm > 0 && sp * dp > 0)
                d = dm;
            else if (sp * dm > 0)
                d = std::fabs(dm) > std::fabs(dp) ? dm : dp;
            else if (sp * dp > 0)
                d = 0;
            else
                d = dp;
            len2 += d * d;
        }
        vit.setValue((float)(f.getValue(x, y, z) - std::sqrt(len2) * sp * dt));
    }
    return 0;
}

void
SIM_RawField::moveAlongNormal(const SIM_RawField *speed, const SIM_RawField *phi, float dt)
{
    // The stencil reads phi up to three voxels away while this field is being written, so working
    // in place would mix old and new values.
    if (!speed || !phi || phi == this || speed == this)
        return;
    runPartial(&SIM_RawField::moveAlongNormalInvokePartial,
               std::tuple<const SIM_RawField *, const SIM_RawField *, float>(speed, phi, dt));
}

void
SIM_RawField::moveAlongNormalMidpoint(const SIM_RawField *speed, const SIM_RawField *phi,
                                      float dt)
{
    if (!speed || !phi || phi == this || speed == this)
        return;
    // Two full Euler steps, phi to temp and temp to this field, are then averaged with phi, which
    // makes the scheme second order in time. Both targets are matched to phi first because the
    // steps work index by index.
    SIM_RawField temp;
    temp.match(*phi);
    temp.moveAlongNormal(speed, phi, dt);
    match(*phi);
    moveAlongNormal(speed, &temp, dt);
    runPartial(&SIM_RawField::averageInvokePartial, std::tuple<const SIM_RawField *>(phi));
}

int
SIM_RawField::moveAlongCurvaturePartial(float b, const SIM_RawField *phi, float dt,
                                        const UT_JobInfo &info)
{
    UT_VoxelArrayIteratorF vit;
    getPartialRange(vit, info);
    vit.setCompressOnExit(true);
    const UT_VoxelArrayF &f = *phi->field();
    for (; !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && interrupted())
            break;
        const int x = vit.x(), y = vit.y(), z = vit.z();
        vit.setValue(f.getValue(x, y, z) + b * phi->getCurvatureTimesGradAtIndex(x, y, z) * dt);
    }
    return 0;
}

void
SIM_RawField::moveAlongCurvature(float b, float cfl, int minIterations, int maxIterations)
{
    // With b at 0 nothing would move, so the iteration count is not worked out.
    if (b == 0)
        return;
    const float h = smallestVoxel(myVoxelSize);
    const float L = h * h * cfl;
    double want = L == 0 ? (double)maxIterations : std::ceil(std::fabs((double)b / L));
    // Written as a negated comparison so that NaN and infinity are caught too; converting either,
    // or a value beyond int's range, to int would be undefined.
    if (!(want < 1e9))
        want = 1e9;
    int n = (int)want;
    // With limits 2 and 20, a wanted count of 50 becomes 20 and a count of 1 becomes 2. The test
    // after it also keeps b / n from dividing by zero.
    if (n > minIterations)
        n = std::min(n, maxIterations);
    else
        n = minIterations;
    if (n <= 0)
        return;
    const float bn = b / (float)n;
    SIM_RawField temp;
    temp.match(*this);
    temp.fieldNC()->setTolerance(field()->getTolerance());
    // The passes alternate between the two fields, and after each swap src is the one last
    // written. With three passes the writes go to temp, this, temp, so the result ends in temp and
    // has to be copied back.
    SIM_RawField *src = this, *dst = &temp;
    for (int i = 0; i < n; ++i)
    {
        if (interrupted())
            break;
        dst->runPartial(&SIM_RawField::moveAlongCurvatureInvokePartial,
                        std::tuple<float, const SIM_RawField *, float>(bn, src, L));
        std::swap(src, dst);
    }
    if (src == &temp)
        *myField = *temp.field();
}

// Gives v / sqrt(v² + epsilon²), a sign that passes smoothly through 0 at the surface: for epsilon
// 1, v = 1 gives 0.71 and v = 3 gives 0.95. Epsilon must not be 0, or a voxel with v = 0 would
// divide 0 by 0.
int
SIM_RawField::smearedSignPartial(const SIM_RawField *phi, float epsilon, const UT_JobInfo &info)
{
    UT_VoxelArrayIteratorF vit;
    getPartialRange(vit, info);
    vit.setCompressOnExit(true);
    const UT_VoxelArrayF &f = *phi->field();
    const float e2 = epsilon * epsilon;
    for (; !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && interrupted())
            break;
        const float v = f.getValue(vit.x(), vit.y(), vit.z());
        vit.setValue(v / std::sqrt(v * v + e2));
    }
    return 0;
}

void
SIM_RawField::reinitializeSignedDistance(int iterations)
{
    const float hmax = largestVoxel(myVoxelSize);
    // The smeared sign stays below 1 in size, so half the smallest voxel keeps each step within
    // the stencil. Corrections spread outwards from the surface by about that much per iteration,
    // so the iteration count sets how wide a band becomes a distance.
    const float dt = smallestVoxel(myVoxelSize) * 0.5f;
    SIM_RawField sign;
    // The sign is taken once, from the field as it came in, and stays fixed while the iterations
    // change this field.
    sign.match(*this);
    sign.runPartial(&SIM_RawField::smearedSignInvokePartial,
                    std::tuple<const SIM_RawField *, float>(this, hmax));
    // Heun's method on phi_t = S (1 - |grad phi|), the sign term in both
    // stages: adding it once after two stages of phi_t = -S |grad phi| lets
    // the second stage see the gradient of phi - dt S, which settles with
    // |grad phi| away from 1 and moves the surface.
    SIM_RawField moved, stage;
    moved.match(*this);
    stage.match(*this);
    for (int i = 0; i < iterations; ++i)
    {
        if (interrupted())
            break;
        // Each stage moves by -dt * S * |grad phi| and then adds dt * S, so the two cancel where
        // the gradient length is 1. The second stage starts from the first one's result, and the
        // average with this field completes the step.
        moved.moveAlongNormal(&sign, this, dt);
        stage.setScaleAdd(&moved, dt, &sign);
        moved.moveAlongNormal(&sign, &stage, dt);
        stage.setScaleAdd(&moved, dt, &sign);
        runPartial(&SIM_RawField::averageInvokePartial, std::tuple<const SIM_RawField *>(&stage));
    }
}

int
SIM_RawField::convertToHeavisidePartial(float width, const UT_JobInfo &info)
{
    // A linear ramp from 1 on the negative side to 0 on the positive side, width wide and centred
    // on 0. For width 2, v = -1 gives 1, v = 0 gives 0.5 and v = 0.5 gives 0.25. The width must be
    // positive, as it is the divisor.
    sim_mapPartial(*this, info, [width](float v) {
        const float h = (width * 0.5f - v) / width;
        return h < 0 ? 0.0f : (h > 1 ? 1.0f : h);
    });
    return 0;
}

void
SIM_RawField::convertToHeaviside(float width)
{
    runPartial(&SIM_RawField::convertToHeavisideInvokePartial, std::tuple<float>(width));
}

// Overwrites the voxels where (surface - iso) * sign is positive with values carried out from the
// rest of the field; the other voxels are kept. A maxDistance of 0 or less means no limit.
void
SIM_RawField::extrapolate(const SIM_RawField *surface, float iso, float sign, float maxDistance)
{
    if (!surface)
        return;
    auto dist = [&](const UT_Vector3 &p) { return (surface->getValue(p) - iso) * sign; };
    const bool matching = isMatching(surface);
    const UT_VoxelArrayF &sv = *surface->field();
    gu_sdf_queue queue;
    UT_VoxelArrayIteratorF vit(myField);
    int xs[8], ys[8], zs[8], count;
    UT_Vector3 p;
    for (; !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && interrupted())
            break;
        const int x = vit.x(), y = vit.y(), z = vit.z();
        float d;
        if (matching)
        {
            // On matching grids the distance is the mean over the surface voxels around this
            // sample. If even one of them lies in the region, the voxel counts as known and keeps
            // its value.
            surface->getSamplePattern(mySample, x, y, z, count, xs, ys, zs, true);
            float sum = 0;
            bool seed = true;
            for (int i = 0; i < count && seed; ++i)
            {
                const float dk = (sv.getValue(xs[i], ys[i], zs[i]) - iso) * sign;
                if (dk <= 0)
                    seed = false;
                sum += dk;
            }
            if (!seed)
                continue;
            d = sum / (float)count;
        }
        else
        {
            indexToPos(x, y, z, p);
            d = dist(p);
        }
        if (maxDistance > 0 && d > maxDistance)
            continue;
        if (d > 0)
            queue.insert(gu_sdf_qelem{x, y, z, d});
    }

    while (!queue.isEmpty())
    {
        // Taking voxels in order of growing distance means the nearer neighbours read below have
        // normally been filled already. Each voxel is queued once and never revisited.
        const gu_sdf_qelem e = queue.remove(0);
        indexToPos(e.x, e.y, e.z, p);
        float sumw = 0, sumwu = 0;
        for (int a = 0; a < 3; ++a)
        {
            UT_Vector3 q = p;
            q[a] -= myVoxelSize[a];
            const float dm = dist(q);
            q[a] = p[a] + myVoxelSize[a];
            const float dp = dist(q);
            int side = 0;
            float best = 0;
            if (e.dist > dm)
            {
                side = -1;
                best = dm;
            }
            if (e.dist > dp && (side == 0 || dp > dm))
            {
                side = 1;
                best = dp;
            }
            if (side == 0)
                continue;
            // The weight is negative because best is below e.dist, but the sign cancels in sumwu /
            // sumw. With unit voxels and e.dist 2, neighbours at distance 1 (value 10) and 1.5
            // (value 20) weigh -1 and -0.5, giving -20 / -1.5 = 13.3.
            const float w = (best - e.dist) / (myVoxelSize[a] * myVoxelSize[a]);
            int idx[3] = {e.x, e.y, e.z};
            idx[a] += side;
            sumw += w;
            sumwu += w * myField->getValue(idx[0], idx[1], idx[2]);
        }
        // No neighbour was nearer, so both sums are 0; the voxel is then written as 0 rather than
        // NaN.
        if (sumw == 0)
            sumw = 1;
        myField->setValue(e.x, e.y, e.z, sumwu / sumw);
    }
}

// Walks pos along the gradient until the field is within tolerance of iso. pos is updated as it
// goes and is not restored on failure, so a caller that needs the start must keep a copy.
bool
SIM_RawField::movePtToIso(UT_Vector3 &pos, float iso, float maxDistance, float tolerance) const
{
    const UT_Vector3 limit = myVoxelSize * 0.9f;
    float budget = maxDistance;
    for (int steps = 1; steps <= theMaxIsoSteps; ++steps)
    {
        const float r = iso - getValue(pos);
        if (std::fabs(r) < tolerance)
            return true;
        const UT_Vector3 g = getGradient(pos);
        const float glen = g.length();
        // Without a usable gradient there is no direction to go; a NaN sample also ends here,
        // since it fails the tolerance test above.
        if (glen == 0 || !std::isfinite(glen) || !std::isfinite(r))
            return false;
        // The step g * k has length |r|, the full way to iso when the field is a true distance.
        float k = r / glen;
        UT_Vector3 step = g * k;
        for (int a = 0; a < 3; ++a)
        {
            // Shrinking k rather than one component keeps the direction: with a limit of 0.9, a
            // step of (1.8, 0.9, 0) becomes (0.9, 0.45, 0).
            if (std::fabs(step[a]) > limit[a])
            {
                k = k * limit[a] / std::fabs(step[a]);
                step = g * k;
            }
        }
        pos += step;
        budget -= std::fabs(k);
        // Checked after the move, so a step that overruns the budget fails even if it lands on the
        // iso value.
        if (budget < 0)
            return false;
        if ((steps & 127) == 0 && interrupted())
            return false;
    }
    return false;
}
