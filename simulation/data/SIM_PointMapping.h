#ifndef SIM_POINTMAPPING_H
#define SIM_POINTMAPPING_H

// A map from the value of an integer (or truncated float) point attribute,
// named by the option attributename, to the number of the point carrying
// it, over the geometry that holds it.  Never saved.

#include "SIM_DataUtils.h"
#include "SIM_OptionsUser.h"
#include "UT_HashTable.h"

class SIM_PointMapping : public SIM_Data, public SIM_OptionsUser
{
public:
    // The point carrying the value, or -1.
    int getPointWithAttributeValue(int value) const;

protected:
    explicit SIM_PointMapping(const SIM_DataFactory *factory);
    ~SIM_PointMapping() override;

    void initializeSubclass() override;
    bool getIsAlternateRepresentationSubclass() const override { return true; }
    bool getCanBeSavedToDiskSubclass() const override { return false; }
    void initAlternateRepresentationSubclass(const SIM_Data &parent) override;
    int64 getMemorySizeSubclass() const override;

    SIM_DECLARE_DATATYPE(SIM_PointMapping)

    UT_HashTable myTable;
};

#endif
