#ifndef CLO_LIMITSTRAIN_H
#define CLO_LIMITSTRAIN_H

// Strain and strain-rate limiting of one call: corrects the velocities so
// that no edge or spring constraint stretches or compresses beyond its
// limits over the substep, and marks the edges that still do.

#include "CLO_SolverInstance.h"
#include "UT_IntArray.h"

class CLO_DiagonalMatrix;

class clo_LimitStrain
{
public:
    enum clols_Action
    {
        CLOLS_STRAIN = 0,
        CLOLS_STRAINRATE = 1
    };
    struct EdgeInfo
    {
        int vertex0 = -1;
        int vertex1 = -1;
    };

    clo_LimitStrain(CLO_GeometryHandle &handle,
                    const UT_RefArray<CLO_SolverInstance::clo_SpringCon> &springCons,
                    const UT_PtrArray<const CLO_Forces *> &forceModels,
                    const UT_FloatArray &masses, const UT_Vector2Array &materialCoords,
                    const CLO_DiagonalMatrix &dofFilter, const CLO_Vector &x, CLO_Vector &v,
                    CLO_Vector &constraintForce, double h, int strainIters, int rateIters,
                    float strainRate, bool fix, bool attribsforceint);
    ~clo_LimitStrain();

    void initRestLengths();
    bool doAllEdgesStrainAndRate(int &strainIterCount, int &rateIterCount);
    bool doAllEdges(int &iterCount, clols_Action action, int maxIter, bool jacobi);
    int doEdge(int k, float &strain, float &measure, clols_Action action, bool fix);

    const UT_FloatArray &getRestLengths() const { return restLengths; }

private:
    void predict();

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

#endif
