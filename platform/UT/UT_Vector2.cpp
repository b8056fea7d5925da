/*
 * Prints a vector as (x, y). The header only declares the operator, so each component type must be
 * instantiated here to link.
 */
#include "UT_Vector2.h"

#include <ostream>

template <typename T>
std::ostream &operator<<(std::ostream &os, const UT_Vector2T<T> &v)
{
    return os << '(' << v.x() << ", " << v.y() << ')';
}

template std::ostream &operator<<(std::ostream &, const UT_Vector2T<fpreal32> &);
template std::ostream &operator<<(std::ostream &, const UT_Vector2T<fpreal64> &);
