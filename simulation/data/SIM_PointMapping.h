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
    // Made by the data factory only.
    explicit SIM_PointMapping(const SIM_DataFactory *factory);
    ~SIM_PointMapping() override;

    // SIM_Data's hooks: an empty table; derived from its geometry (never written to a file): the
    // table from the "attributename" value of each point; the bytes held with the table's.
    void initializeSubclass() override;
    bool getIsAlternateRepresentationSubclass() const override { return true; }
    bool getCanBeSavedToDiskSubclass() const override { return false; }
    void initAlternateRepresentationSubclass(const SIM_Data &parent) override;
    int64 getMemorySizeSubclass() const override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_PointMapping)

    // Attribute value to point number.
    UT_HashTable myTable;
};

#endif
