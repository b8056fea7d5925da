#ifndef SIM_RELATIONSHIPGROUP_H
#define SIM_RELATIONSHIPGROUP_H

// Relationship type data of the kind "Group"; its meaning is given by the
// solvers and operators that ask for affectors of this kind.

#include "SIM_RelationshipData.h"

class SIM_RelationshipGroup : public SIM_RelationshipData
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getGroupDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_RelationshipGroup(const SIM_DataFactory *factory) : SIM_RelationshipData(factory) {}
    ~SIM_RelationshipGroup() override {}

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_RelationshipGroup)
};

#endif
