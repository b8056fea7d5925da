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

#include <memory>
#include <unordered_map>
#include <vector>

class GAS_SPHNeighbours;
class GB_PointGroup;
class GEO_Point;
class GEO_PointTree;
class GU_Detail;
class UT_FloatArray;

class GAS_SPH
{
public:
    // The smoothing kernels (support radius h = kernel scale times the point's "pscale", in m).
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

    // One cell of the hashed grid: the points filed in it (with their positions, m), its
    // indices and how many of them live in it.
    class gas_SPHGridCell
    {
    public:
        // An empty cell at grid indices i, j, k with its index in the cell list.
        gas_SPHGridCell(int i, int j, int k, int index)
            : myI(i), myJ(j), myK(k), myIndex(index), myHomeCount(0)
        {
            myPoints.reserve(15);
            myPositions.reserve(15);
        }
        // Nothing to release beyond its lists.
        virtual ~gas_SPHGridCell() {}

        // The point numbers filed in the cell (its own and, when filing to neighbours, those of
        // the cells around).
        std::vector<int> myPoints;
        // The filed points' positions, beside them for the distance test.
        std::vector<UT_Vector3> myPositions;
        // The cell's grid indices, its index in the cell list and the number of points that
        // stand in it.
        int myI, myJ, myK;
        int myIndex;
        int myHomeCount;
    };

    // An empty sampler; initialize files the points.
    GAS_SPH();
    ~GAS_SPH();
    // Not copyable.
    GAS_SPH(const GAS_SPH &) = delete;
    GAS_SPH &operator=(const GAS_SPH &) = delete;

    // Grids wider than this many cells per axis use larger cells.
    static void setMaxGridRes(int res);
    static int getMaxGridRes();

    // Files the geometry's points (but those of exclude) on a grid of cells as wide as the
    // largest support; kernelscale scales "pscale" into the support radius (m). False without a
    // "pscale" attribute, or without "mass" and "density" when requiremassdensity.
    bool initialize(const GU_Detail *gdp, bool assigntoneighbours, const GB_PointGroup *exclude,
                    float kernelscale, bool requiremassdensity);
    // The points within the largest support of pos (m); empty outside the grid.
    void findClosePoints(const UT_Vector3 &pos, UT_PtrArray<GEO_Point *> &list);
    // The cell holding a position (m) or at grid indices, made when create is set; null outside
    // the grid (or when missing and not made).
    gas_SPHGridCell *getCell(const UT_Vector3 &pos, bool create);
    gas_SPHGridCell *getCell(int i, int j, int k, bool create);
    // Files a point in its cell (and the cells around, when filing to neighbours).
    void assignPoint(const GEO_Point *pt);
    // Marks (exclude) or clears the points that have no neighbour, which the sums then leave
    // out.
    void excludeLonePoints(bool exclude);

    // The kernel (1/m^3) at squared distance r2 (m^2) for a point of pscale s
    // (m); 0 outside the support or for a zero support.
    double weight(double r2, double s, sphWeight k) const;
    // The kernel's first radial derivative at distance r (m), the same scaled for the Laplacian
    // (poly6 only, else 0), and its second derivative; 0 outside the support.
    double dweight(double r, double s, sphWeight k) const;
    double scaleddweight(double r, double s, sphWeight k) const;
    double d2weight(double r, double s, sphWeight k) const;

    // The kernel-weighted sum of a float attribute (or of one value per point) at pos (m),
    // weighted by mass over density when massdensity, divided by the weight sum when normalize;
    // the weight sum goes to weightsum when given.
    float sampleF(const UT_Vector3 &pos, GEO_AttributeHandle attrib, sphWeight k,
                  float *weightsum, bool normalize, bool massdensity);
    float sampleF(const UT_Vector3 &pos, UT_FloatArray &values, sphWeight k, bool massdensity,
                  bool normalize);
    // The density at pos: the sum of the kernels, times each point's "mass" when usemass
    // (kg/m^3).
    float sampleDensity(const UT_Vector3 &pos, sphWeight k, bool usemass);
    // The colour field at pos: the kernels weighted by mass over density (no unit; about 1
    // inside the fluid).
    float sampleColor(const UT_Vector3 &pos, sphWeight k);
    // The weighted sum of a vector attribute at pos, as sampleF with mass over density.
    UT_Vector3 sampleV3(const UT_Vector3 &pos, GEO_AttributeHandle attrib, sphWeight k,
                        float *weightsum, bool normalize);
    // The velocity (m/s) at pos from the cached point velocities (skip: a point number left
    // out), the nearest point's without neighbours; zero without either.
    UT_Vector3 sampleVelocity(const UT_Vector3 &pos, sphWeight k, int skip);
    // The colour field's gradient at pos (1/m), with the kernel or with the unnormalised one
    // (normalize: divided by the weight sum).
    UT_Vector3 colorGradient(const UT_Vector3 &pos, sphWeight k);
    UT_Vector3 colorGradientUnscaled(const UT_Vector3 &pos, bool normalize);
    // The colour field's Laplacian at pos (1/m^2).
    float colorLaplacian(const UT_Vector3 &pos, sphWeight k);
    // The gradient of an attribute (per metre) at pos, of the whole vector or one component;
    // kernelsum receives the sum of the kernel gradients; verbose prints the neighbour count.
    UT_Vector3 gradient(const UT_Vector3 &pos, GEO_AttributeHandle attrib, sphWeight k,
                        UT_Vector3 *kernelsum, bool verbose);
    UT_Vector3 gradient(const UT_Vector3 &pos, GEO_AttributeHandle attrib, sphWeight k,
                        int component, UT_Vector3 *kernelsum, bool normalize);
    // The Laplacian of a float or vector attribute (per square metre) at pos; weightsum
    // receives the sum of the weights.
    float laplacian(const UT_Vector3 &pos, GEO_AttributeHandle attrib, sphWeight k,
                    float *weightsum);
    UT_Vector3 laplacianV3(const UT_Vector3 &pos, GEO_AttributeHandle attrib, sphWeight k,
                           float *weightsum);
    // The distance field (m, positive inside) of the particles' surface at
    // pos, each point's radius from the attribute or one radius (m); -1
    // without neighbours; and its gradient.
    float sampleSurfaceDensity(const UT_Vector3 &pos, GEO_AttributeHandle &radius);
    float sampleSurfaceDensity(const UT_Vector3 &pos, float radius);
    UT_Vector3 sampleSurfaceDensityGrad(const UT_Vector3 &pos, GEO_AttributeHandle &radius);
    UT_Vector3 sampleSurfaceDensityGrad(const UT_Vector3 &pos);
    // Caches the points' velocities (and, with buildtree, a tree for the nearest point); false
    // when the geometry has no velocity.
    bool initVelocityData(bool buildtree);

    // The largest support radius (m), the cells per axis and the most points in one cell.
    float getGridSupport() const { return myH; }
    int getGridRes() const { return myRes; }
    int getMaxCellOccupancy();

private:
    // Offset d = x_j - pos and the derivative direction and distance.
    void derivative(const UT_Vector3 &pos, const GEO_Point *pt, UT_Vector3 &n, double &r) const;
    float pscaleOf(const GEO_Point *pt);
    float massOverDensity(const GEO_Point *pt);
    UT_Vector3 surfaceGrad(const UT_Vector3 &pos, GEO_AttributeHandle *radius);
    // The point numbers within the largest support of pos, as findClosePoints lists them; valid
    // until the next query.
    // The Laplacian sum of the attribute over the neighbours of pos: add(sum, attrib, w) takes in
    // one neighbour's value with its weight w (the kernel's Laplacian times mass / density).
    template <class Sum, class Add>
    Sum laplacianSum(const UT_Vector3 &pos, GEO_AttributeHandle &attrib, sphWeight k,
                     float *weightsum, Sum sum, Add add);
    void closeRange(const UT_Vector3 &pos, const int *&begin, const int *&end);
    // Files the points in the cells on first use of the cells themselves.
    void buildGrid();
    void fileInGrid(const GEO_Point *pt);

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
    // The shared neighbours of the points as filed at initialize (none once a point is filed
    // later), the point after the last one asked about, and whether the cells are filled.
    std::shared_ptr<const GAS_SPHNeighbours> myTable;
    std::vector<int> myFound;
    int myCursor;
    bool myGridBuilt;
    bool myAnyLone;
};

#endif
