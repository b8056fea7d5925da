#include "UT_BoundingBox.h"

#include "UT_Matrix4.h"

namespace
{
// The box of the eight transformed corners, from the matrix entries: each
// output axis takes, per input axis, the smaller or larger of the two
// corner products.
template <typename T>
void transformBox(UT_Vector3 &lo, UT_Vector3 &hi, const UT_Matrix4T<T> &m)
{
    T nlo[3], nhi[3];
    for (int j = 0; j < 3; ++j)
    {
        nlo[j] = nhi[j] = m(3, j);
        for (int i = 0; i < 3; ++i)
        {
            const T a = m(i, j) * T(lo[i]), b = m(i, j) * T(hi[i]);
            nlo[j] += std::min(a, b);
            nhi[j] += std::max(a, b);
        }
    }
    lo.assign(fpreal32(nlo[0]), fpreal32(nlo[1]), fpreal32(nlo[2]));
    hi.assign(fpreal32(nhi[0]), fpreal32(nhi[1]), fpreal32(nhi[2]));
}
} // namespace

void UT_BoundingBox::transform(const UT_Matrix4 &m)
{
    if (isValid())
        transformBox(myMin, myMax, m);
}

void UT_BoundingBox::transform(const UT_DMatrix4 &m)
{
    if (isValid())
        transformBox(myMin, myMax, m);
}
