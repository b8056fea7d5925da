#ifndef SIM_OBJECTATTIMEMATRIX_H
#define SIM_OBJECTATTIMEMATRIX_H

// Copies of objects at other times: one time-ordered row per object id,
// rows in id order.  Owns the rows, not their records.

#include "SIM_ObjectAtTimeArray.h"

class SIM_ObjectAtTimeMatrix : public UT_PtrArraySorted<SIM_ObjectAtTimeArray *>
{
public:
    // Rows of copies, one per object id, sorted by id.
    SIM_ObjectAtTimeMatrix();
    ~SIM_ObjectAtTimeMatrix() override;

    // Not copyable: it owns its rows.
    SIM_ObjectAtTimeMatrix(const SIM_ObjectAtTimeMatrix &) = delete;
    SIM_ObjectAtTimeMatrix &operator=(const SIM_ObjectAtTimeMatrix &) = delete;

    // The order of the rows: by object id.
    static int compareObjectId(SIM_ObjectAtTimeArray *const *a, SIM_ObjectAtTimeArray *const *b);

    // Files the record under its object's id and time; a record at a time
    // already filed (within 1e-5) is not stored.  True when stored.
    bool addObjectAtTime(SIM_ObjectAtTime *record);
    // The row of an object id, or null.
    SIM_ObjectAtTimeArray *findRow(int objectid) const;
    void deleteAllEntries();
    int fullCount() const;
};

#endif
