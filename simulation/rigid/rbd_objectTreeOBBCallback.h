#ifndef RBD_OBJECTTREEOBBCALLBACK_H
#define RBD_OBJECTTREEOBBCALLBACK_H

// Collects, for every overlapping leaf pair, the leaf of the tree the
// intersection was called on.

#include "BV_Callback.h"

class UT_IntArray;

class rbd_objectTreeOBBCallback : public BV_Callback
{
public:
    explicit rbd_objectTreeOBBCallback(UT_IntArray &result) : myResult(&result) {}
    ~rbd_objectTreeOBBCallback() override;

    int callback(int leaf0, int leaf1) override;

private:
    UT_IntArray *myResult;
};

#endif
