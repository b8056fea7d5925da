#ifndef SIM_RELATIONSHIPSOURCE_H
#define SIM_RELATIONSHIPSOURCE_H

// Relationship type data of the kind "Source"; its meaning is given by the
// solvers and operators that ask for affectors of this kind.

#include "SIM_RelationshipData.h"

class SIM_RelationshipSource : public SIM_RelationshipData
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getSourceDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_RelationshipSource(const SIM_DataFactory *factory) : SIM_RelationshipData(factory) {}
    ~SIM_RelationshipSource() override {}

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_RelationshipSource)
};

#endif
