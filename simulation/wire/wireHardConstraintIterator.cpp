/*
 * Meets hard constraints by sharing or removing solver variables instead of adding springs, and
 * works out the forces they carry. extractMap walks the constraints once, joins points pinned to
 * each other into one variable, drops those pinned to a goal outside the block and lists the
 * corrections that bring the points to their goals. wireEnforceHardConstraints applies such
 * corrections to the details. updateState walks the constraints again with the summed point
 * forces. found serves both walks, and myRecording tells it which one is running.
 */
#include "wireHardConstraintIterator.h"

#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "SIM_ConRel.h"
#include "SIM_ObjectArray.h"
#include "UT_Quaternion.h"
#include "UT_Vector4.h"
#include "WIRE_LiveDetail.h"
#include "wireCreateEquations.h"
#include "wireHardOrientationConstraintIterator.h"
#include "wireHardSpatialConstraintIterator.h"
#include "wirePointData.h"
#include "wireVariableMap.h"

#include <algorithm>
#include <vector>

namespace
{
const fpreal32 theDegToRad = 0.017453292519943295f;
const fpreal32 theRadToDeg = 57.29577951308232f;
} // namespace

wireHardConstraintIterator::wireHardConstraintIterator(wireAnchorKind kind)
    : wireConstraintIterator("SIM_ConRelHard", kind), myOutput(nullptr)
{
}

wireHardConstraintIterator::~wireHardConstraintIterator() {}

// Gives each point one flat index over the whole block, the base of its object plus its number:
// with objects of 3 and 5 points the bases are 0 and 3, and point 2 of the second object is 5. It
// also drops the results of an earlier walk, so both walks start with it.
void
wireHardConstraintIterator::setDetails(const UT_PtrArray<const WIRE_LiveDetail *> &details)
{
    myDetails = details;
    myBases.entries(0);
    int n = 0;
    for (unsigned o = 0; o < details.entries(); ++o)
    {
        myBases.append(n);
        n += details(o)->getNumPoints();
    }
    myAnchored.entries(0);
    myWorldTargets.entries(0);
    myRecords.entries(0);
    mySums.entries(unsigned(n));
    for (int i = 0; i < n; ++i)
        mySums(unsigned(i)) = UT_Vector3(0, 0, 0);
}

void
wireHardConstraintIterator::found(const SIM_Time &time, SIM_ConRel *rel, int object0, int point0,
                                  const SIM_ConAnchor *anchor0, int object1, int point1,
                                  const SIM_ConAnchor *anchor1)
{
    if (!myRecording)
    {
        // Entries are triples of object, point and the place in myRecords where the state begins.
        // That place is noted before recordState runs, because afterwards the end of the array has
        // moved.
        myAnchored.append(object0);
        myAnchored.append(point0);
        myAnchored.append((int)myRecords.entries());
        recordState(time, anchor0);
        // A goal that is a wire point is listed as an anchored point itself, since it may have to
        // move too. Any other goal is stored under the point it holds.
        UT_IntArray &list = point1 < 0 ? myWorldTargets : myAnchored;
        list.append(point1 < 0 ? object0 : object1);
        list.append(point1 < 0 ? point0 : point1);
        list.append((int)myRecords.entries());
        if (point1 >= 0)
            myGroups.joinVariables(myBases(unsigned(object0)) + point0,
                                   myBases(unsigned(object1)) + point1);
        recordState(time, anchor1);
        return;
    }
    // The constraint must cancel whatever else pushes on the held point, hence the negative sum.
    UT_Vector3 f0 = -mySums(unsigned(myBases(unsigned(object0)) + point0));
    UT_Vector3 f1(0, 0, 0);
    if (point1 >= 0)
    {
        f1 = -mySums(unsigned(myBases(unsigned(object1)) + point1));
        const WIRE_LiveDetail &d0 = *myDetails(unsigned(object0));
        const WIRE_LiveDetail &d1 = *myDetails(unsigned(object1));
        const fpreal32 m0 = d0.getFloat(d0.getMassOffset(), point0);
        const fpreal32 m1 = d1.getFloat(d1.getMassOffset(), point1);
        if (m0 + m1 > 0)
        {
            // Two free points share equal and opposite forces that give both the same
            // acceleration. With masses 1 and 3 and a load of 10 on the first only, f0 becomes
            // -7.5 and f1 7.5, and both accelerate at 2.5. If both masses are zero, each keeps its
            // own negative sum.
            f0 = (f0 * m1 - f1 * m0) / (m0 + m1);
            f1 = -f0;
        }
    }
    if (myOutput)
    {
        myOutput->add(object0, point0, f0);
        if (point1 >= 0)
            myOutput->add(object1, point1, f1);
    }
    rel->setStateForce(std::max(f0.length(), f1.length()));
    rel->setStateDistance(0);
}

void
wireHardConstraintIterator::extractMap(const SIM_ObjectArray &objects, const SIM_Time &time,
                                       const UT_PtrArray<const WIRE_LiveDetail *> &details,
                                       int &count, wireVariableMap &map,
                                       wirePointData *corrections)
{
    setDetails(details);
    const int n = (int)mySums.entries();
    myGroups.init(n);
    myRecording = false;
    iterate(objects, time);

    UT_IntArray groups;
    int numGroups = 0;
    myGroups.getMapping(groups, numGroups);
    if (corrections)
    {
        // Each group of joined points gets one target record. Later entries overwrite earlier ones
        // and the world targets come last, so a goal outside the block wins over the points' own
        // states.
        std::vector<int> target(size_t(numGroups), -1);
        for (const UT_IntArray *list : {&myAnchored, &myWorldTargets})
            for (unsigned t = 0; t < list->entries(); t += 3)
            {
                const int gp = myBases(unsigned((*list)(t))) + (*list)(t + 1);
                target[size_t(groups(unsigned(gp)))] = (*list)(t + 2);
            }
        std::vector<bool> handled(size_t(n), false);
        for (unsigned t = 0; t < myAnchored.entries(); t += 3)
        {
            const int object = myAnchored(t), point = myAnchored(t + 1);
            const int gp = myBases(unsigned(object)) + point;
            // A point with several constraints appears several times in the list but must be
            // corrected only once.
            if (handled[size_t(gp)])
                continue;
            handled[size_t(gp)] = true;
            UT_FloatArray delta;
            computeEnforcementDelta(delta, myAnchored(t + 2), target[size_t(groups(unsigned(gp)))]);
            corrections->add(object, point, delta);
        }
    }
    // The goal decides how these points move, not the equation. They are removed only after the
    // corrections are done, because those still look up the points' groups.
    for (unsigned t = 0; t < myWorldTargets.entries(); t += 3)
        myGroups.removeVariable(myBases(unsigned(myWorldTargets(t))) + myWorldTargets(t + 1));

    // points on no segment have nothing to move them
    numGroups = 0;
    myGroups.getMapping(groups, numGroups);
    std::vector<bool> onSegment(size_t(numGroups), false);
    UT_IntArray segments;
    wireGetSegments(segments, details);
    for (unsigned s = 0; s < segments.entries(); s += 4)
    {
        const int o = segments(s);
        const GEO_Primitive *prim = details(unsigned(o))->getLiveGeometry()->primitives()(segments(s + 1));
        for (int e = 2; e < 4; ++e)
        {
            // The test is per group: a loose point joined to a wire's end keeps its variable
            // because the end lies on a segment.
            const int g = groups(unsigned(myBases(unsigned(o)) +
                                          prim->getVertex(segments(s + unsigned(e))).getPt()->getNum()));
            if (g >= 0)
                onSegment[size_t(g)] = true;
        }
    }
    for (int gp = 0; gp < n; ++gp)
    {
        const int g = groups(unsigned(gp));
        if (g >= 0 && !onSegment[size_t(g)])
            myGroups.removeVariable(gp);
    }

    // The caller's count goes in here, not a fresh zero, so the angular variables are numbered on
    // from the linear ones and both fit in one equation.
    myGroups.getMapping(groups, count);
    map.clear();
    for (int o = 0; o < (int)details.entries(); ++o)
    {
        map.addObject();
        for (int p = 0; p < pointCount(o); ++p)
            map.addPoint(o, groups(unsigned(myBases(unsigned(o)) + p)));
    }
}

// Sums the given forces per point, several entries for one point adding up, and then walks the
// constraints so that found can turn the sums into constraint forces. The sums must be complete
// before the walk starts.
void
wireHardConstraintIterator::updateState(const SIM_ObjectArray &objects, const SIM_Time &time,
                                        const UT_PtrArray<const WIRE_LiveDetail *> &details,
                                        const wirePointData &forces, wirePointData *output)
{
    setDetails(details);
    myOutput = output;
    for (int i = 0; i < forces.entries(); ++i)
    {
        int o, p;
        UT_Vector3 v;
        forces.get(i, o, p, v);
        mySums(unsigned(myBases(unsigned(o)) + p)) += v;
    }
    myRecording = true;
    iterate(objects, time);
    myOutput = nullptr;
}

void
wireProcessHardConstraints(const SIM_ObjectArray &objects, const SIM_Time &time,
                           const UT_PtrArray<const WIRE_LiveDetail *> &details, int &count,
                           wireVariableMap &linearMap, wireVariableMap &angularMap,
                           wirePointData *linearCorrections, wirePointData *angularCorrections)
{
    wireHardSpatialConstraintIterator spatial;
    spatial.extractMap(objects, time, details, count, linearMap, linearCorrections);
    wireHardOrientationConstraintIterator orientation;
    orientation.extractMap(objects, time, details, count, angularMap, angularCorrections);
}

// Moves the listed points straight to their goals. A linear correction holds a position change and
// a velocity change, three numbers each; an angular one holds a quaternion and then a change of
// spin in radians per second. All are in world space, so each value is converted, changed and
// converted back.
void
wireEnforceHardConstraints(const UT_PtrArray<WIRE_LiveDetail *> &details, const SIM_Time &dt,
                           const wirePointData &linearCorrections,
                           const wirePointData &angularCorrections)
{
    const fpreal32 h = fpreal32(dt);
    for (int i = 0; i < linearCorrections.entries(); ++i)
    {
        int o, p;
        UT_FloatArray c;
        linearCorrections.get(i, o, p, c);
        WIRE_LiveDetail &d = *details(unsigned(o));
        const UT_Vector3 dp(c(0), c(1), c(2)), dv(c(3), c(4), c(5));
        GEO_Point *pt = d.getPoint(p);
        UT_Vector4 pw = rowVecMult(pt->getPos(), d.getTransform());
        pw += UT_Vector4(dp.x(), dp.y(), dp.z(), 0);
        pt->setPos(rowVecMult(pw, d.getInverseTransform()));
        const int vel = d.getVelocityOffset();
        if (vel >= 0)
            d.setVector(vel, p, d.toObject(d.toWorld(d.getVector(vel, p)) + dv));
        const int fc = d.getFConstraintOffset();
        if (fc >= 0)
        {
            const fpreal32 m = d.getFloat(d.getMassOffset(), p);
            // The velocity jump is booked as the force that would cause it within the substep:
            // mass 2, a jump of 0.1 and h = 0.01 add 20. It adds to what the attribute already
            // holds, and dt must not be zero.
            d.setVector(fc, p, d.toObject(d.toWorld(d.getVector(fc, p)) + (m / h) * dv));
        }
    }
    for (int i = 0; i < angularCorrections.entries(); ++i)
    {
        int o, p;
        UT_FloatArray c;
        angularCorrections.get(i, o, p, c);
        WIRE_LiveDetail &d = *details(unsigned(o));
        const UT_Quaternion dq(c(0), c(1), c(2), c(3));
        const UT_Vector3 dw(c(4), c(5), c(6));
        if (d.getOrientOffset() >= 0)
            d.setOrient(p, d.getRotationConj() * (dq * (d.getRotation() * d.getOrient(p))));
        const int ang = d.getAngVelOffset();
        if (ang >= 0)
            d.setVector(ang, p,
                        d.toObject((d.toWorld(d.getVector(ang, p) * theDegToRad) + dw) *
                                   theRadToDeg));
        const int tc = d.getTConstraintOffset();
        if (tc >= 0)
        {
            const fpreal32 m = d.getFloat(d.getMassOffset(), p);
            d.setVector(tc, p, d.toObject(d.toWorld(d.getVector(tc, p)) + (m / h) * dw));
        }
    }
}
