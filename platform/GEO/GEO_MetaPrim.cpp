/*
 * Maps kernel names to indices and evaluates the falloff they select. A name enters through
 * setMetaKernel, is kept as an index, and picks the polynomial in evalKernel.
 */
#include "GEO_MetaPrim.h"

#include <cstring>

namespace
{
// The order must match the cases of evalKernel, where index 0 is the default branch.
const char *const theKernels[] = {"wyvill", "quartic", "prman"};
const int theNumKernels = 3;
} // namespace

int
GEO_MetaPrim::findKernel(const char *name)
{
    if (!name)
        return -1;
    for (int i = 0; i < theNumKernels; ++i)
        if (std::strcmp(name, theKernels[i]) == 0)
            return i;
    return -1;
}

const char *
GEO_MetaPrim::getMetaKernel() const
{
    return theKernels[myKernel];
}

bool
GEO_MetaPrim::setMetaKernel(const char *name)
{
    const int k = findKernel(name);
    if (k < 0)
        return false;
    myKernel = k;
    return true;
}

fpreal32
GEO_MetaPrim::evalKernel(int kernel, fpreal32 s, fpreal32 *deriv)
{
    if (s >= 1 || s < 0)
    {
        if (deriv)
            *deriv = 0;
        return 0;
    }
    const fpreal32 t = 1 - s;
    fpreal32 value, d;
    switch (kernel)
    {
    case 1:
        value = t * t;
        d = -2 * t;
        break;
    case 2:
        value = t * t * t;
        d = -3 * t * t;
        break;
    default:
        // At s = 0.25 this gives 0.5; at s = 1 both value and slope reach 0, so the field ends
        // smoothly.
        value = 1 + s * (-22.0f / 9 + s * (17.0f / 9 - s * 4.0f / 9));
        d = -22.0f / 9 + s * (34.0f / 9 - s * 12.0f / 9);
        break;
    }
    if (deriv)
        *deriv = d;
    return value;
}
