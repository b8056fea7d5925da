#ifndef SIM_RELATIONSHIPDATA_H
#define SIM_RELATIONSHIPDATA_H

// Base of the kinds of relationship type data.

#include "SIM_DataUtils.h"

class SIM_RelationshipData : public SIM_Data
{
protected:
    // Made by the data factory only.
    explicit SIM_RelationshipData(const SIM_DataFactory *factory) : SIM_Data(factory) {}
    ~SIM_RelationshipData() override {}

    // This item as the named type (null when it is not one), and the type's name.
    void *getCastToType(const UT_String &datatype) const override;
    const UT_String &getDataTypeSubclass() const override;
};

#endif
