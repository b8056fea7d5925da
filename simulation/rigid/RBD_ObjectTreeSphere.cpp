#include "RBD_ObjectTreeSphere.h"

#include "RBD_Object.h"

RBD_ObjectTreeSphere::RBD_ObjectTreeSphere() : myDirty(true) {}

RBD_ObjectTreeSphere::~RBD_ObjectTreeSphere() = default;

void
RBD_ObjectTreeSphere::appendObjectSubclass(RBD_Object *object, int id)
{
    myDirty = true;
    myObjects.append(object);
    myIds.append(id);
}

void
RBD_ObjectTreeSphere::rebuild()
{
    myDirty = false;
    mySphereIndex.clear();
    myInfiniteIds.entries(0);
    for (unsigned i = 0; i < myObjects.entries(); ++i)
    {
        const RBD_Object &o = *myObjects(i);
        if (o.isInfiniteExtent())
            myInfiniteIds.append(myIds(i));
        else
            mySphereIndex.appendPtRadius(getCentre(o), (int)i, getRadius(o));
    }
}

void
RBD_ObjectTreeSphere::findOverlapIdxSubclass(const RBD_Object *object, UT_IntArray &result)
{
    if (myDirty)
        rebuild();
    mySphereIndex.findAllCloseIdx(getCentre(*object), getRadius(*object), result);
    for (unsigned i = 0; i < result.entries(); ++i)
        result(i) = myIds(result(i));
    result.concat(myInfiniteIds);
}
