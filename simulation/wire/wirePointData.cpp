/*
 * Keeps per-point records in three parallel arrays, where record i owns entry i of the objects and
 * points and an equal share of the flat value array.
 */
#include "wirePointData.h"

void
wirePointData::add(int object, int point, const UT_Vector3 &v)
{
    myObjects.append(object);
    myPoints.append(point);
    for (int c = 0; c < 3; ++c)
        myValues.append(v(c));
}

void
wirePointData::add(int object, int point, const UT_FloatArray &values)
{
    myObjects.append(object);
    myPoints.append(point);
    for (unsigned c = 0; c < values.entries(); ++c)
        myValues.append(values(c));
}

void
wirePointData::get(int i, int &object, int &point, UT_Vector3 &v) const
{
    object = myObjects(unsigned(i));
    point = myPoints(unsigned(i));
    const unsigned at = 3 * unsigned(i);
    v.assign(myValues(at), myValues(at + 1), myValues(at + 2));
}

void
wirePointData::get(int i, int &object, int &point, UT_FloatArray &values) const
{
    object = myObjects(unsigned(i));
    point = myPoints(unsigned(i));
    // The record length is not stored but derived: 14 values in 2 records give 7 each, so record 1
    // starts at value 7. This holds only while the records of a list have equal length.
    const unsigned k = myValues.entries() / myObjects.entries();
    for (unsigned c = 0; c < k; ++c)
        values.append(myValues(k * unsigned(i) + c));
}

void
wirePointData::clear()
{
    myObjects.entries(0);
    myPoints.entries(0);
    myValues.entries(0);
}
