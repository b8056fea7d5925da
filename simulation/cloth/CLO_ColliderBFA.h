#ifndef CLO_COLLIDERBFA_H
#define CLO_COLLIDERBFA_H

// Cloth against cloth (or itself): the framework's continuous triangle
// tests over the cloth triangles, answered by impulses from the features'
// relative velocity, masses and interpolation weights, with Coulomb
// friction.  Impact flags with bit 2 set ask for repulsion: features closer
// than the thickness at the start are pushed apart.  Points held by hard
// constraints and features joined by a spring get no response.

#include "CLO_SolverInstance.h"
#include "SIM_ColliderBFA.h"

#include <vector>

class CLO_DiagonalMatrix;
class CLO_GeometryHandle;
#include "UT_Matrix3.h"

class CLO_ColliderBFA : public SIM_ColliderBFA
{
public:
    typedef std::vector<std::vector<CLO_SolverInstance::clo_SpringCon>> clo_SpringLists;

    // One side of a pass: the snapshot plus where its impacts go.
    class cloDetail : public simDetail
    {
    public:
        cloDetail(const SIM_Object &object, const GU_Detail &gdp, const UT_DMatrix4 &xform,
                  const SIM_Time &start, const SIM_Time &end, SIM_Impacts *impacts,
                  const CLO_DiagonalMatrix *filter, const clo_SpringLists &springs);

        SIM_Impacts *getImpacts() const { return myImpacts; }
        void setNumImpactsArray(std::vector<int> *counts) { myCounts = counts; }
        void incNumImpacts(int pt)
        {
            if (myCounts && pt >= 0 && pt < (int)myCounts->size())
                ++(*myCounts)[(size_t)pt];
        }
        // The point's block of the hard-constraint filter; the identity
        // without a filter or for a point outside it.
        const UT_Matrix3 &getHardConstraintFilter(int pt) const;
        // The point's simulation point, -1 when it has none in the solve.
        int getSimPoint(int pt) const;
        const clo_SpringLists &getSprings() const { return mySprings; }
        bool hasMass() const { return myHasMass; }

    private:
        SIM_Impacts *myImpacts;
        std::vector<int> *myCounts;
        const CLO_DiagonalMatrix *myFilter;
        const clo_SpringLists &mySprings;
        bool myHasMass;
    };

    static const SIM_DopDescription *getDopDescription();

    bool collideClothObjects(SIM_Engine &engine, SIM_Object &object, SIM_Object &affector,
                             const SIM_Time &start, const SIM_Time &end,
                             SIM_ImpactApplyType type, int impactflags,
                             const CLO_GeometryHandle &handle, const CLO_DiagonalMatrix &filter,
                             const UT_RefArray<CLO_SolverInstance::clo_SpringCon> &springs) const;
    bool doCollideDeformable(SIM_Object &object, SIM_Object &affector, fpreal32 tol,
                             fpreal32 objectThickness, fpreal32 affectorThickness,
                             const SIM_Time &start, const SIM_Time &end, SIM_ImpactApplyType type,
                             int impactflags, const CLO_GeometryHandle *handle,
                             const CLO_DiagonalMatrix *filter,
                             const UT_RefArray<CLO_SolverInstance::clo_SpringCon> *springs) const;
    bool addImpulse(const SIM_Isect &isect, SIM_Object *object, SIM_Object *affector,
                    cloDetail &d1, cloDetail &d2, fpreal32 contactDistance,
                    int impactflags) const;
    void addImpacts(cloDetail &detail, const UT_Vector3 &pos, const UT_Vector3 &ndir,
                    const UT_Vector3 &fdir, fpreal32 a, fpreal32 b, fpreal32 c, int pt,
                    int otherObjectId, const SIM_Time &t1, const SIM_Time &t2, int flags) const;
    static fpreal32 getThickness(const SIM_Object &object);

    BV_LeafIterator *createLeafIt(const SIM_Object &object, const SIM_Time &interval,
                                  bool startOnly) const override;
    void convertLeafToPrim(const BV_LeafIterator &it, int leaf, int &prim,
                           int &secondary) const override;
    fpreal32 getLeafRadius(const BV_LeafIterator &it, int leaf) const override;
    bool getTrianglePairTests() const override { return true; }
    SIM_BVTreeBase::simBVTreeType getBVTreeType() const override
    {
        return SIM_BVTreeBase::SIM_BVTREE_KDOP26;
    }

protected:
    explicit CLO_ColliderBFA(const SIM_DataFactory *factory);
    ~CLO_ColliderBFA() override;

    bool collideObjectsSubclass(SIM_Engine &engine, SIM_Object &object, SIM_Object &affector,
                                const SIM_Time &starttime, const SIM_Time &endtime,
                                SIM_ImpactApplyType impactapplytype,
                                int impactflags) const override;

    SIM_DECLARE_DATATYPE(CLO_ColliderBFA)
};

#endif
