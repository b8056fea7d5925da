#ifndef SIM_DATAFILTERBYTYPE_H
#define SIM_DATAFILTERBYTYPE_H

#include "SIM_Data.h"
#include "SIM_DataFilter.h"
#include "UT_String.h"

// Items of a type (the class or any of its bases).
class SIM_DataFilterByType : public SIM_DataFilter
{
public:
    // The type name (copied).
    explicit SIM_DataFilterByType(const char *datatype) : myDataType(UT_String::ALWAYS_DEEP, datatype)
    {
    }

    // Whether the item is of the type.
    bool acceptData(const SIM_Data *data, const char *) const override
    {
        return data && data->getIsOfType(myDataType.nonNullBuffer());
    }

private:
    UT_String myDataType;
};

#endif
