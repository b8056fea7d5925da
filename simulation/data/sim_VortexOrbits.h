#ifndef SIM_VORTEXORBITS_H
#define SIM_VORTEXORBITS_H

// The orbits of a vortex force's curves for one evaluation: a record per
// vertex of every curve that takes part, and the orbit samples between
// them.  The records do not depend on the point pushed, so a set of points
// shares one table; every point then walks the same samples in the same
// order, which keeps the set's results equal to single evaluations.

#include "SYS_Types.h"
#include "UT_Quaternion.h"
#include "UT_Vector3.h"

#include <vector>

class GEO_Face;
class GEO_Point;

class sim_VortexOrbits
{
public:
    // One vertex of a curve.
    struct Vertex
    {
        // The point, its position (m), the curve's direction there, its unit parameter, the orbit
        // radius (m) and maximum distance (m, negative: none), the orientation, the lift (N) and
        // the orbit speed (m/s, or degrees/s for an angular vortex).
        const GEO_Point *myPt;
        UT_Vector3 myPos;
        UT_Vector3 myDir;
        fpreal32 myU;
        fpreal32 myRadius;
        fpreal32 myMaxDist;
        UT_Quaternion myOrient;
        fpreal32 myLift;
        fpreal32 mySpeed;
        // n of the segment that ends here (samples at t = j / n, j = 0..n);
        // unused for a curve's first vertex.
        fpreal32 mySegN;
    };
    // One curve: its primitive and its run of vertices.
    struct Curve
    {
        // The primitive; its vertices are myCount from myFirst on.
        const GEO_Face *myPrim;
        bool myIsCurve; // evaluated parametrically (spline curves)
        int myFirst;
        int myCount;
    };
    // One orbit sample.
    struct Sample
    {
        // Centre (m), unit axis, radius (m), maximum distance (m, negative: none), lift (N) and
        // orbit speed (m/s) of the orbit.
        UT_Vector3 myCenter;
        UT_Vector3 myAxis;
        fpreal32 myRadius;
        fpreal32 myMaxDist;
        fpreal32 myLift;
        fpreal32 mySpeed;
    };

    // No curves yet; drag, lift and falloff at 1.
    sim_VortexOrbits();

    // What the chosen sample's force reads: drag (1/s), the lift reach as a multiple of the
    // radius, the falloff exponent, and whether speeds are angular (degrees/s).
    void setForceParms(fpreal32 drag, fpreal32 liftmult, fpreal32 falloff, bool angular)
    {
        myDrag = drag;
        myLiftMult = liftmult;
        myFalloff = falloff;
        myAngular = angular;
    }
    // Whether the curves carry their own axis directions.
    void setHasDirection(bool on) { myHasDirection = on; }

    // Starts a curve of the primitive (iscurve: a spline evaluated
    // parametrically, else a polygon); its vertices follow.
    void addCurve(const GEO_Face *prim, bool iscurve) { myCurves.push_back({prim, iscurve, int(myVertices.size()), 0}); }
    // Adds a vertex to the last curve.
    void addVertex(const Vertex &v)
    {
        myVertices.push_back(v);
        ++myCurves.back().myCount;
    }
    // Drops a curve whose vertices could not all be placed.
    void dropLastCurve();

    // The curves, and a vertex by index (in range).
    const std::vector<Curve> &getCurves() const { return myCurves; }
    const Vertex &getVertex(int i) const { return myVertices[size_t(i)]; }

    // Centre (m), unit axis, orientation (only with orient), radius (m) and
    // maximum distance (m) at t (0 to 1) between two vertices of the curve.
    void interpolate(const Curve &c, const Vertex &a, const Vertex &b, fpreal32 t,
                     UT_Vector3 &center, UT_Vector3 &axis, UT_Quaternion *orient,
                     fpreal32 &radius, fpreal32 &maxdist) const;

    // Lays out the samples once when they fit the table's limit; larger
    // sets are made afresh for every point.
    void buildSamples();

    // The force of the orbit sample nearest to P (m; velocity V, m/s; mass m,
    // kg), per kg before the mass and noise are applied (N/kg); zero when no
    // sample is chosen.
    void pointForce(const UT_Vector3 &P, const UT_Vector3 &V, fpreal32 m, UT_Vector3 &F) const;

    // Samples laid out at most (about 40 MB).
    static const int64 theMaxTableSamples = 1 << 20;

private:
    // Calls f with every sample in walk order: curves, their segments, and
    // t = j / n for j = 0..n.
    template <typename F> void forEachSample(const F &f) const;
    Sample makeSample(const Curve &c, const Vertex &a, const Vertex &b, fpreal32 t) const;

    std::vector<Curve> myCurves;
    std::vector<Vertex> myVertices;
    std::vector<Sample> mySamples;
    bool myHaveTable;
    bool myHasDirection;
    bool myAngular;
    fpreal32 myDrag;
    fpreal32 myLiftMult;
    fpreal32 myFalloff;
};

#endif
