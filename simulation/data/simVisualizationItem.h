#ifndef SIMVISUALIZATIONITEM_H
#define SIMVISUALIZATIONITEM_H

#include "UT_IntArray.h"
#include "UT_Vector3.h"

// One thing a solver visualisation draws: the attributes whose values are
// summed (point, primitive or vertex ones, by pass) and its colour.
struct simVisualizationItem
{
    // The offsets of the attributes the item shows, and the colour it is drawn in.
    UT_IntArray attribOffsets;
    UT_Vector3 itemColor;
};

#endif
