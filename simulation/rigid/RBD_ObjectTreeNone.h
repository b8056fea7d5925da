#ifndef RBD_OBJECTTREENONE_H
#define RBD_OBJECTTREENONE_H

// No culling: every object added is a candidate of every query, in order
// of addition.

#include "RBD_ObjectTree.h"
#include "UT_IntArray.h"

class RBD_ObjectTreeNone : public RBD_ObjectTree
{
public:
    // An empty list.
    RBD_ObjectTreeNone();
    // Frees the list, not the objects.
    ~RBD_ObjectTreeNone() override;

protected:
    // Every object is listed and a query answers every id; nothing to rebuild.
    void appendObjectSubclass(RBD_Object *object, int id) override;
    void findOverlapIdxSubclass(const RBD_Object *object, UT_IntArray &result) override;
    void setDirtySubclass() override {}

private:
    UT_IntArray myIds;
};

#endif
