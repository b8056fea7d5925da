#ifndef SIM_RELATIONSHIPDATA_H
#define SIM_RELATIONSHIPDATA_H

// Base of the kinds of relationship type data.

#include "SIM_DataUtils.h"

class SIM_RelationshipData : public SIM_Data
{
protected:
    explicit SIM_RelationshipData(const SIM_DataFactory *factory) : SIM_Data(factory) {}
    ~SIM_RelationshipData() override {}

    void *getCastToType(const UT_String &datatype) const override;
    const UT_String &getDataTypeSubclass() const override;
};

#endif
