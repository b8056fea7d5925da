/*
 * Finds the orbit sample that suits a pushed point best and turns it into a force. Curves and
 * their vertices are added first; buildSamples then lays the samples out in a table, and
 * pointForce scans it, or walks the same samples in the same order through forEachSample when
 * there is no table. The table holds finished samples, so a change to the curves, the direction
 * flag or the angular flag needs another buildSamples. Drag, lift reach and falloff are read in
 * pointForce and take effect at once.
 */
#include "sim_VortexOrbits.h"

#include "GEO_Face.h"
#include "UT_Vector4.h"

#include <algorithm>
#include <cmath>

namespace
{
UT_Vector3
xyz(const UT_Vector4 &v)
{
    return UT_Vector3(v.x(), v.y(), v.z());
}
} // namespace

sim_VortexOrbits::sim_VortexOrbits()
    : myHaveTable(false), myHasDirection(false), myAngular(false), myDrag(1), myLiftMult(1),
      myFalloff(1)
{
}

void
sim_VortexOrbits::dropLastCurve()
{
    if (myCurves.empty())
        return;
    // The last curve's vertices are the tail of the shared array, so cutting at its first index
    // leaves the other curves' indices valid.
    myVertices.resize(size_t(myCurves.back().myFirst));
    myCurves.pop_back();
}

void
sim_VortexOrbits::interpolate(const Curve &c, const Vertex &a, const Vertex &b, fpreal32 t,
                              UT_Vector3 &center, UT_Vector3 &axis, UT_Quaternion *orient,
                              fpreal32 &radius, fpreal32 &maxdist) const
{
    const fpreal32 u = a.myU + (b.myU - a.myU) * t;
    radius = a.myRadius + (b.myRadius - a.myRadius) * t;
    maxdist = a.myMaxDist + (b.myMaxDist - a.myMaxDist) * t;
    UT_Quaternion q = a.myOrient.interpolate(b.myOrient, t, 0);
    // The axis starts as the blended orientation's local +z; a spline without its own directions
    // replaces it below with the curve's tangent.
    axis = q.rotate(UT_Vector3(0, 0, 1));
    if (c.myIsCurve)
    {
        UT_Vector4 pos;
        c.myPrim->evaluate(u, pos, 0);
        center = xyz(pos);
        if (!myHasDirection)
        {
            UT_Vector4 du;
            c.myPrim->evaluate(u, du, 1);
            axis = xyz(du);
            axis.normalize();
            if (orient)
                q.updateFromVectors(UT_Vector3(0, 0, 1), axis);
        }
    }
    else
        center = a.myPos * (1 - t) + b.myPos * t;
    if (orient)
        *orient = q;
}

// Lift and speed are blended linearly. An angular speed is converted after blending, with the
// blended radius: 90 degrees/s at radius 2 m gives about 3.14 m/s.
sim_VortexOrbits::Sample
sim_VortexOrbits::makeSample(const Curve &c, const Vertex &a, const Vertex &b, fpreal32 t) const
{
    Sample s;
    interpolate(c, a, b, t, s.myCenter, s.myAxis, nullptr, s.myRadius, s.myMaxDist);
    s.myLift = a.myLift + (b.myLift - a.myLift) * t;
    s.mySpeed = a.mySpeed + (b.mySpeed - a.mySpeed) * t;
    // degrees per second to the speed along the circle
    if (myAngular)
        s.mySpeed = s.mySpeed * 0.0174532924f * s.myRadius;
    return s;
}

template <typename F>
void
sim_VortexOrbits::forEachSample(const F &f) const
{
    for (const Curve &c : myCurves)
        for (int i = 1; i < c.myCount; ++i)
        {
            const Vertex &a = myVertices[size_t(c.myFirst + i - 1)];
            const Vertex &b = myVertices[size_t(c.myFirst + i)];
            const fpreal32 n = b.mySegN;
            // a segment of n < 1 has no samples
            if (!(n >= 1))
                continue;
            // A fractional n stops short of the end vertex: n = 2.5 gives t = 0, 0.4 and 0.8. A
            // whole n samples both ends.
            for (int64 j = 0; fpreal32(j) <= n; ++j)
                f(makeSample(c, a, b, fpreal32(j) / n));
        }
}

void
sim_VortexOrbits::buildSamples()
{
    mySamples.clear();
    myHaveTable = false;
    fpreal64 total = 0;
    for (const Curve &c : myCurves)
        for (int i = 1; i < c.myCount; ++i)
        {
            const fpreal32 n = myVertices[size_t(c.myFirst + i)].mySegN;
            // Each segment has floor(n) + 1 samples, so this sum is never too low for the reserve
            // below.
            if (n >= 1)
                total += fpreal64(n) + 1;
        }
    if (total > fpreal64(theMaxTableSamples))
        return;
    mySamples.reserve(size_t(total));
    forEachSample([this](const Sample &smp) { mySamples.push_back(smp); });
    myHaveTable = true;
}

void
sim_VortexOrbits::pointForce(const UT_Vector3 &P, const UT_Vector3 &V, fpreal32 m,
                             UT_Vector3 &F) const
{
    fpreal32 best = -1;
    bool chosen = false;
    Sample pick;
    fpreal32 picks = 0;
    UT_Vector3 pickD(0, 0, 0);
    const auto consider = [&](const Sample &smp) {
        if (!(std::fabs(smp.myRadius) > 1e-5f))
            return;
        // s is the signed height of P above the orbit's plane and rho its distance from the axis.
        const fpreal32 s = smp.myAxis.dot(P) - smp.myAxis.dot(smp.myCenter);
        const UT_Vector3 D = smp.myCenter - P;
        // rounding may leave P a hair inside the axis
        const fpreal32 rho = std::sqrt(std::max(0.0f, D.length2() - s * s));
        const fpreal32 X = rho + std::fabs(s);
        // E ranks the samples: height plus distance from the circle. With rho = 3, s = 1 and
        // radius 2, E is 2 and X is 4.
        const fpreal32 E = std::fabs(s) + std::fabs(rho - smp.myRadius);
        // Near ties go to the later sample, so the walk order affects the result.
        if (!(best < 0 || E - best <= 1e-5f))
            return;
        if (!(smp.myMaxDist < 0 || X - smp.myMaxDist <= 1e-5f))
            return;
        // Set only after both tests pass, so a sample out of reach cannot shut out a worse one
        // within reach.
        best = E;
        chosen = true;
        pick = smp;
        picks = s;
        pickD = D;
    };
    if (myHaveTable)
    {
        for (const Sample &smp : mySamples)
            consider(smp);
    }
    else
        forEachSample(consider);

    F.assign(0, 0, 0);
    if (!chosen)
        return;
    const UT_Vector3 &A = pick.myAxis;
    // As s equals -A.D, adding A * s removes the part of D along the axis; what remains points
    // from P straight to the axis.
    UT_Vector3 nhat = pickD + A * picks;
    nhat.normalize();
    UT_Vector3 w = cross(A, nhat);
    w.normalize();
    F = (w * pick.mySpeed - V) * myDrag;
    const fpreal32 c = V.dot(w);
    // The pull that keeps P on the circle, speed squared over radius: 3 m/s along w at radius 2 m
    // adds 4.5 towards the axis.
    F += nhat * (c * c / pick.myRadius);
    const fpreal32 liftr = myLiftMult * pick.myRadius;
    const fpreal32 dist = pickD.length();
    if (dist < liftr && std::fabs(pick.myLift) > 1e-5f)
    {
        // Falls from 1 at the centre to 0 at the lift's reach: distance 1 of 4 gives 0.75, or
        // 0.5625 with a falloff of 2. A falloff of 1 or less stays linear.
        fpreal32 x = std::fabs(dist / liftr - 1);
        if (myFalloff > 1)
            x = powf(x, myFalloff);
        // The lift is divided by the mass, so a massless point gets none.
        if (m != 0)
        {
            const fpreal32 k = x * pick.myLift / m;
            F += A * k;
        }
    }
}
