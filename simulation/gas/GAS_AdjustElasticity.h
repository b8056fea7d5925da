#ifndef GAS_ADJUSTELASTICITY_H
#define GAS_ADJUSTELASTICITY_H

// Rebuilds the springs of an elastic particle geometry every step from the
// particles within each one's radius, keeps the rest lengths of springs
// that already existed and lets them creep beyond a yield band.  Creates
// and widens the two spring attributes read by GAS_Elasticity.

#include "GAS_SubSolver.h"
#include "UT_ThreadedAlgorithm.h"

#include <tuple>
#include <vector>

class GAS_SPH;
class GEO_AttributeHandle;
class GEO_Point;
class GU_Detail;
template <typename T> class UT_PtrArray;

class GAS_AdjustElasticity : public GAS_SubSolver
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Creates "springlengths" and "springindices", or widens them, to hold the most neighbours of
    // any point.
    static void resizeSpringAttributes(GU_Detail *gdp, GAS_SPH &sph);
    // The most neighbours any point has within its radius, less itself; -1 for no points.
    static int getAttribSize(GU_Detail *gdp, GAS_SPH &sph);
    // Adds "springlengths" (m) of capacity slots, each -1.0; nothing for a capacity below 1.
    static void createLengthAttrib(GU_Detail *gdp, int capacity);
    // Adds "springindices" of capacity slots, each -1; nothing for a capacity below 1.
    static void createIndexAttrib(GU_Detail *gdp, int capacity);
    // Widens "springlengths" to newcapacity slots, the new ones -1.0; nothing unless it grows.
    static void growLengthAttrib(GU_Detail *gdp, int oldcapacity, int newcapacity);
    // Widens "springindices" to newcapacity slots, the new ones -1; nothing unless it grows.
    static void growIndexAttrib(GU_Detail *gdp, int oldcapacity, int newcapacity);
    // The current point's springs, as GAS_Elasticity::getSprings reads them; the number of slots
    // read.
    static int getSprings(const GEO_AttributeHandle &lengths, const GEO_AttributeHandle &indices,
                          std::vector<float> &table, std::vector<int> &partners);
    // Writes the neighbours whose new rest length lies in (0, h] from slot
    // 0 on and clears the slots after them up to the old count.
    static void setSprings(GEO_AttributeHandle &lengths, GEO_AttributeHandle &indices,
                           const UT_PtrArray<GEO_Point *> &neighbours,
                           const std::vector<float> &restlengths, float h, int oldcount);

    // Job body: each spring's rest length (m) creeps by plasticity (1/s) beyond the yield ratio
    // over timestep (s).
    void adjustSpringsPartial(GU_Detail *gdp, GAS_SPH *sph, float yield, float plasticity,
                              SIM_Time timestep, const UT_JobInfo &info);
    // The job adapter of adjustSpringsPartial.
    UT_INVOKE_PARTIAL(adjustSprings, std::tuple<GU_Detail *, GAS_SPH *, float, float, SIM_Time>)

protected:
    // Made and destroyed by the data factory only.
    explicit GAS_AdjustElasticity(const SIM_DataFactory *factory);
    ~GAS_AdjustElasticity() override;

    // Yields and hardens the springs of "geo" over the step when "doelasticity" is on; always true.
    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(GAS_AdjustElasticity)
};

#endif
