/*
 * Defaults the destructor out of line; the class adds no data to release.
 */
#include "UT_SnapshotTable.h"

UT_SnapshotTable::~UT_SnapshotTable() = default;
