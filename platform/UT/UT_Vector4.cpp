/*
 * Prints a four-component vector as "(x, y, z, w)" and instantiates that printing for floats and
 * doubles.
 */
#include "UT_Vector4.h"

#include <ostream>

template <typename T>
std::ostream &operator<<(std::ostream &os, const UT_Vector4T<T> &v)
{
    return os << '(' << v.x() << ", " << v.y() << ", " << v.z() << ", " << v.w() << ')';
}

template std::ostream &operator<<(std::ostream &, const UT_Vector4T<fpreal32> &);
template std::ostream &operator<<(std::ostream &, const UT_Vector4T<fpreal64> &);
