#ifndef GU_STREAMIO_H
#define GU_STREAMIO_H

#include "SYS_Types.h"
#include "UT_IStream.h"
#include "UT_OStream.h"

#include <ostream>

// Writes and reads runs of numbers in the binary (big-endian) or the text
// form (one run per line, values separated by spaces, floats exact).
template <typename T>
inline void guWriteVals(std::ostream &os, bool binary, const T *v, int64 n)
{
    if (binary)
    {
        UTwrite(os, v, n);
        return;
    }
    const std::streamsize prec = os.precision(9);
    for (int64 i = 0; i < n; ++i)
        os << (i ? " " : "") << v[i];
    os << '\n';
    os.precision(prec);
}

// True when all n values were read.
template <typename T>
inline bool guReadVals(UT_IStream &is, bool binary, T *v, int64 n)
{
    if (n <= 0)
        return true;
    return (binary ? is.bread(v, n) : is.aread(v, n)) == n;
}

#endif
