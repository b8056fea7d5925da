#ifndef SIM_QUERYGEOMETRY_H
#define SIM_QUERYGEOMETRY_H

#include "SIM_Query.h"

class SIM_Geometry;

// The record type "Transform" of geometry data: its transform as a 4x4
// matrix of floats.
class SIM_QueryGeometry : public SIM_Query
{
public:
    // A query of the geometry data, and the data read.
    explicit SIM_QueryGeometry(const SIM_Geometry *geometry);
    ~SIM_QueryGeometry() override;

    // The geometry data read.
    const SIM_Geometry *getGeometry() const { return myGeometry; }

protected:
    // SIM_Query's hooks: one record type with one record holding "transform"; false for anything
    // else.
    int getNumRecordTypesSubclass() const override;
    const char *getRecordTypeNameSubclass(int index) const override;
    int getNumRecordsSubclass(const char *recordtype) const override;
    int getNumFieldsSubclass(const char *recordtype) const override;
    const char *getFieldNameSubclass(const char *recordtype, int field) const override;
    UT_OptionType getFieldTypeSubclass(const char *recordtype, int field) const override;
    bool getFieldRawSubclass(const char *recordtype, int recordnum, const char *fieldname,
                             UT_OptionEntry *&result) const override;

private:
    const SIM_Geometry *myGeometry;
};

#endif
