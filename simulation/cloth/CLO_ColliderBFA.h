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
    // Per merged point: the spring constraints that hold it.
    typedef std::vector<std::vector<CLO_SolverInstance::clo_SpringCon>> clo_SpringLists;

    // One side of a pass: the snapshot plus where its impacts go.
    class cloDetail : public simDetail
    {
    public:
        // The snapshot of object's geometry under xform over start to end (s); its impacts go to
        // impacts (null: none), hard constraints come from filter (null: none) and springs from
        // springs.
        cloDetail(const SIM_Object &object, const GU_Detail &gdp, const UT_DMatrix4 &xform,
                  const SIM_Time &start, const SIM_Time &end, SIM_Impacts *impacts,
                  const CLO_DiagonalMatrix *filter, const clo_SpringLists &springs);

        // Where this side's impacts go (null: nowhere).
        SIM_Impacts *getImpacts() const { return myImpacts; }
        // Counts the impacts given to each point in counts (null: not counted).
        void setNumImpactsArray(std::vector<int> *counts) { myCounts = counts; }
        // One more impact on point pt; nothing without counts or for a point outside them.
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
        // The spring constraints of each merged point.
        const clo_SpringLists &getSprings() const { return mySprings; }
        // Whether the geometry has a per-point "mass" attribute (kg).
        bool hasMass() const { return myHasMass; }

    private:
        SIM_Impacts *myImpacts;
        std::vector<int> *myCounts;
        const CLO_DiagonalMatrix *myFilter;
        const clo_SpringLists &mySprings;
        bool myHasMass;
    };

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Collides cloth object with affector (or itself) over start to end (s) inside a cloth solve,
    // with the solve's hard-constraint filter and springs; true when any impulse was recorded.
    bool collideClothObjects(SIM_Engine &engine, SIM_Object &object, SIM_Object &affector,
                             const SIM_Time &start, const SIM_Time &end,
                             SIM_ImpactApplyType type, int impactflags,
                             const CLO_GeometryHandle &handle, const CLO_DiagonalMatrix &filter,
                             const UT_RefArray<CLO_SolverInstance::clo_SpringCon> &springs) const;
    // The pass itself: contact within tol times the mean of both thicknesses (m); false when the
    // object has no impacts data, no contact was found or none needed an impulse.
    bool doCollideDeformable(SIM_Object &object, SIM_Object &affector, fpreal32 tol,
                             fpreal32 objectThickness, fpreal32 affectorThickness,
                             const SIM_Time &start, const SIM_Time &end, SIM_ImpactApplyType type,
                             int impactflags, const CLO_GeometryHandle *handle,
                             const CLO_DiagonalMatrix *filter,
                             const UT_RefArray<CLO_SolverInstance::clo_SpringCon> *springs) const;
    // Answers one contact of two features closer than contactDistance (m) by impulses (N s) on
    // each side that can take one; false when a feature is invalid, the features are joined by a
    // spring, neither side can move, or a repulsion needs no push.
    bool addImpulse(const SIM_Isect &isect, SIM_Object *object, SIM_Object *affector,
                    cloDetail &d1, cloDetail &d2, fpreal32 contactDistance,
                    int impactflags) const;
    // Records on one side a normal impulse a c along ndir and a friction impulse b c along fdir
    // (N s) at pos (m) for point pt, and counts it.
    void addImpacts(cloDetail &detail, const UT_Vector3 &pos, const UT_Vector3 &ndir,
                    const UT_Vector3 &fdir, fpreal32 a, fpreal32 b, fpreal32 c, int pt,
                    int otherObjectId, const SIM_Time &t1, const SIM_Time &t2, int flags) const;
    // The object's cloth "thickness" (m); 1 without cloth physical parameters.
    static fpreal32 getThickness(const SIM_Object &object);

    // The framework's hooks: the cloth triangles as leaves over interval (s), a leaf as its
    // triangle, each leaf's radius (m), triangle pairs tested and 26-sided bounding volumes.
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
    // Made by the data factory only.
    explicit CLO_ColliderBFA(const SIM_DataFactory *factory);
    ~CLO_ColliderBFA() override;

    // The engine's generic pass outside a cloth solve: no constraints, no springs.
    bool collideObjectsSubclass(SIM_Engine &engine, SIM_Object &object, SIM_Object &affector,
                                const SIM_Time &starttime, const SIM_Time &endtime,
                                SIM_ImpactApplyType impactapplytype,
                                int impactflags) const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(CLO_ColliderBFA)
};

#endif
