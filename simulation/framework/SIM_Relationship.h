#ifndef SIM_RELATIONSHIP_H
#define SIM_RELATIONSHIP_H

// The objects of an affector group act on those of a group.  Type data is
// the first sub-data.  Members keep back references: every group member
// lists the relationship among its relationships as group member, every
// affector among its relationships as affector.

#include "SIM_ObjectArray.h"
#include "SIM_RootData.h"

class SIM_SimulationState;

class SIM_Relationship : public SIM_RootData
{
public:
    // Renames the relationship (made a valid name).
    void setName(const char *name);

    // The type data (the first sub-data, modifiable or read-only); null when there is none.
    SIM_Data *getRelationshipTypeData();
    const SIM_Data *getConstRelationshipTypeData() const;

    // The group (the objects acted on): set to objects or one object, added to, taken from or
    // emptied; the members' back references follow.
    void setGroup(const SIM_ObjectArray &objects);
    void setGroup(SIM_Object *object);
    void addGroup(const SIM_ObjectArray &objects);
    void addGroup(SIM_Object *object);
    void removeGroup(const SIM_ObjectArray &objects);
    void removeGroup(SIM_Object *object);
    void clearGroup();
    // The number of group members, the i-th (in id order; i in range), whether an object is
    // one, and all of them.
    int getGroupEntries() const { return (int)myGroup.entries(); }
    SIM_Object *getGroupObject(int i) const { return myGroup(i); }
    bool getGroupHasObject(const SIM_Object *object) const;
    const SIM_ObjectArray &getGroup() const { return myGroup; }

    // The affector group (the objects that act), changed in the same ways.
    void setAffGroup(const SIM_ObjectArray &objects);
    void setAffGroup(SIM_Object *object);
    void addAffGroup(const SIM_ObjectArray &objects);
    void addAffGroup(SIM_Object *object);
    void removeAffGroup(const SIM_ObjectArray &objects);
    void removeAffGroup(SIM_Object *object);
    void clearAffGroup();
    // The number of affectors, the i-th (in id order; i in range), whether an object is one,
    // and all of them.
    int getAffGroupEntries() const { return (int)myAffGroup.entries(); }
    SIM_Object *getAffGroupObject(int i) const { return myAffGroup(i); }
    bool getAffGroupHasObject(const SIM_Object *object) const;
    const SIM_ObjectArray &getAffGroup() const { return myAffGroup; }

    // The state that holds the relationship.
    const SIM_SimulationState &getSimulationState() const { return *myState; }

protected:
    // Made by the simulation state only.
    explicit SIM_Relationship(const SIM_SimulationState *state);
    ~SIM_Relationship() override;

    // SIM_Data's hooks: both groups emptied; both groups copied as the same objects of this
    // state; the name and both groups' ids saved and loaded (false on a bad stream); the bytes
    // held; the type's cast and name.
    void initializeSubclass() override;
    void makeEqualSubclass(const SIM_Data *source) override;
    void saveSubclass(std::ostream &os) const override;
    bool loadSubclass(UT_IStream &is) override;
    int64 getMemorySizeSubclass() const override;
    void *getCastToType(const UT_String &datatype) const override;
    const UT_String &getDataTypeSubclass() const override;
    // SIM_RootData's hooks: matched by name; its name with id -1.
    bool getMatchesStringSubclass(const char *pattern) const override;
    void getRootDataIdSubclass(SIM_RootDataId &id) const override;
    // The query: the basic record and the relationship's own.
    SIM_Query *createQueryObjectSubclass() const override;

private:
    friend class SIM_SimulationState;

    void clearAllGroupReferences();
    void setAllGroupReferences();
    void clearAllAffGroupReferences();
    void setAllAffGroupReferences();
    // The objects of this state with the ids of source's members.
    void objectsInMyState(const SIM_Relationship &source, const SIM_ObjectArray &members,
                          SIM_ObjectArray &out) const;
    bool loadGroup(UT_IStream &is, bool affector);

    const SIM_SimulationState *myState;
    SIM_ObjectArray myGroup;
    SIM_ObjectArray myAffGroup;
};

#endif
