#include "GEO_PrimMetaBall.h"

#include "UT_Vector3.h"

// Evaluates the field by taking the position into local space and feeding its squared length to
// the kernel; type data is copied in two steps, sphere state first, then the kernel data.
void
GEO_PrimMetaBall::copyTypeData(const GEO_Primitive &src)
{
    GEO_PrimSphere::copyTypeData(src);
    if (const GEO_PrimMetaBall *m = dynamic_cast<const GEO_PrimMetaBall *>(&src))
        copyMetaData(*m);
}

fpreal32
GEO_PrimMetaBall::density(const UT_Vector3 &p, UT_Vector3 *gradient) const
{
    UT_Matrix3 inv;
    if (getTransform().invert(inv) != 0)
    {
        if (gradient)
            *gradient = UT_Vector3(0, 0, 0);
        return 0;
    }
    const UT_Vector3 l = rowVecMult(p - getCenter(), inv);
    fpreal32 d;
    const fpreal32 v = evalKernel(getKernelIndex(), l.length2(), &d);
    // Chain rule: the squared length has the local gradient 2l, which the inverse carries back to
    // detail space.
    if (gradient)
        *gradient = colVecMult(inv, l) * (2 * d * getWeight());
    return v * getWeight();
}
