#ifndef GAS_SPH_H
#define GAS_SPH_H

// Smoothed-particle sums over one particle geometry: neighbour search on a
// hashed grid of cells of the largest support, kernels 0 to 6 and the
// weighted sums the particle operators use.  One thread at a time; the
// points are filed by where they stand at initialize and must not move
// while the sampler is in use.

#include "GEO_AttributeHandle.h"
#include "UT_PtrArray.h"
#include "UT_Vector3.h"

#include <unordered_map>
#include <vector>

class GB_PointGroup;
class GEO_Point;
class GEO_PointTree;
class GU_Detail;
class UT_FloatArray;

class GAS_SPH
{
public:
    enum sphWeight : int
    {
        SPH_KERNEL_POLY6 = 0,
        SPH_KERNEL_SPIKY = 1,
        SPH_KERNEL_VISCOSITY = 2,
        SPH_KERNEL_QUADRATIC = 3,
        SPH_KERNEL_QUINTIC = 4,
        SPH_KERNEL_UNNORMALIZED = 5,
        SPH_KERNEL_CUBIC = 6
    };

    class gas_SPHGridCell
    {
    public:
        gas_SPHGridCell(int i, int j, int k, int index)
            : myI(i), myJ(j), myK(k), myIndex(index), myHomeCount(0)
        {
            myPoints.reserve(15);
            myPositions.reserve(15);
        }
        virtual ~gas_SPHGridCell() {}

        std::vector<int> myPoints;
        // The filed points' positions, beside them for the distance test.
        std::vector<UT_Vector3> myPositions;
        int myI, myJ, myK;
        int myIndex;
        int myHomeCount;
    };

    GAS_SPH();
    ~GAS_SPH();
    GAS_SPH(const GAS_SPH &) = delete;
    GAS_SPH &operator=(const GAS_SPH &) = delete;

    // Grids wider than this many cells per axis use larger cells.
    static void setMaxGridRes(int res);
    static int getMaxGridRes();

    bool initialize(const GU_Detail *gdp, bool assigntoneighbours, const GB_PointGroup *exclude,
                    float kernelscale, bool requiremassdensity);
    void findClosePoints(const UT_Vector3 &pos, UT_PtrArray<GEO_Point *> &list);
    gas_SPHGridCell *getCell(const UT_Vector3 &pos, bool create);
    gas_SPHGridCell *getCell(int i, int j, int k, bool create);
    void assignPoint(const GEO_Point *pt);
    void excludeLonePoints(bool exclude);

    double weight(double r2, double s, sphWeight k) const;
    double dweight(double r, double s, sphWeight k) const;
    double scaleddweight(double r, double s, sphWeight k) const;
    double d2weight(double r, double s, sphWeight k) const;

    float sampleF(const UT_Vector3 &pos, GEO_AttributeHandle attrib, sphWeight k,
                  float *weightsum, bool normalize, bool massdensity);
    float sampleF(const UT_Vector3 &pos, UT_FloatArray &values, sphWeight k, bool massdensity,
                  bool normalize);
    float sampleDensity(const UT_Vector3 &pos, sphWeight k, bool usemass);
    float sampleColor(const UT_Vector3 &pos, sphWeight k);
    UT_Vector3 sampleV3(const UT_Vector3 &pos, GEO_AttributeHandle attrib, sphWeight k,
                        float *weightsum, bool normalize);
    UT_Vector3 sampleVelocity(const UT_Vector3 &pos, sphWeight k, int skip);
    UT_Vector3 colorGradient(const UT_Vector3 &pos, sphWeight k);
    UT_Vector3 colorGradientUnscaled(const UT_Vector3 &pos, bool normalize);
    float colorLaplacian(const UT_Vector3 &pos, sphWeight k);
    UT_Vector3 gradient(const UT_Vector3 &pos, GEO_AttributeHandle attrib, sphWeight k,
                        UT_Vector3 *kernelsum, bool verbose);
    UT_Vector3 gradient(const UT_Vector3 &pos, GEO_AttributeHandle attrib, sphWeight k,
                        int component, UT_Vector3 *kernelsum, bool normalize);
    float laplacian(const UT_Vector3 &pos, GEO_AttributeHandle attrib, sphWeight k,
                    float *weightsum);
    UT_Vector3 laplacianV3(const UT_Vector3 &pos, GEO_AttributeHandle attrib, sphWeight k,
                           float *weightsum);
    float sampleSurfaceDensity(const UT_Vector3 &pos, GEO_AttributeHandle &radius);
    float sampleSurfaceDensity(const UT_Vector3 &pos, float radius);
    UT_Vector3 sampleSurfaceDensityGrad(const UT_Vector3 &pos, GEO_AttributeHandle &radius);
    UT_Vector3 sampleSurfaceDensityGrad(const UT_Vector3 &pos);
    bool initVelocityData(bool buildtree);

    float getGridSupport() const { return myH; }
    int getGridRes() const { return myRes; }
    int getMaxCellOccupancy() const { return myMaxCellOccupancy; }

private:
    // Offset d = x_j - pos and the derivative direction and distance.
    void derivative(const UT_Vector3 &pos, const GEO_Point *pt, UT_Vector3 &n, double &r) const;
    float pscaleOf(const GEO_Point *pt);
    float massOverDensity(const GEO_Point *pt);
    UT_Vector3 surfaceGrad(const UT_Vector3 &pos, GEO_AttributeHandle *radius);

    int myRes;
    int64 myRes2;
    UT_Vector3 myOrigin;
    float myH, myH2;
    // Cells are cubes of at least the support.
    double myCellSize;
    int myMaxCellOccupancy;
    const GU_Detail *myGdp;
    std::unordered_map<int64, int> myCellTable;
    // Cell indices by key (-1: none) when the grid is small enough to hold
    // every cell; else the table above.
    std::vector<int> myDenseCells;
    // The neighbour list of the sampling operations, kept between queries.
    UT_PtrArray<GEO_Point *> myScratch;
    std::vector<gas_SPHGridCell> myCells;
    bool myAssignToNeighbours;
    GEO_AttributeHandle myPscale, myMass, myDensity;
    std::vector<float> myCacheMass, myCacheDensity, myCachePscale;
    std::vector<UT_Vector3> myCacheVelocity;
    GEO_PointTree *myTree;
    float myKernelScale;
    std::vector<bool> myLone;
    std::vector<bool> myTaken;
};

#endif
