#ifndef SIM_CONANCHORSPATIAL_H
#define SIM_CONANCHORSPATIAL_H

#include "SIM_ConAnchor.h"

// A positional anchor: position, velocity, world-space initialisation and
// the filters of the directions it constrains.
class SIM_ConAnchorSpatial : public SIM_ConAnchor
{
public:
    // The anchor's world position (m) and velocity (m/s) at time t (s).
    UT_Vector3 getPosition(const SIM_Time &t) const { return getPositionSubclass(t); }
    UT_Vector3 getVelocity(const SIM_Time &t) const { return getVelocitySubclass(t); }
    // Sets the options so that the anchor lies at the world position (m) on the object.
    void initParmsFromWorldSpacePosition(const UT_Vector3 &pos, const SIM_Object *object)
    {
        initParmsFromWorldSpacePositionSubclass(pos, object);
    }
    // The constrained degrees of freedom ("condof": 1 plane, 2 line, 3 point, else free) and
    // their projections at time t (s) onto the constrained and the free directions.
    int getNumConDOFs() const { return (int)getOptions().getOptionI("condof"); }
    void getConDOFFilter(UT_Matrix3 &filter, const SIM_Time &t) const;
    void getUnconDOFFilter(UT_Matrix3 &filter, const SIM_Time &t) const;

protected:
    // Made by the data factory only.
    explicit SIM_ConAnchorSpatial(const SIM_DataFactory *factory);
    ~SIM_ConAnchorSpatial() override;

    // Needs initialising while "useworldspacepos" is on; initialising turns "worldspacepos" (m)
    // into the anchor's parameters and clears it; the guide at t (s) is a shape at the position
    // showing the constrained directions.
    bool getNeedsInitSubclass() const override;
    void initAnchorSubclass(const SIM_Object *object) override;
    void buildAnchorGuideGeometrySubclass(const SIM_Options &options, const GU_DetailHandle &gdh,
                                          const SIM_Relationship &rel,
                                          const SIM_Time &t) const override;

    // The hooks of a spatial anchor: a world position (m) turned into its own parameters, its
    // position (m) at t (s), and its velocity (m/s; zero by default).
    virtual void initParmsFromWorldSpacePositionSubclass(const UT_Vector3 &pos,
                                                         const SIM_Object *object) = 0;
    virtual UT_Vector3 getPositionSubclass(const SIM_Time &t) const = 0;
    virtual UT_Vector3 getVelocitySubclass(const SIM_Time &t) const;

    // The type name casts compare.
    SIM_DECLARE_CLASSTYPE(SIM_ConAnchorSpatial)
};

#endif
