#ifndef CLO_LIMITSTRAIN_H
#define CLO_LIMITSTRAIN_H

// Strain and strain-rate limiting of one call: corrects the velocities so
// that no edge or spring constraint stretches or compresses beyond its
// limits over the substep, and marks the edges that still do.

#include "CLO_SolverInstance.h"
#include "UT_IntArray.h"

class CLO_DiagonalMatrix;
struct clo_LimitStrainEdges;

class clo_LimitStrain
{
public:
    // What doEdge limits: the strain (length) or its rate (velocity).
    enum clols_Action
    {
        CLOLS_STRAIN = 0,
        CLOLS_STRAINRATE = 1
    };
    // An edge's vertex in each of its two faces (-1: none).
    struct EdgeInfo
    {
        // The vertex numbers of the edge's first point in its first and second face.
        int vertex0 = -1;
        int vertex1 = -1;
    };

    // Limits over the substep h (s) of positions x (m), correcting velocities v (m/s) and adding
    // the reaction to constraintForce (N); strainIters and rateIters passes at most, strainRate the
    // allowed change of length over the substep (a fraction of it), fix applies corrections (else
    // only marks), attribsforceint adds "fstretchbiphasic".  Everything is kept by reference for
    // the object's life.  edges, when given, keeps the edge data of the merged geometry from one
    // call to the next (filled by the first).
    clo_LimitStrain(CLO_GeometryHandle &handle,
                    const UT_RefArray<CLO_SolverInstance::clo_SpringCon> &springCons,
                    const UT_PtrArray<const CLO_Forces *> &forceModels,
                    const UT_FloatArray &masses, const UT_Vector2Array &materialCoords,
                    const CLO_DiagonalMatrix &dofFilter, const CLO_Vector &x, CLO_Vector &v,
                    CLO_Vector &constraintForce, double h, int strainIters, int rateIters,
                    float strainRate, bool fix, bool attribsforceint,
                    clo_LimitStrainEdges *edges = nullptr);
    // Nothing to release: everything is borrowed.
    ~clo_LimitStrain();

    // The rest length (m) of every edge and spring constraint from the material coordinates
    // (scaled by "inflate"); 0 leaves an item alone.
    void initRestLengths();
    // The strain passes, then the rate passes, then v += the corrections; false when the rate
    // could not be brought within 1.1 times its limit (the edges left are marked).
    bool doAllEdgesStrainAndRate(int &strainIterCount, int &rateIterCount);
    // Passes over every edge and spring (Jacobi or in order) until none needs a correction or
    // maxIter; iterCount the passes done; false as above.
    bool doAllEdges(int &iterCount, clols_Action action, int maxIter, bool jacobi);
    // Item k: strain (no unit) and measure (strain over its limit); 0 within limits, 1 when the
    // correction could not be distributed, 2 compressed and 3 stretched (corrected), 4 beyond
    // limits (marked in "clotherror").
    int doEdge(int k, float &strain, float &measure, clols_Action action, bool fix);
    // The two points item k joins (p1 -1 for a goal).
    void itemPoints(int k, int &p0, int &p1) const;

    // True when, with the velocities v, some edge would end the substep longer than 101 times
    // its rest length (or not finite): a stretch that is never corrected.
    bool hasExplodedEdge() const;

    // The rest lengths (m) of the edges, then the springs.
    const UT_FloatArray &getRestLengths() const { return restLengths; }

private:
    void predict();
    // The springs' rest lengths after the edges' (their lengths at the end of the substep).
    void appendSpringRestLengths();

    CLO_GeometryHandle &geometryHandle;
    const UT_PtrArray<const CLO_Forces *> &forceModels;
    const UT_FloatArray &masses;
    const UT_Vector2Array &materialCoords;
    const CLO_DiagonalMatrix &dofFilter;
    double h;
    int compressMaxOffset;
    int stretchMaxOffset;
    float strainRate;
    bool fix;
    int strainIters;
    int rateIters;
    UT_FloatArray restLengths;
    const CLO_Vector &x;
    CLO_Vector predicted;
    CLO_Vector &v;
    CLO_Vector &constraintForce;
    CLO_Vector velocityChange;
    CLO_Vector corrections;
    UT_IntArray counts;
    UT_RefArray<EdgeInfo> edgeInfos;
    const UT_RefArray<CLO_SolverInstance::clo_SpringCon> &springCons;
    UT_IntArray biphasic;
    UT_FloatArray biphasicStretch;
    UT_FloatArray biphasicCompress;
    UT_FloatArray firstEntry;
};

// What a strain-limiting call reads from the merged geometry's edges and
// primitives alone: the same for every call of one solver instance.
struct clo_LimitStrainEdges
{
    bool ready = false;
    UT_RefArray<clo_LimitStrain::EdgeInfo> edgeInfos;
    UT_FloatArray firstEntry;
    UT_FloatArray restLengths; // the edges' only
};

#endif
