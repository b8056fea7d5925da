#ifndef SIM_CONREL_H
#define SIM_CONREL_H

// Base of the constraint relationships: how the two anchors of a
// constraint are linked.  Solvers record the force, distance and an error
// code of their last solve here; a relationship may stand for another one
// (getSubConRel), change state between steps and draw its link.

#include "SIM_DataUtils.h"
#include "SIM_Time.h"
#include "UT_Vector3.h"

class GU_DetailHandle;
class SIM_ConAnchor;
class SIM_Options;
class SIM_Relationship;

// 0 solved, 1 not handled since initialisation, 2 goal object missing,
// 3 kept for solvers' own use.
typedef int SIM_ConRelError;

class SIM_ConRel : public SIM_Data
{
public:
    // The relationship acting for this one, resolved to the end; null when
    // the chain loops back or ends in nothing.
    SIM_ConRel *getSubConRel();
    const SIM_ConRel *getConstSubConRel() const;
    // Inner relationships change state before this one; an item with a
    // non-zero error code does not pass the transition on.
    void makeStateTransition(const SIM_Time &t);

    // The size of the force the last solve needed: N for positions, N m for rotations.
    void setStateForce(fpreal64 force) { setStateForceSubclass(force); }
    fpreal64 getStateForce() const { return getStateForceSubclass(); }
    // How far apart the anchors were after it: m for positions, rad for rotations.
    void setStateDistance(fpreal64 distance) { setStateDistanceSubclass(distance); }
    fpreal64 getStateDistance() const { return getStateDistanceSubclass(); }
    // The error code of the last solve (a SIM_ConRelError).
    void setStateErrorCode(SIM_ConRelError code) { myStateErrorCode = code; }
    SIM_ConRelError getStateErrorCode() const { return myStateErrorCode; }

    // Draws the link between the two anchors at time t (s) into gdh.
    void buildConRelGuideGeometry(const GU_DetailHandle &gdh, const SIM_Time &t,
                                  const SIM_Relationship &rel, const SIM_ConAnchor &a,
                                  const SIM_ConAnchor &b) const
    {
        buildConRelGuideGeometrySubclass(gdh, t, rel, a, b);
    }
    // The link between two positions: one coloured two-point line.
    virtual void buildConRelGuideSpatial(const GU_DetailHandle &gdh, const SIM_Options &options,
                                         const UT_Vector3 &a, const UT_Vector3 &b) const;

protected:
    // Made by the data factory only.
    explicit SIM_ConRel(const SIM_DataFactory *factory);
    ~SIM_ConRel() override;

    // The hooks a relationship type overrides: the one acting for it (itself by default), its own
    // state change at t (s) (nothing by default), the recorded force (N or N m) and distance (m or
    // rad) (not kept by default: they read 0), and its guide (the spatial link by default).
    virtual SIM_ConRel *getSubConRelSubclass();
    virtual const SIM_ConRel *getConstSubConRelSubclass() const;
    virtual void makeStateTransitionSubclass(const SIM_Time &t);
    virtual void setStateForceSubclass(fpreal64 force);
    virtual fpreal64 getStateForceSubclass() const;
    virtual void setStateDistanceSubclass(fpreal64 distance);
    virtual fpreal64 getStateDistanceSubclass() const;
    virtual void buildConRelGuideGeometrySubclass(const GU_DetailHandle &gdh, const SIM_Time &t,
                                                  const SIM_Relationship &rel,
                                                  const SIM_ConAnchor &a,
                                                  const SIM_ConAnchor &b) const;

    // SIM_Data's hooks: force, distance and error code reset, copied, saved and loaded with the
    // options (false on a bad stream), and the query with the relationship's record.
    void initializeSubclass() override;
    void makeEqualSubclass(const SIM_Data *source) override;
    void saveSubclass(std::ostream &os) const override;
    bool loadSubclass(UT_IStream &is) override;
    SIM_Query *createQueryObjectSubclass() const override;

    // The type name casts compare.
    SIM_DECLARE_CLASSTYPE(SIM_ConRel)

    // The last solve's error code, and the guards that stop a loop of relationships acting for
    // each other.
    SIM_ConRelError myStateErrorCode;
    bool myTransitionGuard;
    mutable bool mySubConRelGuard;
};

#endif
