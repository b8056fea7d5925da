#include "RBD_ObjectTreeSphere.h"

#include "RBD_Object.h"

#include <cmath>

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
    ++myBuild;
    myCentres.assign(myObjects.entries(), UT_Vector3(0, 0, 0));
    myRadii.assign(myObjects.entries(), 0);
    for (unsigned i = 0; i < myObjects.entries(); ++i)
    {
        const RBD_Object &o = *myObjects(i);
        if (o.isInfiniteExtent())
            myInfiniteIds.append(myIds(i));
        else
        {
            myCentres[i] = getCentre(o);
            myRadii[i] = getRadius(o);
            mySphereIndex.appendPtRadius(myCentres[i], (int)i, myRadii[i]);
        }
    }
}

void
RBD_ObjectTreeSphere::findOverlapIdxSubclass(const RBD_Object *object, UT_IntArray &result)
{
    if (myDirty)
        rebuild();
    const UT_Vector3 p = getCentre(*object);
    const fpreal32 r = getRadius(*object);
    result.entries(0);
    if (r >= 0)
    {
        // The index lists the spheres within r of p (their distance
        // squared, rounded, at most (r + their radius) squared), in index
        // order; a wider answer about a point at most a quarter of its
        // widening away holds all of them.
        Kept &k = myKept;
        const bool near = k.object == object && k.build == myBuild && k.radius == r &&
                          (p - k.at).length2() <= 0.0625f * k.pad * k.pad;
        if (!near)
        {
            k.object = object;
            k.build = myBuild;
            k.at = p;
            k.radius = r;
            k.pad = 0.25f * r + 1e-3f +
                    1e-5f * (r + std::fabs(p.x()) + std::fabs(p.y()) + std::fabs(p.z()));
            mySphereIndex.findAllCloseIdx(p, r + k.pad, k.near);
        }
        for (unsigned n = 0; n < k.near.entries(); ++n)
        {
            const int i = k.near(n);
            const fpreal32 reach = r + myRadii[size_t(i)];
            if (distance2(p, myCentres[size_t(i)]) <= reach * reach)
                result.append(myIds(i));
        }
    }
    result.concat(myInfiniteIds);
}
