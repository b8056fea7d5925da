/*
 * Keeps one process-wide size setting, storing a negative size as zero.
 */
#include "ZEL_DataPool.h"

namespace
{
int theDataSize = 0;
}

void
ZEL_DataPool::setDataSize(int size)
{
    theDataSize = size > 0 ? size : 0;
}

int
ZEL_DataPool::getDataSize()
{
    return theDataSize;
}
