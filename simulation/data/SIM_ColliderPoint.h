#ifndef SIM_COLLIDERPOINT_H
#define SIM_COLLIDERPOINT_H

// Collides the points of an object, each moving on a straight segment over
// the step, with an affector's surface (ray queries) or, for an affector
// labelled "Volume", with its signed-distance volume.

#include "SIM_Collider.h"
#include "UT_Matrix4.h"

class GU_RayIntersect;
class GU_SDF;
class SIM_Geometry;
class SIM_Position;

class SIM_ColliderPoint : public SIM_Collider
{
public:
    // The contact tolerance "tol" (m) and "volumeoffset", the offset of the affector's surface
    // (m).
    fpreal32 getTolerance() const { return getOptions().getOptionF("tol"); }
    fpreal32 getVolumeOffset() const { return getOptions().getOptionF("volumeoffset"); }

    // Tests the object's points against the affector over starttime to endtime (s) by its
    // volume or by rays, recording impacts in the given lists (null: none); true when a contact
    // was found.
    bool doCollide(SIM_Object &object, SIM_Object &affector, const SIM_Time &starttime,
                   const SIM_Time &endtime, SIM_Impacts *objimpacts, SIM_Impacts *affimpacts,
                   int impactflags) const;
    // Geometry transform then position transform, inverted on request.
    void getXformFromPos(UT_DMatrix4 &xform, const SIM_Position *pos, const SIM_Geometry *geo,
                         bool invert) const;

    // The ray method.
    bool addCollisions(int objid, const SIM_Geometry &startgeo, const SIM_Geometry &endgeo,
                       const UT_DMatrix4 &objstart, const UT_DMatrix4 &objend,
                       SIM_Impacts *objimpacts, int affid, const UT_DMatrix4 &affstartinv,
                       const UT_DMatrix4 &affendinv, SIM_Impacts *affimpacts,
                       const SIM_Time &starttime, const SIM_Time &endtime,
                       const GU_RayIntersect &ray, SIM_Object &object, SIM_Object &affector,
                       int impactflags) const;
    // The volume method.
    bool addCollisions(int objid, const SIM_Geometry &startgeo, const SIM_Geometry &endgeo,
                       const SIM_Geometry &affgeo, const UT_DMatrix4 &objstart,
                       const UT_DMatrix4 &objend, SIM_Impacts *objimpacts, int affid,
                       const UT_DMatrix4 &affstartinv, const UT_DMatrix4 &affendinv,
                       const UT_DMatrix4 &affstart, const UT_DMatrix4 &affend,
                       SIM_Impacts *affimpacts, const SIM_Time &starttime,
                       const SIM_Time &endtime, const GU_SDF &sdf, SIM_Object &object,
                       SIM_Object &affector, int impactflags) const;

    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getColliderPointDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_ColliderPoint(const SIM_DataFactory *factory);
    ~SIM_ColliderPoint() override;

    // The pass of doCollide onto the impact data the apply type names.
    bool collideObjectsSubclass(SIM_Engine &engine, SIM_Object &object, SIM_Object &affector,
                                const SIM_Time &starttime, const SIM_Time &endtime,
                                SIM_ImpactApplyType impactapplytype,
                                int impactflags) const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_ColliderPoint)
};

#endif
