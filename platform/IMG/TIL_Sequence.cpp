#include "TIL_Sequence.h"

#include <cmath>

int
TIL_Sequence::getImageIndex(double t) const
{
    if (myLength <= 0)
        return -1;
    const double frame = std::floor(t * myRate + 0.5) + 1.0;
    const double index = frame - std::floor(myStart + 0.5);
    if (index < 0 || index >= myLength)
        return -1;
    return int(index);
}
