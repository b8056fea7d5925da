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
// The object's position transform and the volume of its geometry.
void wireGetSDF(const SIM_Object &object, UT_DMatrix4 &xform, const SIM_SDF *&sdf);
// The point p of segment a-b where the volume's distance d (m) is smallest, with the gradient
// there; false (outputs untouched) without a volume or when the search fails.
bool wireFindSmallestOnEdge(const UT_Vector3 &a, const UT_Vector3 &b, const GU_SDF *sdf,
                            UT_Vector3 &p, fpreal32 &d, UT_Vector3 &grad);

// Wire segments against another object's signed-distance volume.
class WIRE_ColliderSDF : public SIM_Collider
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // Appends the contacts of object's segments with affector's volume over [start, end] (s) to
    // records.
    void getCollisions(const SIM_Object &object, const SIM_Object &affector,
                       const SIM_Time &start, const SIM_Time &end,
                       UT_RefArray<SIM_Isect> &records) const
    {
        getCollisionsSubclass(object, affector, start, end, records);
    }

    // Appends one contact: a point at parameter u of the segment starting at vertex, its skin point
    // and the volume's surface point (m), the gap (m, negative inside) along the normal n; reversed
    // swaps the two sides.
    static void wireAddCollision(UT_RefArray<SIM_Isect> &records, const SIM_Object &object,
                                 const SIM_Object &affector, const SIM_Time &time, int prim,
                                 int vertex, fpreal32 u, const UT_Vector3 &skin,
                                 const UT_Vector3 &surface, fpreal32 gap, const UT_Vector3 &n,
                                 bool reversed);
    // The impulse (N s) that stops the approach of point pos (m) at velocity vel (m/s) along n,
    // with the impulse mass matrix K (1/kg) and the bounce and friction of both objects.
    static UT_Vector3 wireCalcImpulse(const UT_Vector3 &pos, const UT_Vector3 &n,
                                      const UT_Vector3 &vel, const UT_DMatrix3 &K,
                                      const SIM_Object &obj, int point, const SIM_Object &other,
                                      bool ignoreOther);
    // Records the impulse of a contact at pos (m) along n, scaled by weight, on either list given;
    // accumulated (m/s) gathers the velocity changes. False when the weight is nil or the contact
    // separates.
    static bool wireAddImpulse(SIM_Impacts *objImpacts, SIM_Impacts *affImpacts,
                               const SIM_Object &obj, const SIM_Object &aff,
                               const UT_Vector3 &pos, const UT_Vector3 &n, int point,
                               UT_Vector3 *accumulated, fpreal32 weight, const SIM_Time &time,
                               int flags);

protected:
    // Made by the data factory only.
    explicit WIRE_ColliderSDF(const SIM_DataFactory *factory);
    ~WIRE_ColliderSDF() override;

    // What getCollisions does; nothing appended without both geometries or a volume.
    virtual void getCollisionsSubclass(const SIM_Object &object, const SIM_Object &affector,
                                       const SIM_Time &start, const SIM_Time &end,
                                       UT_RefArray<SIM_Isect> &records) const;
    // The engine's pass: each contact's impulse shared by the segment's two ends by the contact's
    // parameter; false without the wire's geometry or when there was no contact.
    bool collideObjectsSubclass(SIM_Engine &engine, SIM_Object &object, SIM_Object &affector,
                                const SIM_Time &starttime, const SIM_Time &endtime,
                                SIM_ImpactApplyType impactapplytype,
                                int impactflags) const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(WIRE_ColliderSDF)
};

#endif
