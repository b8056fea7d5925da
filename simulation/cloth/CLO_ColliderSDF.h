#ifndef CLO_COLLIDERSDF_H
#define CLO_COLLIDERSDF_H

// Contacts of cloth points (or triangles) with the signed-distance volume
// of an affector, sampled on the volume's own time grid.  The cloth solver
// runs the detection itself and hands the impulses it applied back to
// distributeImpulsePoint; the engine's generic pass answers each contact
// with a two-body impulse under Coulomb friction.

#include "SIM_Collider.h"
#include "SIM_Isect.h"
#include "UT_DMatrix3.h"
#include "UT_RefArray.h"
#include "UT_Vector3.h"
#include "UT_Vector3Array.h"

class GEO_Primitive;

class CLO_ColliderSDF : public SIM_Collider
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // How many collision passes a contact may take part in ("collidemaxiter").
    int getCollideMaxIter() const { return (int)getOptions().getOptionI("collidemaxiter"); }

    // Appends the contacts of [start, end] (s) (points or triangles); the
    // unit normals and velocities (m/s) are filled per cloth point.
    void getCollisions(UT_RefArray<SIM_Isect> &isects, UT_Vector3Array &normals,
                       UT_Vector3Array &velocities, SIM_Object &object, SIM_Object &affector,
                       bool points, bool starttest, const SIM_Time &start, const SIM_Time &end,
                       SIM_ImpactApplyType type) const;

    // The impulse (N s) that answers a contact at pos (m) of penetration depth (m) over start
    // to end (s), from both bodies' impulse mass matrices (1/kg) and velocities (m/s), within
    // the product of their friction coefficients.
    UT_Vector3 calcImpulse(const UT_Vector3 &pos, const UT_Vector3 &normal,
                           const SIM_Object &object, const UT_DMatrix3 &objectK,
                           const UT_Vector3 &objectVel, int ptnum, const SIM_Object &affector,
                           const UT_DMatrix3 &affectorK, const UT_Vector3 &affectorVel,
                           bool direct, fpreal32 depth, const SIM_Time &start,
                           const SIM_Time &end, int impactflags) const;
    // Computes a point contact's impulse and records it (normal and tangential parts, N s) on
    // both lists (null: none); false when there is nothing to record.
    bool addImpulsePoint(SIM_Impacts *objimpacts, SIM_Impacts *affimpacts, SIM_Object &object,
                         SIM_Object &affector, const UT_Vector3 &pos, const UT_Vector3 &normal,
                         const UT_Vector3 &pointVel, const UT_Vector3 &affectorVel, int ptnum,
                         fpreal32 depth, const SIM_Time &start, const SIM_Time &end,
                         int impactflags) const;
    // Records a given impulse (N s) at a point contact on both lists, or on the lists the apply
    // type names; false (nothing recorded) when its normal part is not positive.
    bool distributeImpulsePoint(SIM_Impacts *objimpacts, SIM_Impacts *affimpacts,
                                SIM_Object &object, SIM_Object &affector, const UT_Vector3 &pos,
                                const UT_Vector3 &normal, int ptnum, const UT_Vector3 &impulse,
                                const SIM_Time &time, int impactflags) const;
    bool distributeImpulsePoint(SIM_Object &object, SIM_Object &affector, const UT_Vector3 &pos,
                                const UT_Vector3 &normal, int ptnum, const UT_Vector3 &impulse,
                                const SIM_Time &time, int impactflags,
                                SIM_ImpactApplyType type) const;
    // The same for a contact inside a triangle, spread over its corners by the barycentric
    // weights.
    bool addImpulseTri(SIM_Impacts *objimpacts, SIM_Impacts *affimpacts, SIM_Object &object,
                       SIM_Object &affector, const UT_Vector3 &pos, const UT_Vector3 &normal,
                       const UT_Vector3 vertexNormals[3], const UT_Vector3 &contactVel,
                       const UT_Vector3 &affectorVel, const GEO_Primitive &prim,
                       const fpreal32 bary[3], fpreal32 depth, const SIM_Time &start,
                       const SIM_Time &end, int impactflags) const;

    // Grid snapping of the volume samples: t (s) down or up to a multiple of h (s), within 1e-5.
    static SIM_Time snapDown(const SIM_Time &t, double h);
    // The same upwards.
    static SIM_Time snapUp(const SIM_Time &t, double h);

protected:
    // Made by the data factory only.
    explicit CLO_ColliderSDF(const SIM_DataFactory *factory);
    ~CLO_ColliderSDF() override;

    // The engine's generic pass: each point contact answered by a two-body impulse.
    bool collideObjectsSubclass(SIM_Engine &engine, SIM_Object &object, SIM_Object &affector,
                                const SIM_Time &starttime, const SIM_Time &endtime,
                                SIM_ImpactApplyType impactapplytype,
                                int impactflags) const override;
    // The volume is sampled on its own time grid, not moved to the end of the step.
    bool getAffectorInterpolatedToEndTimeSubclass() const override { return false; }

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(CLO_ColliderSDF)
};

#endif
