#ifndef WIREPOINTDATA_H
#define WIREPOINTDATA_H

// Per-point result records (object, point, k floats), in append order; a
// point may appear in several records, whose values add up.

#include "UT_FloatArray.h"
#include "UT_IntArray.h"
#include "UT_Vector3.h"

class wirePointData
{
public:
    // Appends a 3-float record.
    void add(int object, int point, const UT_Vector3 &v);
    // Appends a record of the given floats.
    void add(int object, int point, const UT_FloatArray &values);
    // Record i of a list of 3-float records.
    void get(int i, int &object, int &point, UT_Vector3 &v) const;
    // Appends the floats of record i to values.
    void get(int i, int &object, int &point, UT_FloatArray &values) const;

    // The number of records.
    int entries() const { return (int)myObjects.entries(); }
    // Removes every record.
    void clear();

private:
    UT_IntArray myObjects;
    UT_IntArray myPoints;
    UT_FloatArray myValues;
};

#endif
