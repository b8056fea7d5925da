#ifndef SIM_ROOTDATAID_H
#define SIM_ROOTDATAID_H

#include "UT_Hash.h"
#include "UT_String.h"

// Names a root data item: an object by id (not -1) or a relationship by
// name.  A hash key: objects hash by id, relationships by name.
struct SIM_RootDataId : public UT_Hash
{
    // Names nothing; copies take the id and name.
    SIM_RootDataId() : myObjectId(-1), myName(UT_String::ALWAYS_DEEP, "") {}
    SIM_RootDataId(const SIM_RootDataId &src)
        : UT_Hash(), myObjectId(src.myObjectId), myName(UT_String::ALWAYS_DEEP, src.myName)
    {
    }
    // Copies the object id and the name.
    SIM_RootDataId &operator=(const SIM_RootDataId &src)
    {
        copy(src);
        return *this;
    }
    ~SIM_RootDataId() override;

    // Set when it names an object or a relationship.
    bool isSet() const { return myObjectId != -1 || myName.isstring(); }
    // Names nothing again.
    void clear()
    {
        myObjectId = -1;
        myName.harden("");
    }

    // Hash-table keys: compared by object id, then name.
    int compare(const UT_Hash &other) const override;
    void copy(const UT_Hash &other) override;
    unsigned hash() const override;
    UT_Hash *copy() const override;

    // The object's id (-1: not an object).
    int myObjectId;
    // The relationship's name (when myObjectId is -1).
    UT_String myName;
};

#endif
