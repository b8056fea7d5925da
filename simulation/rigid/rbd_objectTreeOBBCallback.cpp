/*
 * Gathers leaf1 of each reported pair into the caller's array, repeats included.
 */
#include "rbd_objectTreeOBBCallback.h"

#include "UT_IntArray.h"

rbd_objectTreeOBBCallback::~rbd_objectTreeOBBCallback() = default;

int
rbd_objectTreeOBBCallback::callback(int, int leaf1)
{
    myResult->append(leaf1);
    return 0;
}
