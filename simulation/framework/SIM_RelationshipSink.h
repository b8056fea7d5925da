#ifndef SIM_RELATIONSHIPSINK_H
#define SIM_RELATIONSHIPSINK_H

// Relationship type data of the kind "Sink"; its meaning is given by the
// solvers and operators that ask for affectors of this kind.

#include "SIM_RelationshipData.h"

class SIM_RelationshipSink : public SIM_RelationshipData
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getSinkDopDescription();

protected:
    // Made by the data factory only.
    explicit SIM_RelationshipSink(const SIM_DataFactory *factory) : SIM_RelationshipData(factory) {}
    ~SIM_RelationshipSink() override {}

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_RelationshipSink)
};

#endif
