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
    static const SIM_DopDescription *getDopDescription();

    static void resizeSpringAttributes(GU_Detail *gdp, GAS_SPH &sph);
    static int getAttribSize(GU_Detail *gdp, GAS_SPH &sph);
    static void createLengthAttrib(GU_Detail *gdp, int capacity);
    static void createIndexAttrib(GU_Detail *gdp, int capacity);
    static void growLengthAttrib(GU_Detail *gdp, int oldcapacity, int newcapacity);
    static void growIndexAttrib(GU_Detail *gdp, int oldcapacity, int newcapacity);
    static int getSprings(const GEO_AttributeHandle &lengths, const GEO_AttributeHandle &indices,
                          std::vector<float> &table, std::vector<int> &partners);
    // Writes the neighbours whose new rest length lies in (0, h] from slot
    // 0 on and clears the slots after them up to the old count.
    static void setSprings(GEO_AttributeHandle &lengths, GEO_AttributeHandle &indices,
                           const UT_PtrArray<GEO_Point *> &neighbours,
                           const std::vector<float> &restlengths, float h, int oldcount);

    void adjustSpringsPartial(GU_Detail *gdp, GAS_SPH *sph, float yield, float plasticity,
                              SIM_Time timestep, const UT_JobInfo &info);
    UT_INVOKE_PARTIAL(adjustSprings, std::tuple<GU_Detail *, GAS_SPH *, float, float, SIM_Time>)

protected:
    explicit GAS_AdjustElasticity(const SIM_DataFactory *factory);
    ~GAS_AdjustElasticity() override;

    bool solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                          SIM_Time timestep) override;

    SIM_DECLARE_DATATYPE(GAS_AdjustElasticity)
};

#endif
