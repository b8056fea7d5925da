/*
 * Implements a simulated object: its identity, its standard sub-data, its relationships and its
 * impacts. The sub-data hooks keep raw pointers to the solver, geometry, collider label and
 * physical parameters in step with the named sub-data, and other methods read those pointers.
 * Relationships and solve state come from the end of the mySubStepSource chain, so substep copies
 * share them with their source. For collisions, getColliderInfo lists the affectors and
 * getCollider picks a collider for one; preserveImpacts turns new impact lists into kept ones,
 * while rollbackImpacts drops them.
 */
#include "SIM_Object.h"

#include "SIM_ActiveValue.h"
#include "SIM_ColliderLabel.h"
#include "SIM_ConstObjectArray.h"
#include "SIM_Engine.h"
#include "SIM_Geometry.h"
#include "SIM_Impacts.h"
#include "SIM_ObjectArray.h"
#include "SIM_ObjectSolveInfo.h"
#include "SIM_Options.h"
#include "GEO_Point.h"
#include "GEO_PointTree.h"
#include "GU_Detail.h"
#include "SIM_PhysicalParms.h"
#include "SIM_PointTree.h"
#include "SIM_Position.h"
#include "SIM_QueryCombine.h"
#include "SIM_QueryObject.h"
#include "SIM_Relationship.h"
#include "SIM_RelationshipCollide.h"
#include "SIM_SimulationState.h"
#include "SIM_Solver.h"
#include "UT_AbsolutePath.h"
#include "UT_FlatTable.h"
#include "UT_StringCompare.h"
#include "UT_TokenString.h"

#include <cstring>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

SIM_Object::SIM_Object(const SIM_SimulationState *state)
    : SIM_RootData(state), myState(state), myMetaObject(nullptr), mySubStepSource(nullptr),
      mySolveState(SIM_SOLVESTATE_NOTSOLVED), mySolver(nullptr), myGeometry(nullptr),
      myColliderLabel(nullptr), myPhysicalParms(nullptr), mySolveInfo(nullptr), myObjectId(0),
      myIsBaked(false), mySolveFirstFrame(false)
{
}

SIM_Object::~SIM_Object()
{
    // The solver, geometry and other cached pointers refer to sub-data and are not deleted here.
    delete mySolveInfo;
}

void
SIM_Object::setName(const char *name)
{
    // Two null names or equal texts count as no change, so the name table and the modification
    // hook are left alone.
    const char *cur = getName().buffer();
    if ((!cur && !name) || (cur && name && std::strcmp(cur, name) == 0))
        return;
    UT_String text(UT_String::ALWAYS_DEEP, name);
    forceValidRootDataName(text);
    setRootDataName(text);
    // Cleared after the rename, so that lookups by name do not go on using the old one.
    myState->clearObjectNameTable();
    handleModification(-1);
}

void
SIM_Object::copyObjectIdentifiers(const SIM_Object &src)
{
    myObjectId = src.myObjectId;
    setName(src.getName());
    myIsBaked = src.myIsBaked;
    mySolveFirstFrame = src.mySolveFirstFrame;
    // Read through src's chain, so a substep copy passes on its source's state. The link to the
    // source itself is not copied.
    mySolveState = src.getSolveState();
}

// Follows mySubStepSource until it is null: for A to B to C the result is C, and an object without
// a source is its own end. The links must not form a cycle, or the walk would not finish.
const SIM_Object &
SIM_Object::chainEnd() const
{
    const SIM_Object *o = this;
    while (o->mySubStepSource)
        o = o->mySubStepSource;
    return *o;
}

const SIM_Object::SIM_SolveState &
SIM_Object::getSolveState() const
{
    return chainEnd().mySolveState;
}

// ---------------------------------------------------------------------------
// Standard sub-data

void
SIM_Object::setNamedSubDataSubclass(const char *name, const SIM_Data *data)
{
    // The base stores the data first. A failed cast sets the matching pointer to null, so data of
    // another type under a standard name also drops the previous pointer.
    SIM_RootData::setNamedSubDataSubclass(name, data);
    if (UTsameText(name, "Solver"))
        mySolver = static_cast<const SIM_Solver *>(castConstPointerToType(data, "SIM_Solver"));
    else if (UTsameText(name, "Geometry"))
        myGeometry =
            static_cast<const SIM_Geometry *>(castConstPointerToType(data, "SIM_Geometry"));
    else if (UTsameText(name, "Colliders"))
        myColliderLabel = static_cast<const SIM_ColliderLabel *>(
            castConstPointerToType(data, "SIM_ColliderLabel"));
    else if (UTsameText(name, "PhysicalParms"))
        myPhysicalParms = static_cast<const SIM_PhysicalParms *>(
            castConstPointerToType(data, "SIM_PhysicalParms"));
}

// Mirrors the setter, so that a cached pointer does not outlive the sub-data it was taken from.
void
SIM_Object::removeNamedSubDataSubclass(const char *name)
{
    SIM_RootData::removeNamedSubDataSubclass(name);
    if (UTsameText(name, "Solver"))
        mySolver = nullptr;
    else if (UTsameText(name, "Geometry"))
        myGeometry = nullptr;
    else if (UTsameText(name, "Colliders"))
        myColliderLabel = nullptr;
    else if (UTsameText(name, "PhysicalParms"))
        myPhysicalParms = nullptr;
}

// Follows the position path stored in the named geometry. The result is null when the geometry is
// missing, has no path, or the path leads to something other than a SIM_Position.
const SIM_Position *
SIM_Object::getPositionForGeometry(const char *geometryname) const
{
    const SIM_Geometry *geo = static_cast<const SIM_Geometry *>(
        castConstPointerToType(getConstNamedSubData(geometryname), "SIM_Geometry"));
    if (!geo)
        return nullptr;
    UT_String path;
    geo->getPositionPath(path);
    if (!path.isstring())
        return nullptr;
    // A relative path is joined to the geometry's name and collapsed on the
    // stack; one too long for it, or an absolute one, in a string.
    UT_String full;
    char joined[256];
    size_t length = 0;
    const char *parts[2] = {geometryname, path.nonNullBuffer()};
    const bool absolute = UTisAbsolutePath(path);
    const char *rest = joined;
    // For the geometry "Geometry" and the path "../Position" the joined parts collapse to
    // "Position", which is then looked up from this object.
    if (absolute || !UT_String::collapsePathParts(parts, 2, joined, sizeof(joined), length))
    {
        if (absolute)
            full.harden(path);
        else
        {
            // The leading slash makes the joined text an absolute path, the form
            // collapseAbsolutePath works on; it is stripped again below.
            std::string text = std::string("/") + (geometryname ? geometryname : "") + "/" +
                               path.nonNullBuffer();
            full.harden(text.c_str());
            full.collapseAbsolutePath();
        }
        rest = full.nonNullBuffer();
    }
    // The lookup starts at this object, so an absolute path is resolved inside it too: "/Position"
    // becomes "Position".
    while (*rest == '/')
        ++rest;
    return static_cast<const SIM_Position *>(
        castConstPointerToType(getConstNamedSubData(rest), "SIM_Position"));
}

bool
SIM_Object::getPositionTransformForGeometry(const char *geometryname, UT_DMatrix4 &xform) const
{
    const SIM_Position *pos = getPositionForGeometry(geometryname);
    // On false the caller's matrix is left as it was.
    if (!pos)
        return false;
    pos->getTransform(xform);
    return true;
}

fpreal64
SIM_Object::getPhysicalParmsProperty(const SIM_Property &property) const
{
    // An object without physical parameters answers 1.0 whatever property is asked for, which is
    // neutral where the value is used as a factor.
    return myPhysicalParms ? myPhysicalParms->getProperty(property) : 1.0;
}

const SIM_Position *
SIM_Object::getPosition() const
{
    // The position that the geometry points to takes precedence; the sub-data named "Position" is
    // the fallback.
    const SIM_Position *p = getPositionForGeometry("Geometry");
    if (p)
        return p;
    return static_cast<const SIM_Position *>(
        castConstPointerToType(getConstNamedSubData("Position"), "SIM_Position"));
}

bool
SIM_Object::getPointAttribute(int ptnum, const char *name, fpreal32 &value) const
{
    if (!myGeometry || !name)
        return false;
    GU_DetailHandle gdh = myGeometry->getGeometry();
    const GU_Detail *gdp = gdh.readLock();
    bool found = false;
    // The point number comes straight from the caller, so it is checked against the point list
    // before use. The output value is written only when true is returned.
    if (gdp && ptnum >= 0 && ptnum < gdp->points().entries())
    {
        const int offset = gdp->pointAttribs().getOffset(name, 4, GB_ATTRIB_FLOAT);
        if (offset >= 0)
        {
            value = *gdp->points()(ptnum)->castAttribData<fpreal32>(offset);
            found = true;
        }
    }
    // Reached on the failure paths as well, so the read lock above is paired with an unlock.
    gdh.unlock(gdp);
    return found;
}

bool
SIM_Object::getIsStatic() const
{
    // A baked object, or one with no solver to move it, is static whatever its active value says.
    if (myIsBaked || !mySolver)
        return true;
    const SIM_ActiveValue *active = static_cast<const SIM_ActiveValue *>(
        castConstPointerToType(getConstNamedSubData("SolverParms/ActiveValue"), "SIM_ActiveValue"));
    // Static means more than 1e-5 below fully active: 0.5 gives -0.5 and is static, 0.999999 gives
    // about -1e-6 and is not. An object with a solver but no active value counts as not static.
    return active && active->getActive() - 1.0 < -1e-5;
}

// ---------------------------------------------------------------------------
// Relationships and affectors

SIM_RelationshipArray &
SIM_Object::getRelationshipArray(bool asgroupmember)
{
    // chainEnd returns a const object, so const is cast off to give a writable list. Changes made
    // through a substep copy therefore land in its source.
    SIM_Object &o = const_cast<SIM_Object &>(chainEnd());
    return asgroupmember ? o.myGroupRelationships : o.myAffectorRelationships;
}

const SIM_RelationshipArray &
SIM_Object::getRelationshipArray(bool asgroupmember) const
{
    const SIM_Object &o = chainEnd();
    return asgroupmember ? o.myGroupRelationships : o.myAffectorRelationships;
}

int
SIM_Object::getNumRelationships(bool asgroupmember) const
{
    return (int)getRelationshipArray(asgroupmember).entries();
}

SIM_Relationship *
SIM_Object::getRelationship(bool asgroupmember, int index) const
{
    // The index must lie between 0 and getNumRelationships - 1 for the same kind of list.
    return getRelationshipArray(asgroupmember)(index);
}

SIM_Relationship *
SIM_Object::getRelationship(bool asgroupmember, const char *name) const
{
    return getRelationshipArray(asgroupmember).findRelationshipByName(name);
}

void
SIM_Object::filterConstRelationships(bool asgroupmember, const SIM_DataFilter &filter,
                                     SIM_ConstDataArray &out) const
{
    getRelationshipArray(asgroupmember).filterConst(filter, out);
}

// Gathers the affector groups of the relationships in which this object is a group member. A null
// relationshiptype accepts any type, but a relationship without type data is skipped even then.
void
SIM_Object::getAffectorsUnsafe(SIM_ObjectArray &out, const char *relationshiptype) const
{
    out.entries(0);
    const SIM_RelationshipArray &rels = getRelationshipArray(true);
    for (unsigned i = 0; i < rels.entries(); ++i)
    {
        const SIM_Data *type = rels(i)->getConstRelationshipTypeData();
        if (!type || (relationshiptype && !type->getConstPointerToType(relationshiptype)))
            continue;
        out.merge(rels(i)->getAffGroup());
    }
}

void
SIM_Object::getAffectors(SIM_ObjectArray &out, const char *relationshiptype) const
{
    getAffectorsUnsafe(out, relationshiptype);
}

void
SIM_Object::getConstAffectors(SIM_ConstObjectArray &out, const char *relationshiptype) const
{
    // The collector fills only a SIM_ObjectArray, so the objects pass through a temporary before
    // becoming const.
    SIM_ObjectArray tmp;
    getAffectorsUnsafe(tmp, relationshiptype);
    out = tmp;
}

bool
SIM_Object::getIsAffector(const SIM_Object *other, const char *relationshiptype) const
{
    if (!other)
        return false;
    // Uses the same type filter as getAffectorsUnsafe, but stops at the first hit and builds no
    // list.
    const SIM_RelationshipArray &rels = getRelationshipArray(true);
    for (unsigned i = 0; i < rels.entries(); ++i)
    {
        const SIM_Data *type = rels(i)->getConstRelationshipTypeData();
        if (!type || (relationshiptype && !type->getConstPointerToType(relationshiptype)))
            continue;
        if (rels(i)->getAffGroupHasObject(other))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Collisions

namespace
{
// Object id and the index of its entry in a collider list.
struct IdSlots
{
    typedef std::pair<int, unsigned> Slot;
    typedef int Key;
    static const bool theHighBits = false;
    // The product wraps at 32 bits, which scatters neighbouring ids: 1 gives 2654435761 and 2
    // gives 1013904226.
    static uint64_t hash(int id) { return (uint32_t)id * 2654435761u; }
    static int key(const Slot &s) { return s.first; }
    static bool holds(const Slot &s, int id) { return s.first == id; }
    // Emptiness is marked by the index and not by the id, so 0 remains usable as an object id.
    static bool isEmpty(const Slot &s) { return s.second == ~0u; }
    static Slot empty() { return Slot(0, ~0u); }
};
} // namespace

// Builds one entry per affecting object from the collide relationships, read in order. When an
// object appears in several of them, the strictly higher priority wins and a tie keeps the earlier
// entry.
void
SIM_Object::getColliderInfo(UT_RefArray<SIM_ColliderInfo> &list) const
{
    list.entries(0);
    const SIM_Time now = getEngine().getSimulationTime();
    const SIM_RelationshipArray &rels = getRelationshipArray(true);
    // From object id to the entry in list; room for every affector of
    // every relationship.
    size_t total = 0;
    for (unsigned r = 0; r < rels.entries(); ++r)
        total += rels(r)->getAffGroup().entries();
    UT_FlatTable<IdSlots> index(16);
    // The total counts repeated objects and relationships of other types too, so it is an upper
    // bound on the ids inserted below.
    index.reserve(total);
    for (unsigned r = 0; r < rels.entries(); ++r)
    {
        const SIM_RelationshipCollide *collide = static_cast<const SIM_RelationshipCollide *>(
            castConstPointerToType(rels(r)->getConstRelationshipTypeData(),
                                   "SIM_RelationshipCollide"));
        if (!collide)
            continue;
        const SIM_Collider *collider = collide->getCollider();
        const int priority = collide->getPriority();
        const SIM_ObjectArray &affectors = rels(r)->getAffGroup();
        // Room for the worst case, in which none of this relationship's affectors is in the list
        // yet.
        if (list.entries() + affectors.entries() > list.capacity())
            list.resize(list.entries() + affectors.entries());
        for (unsigned a = 0; a < affectors.entries(); ++a)
        {
            SIM_Object *aff = affectors(a);
            const SIM_SolveState s = aff->getSolveState();
            // True for an affector created at the current time, within the tolerance, unless it is
            // flagged to solve on its first frame.
            const bool justcreated = !aff->getSolveFirstFrame() &&
                                     (fpreal32)std::fabs(aff->getCreationTime() - now) <=
                                         SIM_TIME_TOLERANCE;
            // A finished affector acts one way, one still being solved acts both ways, and the
            // remaining states give feedback only. Unsolved and just-created affectors are left
            // out, but DONE is tested first, so a just-created one that is already finished still
            // takes part.
            SIM_Collider::SIM_ImpactApplyType apply;
            if (s == SIM_SOLVESTATE_DONE)
                apply = SIM_Collider::SIM_IMPACTAPPLY_ONEWAY;
            else if (justcreated || s == SIM_SOLVESTATE_NOTSOLVED)
                continue;
            else if (s == SIM_SOLVESTATE_SOLVING)
                apply = SIM_Collider::SIM_IMPACTAPPLY_BOTH;
            else
                apply = SIM_Collider::SIM_IMPACTAPPLY_FEEDBACK;
            SIM_ColliderInfo info(aff, collider, apply, priority);
            // The index offered is the current length of the list, which is where append puts a
            // new entry. For an id already present, the slot returned leads to its existing entry.
            const auto at = index.insert({aff->getObjectId(), list.entries()});
            if (at.second)
                list.append(info);
            else if (priority > list(at.first->second).getPriority())
                list(at.first->second) = info;
        }
    }
}

void
SIM_Object::getColliderInfoTokenString(UT_TokenString &token) const
{
    // Relationships are identified by address and in list order, so the token reflects which ones
    // are present but not a change inside one of them.
    token.clear();
    const SIM_RelationshipArray &rels = getRelationshipArray(true);
    for (unsigned r = 0; r < rels.entries(); ++r)
        if (SIM_Data::castConstPointerToType(rels(r)->getConstRelationshipTypeData(),
                                             "SIM_RelationshipCollide"))
            token.append((int64)(intptr_t)rels(r), false);
}

void
SIM_Object::getColliderLabel(UT_String &label) const
{
    // This preset remains when there is neither label data nor a solver; label data is asked
    // before the solver.
    label.harden("Volume");
    if (myColliderLabel)
        myColliderLabel->getColliderLabel(label);
    else if (mySolver)
        mySolver->getDefaultColliderLabel(*this, label);
}

// Looks up the affector's label in three places: this object's own collider label data, the
// defaults already kept with its solver, and last a new default that the solver describes and that
// is stored for later calls.
const SIM_Collider *
SIM_Object::getCollider(const SIM_Object &affector) const
{
    // The affector's label, copied only when the solver supplies it.
    const char *text = "Self";
    UT_String fromsolver;
    // Compared by id and not by address, so a copy that carries this object's id is also treated
    // as the object itself.
    if (affector.getObjectId() != myObjectId)
    {
        if (affector.myColliderLabel)
            text = affector.myColliderLabel->getColliderLabelText();
        else
        {
            // The text points into this string, which is why it is declared outside the branch.
            affector.getColliderLabel(fromsolver);
            text = fromsolver.buffer();
        }
    }
    // Without a label there is no collider at all, not even the solver's default.
    if (!text || !*text)
        return nullptr;
    const UT_String label(text);
    if (myColliderLabel)
    {
        const SIM_Data *c = myColliderLabel->getConstNamedSubData(label);
        if (const SIM_Collider *collider =
                static_cast<const SIM_Collider *>(castConstPointerToType(c, "SIM_Collider")))
            return collider;
    }
    if (!mySolver)
        return nullptr;
    // The container belongs to the solver and not to this object, so a default made here can be
    // found again by other objects with the same solver.
    SIM_Data *defaults = mySolver->getOrCreateAlternateRepresentation("Colliders", "SIM_ContainerAlt");
    if (!defaults)
        return nullptr;
    const SIM_Data *existing = defaults->getConstNamedSubData(label);
    if (const SIM_Collider *collider =
            static_cast<const SIM_Collider *>(castConstPointerToType(existing, "SIM_Collider")))
        return collider;
    UT_String type;
    bool reverse = false;
    mySolver->getDefaultCollider(*this, label, type, reverse);
    SIM_Data *made = defaults->createNamedSubData(label, type, 0);
    SIM_Collider *collider = static_cast<SIM_Collider *>(castPointerToType(made, "SIM_Collider"));
    // Set only on creation; a collider found above keeps the roles it was made with.
    if (collider)
        collider->setReverseObjectRoles(reverse);
    return collider;
}

// Turns the new impact and feedback lists into kept ones. The counterpart is the object the engine
// finds for this one at the current time, and its kept list receives the records. If that is
// another object, or there is none, this object also takes the new list under the kept name.
void
SIM_Object::preserveImpacts(SIM_Engine &engine)
{
    SIM_Object *counterpart = engine.getAffectorAtTime(*this, engine.getSimulationTime(), false);
    static const char *const thePairs[2][2] = {{"NewImpacts", "Impacts"},
                                              {"NewFeedback", "Feedback"}};
    for (const auto &pair : thePairs)
    {
        const SIM_Impacts *fresh = static_cast<const SIM_Impacts *>(
            castConstPointerToType(getConstNamedSubData(pair[0]), "SIM_Impacts"));
        // Held: removing the first name below may release it.
        if (fresh)
            fresh->incrementReferenceCount();
        // A count of 2 is the sub-data's own reference plus the one taken above; a higher count
        // means another holder, who would see the list trimmed. The creator and time checks ensure
        // that the reused list carries the stamps a list created now would have.
        if (counterpart == this && fresh && fresh->getNumImpacts() > 0 &&
            fresh->getReferenceCount() == 2 && !getConstNamedSubData(pair[1]) &&
            fresh->getCreatorId() == engine.getCurrentCreatorId() &&
            fresh->getCreatorIndex() == engine.getCurrentCreatorIndex() &&
            fresh->getCreationTime() == engine.getSimulationTime())
        {
            // Nothing kept yet and nobody else holds the new list: it becomes
            // the kept one as a copy into a new list would be, storage cut to
            // its records.
            const_cast<SIM_Impacts *>(fresh)->fitRecords();
            setNamedSubData(pair[1], fresh, 0);
        }
        else if (counterpart && fresh && fresh->getNumImpacts() > 0)
        {
            // Asks for the existing list where there is one, so that the merge adds to earlier
            // records.
            SIM_Impacts *kept = static_cast<SIM_Impacts *>(castPointerToType(
                counterpart->createNamedSubData(pair[1], "SIM_Impacts", SIM_SUBDATA_RETURN_EXISTING),
                "SIM_Impacts"));
            // Both names can lead to the same list, which must not be merged into itself.
            if (kept && kept != fresh)
                kept->mergeImpacts(*fresh);
        }
        // Skipped when the object is its own counterpart: the merge has already stored the
        // records, and replacing the list would lose the earlier ones.
        if (counterpart != this && fresh)
            setNamedSubData(pair[1], fresh, 0);
        // Removed in every case, even when the list was empty, so that the next pass does not take
        // the same records again.
        removeNamedSubData(pair[0]);
        if (fresh)
            fresh->decrementReferenceCount();
    }
}

// Drops the new lists that preserveImpacts would have kept, and leaves "Impacts" and "Feedback" as
// they were.
void
SIM_Object::rollbackImpacts(SIM_Engine &)
{
    removeNamedSubData("NewImpacts");
    removeNamedSubData("NewFeedback");
}

bool
SIM_Object::passGrownFeedback(SIM_Object *copy) const
{
    const SIM_Impacts *fb = static_cast<const SIM_Impacts *>(
        castConstPointerToType(getConstNamedSubData("Feedback"), "SIM_Impacts"));
    if (!fb || !copy)
        return false;
    const SIM_Impacts *before = static_cast<const SIM_Impacts *>(
        castConstPointerToType(copy->getConstNamedSubData("Feedback"), "SIM_Impacts"));
    // Only the counts are compared: 5 records against 3 replaces the copy's list, 3 against 3 does
    // not. A copy without a list receives this one even when it has no records.
    if (before && fb->getNumImpacts() <= before->getNumImpacts())
        return false;
    copy->setNamedSubData("Feedback", fb, 0);
    return true;
}

void
SIM_Object::passImpactsForAffectors(SIM_Object *copy, const SIM_ObjectArray &changed)
{
    SIM_Impacts *impacts =
        static_cast<SIM_Impacts *>(castPointerToType(getNamedSubData("Impacts"), "SIM_Impacts"));
    if (!impacts || !copy)
        return;
    const SIM_Impacts *before = static_cast<const SIM_Impacts *>(
        castConstPointerToType(copy->getConstNamedSubData("Impacts"), "SIM_Impacts"));
    // The old count is taken before the copy's list is replaced, after which the previous list may
    // be gone.
    const int n = before ? before->getNumImpacts() : 0;
    copy->setNamedSubData("Impacts", impacts, 0);
    impacts->keepOnlyImpactsForAffectors(changed, getObjectId(), n);
}

// ---------------------------------------------------------------------------
// Saving, matching, memory

void
SIM_Object::saveSubclass(std::ostream &os) const
{
    // The base data goes first, the order in which loadSubclass reads it back.
    SIM_RootData::saveSubclass(os);
    // One set per thread, set anew: it keeps its slots and their order.
    static thread_local SIM_Options theOpts;
    SIM_Options &opts = theOpts;
    // All four options are set for each object, so no value of the previously saved one remains in
    // the reused set.
    opts.setOptionI("uniqueid", myObjectId);
    opts.setOptionS("name", getName().nonNullBuffer());
    opts.setOptionB("baked", myIsBaked);
    opts.setOptionB("solvefirstframe", mySolveFirstFrame);
    saveOptionPacket(os, "SIM_Object", &opts);
}

bool
SIM_Object::loadSubclass(UT_IStream &is)
{
    if (!SIM_RootData::loadSubclass(is))
        return false;
    // One set per thread, loaded over again: objects of a file share their
    // names, so the values are set in place (a set of its own while that
    // one is in use).
    static thread_local SIM_Options theOpts;
    static thread_local bool theOptsInUse = false;
    SIM_Options own;
    const bool shared = !theOptsInUse;
    SIM_Options &opts = shared ? theOpts : own;
    struct Release
    {
        bool myShared;
        ~Release()
        {
            // Only the load that took the shared set gives it back; a nested one leaves the flag
            // to the outer load. As a destructor, this also runs when the packet fails to load.
            if (myShared)
                theOptsInUse = false;
        }
    } release{shared};
    theOptsInUse = true;
    // On failure the fields below keep their values, though the base load has already taken
    // effect.
    if (!loadOptionPacket(is, "SIM_Object", &opts))
        return false;
    myIsBaked = opts.getOptionB("baked");
    myObjectId = (int)opts.getOptionI("uniqueid");
    UT_String name;
    opts.getOptionS("name", name);
    // Goes through setName so that the loaded name is made valid and the state's name table is
    // cleared.
    setName(name);
    mySolveFirstFrame = opts.getOptionB("solvefirstframe");
    return true;
}

int64
SIM_Object::getMemorySizeSubclass() const
{
    // Counts reserved capacity and not entries. The arrays are this object's own and not those at
    // the chain end, so a substep copy does not count its source's lists again.
    return SIM_RootData::getMemorySizeSubclass() + getName().length() +
           4 * (int64)myGroupRelationships.capacity() +
           4 * (int64)myAffectorRelationships.capacity() + 47;
}

void *
SIM_Object::getCastToType(const UT_String &datatype) const
{
    if (datatype == "SIM_Object")
        return const_cast<SIM_Object *>(this);
    // Other type names go up to the base, so a cast to one of its types still works.
    return SIM_RootData::getCastToType(datatype);
}

const UT_String &
SIM_Object::getDataTypeSubclass() const
{
    // Static, so the returned reference stays valid after the call.
    static const UT_String theType(UT_String::ALWAYS_DEEP, "SIM_Object");
    return theType;
}

bool
SIM_Object::getMatchesStringSubclass(const char *pattern) const
{
    if (getName().match(pattern, true))
        return true;
    UT_String p(pattern);
    // An integer pattern that did not match the name is settled by the id: for object 7, "7"
    // matches and "8" fails without a look at the groups. Other patterns go on to the names of the
    // group relationships the object belongs to.
    if (p.isInteger(0))
        return p.toInt() == myObjectId;
    const SIM_RelationshipArray &rels = getRelationshipArray(true);
    for (unsigned r = 0; r < rels.entries(); ++r)
        if (SIM_Data::castConstPointerToType(rels(r)->getConstRelationshipTypeData(),
                                             "SIM_RelationshipGroup") &&
            rels(r)->getName().match(pattern, true))
            return true;
    return false;
}

void
SIM_Object::getRootDataIdSubclass(SIM_RootDataId &id) const
{
    // The number alone tells objects apart here, so renaming an object does not change its root
    // data id.
    id.myObjectId = myObjectId;
    id.myName.harden("");
}

SIM_Query *
SIM_Object::createQueryObjectSubclass() const
{
    // Joins the general data query and the object's own into one, so a caller deals with a single
    // SIM_Query.
    return new SIM_QueryCombine(new SIM_Query(this), new SIM_QueryObject(this));
}
