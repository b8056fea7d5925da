/*
 * Gathers the loops of the trim regions into one linked list, keeping a tail pointer so that
 * region order is preserved and regions without a loop leave no gap.
 */
#include "GEO_Profiles.h"

#include "GD_TrimLoop.h"
#include "GD_TrimRegion.h"
#include "UT_BoundingRect.h"

GD_TrimLoop *
GEO_Profiles::getTrimLoops(int) const
{
    const UT_BoundingRect square(0, 0, 1, 1);
    GD_TrimLoop *head = nullptr, *last = nullptr;
    for (int i = 0; i < getNumTrimRegions(); ++i)
    {
        GD_TrimLoop *loop = getTrimRegion(i)->getLoop(square, 1e-4f, 1);
        if (!loop)
            continue;
        loop->findDirection();
        if (last)
            last->setNext(loop);
        else
            head = loop;
        last = loop;
    }
    return head;
}
