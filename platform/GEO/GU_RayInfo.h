#ifndef GU_RAYINFO_H
#define GU_RAYINFO_H

#include "UT_Vector3.h"

#include <vector>

class GEO_Primitive;

// What a ray query looks for.
enum GU_RayFindType
{
    GU_FIND_CLOSEST = 0,  // the nearest hit
    GU_FIND_FURTHEST = 1, // the farthest hit
    GU_FIND_ALL = 2       // every hit, nearest first
};

// One hit: the distance along the ray (in units of the direction's
// length), the primitive, its (u, v) and its unit geometric normal.
struct GU_RayHit
{
    fpreal32 t;
    const GEO_Primitive *prim;
    fpreal32 u, v;
    UT_Vector3 nml;
};

// The settings and results of one ray query (GU_RayIntersect::sendRay).
class GU_RayInfo
{
public:
    explicit GU_RayInfo(double tmax = 1e18, double tmin = 0, int type = GU_FIND_CLOSEST,
                        double tol = 0.1)
    {
        init(tmax, tmin, type, tol);
    }

    // Sets the window [tmin, tmax], the find type and the tolerance; the
    // other settings go back to their defaults and the hits are forgotten.
    // ignoretrims is kept for callers (there are no trimmed surfaces here);
    // cull set skips hits on faces turned away from the ray.
    void init(double tmax = 1e18, double tmin = 0, int type = GU_FIND_CLOSEST, double tol = 0.1,
              int ignoretrims = 1, int cull = 0)
    {
        myTmax = fpreal32(tmax);
        myTmin = fpreal32(tmin);
        myFindType = type;
        myTol = fpreal32(tol);
        myTimeTol = 1e-5f;
        mySegmentLength = 0;
        myMaxHits = 0;
        myIgnoreTrims = ignoretrims != 0;
        myCull = cull != 0;
        reset();
    }
    void setFindType(int type) { myFindType = type; }
    int getFindType() const { return myFindType; }
    // Forgets the hits.
    void reset()
    {
        myHitCount = 0;
        myT = 0;
        myPrim = nullptr;
        myU = myV = 0;
        myNml = UT_Vector3(0, 0, 0);
        myHits.clear();
    }

    // Settings.
    fpreal32 myTmin, myTmax;
    int myFindType;
    // A ray of zero direction hits the surfaces within this distance of
    // its origin, at distance 0.
    fpreal32 myTol;
    // Deforming geometry: the ray's length over which the geometry moves
    // from its start to its end shape (0: the end shape, still), and the
    // time tolerance of that search.
    fpreal32 mySegmentLength;
    fpreal32 myTimeTol;
    // Find-all: the most hits kept (0: all).
    int myMaxHits;
    bool myIgnoreTrims;
    bool myCull;

    // Results: the hit count, the (nearest or farthest) hit, and with
    // GU_FIND_ALL every hit.
    int myHitCount;
    fpreal32 myT;
    const GEO_Primitive *myPrim;
    fpreal32 myU, myV;
    UT_Vector3 myNml;
    std::vector<GU_RayHit> myHits;
};

#endif
