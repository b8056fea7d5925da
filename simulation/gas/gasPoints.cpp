/*
 * Clears and applies per-point forces in threaded jobs, and deletes points while keeping the
 * spring lists consistent. The force loops write only to the points in their job's range, through
 * handles local to the call. Deletion works on the whole detail at once: it numbers the survivors,
 * rewrites their springs in place, and only then removes the points.
 */
#include "gasPoints.h"

#include "GB_PointGroup.h"
#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "UT_Interrupt.h"
#include "UT_JobInfo.h"

#include <algorithm>
#include <vector>

void
gasClearPointForces(GU_Detail *gdp, bool withtorque, const UT_JobInfo &info)
{
    GEO_AttributeHandle force = gdp->getPointAttribute("force");
    GEO_AttributeHandle torque;
    if (withtorque)
        torque = gdp->getPointAttribute("torque");
    if (!force.isAttributeValid() || (withtorque && !torque.isAttributeValid()))
        return;
    int start, end;
    info.divideWork((int)gdp->points().entries(), start, end);
    UT_Interrupt *boss = UTgetInterrupt();
    for (int i = start; i < end; ++i)
    {
        // Polls for an interrupt only at point numbers divisible by 128.
        if ((i & 127) == 0 && boss->opInterrupt())
            break;
        force.setElement(gdp->points()(i));
        force.setV3(UT_Vector3(0, 0, 0));
        if (withtorque)
        {
            torque.setElement(gdp->points()(i));
            torque.setV3(UT_Vector3(0, 0, 0));
        }
    }
}

void
gasApplyPointForces(GU_Detail *gdp, float dt, const UT_JobInfo &info)
{
    GEO_AttributeHandle force = gdp->getPointAttribute("force");
    GEO_AttributeHandle v = gdp->getPointAttribute("v");
    GEO_AttributeHandle density = gdp->getPointAttribute("density");
    if (!force.isAttributeValid() || !v.isAttributeValid() || !density.isAttributeValid())
        return;
    int start, end;
    info.divideWork((int)gdp->points().entries(), start, end);
    UT_Interrupt *boss = UTgetInterrupt();
    for (int i = start; i < end; ++i)
    {
        if ((i & 127) == 0 && boss->opInterrupt())
            break;
        const GEO_Point *pt = gdp->points()(i);
        density.setElement(pt);
        const float rho = density.getF();
        // Skipped before the division below, which would otherwise give an infinite or NaN
        // velocity.
        if (rho == 0)
            continue;
        force.setElement(pt);
        v.setElement(pt);
        v.setV3(v.getV3() + force.getV3() * (1 / rho) * dt);
    }
}

void
gasDeletePoints(GU_Detail *gdp, const GB_PointGroup &group)
{
    const int n = (int)gdp->points().entries();
    // The new number of every point, -1 for the deleted ones.
    std::vector<int> renumber((size_t)n, -1);
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (!group.containsIndex(i))
            renumber[(size_t)i] = kept++;
    GEO_AttributeHandle indices = gdp->getPointAttribute("springindices");
    GEO_AttributeHandle lengths = gdp->getPointAttribute("springlengths");
    // When nothing is deleted the numbers don't change, so the lists are left as they are, stale
    // entries included.
    if (kept < n && indices.isAttributeValid() && lengths.isAttributeValid())
    {
        // Only the slots both attributes have hold springs.
        const int s = std::min(indices.entries(), lengths.entries());
        for (int i = 0; i < n; ++i)
        {
            if (renumber[(size_t)i] < 0)
                continue;
            indices.setElement(gdp->points()(i));
            lengths.setElement(gdp->points()(i));
            int slot = 0, out = 0;
            // Compacts the list in place: out never passes slot, so no unread spring is
            // overwritten. If points 1 and 3 of five go, partners 1, 2, 4, 3 become 1, 2 and two
            // slots are freed.
            for (; slot < s; ++slot)
            {
                const int j = indices.getI(slot);
                // The first negative index ends the list; slots from there on are neither read nor
                // changed.
                if (j < 0)
                    break;
                // The range test must come first, because a stale index of n or more would read
                // past the end of renumber.
                if (j >= n || renumber[(size_t)j] < 0)
                    continue;
                const float length = lengths.getF(slot);
                indices.setI(renumber[(size_t)j], out);
                lengths.setF(length, out);
                ++out;
            }
            for (; out < slot; ++out)
            {
                indices.setI(-1, out);
                lengths.setF(-1.0f, out);
            }
        }
    }
    // Comes last because the loops above look up points, group members and partners by their old
    // numbers.
    gdp->deletePoint(group);
}
