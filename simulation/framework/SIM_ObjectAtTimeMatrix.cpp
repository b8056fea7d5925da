/*
 * Files object copies in two sorted levels, first by object id and then by time. Adding a record
 * finds or makes the row of its id, then lets the row's own time comparison decide whether the
 * slot is taken.
 */
#include "SIM_ObjectAtTimeMatrix.h"

#include "SIM_Object.h"

SIM_ObjectAtTimeMatrix::SIM_ObjectAtTimeMatrix()
    : UT_PtrArraySorted<SIM_ObjectAtTimeArray *>(compareObjectId)
{
}

SIM_ObjectAtTimeMatrix::~SIM_ObjectAtTimeMatrix()
{
    deleteAllEntries();
}

int
SIM_ObjectAtTimeMatrix::compareObjectId(SIM_ObjectAtTimeArray *const *a,
                                        SIM_ObjectAtTimeArray *const *b)
{
    return (int)((uint32)(*a)->getObjectId() - (uint32)(*b)->getObjectId());
}

SIM_ObjectAtTimeArray *
SIM_ObjectAtTimeMatrix::findRow(int objectid) const
{
    // A temporary empty row serves as the search key, since the comparison reads only the id.
    SIM_ObjectAtTimeArray key(objectid);
    int i = find(&key);
    return i >= 0 ? (*this)(i) : nullptr;
}

bool
SIM_ObjectAtTimeMatrix::addObjectAtTime(SIM_ObjectAtTime *record)
{
    if (!record || !record->myObject)
        return false;
    const int id = record->myObject->getObjectId();
    SIM_ObjectAtTimeArray *row = findRow(id);
    if (!row)
    {
        row = new SIM_ObjectAtTimeArray(id);
        uniqueSortedInsert(row);
    }
    // On false the record was not stored and stays with the caller.
    if (row->find(record) >= 0)
        return false;
    row->uniqueSortedInsert(record);
    return true;
}

void
SIM_ObjectAtTimeMatrix::deleteAllEntries()
{
    for (int i = (int)entries() - 1; i >= 0; --i)
        delete (*this)(i);
    entries(0);
}

int
SIM_ObjectAtTimeMatrix::fullCount() const
{
    int n = 0;
    for (unsigned i = 0; i < entries(); ++i)
        n += (int)(*this)(i)->entries();
    return n;
}
