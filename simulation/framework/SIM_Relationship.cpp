/*
 * Holds two sorted object lists, the group and the affector group, and mirrors each membership in
 * a list kept by the member object. The public setters are thin wrappers: a shared helper changes
 * the list and the back references together, then handleModification reports the change. Copying
 * and loading do not carry pointers over; they look objects up by id in this relationship's own
 * state and pass the result to the same setters. That state must therefore hold its objects before
 * a relationship is copied or loaded into it.
 */
#include "SIM_Relationship.h"

#include "SIM_Object.h"
#include "SIM_Options.h"
#include "SIM_QueryCombine.h"
#include "SIM_QueryRelationship.h"
#include "SIM_RelationshipArray.h"
#include "SIM_SimulationState.h"
#include "UT_IStream.h"
#include "UT_OStream.h"
#include "sim_SortedSearch.h"

#include <cstring>
#include <ostream>

SIM_Relationship::SIM_Relationship(const SIM_SimulationState *state)
    : SIM_RootData(state), myState(state)
{
}

SIM_Relationship::~SIM_Relationship() {}

void
SIM_Relationship::setName(const char *name)
{
    // Setting the name it already has returns early, so no modification is reported.
    if (getName().isstring() && name && std::strcmp(getName(), name) == 0)
        return;
    // The name is made valid on a deep copy, leaving the caller's text alone; the stored name can
    // therefore differ from the argument.
    UT_String text(UT_String::ALWAYS_DEEP, name);
    forceValidRootDataName(text);
    setRootDataName(text);
    handleModification(-1);
}

SIM_Data *
SIM_Relationship::getRelationshipTypeData()
{
    return getNumSubData() > 0 ? getSubData(0) : nullptr;
}

const SIM_Data *
SIM_Relationship::getConstRelationshipTypeData() const
{
    return getConstSubData(0);
}

// ---------------------------------------------------------------------------
// Back references

namespace
{
// The object's list is ordered by name, so the position found may belong to another relationship
// with an equal name. The pointer comparison keeps that one from being removed.
void
removeReference(SIM_Object *object, SIM_Relationship *rel, bool asgroup)
{
    SIM_RelationshipArray &rels = object->getRelationshipArray(asgroup);
    int pos = rels.find(rel);
    if (pos >= 0 && rels(pos) == rel)
        rels.removeAt(pos);
}

// The group and the affector group keep the same back references, each in
// its own list of the objects (asgroup picks it).
void
addReferences(const SIM_ObjectArray &objects, SIM_Relationship *rel, bool asgroup)
{
    for (unsigned i = 0; i < objects.entries(); ++i)
        objects(i)->getRelationshipArray(asgroup).uniqueSortedInsert(rel);
}

void
removeReferences(const SIM_ObjectArray &objects, SIM_Relationship *rel, bool asgroup)
{
    for (unsigned i = 0; i < objects.entries(); ++i)
        removeReference(objects(i), rel, asgroup);
}

// The old members must lose their references before the list is overwritten, because afterwards
// nothing here tells who they were. Going from {A, B} to {B, C}, A and B drop the relationship
// first, then B and C receive it, so B ends up listed again and A does not.
void
setMembers(SIM_ObjectArray &group, const SIM_ObjectArray &objects, SIM_Relationship *rel,
           bool asgroup)
{
    removeReferences(group, rel, asgroup);
    group = objects;
    addReferences(group, rel, asgroup);
}

// A null object is accepted and leaves the group empty.
void
setMember(SIM_ObjectArray &group, SIM_Object *object, SIM_Relationship *rel, bool asgroup)
{
    removeReferences(group, rel, asgroup);
    group.entries(0);
    if (object)
        group.uniqueSortedInsert(object);
    addReferences(group, rel, asgroup);
}

// Only the objects passed in need references, since earlier members already have theirs; the
// unique insert makes a repeated object harmless.
void
addMembers(SIM_ObjectArray &group, const SIM_ObjectArray &objects, SIM_Relationship *rel,
           bool asgroup)
{
    group.merge(objects);
    addReferences(objects, rel, asgroup);
}

void
addMember(SIM_ObjectArray &group, SIM_Object *object, SIM_Relationship *rel, bool asgroup)
{
    if (object)
    {
        group.uniqueSortedInsert(object);
        object->getRelationshipArray(asgroup).uniqueSortedInsert(rel);
    }
}

// An object that was not a member may be passed: removeReference then finds no matching entry in
// its list and changes nothing.
void
removeMembers(SIM_ObjectArray &group, const SIM_ObjectArray &objects, SIM_Relationship *rel,
              bool asgroup)
{
    group.removeObjects(objects);
    removeReferences(objects, rel, asgroup);
}

void
removeMember(SIM_ObjectArray &group, SIM_Object *object, SIM_Relationship *rel, bool asgroup)
{
    if (object)
    {
        int pos = group.find(object);
        if (pos >= 0)
            group.removeAt(pos);
        removeReference(object, rel, asgroup);
    }
}

// The references go first, as emptying the group would lose the objects whose lists need changing.
void
clearMembers(SIM_ObjectArray &group, SIM_Relationship *rel, bool asgroup)
{
    removeReferences(group, rel, asgroup);
    group.entries(0);
}
} // namespace

void
SIM_Relationship::setAllGroupReferences()
{
    addReferences(myGroup, this, true);
}

// Changes only the members' lists; myGroup itself stays, so setAllGroupReferences can put the same
// references back.
void
SIM_Relationship::clearAllGroupReferences()
{
    removeReferences(myGroup, this, true);
}

void
SIM_Relationship::setAllAffGroupReferences()
{
    addReferences(myAffGroup, this, false);
}

void
SIM_Relationship::clearAllAffGroupReferences()
{
    removeReferences(myAffGroup, this, false);
}

// ---------------------------------------------------------------------------
// Groups

void
SIM_Relationship::setGroup(const SIM_ObjectArray &objects)
{
    // The flag true picks the members' list of relationships they belong to as group member; the
    // affector methods pass false. The modification is reported only after the group and the back
    // references agree, and it is reported even when the membership comes out the same.
    setMembers(myGroup, objects, this, true);
    handleModification(-1);
}

void
SIM_Relationship::setGroup(SIM_Object *object)
{
    setMember(myGroup, object, this, true);
    handleModification(-1);
}

void
SIM_Relationship::addGroup(const SIM_ObjectArray &objects)
{
    addMembers(myGroup, objects, this, true);
    handleModification(-1);
}

void
SIM_Relationship::addGroup(SIM_Object *object)
{
    addMember(myGroup, object, this, true);
    handleModification(-1);
}

void
SIM_Relationship::removeGroup(const SIM_ObjectArray &objects)
{
    removeMembers(myGroup, objects, this, true);
    handleModification(-1);
}

void
SIM_Relationship::removeGroup(SIM_Object *object)
{
    removeMember(myGroup, object, this, true);
    handleModification(-1);
}

void
SIM_Relationship::clearGroup()
{
    clearMembers(myGroup, this, true);
    handleModification(-1);
}

bool
SIM_Relationship::getGroupHasObject(const SIM_Object *object) const
{
    // Membership is decided by id, not by pointer, so an object from another state that has a
    // member's id also counts.
    return object && myGroup.findPositionById(object->getObjectId()) >= 0;
}

void
SIM_Relationship::setAffGroup(const SIM_ObjectArray &objects)
{
    setMembers(myAffGroup, objects, this, false);
    handleModification(-1);
}

void
SIM_Relationship::setAffGroup(SIM_Object *object)
{
    setMember(myAffGroup, object, this, false);
    handleModification(-1);
}

void
SIM_Relationship::addAffGroup(const SIM_ObjectArray &objects)
{
    addMembers(myAffGroup, objects, this, false);
    handleModification(-1);
}

void
SIM_Relationship::addAffGroup(SIM_Object *object)
{
    addMember(myAffGroup, object, this, false);
    handleModification(-1);
}

void
SIM_Relationship::removeAffGroup(const SIM_ObjectArray &objects)
{
    removeMembers(myAffGroup, objects, this, false);
    handleModification(-1);
}

void
SIM_Relationship::removeAffGroup(SIM_Object *object)
{
    removeMember(myAffGroup, object, this, false);
    handleModification(-1);
}

void
SIM_Relationship::clearAffGroup()
{
    clearMembers(myAffGroup, this, false);
    handleModification(-1);
}

bool
SIM_Relationship::getAffGroupHasObject(const SIM_Object *object) const
{
    return object && myAffGroup.findPositionById(object->getObjectId()) >= 0;
}

// ---------------------------------------------------------------------------
// Hooks

void
SIM_Relationship::initializeSubclass()
{
    SIM_RootData::initializeSubclass();
    // Emptying through the clear methods, not the arrays directly, also takes this relationship
    // out of the members' lists.
    clearGroup();
    clearAffGroup();
}

// Walks the source state's objects and the members side by side, so both must be in the order
// simIdDifference defines. With source ids 2, 5, 9 and members 5, 9, id 2 is skipped, then 5 and 9
// match and are looked up in this state. A member missing from the source state, or with no object
// of that id here, is left out. Matches are appended in the order they are met, which keeps out
// sorted.
void
SIM_Relationship::objectsInMyState(const SIM_Relationship &source, const SIM_ObjectArray &members,
                                   SIM_ObjectArray &out) const
{
    out.entries(0);
    const SIM_ObjectArray &srcobjects = source.myState->getObjects();
    unsigned i = 0, j = 0;
    while (i < srcobjects.entries() && j < members.entries())
    {
        int a = srcobjects(i)->getObjectId();
        int b = members(j)->getObjectId();
        if (a == b)
        {
            SIM_Object *mine = myState->getObjects().findObjectById(a);
            if (mine)
                out.append(mine);
            ++i;
            ++j;
        }
        else if (simIdDifference(a, b) < 0)
            ++i;
        else
            ++j;
    }
}

void
SIM_Relationship::makeEqualSubclass(const SIM_Data *source)
{
    SIM_RootData::makeEqualSubclass(source);
    const SIM_Relationship *src =
        static_cast<const SIM_Relationship *>(castConstPointerToType(source, "SIM_Relationship"));
    // A source that is not a relationship leaves both groups as they are.
    if (!src)
        return;
    // Both lists are gathered before either setter runs, so changing this relationship cannot
    // disturb the reading of the source.
    SIM_ObjectArray group, affgroup;
    objectsInMyState(*src, src->myGroup, group);
    objectsInMyState(*src, src->myAffGroup, affgroup);
    setGroup(group);
    setAffGroup(affgroup);
}

namespace
{
// Writes a count followed by that many ids; loadGroup reads the same layout, so the two must
// change together.
void
writeIds(std::ostream &os, const SIM_ObjectArray &objects)
{
    int32 count = (int32)objects.entries();
    UTwrite(os, &count, 1);
    for (unsigned i = 0; i < objects.entries(); ++i)
    {
        int32 id = objects(i)->getObjectId();
        UTwrite(os, &id, 1);
    }
}
} // namespace

// The order is the base data, the packet with the name, the group ids, then the affector ids.
// Nothing in the id lists marks which group they belong to, so loadSubclass depends on this order.
void
SIM_Relationship::saveSubclass(std::ostream &os) const
{
    SIM_RootData::saveSubclass(os);
    SIM_Options opts;
    opts.setOptionS("name", getName().nonNullBuffer());
    saveOptionPacket(os, "SIM_Relationship", &opts);
    writeIds(os, myGroup);
    writeIds(os, myAffGroup);
}

bool
SIM_Relationship::loadGroup(UT_IStream &is, bool affector)
{
    int count = 0;
    bool ok = is.isBinary() ? is.bread(&count, 1) == 1 : is.aread(&count, 1) == 1;
    if (!ok)
        return false;
    // A saved empty group ends here without calling a setter, so the current members stay as they
    // are.
    if (count < 1)
        return true;
    SIM_ObjectArray objects;
    // Ids are read one at a time: a count larger than the data ends there.
    for (int i = 0; i < count; ++i)
    {
        int id = 0;
        if ((is.isBinary() ? is.bread(&id, 1) : is.aread(&id, 1)) != 1)
            return false;
        // Ids with no object in this state are dropped without failing the load, and a repeated id
        // is inserted once. The setter runs only after the last id is read, so a stream that
        // breaks off leaves the group unchanged.
        SIM_Object *obj = myState->getObjects().findObjectById(id);
        if (obj)
            objects.uniqueSortedInsert(obj);
    }
    if (affector)
        setAffGroup(objects);
    else
        setGroup(objects);
    return true;
}

bool
SIM_Relationship::loadSubclass(UT_IStream &is)
{
    if (!SIM_RootData::loadSubclass(is))
        return false;
    SIM_Options opts;
    if (!loadOptionPacket(is, "SIM_Relationship", &opts))
        return false;
    UT_String name;
    opts.getOptionS("name", name);
    // The name must be set before the groups are loaded, because loading inserts this relationship
    // into the members' lists, which are sorted by name. If a group then fails to load, the new
    // name remains.
    setName(name);
    if (!loadGroup(is, false))
        return false;
    return loadGroup(is, true);
}

int64
SIM_Relationship::getMemorySizeSubclass() const
{
    return SIM_RootData::getMemorySizeSubclass() + getName().length() +
           4 * (int64)myGroup.capacity() + 4 * (int64)myAffGroup.capacity() + 13;
}

void *
SIM_Relationship::getCastToType(const UT_String &datatype) const
{
    if (datatype == "SIM_Relationship")
        return const_cast<SIM_Relationship *>(this);
    // Names not matched here go up to the base class, so casts to base types are still answered.
    return SIM_RootData::getCastToType(datatype);
}

const UT_String &
SIM_Relationship::getDataTypeSubclass() const
{
    static const UT_String theType(UT_String::ALWAYS_DEEP, "SIM_Relationship");
    return theType;
}

bool
SIM_Relationship::getMatchesStringSubclass(const char *pattern) const
{
    return getName().match(pattern, true);
}

void
SIM_Relationship::getRootDataIdSubclass(SIM_RootDataId &id) const
{
    // A relationship is identified by its name alone, so the object id is set to -1. Hardening
    // gives the id its own copy of the text.
    id.myObjectId = -1;
    id.myName.harden(getName().nonNullBuffer());
}

SIM_Query *
SIM_Relationship::createQueryObjectSubclass() const
{
    // Joins the general data query with the relationship's own record types, so one query object
    // answers for both.
    return new SIM_QueryCombine(SIM_Data::createQueryObjectSubclass(),
                                new SIM_QueryRelationship(this));
}
