#ifndef SIM_RELATIONSHIPPUMP_H
#define SIM_RELATIONSHIPPUMP_H

// Relationship type data of the kind "Pump"; its meaning is given by the
// solvers and operators that ask for affectors of this kind.

#include "SIM_RelationshipData.h"

class SIM_RelationshipPump : public SIM_RelationshipData
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getPumpDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_RelationshipPump(const SIM_DataFactory *factory) : SIM_RelationshipData(factory) {}
    ~SIM_RelationshipPump() override {}

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_RelationshipPump)
};

#endif
