#ifndef RBD_OBJECTTREEOBBCALLBACK_H
#define RBD_OBJECTTREEOBBCALLBACK_H

// Collects, for every overlapping leaf pair, the leaf of the tree the
// intersection was called on.

#include "BV_Callback.h"

class UT_IntArray;

class rbd_objectTreeOBBCallback : public BV_Callback
{
public:
    // Appends to result, which it does not own.
    explicit rbd_objectTreeOBBCallback(UT_IntArray &result) : myResult(&result) {}
    // Owns nothing.
    ~rbd_objectTreeOBBCallback() override;

    // Appends leaf1; 0 to go on.
    int callback(int leaf0, int leaf1) override;

private:
    UT_IntArray *myResult;
};

#endif
