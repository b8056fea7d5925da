#ifndef UT_COLLIDER_H
#define UT_COLLIDER_H

#include "UT_VectorTypes.h"

// Continuous collision kernels.  Every point moves at constant velocity over
// an interval [0, h]: its position at time t is x + t v.  Times are measured
// from the start of the interval, and several times come in ascending order.
// The work is done in double precision.
class UT_Collider
{
public:
    // The times in [0, h] at which the four moving points are coplanar
    // (roots of the cubic det[x1 - x0, x2 - x0, x3 - x0](t), double roots
    // included).  times must hold 3.  Returns their count, or -1 when the
    // points stay coplanar all over the interval (also when a point
    // difference vanishes throughout).
    static int findTimes4PointsCoplanar(const UT_Vector3 *const x[4], const UT_Vector3 *const v[4],
                                        float *times, float h);

    // The times in [0, h] at which the three moving points are collinear.
    // times must hold 2.  Returns their count, or -1 when the points stay
    // collinear all over the interval.
    static int findTimes3PointsCollinear(const UT_Vector3 *const x[3], const UT_Vector3 *const v[3],
                                         float *times, float h);

    // For two points moving along one line: the time in [0, h] of their
    // closest approach, when they come within tol of each other then.
    // Returns 1 with the time, or 0.
    static int findTimes2CollinearPointsCoincident(const UT_Vector3 *const x[2],
                                                   const UT_Vector3 *const v[2], float &time,
                                                   float h, float tol);

    // The earliest time in [0, h] at which two moving points come within dc
    // of each other.  Returns 1 with the time, or 0 when they never do.
    static int collideMovingPoints(const UT_Vector3 &xp, const UT_Vector3 &xq, const UT_Vector3 &vp,
                                   const UT_Vector3 &vq, float &time, float h, float dc);

    // The earliest time in [0, h] at which the moving point p comes within dc
    // of the moving segment b0 b1.  Returns 1 with the time, or 0.
    static int collideMovingPointLine(const UT_Vector3 &xp, const UT_Vector3 &xb0,
                                      const UT_Vector3 &xb1, const UT_Vector3 &vp,
                                      const UT_Vector3 &vb0, const UT_Vector3 &vb1, float &time,
                                      float h, float dc);

    // The earliest time in [0, h] at which the moving segments a0 a1 and
    // b0 b1 come within dc of each other.  Returns 1 with the time, or 0.
    static int collideMovingLineLine(const UT_Vector3 &xa0, const UT_Vector3 &xa1,
                                     const UT_Vector3 &xb0, const UT_Vector3 &xb1,
                                     const UT_Vector3 &va0, const UT_Vector3 &va1,
                                     const UT_Vector3 &vb0, const UT_Vector3 &vb1, float &time,
                                     float h, float dc);
};

#endif
