#include "RBD_ObjectTreeSphere.h"

#include "RBD_Object.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    const size_t n = myObjects.entries();
    // room for every object's answer
    myKept.reserve(n + 1);
    myCentres.assign(n, UT_Vector3(0, 0, 0));
    myRadii.assign(n, 0);
    for (unsigned i = 0; i < n; ++i)
    {
        const RBD_Object &o = *myObjects(i);
        if (o.isInfiniteExtent())
        {
            // a negative radius marks it in the reference
            myRadii[i] = -1;
            myInfiniteIds.append(myIds(i));
        }
        else
        {
            myCentres[i] = getCentre(o);
            myRadii[i] = getRadius(o);
            mySphereIndex.appendPtRadius(myCentres[i], (int)i, myRadii[i]);
        }
    }
    // The same objects and radii as the reference: the kept answers stand
    // while the centres stay close to the reference ones.  A new reference
    // is taken once they strayed by a sixteenth of the smallest sphere's
    // widening (smaller queries find less kept).
    bool same = myEpoch != 0 && myRefObjects.size() == n;
    fpreal32 drift = 0, smallest = std::numeric_limits<fpreal32>::max();
    for (size_t i = 0; same && i < n; ++i)
    {
        const fpreal32 d = (myCentres[i] - myRefCentres[i]).length();
        same = myRefObjects[i] == myObjects((unsigned)i) && myRefRadii[i] == myRadii[i] &&
               d <= std::numeric_limits<fpreal32>::max();
        drift = std::max(drift, d);
        if (myRadii[i] >= 0)
            smallest = std::min(smallest, myRadii[i]);
    }
    if (same && drift <= 0.0625f * (0.25f * smallest + 1e-3f))
    {
        myDrift = drift;
        return;
    }
    ++myEpoch;
    myDrift = 0;
    myNear.clear();
    myRefObjects.assign(myObjects.array(), myObjects.array() + n);
    myRefCentres = myCentres;
    myRefRadii = myRadii;
}

RBD_ObjectTreeSphere::Kept &
RBD_ObjectTreeSphere::kept(const RBD_Object *object)
{
    Kept k = Kept();
    k.object = object;
    return *myKept.insert(k).first;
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
        // widening away, found where every sphere lay at most an eighth of
        // the widening from where it lies now, holds all of them.
        Kept &k = kept(object);
        const bool near = k.epoch == myEpoch && k.radius == r &&
                          (p - k.at).length2() <= 0.0625f * k.pad * k.pad &&
                          k.drift + myDrift <= 0.125f * k.pad;
        if (!near)
        {
            // Stale answers' room is given back at the next reference, or
            // when it grows too large: then every kept answer goes.
            if (myNear.size() > 64 * (size_t(myObjects.entries()) + 16))
            {
                ++myEpoch;
                myNear.clear();
            }
            k.epoch = myEpoch;
            k.drift = myDrift;
            k.at = p;
            k.radius = r;
            k.pad = 0.25f * r + 1e-3f +
                    1e-5f * (r + std::fabs(p.x()) + std::fabs(p.y()) + std::fabs(p.z()));
            mySphereIndex.findAllCloseIdx(p, r + k.pad, myFound);
            k.first = myNear.size();
            k.count = myFound.entries();
            myNear.insert(myNear.end(), myFound.array(), myFound.array() + myFound.entries());
        }
        for (size_t n = k.first; n < k.first + k.count; ++n)
        {
            const int i = myNear[n];
            const fpreal32 reach = r + myRadii[size_t(i)];
            if (distance2(p, myCentres[size_t(i)]) <= reach * reach)
                result.append(myIds(i));
        }
    }
    result.concat(myInfiniteIds);
}
