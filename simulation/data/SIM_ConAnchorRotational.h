#ifndef SIM_CONANCHORROTATIONAL_H
#define SIM_CONANCHORROTATIONAL_H

#include "SIM_ConAnchor.h"
#include "UT_Quaternion.h"

// A rotational anchor: guide position, orientation, angular velocity and
// the filters of the rotation directions it constrains (turned into world
// space by the orientation).
class SIM_ConAnchorRotational : public SIM_ConAnchor
{
public:
    // Where the guide is drawn (m), the anchor's world orientation and its angular velocity
    // (rad/s), at time t (s).
    UT_Vector3 getGuidePosition(const SIM_Time &t) const { return getGuidePositionSubclass(t); }
    UT_Quaternion getOrientation(const SIM_Time &t) const { return getOrientationSubclass(t); }
    UT_Vector3 getAngularVelocity(const SIM_Time &t) const
    {
        return getAngularVelocitySubclass(t);
    }
    // The constrained rotational degrees of freedom and their projections at time t (s), as for
    // spatial anchors.
    int getNumConDOFs() const { return (int)getOptions().getOptionI("condof"); }
    void getConDOFFilter(UT_Matrix3 &filter, const SIM_Time &t) const;
    void getUnconDOFFilter(UT_Matrix3 &filter, const SIM_Time &t) const;

    // The rotation of Euler angles in degrees (rotations in x, y, z order).
    static UT_Quaternion eulerToQuaternion(const UT_Vector3 &degrees);

protected:
    // Made by the data factory only.
    explicit SIM_ConAnchorRotational(const SIM_DataFactory *factory);
    ~SIM_ConAnchorRotational() override;

    // The guide at t (s): tubes at the guide position showing the orientation and, for one or two
    // constrained degrees, "condir".
    void buildAnchorGuideGeometrySubclass(const SIM_Options &options, const GU_DetailHandle &gdh,
                                          const SIM_Relationship &rel,
                                          const SIM_Time &t) const override;

    // The hooks of a rotational anchor at t (s): where its guide is drawn (m; the origin by
    // default), its orientation, and its angular velocity (rad/s; zero by default).
    virtual UT_Vector3 getGuidePositionSubclass(const SIM_Time &t) const;
    virtual UT_Quaternion getOrientationSubclass(const SIM_Time &t) const = 0;
    virtual UT_Vector3 getAngularVelocitySubclass(const SIM_Time &t) const;

    // The type name casts compare.
    SIM_DECLARE_CLASSTYPE(SIM_ConAnchorRotational)

private:
    UT_Vector3 getWorldConDir(const SIM_Time &t) const;
};

#endif
