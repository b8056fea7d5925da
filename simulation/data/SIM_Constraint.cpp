/*
 * Finds the relationship and the two anchors among a constraint's sub-data, binds anchors to
 * objects and draws the link between them. The relationship is the first sub-data of that type,
 * while the anchors are looked up by name. Callers normally get the relationship in force beneath
 * the top-level one; a static flag makes both lookups return the top-level one during state
 * transitions. simFindConstraints goes the other way, from an object to the constraints acting on
 * it, and is how the iterator gets its list.
 */
#include "SIM_Constraint.h"

#include "GU_DetailHandle.h"
#include "PRM_Shared.h"
#include "SIM_ConAnchor.h"
#include "SIM_ConRel.h"
#include "SIM_DataFilterRootData.h"
#include "SIM_DopDescription.h"
#include "SIM_GuideShared.h"
#include "SIM_GuideTimeDep.h"
#include "SIM_Object.h"
#include "SIM_PRMShared.h"
#include "SIM_Relationship.h"

// Shared by all constraints, so while it is set every getConRel and getConstConRel call is
// affected, not just those on the object being processed. A two-state relationship has to be
// reached itself in order to switch, which the normal lookup would bypass.
bool SIM_Constraint::theMakingStateTransitions = false;

SIM_Constraint::SIM_Constraint(const SIM_DataFactory *factory) : SIM_RelationshipData(factory) {}

SIM_Constraint::~SIM_Constraint() {}

const SIM_ConRel *
SIM_Constraint::findConstConRel() const
{
    // Sub-data order decides: a second relationship further on is ignored.
    for (int i = 0; i < getNumSubData(); ++i)
        if (const void *r = castConstPointerToType(getConstSubData(i), "SIM_ConRel"))
            return static_cast<const SIM_ConRel *>(r);
    return nullptr;
}

SIM_ConRel *
SIM_Constraint::getConRel()
{
    for (int i = 0; i < getNumSubData(); ++i)
    {
        // The type is tested through const access first, so write access is requested just for the
        // sub-data that is wanted.
        if (!castConstPointerToType(getConstSubData(i), "SIM_ConRel"))
            continue;
        SIM_ConRel *r = static_cast<SIM_ConRel *>(castPointerToType(getSubData(i), "SIM_ConRel"));
        if (!r || theMakingStateTransitions)
            return r;
        // The search ends here even if this gives null, as it does for a two-state relationship
        // whose current state is out of range; later sub-data are not tried.
        return r->getSubConRel();
    }
    return nullptr;
}

const SIM_ConRel *
SIM_Constraint::getConstConRel() const
{
    const SIM_ConRel *r = findConstConRel();
    // Has to apply the same flag rule as getConRel, so that both name the same relationship.
    if (!r || theMakingStateTransitions)
        return r;
    return r->getConstSubConRel();
}

const SIM_ConAnchor *
SIM_Constraint::getCurrentAnchor() const
{
    return static_cast<const SIM_ConAnchor *>(
        castConstPointerToType(getConstNamedSubData("CurrentAnchor"), "SIM_ConAnchor"));
}

const SIM_ConAnchor *
SIM_Constraint::getGoalAnchor() const
{
    return static_cast<const SIM_ConAnchor *>(
        castConstPointerToType(getConstNamedSubData("GoalAnchor"), "SIM_ConAnchor"));
}

void
SIM_Constraint::initConstraint(const SIM_Relationship &rel)
{
    for (int i = 0; i < getNumSubData(); ++i)
    {
        const SIM_ConAnchor *anchor = static_cast<const SIM_ConAnchor *>(
            castConstPointerToType(getConstSubData(i), "SIM_ConAnchor"));
        // Anchors that do not ask for initialization keep the object they have.
        if (!anchor || !anchor->getNeedsInit())
            continue;
        SIM_ConAnchor *modanchor =
            static_cast<SIM_ConAnchor *>(castPointerToType(getSubData(i), "SIM_ConAnchor"));
        if (!modanchor)
            continue;
        const SIM_Object *chosen = nullptr;
        UT_String spec;
        // An anchor without a specification skips the search and is initialized with a null
        // object, without a warning.
        if (modanchor->getObjectSpecification(spec))
        {
            const SIM_DataFilterRootData filter(spec);
            // Remembers the last entry looked at, which may be null, so that the warning for no
            // match has an object to name.
            const SIM_Object *last = nullptr;
            // Pass 0 covers the relationship's group and pass 1 its affector group, so a match in
            // the group wins. If the group holds A and B, the affectors hold C, and the filter
            // accepts B and C, then B is chosen and a warning names C.
            for (int group = 0; group < 2; ++group)
            {
                const int n = group == 0 ? rel.getGroupEntries() : rel.getAffGroupEntries();
                for (int j = 0; j < n; ++j)
                {
                    const SIM_Object *object =
                        group == 0 ? rel.getGroupObject(j) : rel.getAffGroupObject(j);
                    last = object;
                    if (!object || !filter.acceptData(object, object->getName()))
                        continue;
                    // The first accepted object is kept. Meeting it again is silent, for instance
                    // when it is in both groups; a different one adds a warning but does not
                    // replace it.
                    if (!chosen)
                        chosen = object;
                    else if (object != chosen)
                        addError(object, 10, nullptr, UT_ERROR_WARNING);
                }
            }
            if (!chosen)
                addError(last, 10, nullptr, UT_ERROR_WARNING);
        }
        // Called even when nothing matched, so the anchor then receives null.
        modanchor->initAnchor(chosen);
    }
}

SIM_Guide *
SIM_Constraint::createGuideObjectSubclass() const
{
    return new SIM_GuideTimeDep<SIM_GuideShared>(this, true);
}

void
SIM_Constraint::buildGuideGeometrySubclass(const SIM_RootData &root, const SIM_Options &,
                                           const GU_DetailHandle &gdh, UT_DMatrix4 *,
                                           const SIM_Time &t) const
{
    if (gdh.isNull())
        return;
    // The link needs the relationship to resolve its ends, so a root of any other type draws
    // nothing.
    const SIM_Relationship *rel = static_cast<const SIM_Relationship *>(
        castConstPointerToType(&root, "SIM_Relationship"));
    // Outside state transitions this is the relationship in force, so a two-state constraint shows
    // the link of its current state.
    const SIM_ConRel *conrel = getConstConRel();
    const SIM_ConAnchor *a = getCurrentAnchor();
    const SIM_ConAnchor *b = getGoalAnchor();
    if (!rel || !conrel || !a || !b)
        return;
    conrel->buildConRelGuideGeometry(gdh, t, *rel, *a, *b);
}

const SIM_DopDescription *
SIM_Constraint::getConstraintDopDescription()
{
    static const PRM_Template theGuideTemplates[] = {
        PRM_Template(PRM_TOGGLE, 1, &SIMshowguideName, PRMoneDefaults), PRM_Template()};
    static SIM_DopDescription theDescription(true, "constraint", "Constraint", "Constraint",
                                             "SIM_Constraint", SIM_Data::getEmptyTemplateList());
    theDescription.setDefaultUniqueDataName(1);
    theDescription.setGuideTemplates(theGuideTemplates);
    return &theDescription;
}

void
simFindConstraints(const SIM_Object &object, UT_PtrArray<SIM_Relationship *> *rels,
                   UT_PtrArray<SIM_Constraint *> *constraints)
{
    const int n = object.getNumRelationships(true);
    for (int i = 0; i < n; ++i)
    {
        SIM_Relationship *rel = object.getRelationship(true, i);
        // The type is checked through const access before the writable data is requested, so
        // relationships with other type data are passed over untouched.
        if (!rel || !SIM_Data::castConstPointerToType(rel->getConstRelationshipTypeData(),
                                                      "SIM_Constraint"))
            continue;
        SIM_Constraint *constraint = static_cast<SIM_Constraint *>(
            SIM_Data::castPointerToType(rel->getRelationshipTypeData(), "SIM_Constraint"));
        if (!constraint)
            continue;
        // Both arrays grow together, so entry i of one belongs to entry i of the other when both
        // start empty; initConstraints relies on this. Existing entries are kept, and either
        // pointer may be null.
        if (rels)
            rels->append(rel);
        if (constraints)
            constraints->append(constraint);
    }
}

SIM_IMPLEMENT_DATATYPE(SIM_Constraint, SIM_RelationshipData, "Constraint",
                       getConstraintDopDescription())
