#ifndef WIRE_COLLIDERSDF_H
#define WIRE_COLLIDERSDF_H

// Contacts of a wire's segments, seen as tubes of their width, with the
// signed-distance volume of another object ("Volume" of its geometry),
// blended between the volume's states at the ends of the step.  The wire
// solver takes the records; any other solver gets impulses recorded on
// the two objects through collideObjects.

#include "SIM_Collider.h"
#include "SIM_Isect.h"
#include "UT_DMatrix3.h"
#include "UT_DMatrix4.h"
#include "UT_RefArray.h"
#include "UT_Vector3.h"

class GU_SDF;
class SIM_Impacts;
class SIM_SDF;

// The object's position transform and the volume of its geometry.
void wireGetSDF(const SIM_Object &object, UT_DMatrix4 &xform, const SIM_SDF *&sdf);
bool wireFindSmallestOnEdge(const UT_Vector3 &a, const UT_Vector3 &b, const GU_SDF *sdf,
                            UT_Vector3 &p, fpreal32 &d, UT_Vector3 &grad);

class WIRE_ColliderSDF : public SIM_Collider
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    void getCollisions(const SIM_Object &object, const SIM_Object &affector,
                       const SIM_Time &start, const SIM_Time &end,
                       UT_RefArray<SIM_Isect> &records) const
    {
        getCollisionsSubclass(object, affector, start, end, records);
    }

    static void wireAddCollision(UT_RefArray<SIM_Isect> &records, const SIM_Object &object,
                                 const SIM_Object &affector, const SIM_Time &time, int prim,
                                 int vertex, fpreal32 u, const UT_Vector3 &skin,
                                 const UT_Vector3 &surface, fpreal32 gap, const UT_Vector3 &n,
                                 bool reversed);
    static UT_Vector3 wireCalcImpulse(const UT_Vector3 &pos, const UT_Vector3 &n,
                                      const UT_Vector3 &vel, const UT_DMatrix3 &K,
                                      const SIM_Object &obj, int point, const SIM_Object &other,
                                      bool ignoreOther);
    static bool wireAddImpulse(SIM_Impacts *objImpacts, SIM_Impacts *affImpacts,
                               const SIM_Object &obj, const SIM_Object &aff,
                               const UT_Vector3 &pos, const UT_Vector3 &n, int point,
                               UT_Vector3 *accumulated, fpreal32 weight, const SIM_Time &time,
                               int flags);

protected:
    explicit WIRE_ColliderSDF(const SIM_DataFactory *factory);
    ~WIRE_ColliderSDF() override;

    virtual void getCollisionsSubclass(const SIM_Object &object, const SIM_Object &affector,
                                       const SIM_Time &start, const SIM_Time &end,
                                       UT_RefArray<SIM_Isect> &records) const;
    bool collideObjectsSubclass(SIM_Engine &engine, SIM_Object &object, SIM_Object &affector,
                                const SIM_Time &starttime, const SIM_Time &endtime,
                                SIM_ImpactApplyType impactapplytype,
                                int impactflags) const override;

    SIM_DECLARE_DATATYPE(WIRE_ColliderSDF)
};

#endif
