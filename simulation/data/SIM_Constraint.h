#ifndef SIM_CONSTRAINT_H
#define SIM_CONSTRAINT_H

// The type data of a relationship that ties an anchor on each constrained
// object ("CurrentAnchor") to a goal ("GoalAnchor"); the first sub-data
// that is a constraint relationship says how.

#include "SIM_RelationshipData.h"
#include "UT_PtrArray.h"

class SIM_ConAnchor;
class SIM_ConRel;
class SIM_Object;
class SIM_Relationship;

class SIM_Constraint : public SIM_RelationshipData
{
public:
    // The constraint type's description (no parameters of its own).
    static const SIM_DopDescription *getConstraintDopDescription();

    // The relationship in force (a two-state relationship's current one);
    // the top-level relationship while state transitions are made.
    SIM_ConRel *getConRel();
    const SIM_ConRel *getConstConRel() const;
    // The anchors "CurrentAnchor" (on the constrained object) and "GoalAnchor"; null when
    // missing.
    const SIM_ConAnchor *getCurrentAnchor() const;
    const SIM_ConAnchor *getGoalAnchor() const;

    // Resolves the objects of the anchors that need it from the
    // relationship's group, then its affector group.
    void initConstraint(const SIM_Relationship &rel);

    // True only while SIM_ConstraintIterator::makeStateTransitions runs.
    static bool theMakingStateTransitions;

protected:
    // Made by the data factory only.
    explicit SIM_Constraint(const SIM_DataFactory *factory);
    ~SIM_Constraint() override;

    // The guide: one geometry for the first root shown, rebuilt at every time; the relationship's
    // link between the current and goal anchors (nothing when one is missing).
    SIM_Guide *createGuideObjectSubclass() const override;
    void buildGuideGeometrySubclass(const SIM_RootData &root, const SIM_Options &options,
                                    const GU_DetailHandle &gdh, UT_DMatrix4 *xform,
                                    const SIM_Time &t) const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_Constraint)

private:
    const SIM_ConRel *findConstConRel() const;
};

// The constraints of the relationships that hold the object in their
// group, in the order of the object's relationships; appended to the
// arrays given.
void simFindConstraints(const SIM_Object &object, UT_PtrArray<SIM_Relationship *> *rels,
                        UT_PtrArray<SIM_Constraint *> *constraints);

#endif
