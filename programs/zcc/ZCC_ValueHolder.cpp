/*
 * Stores one value in a heap block whose layout the holder itself doesn't record, so callers pass
 * the type code each time they copy, format or compare it. The setters release the old block
 * before storing a new one, and an empty holder is simply a null pointer. Vector and matrix
 * lengths come from typeValueSize, which keeps copying, printing and comparing in step.
 */
#include "ZCC_ValueHolder.h"

#include "ZCC_Types.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void
ZCC_ValueHolder::setInt(int v)
{
    setDouble((double)v);
}

void
ZCC_ValueHolder::setDouble(double v)
{
    setDoubles(&v, 1);
}

void
ZCC_ValueHolder::setDoubles(const double *v, int n)
{
    // The old block goes first, so v must not point into this holder's own value. A count of zero
    // or less, or a failed allocation, leaves the holder empty.
    freeValue();
    if (n <= 0)
        return;
    double *d = (double *)malloc(sizeof(double) * n);
    if (d)
        memcpy(d, v, sizeof(double) * n);
    value = d;
}

void
ZCC_ValueHolder::setString(const char *s)
{
    freeValue();
    // A null string is stored as "", which makes the holder non-empty.
    value = strdup(s ? s : "");
}

void
ZCC_ValueHolder::freeValue()
{
    free(value);
    value = nullptr;
}

void
ZCC_ValueHolder::moveTo(ZCC_ValueHolder &dest)
{
    // Without this test a move onto itself would free the value and lose it.
    if (&dest == this)
        return;
    dest.freeValue();
    dest.value = value;
    value = nullptr;
}

void
copyValueHolder(ZCC_ValueHolder &dest, const ZCC_ValueHolder &src, int type)
{
    // dest must be another holder than src, because it is emptied before src is read.
    dest.freeValue();
    if (src.isEmpty())
        return;
    if (type == ZCC_TYPE_STRING)
        dest.setString(src.string());
    else if (typeValueSize(type) > 0)
        dest.setDoubles(src.doubles(), typeValueSize(type));
}

namespace
{
std::string
g(double v)
{
    char buf[64];
    // At most twelve significant digits and no trailing zeros: 0.5 prints as 0.5 and 2.0 as 2.
    snprintf(buf, sizeof(buf), "%.12lg", v);
    return buf;
}

std::string
formatValue(const ZCC_ValueHolder &v, int type, bool braced)
{
    if (v.isEmpty())
        return "(null)";
    const double *d = v.doubles();
    std::string out;
    auto row = [&](int from, int n, bool fixed) {
        std::string r;
        for (int i = 0; i < n; ++i)
        {
            if (i)
                r += ' ';
            if (fixed)
            {
                char buf[64];
                snprintf(buf, sizeof(buf), "%lf", d[from + i]);
                r += buf;
            }
            else
                r += g(d[from + i]);
        }
        return r;
    };
    switch (type)
    {
    case ZCC_TYPE_VECTOR4:
    case ZCC_TYPE_VECTOR:
    {
        std::string r = row(0, typeValueSize(type), false);
        return braced ? "{" + r + "}" : r;
    }
    case ZCC_TYPE_FLOAT:
        return g(d[0]);
    case ZCC_TYPE_INT:
    {
        char buf[32];
        snprintf(buf, sizeof(buf), "%d", (int)d[0]);
        return buf;
    }
    case ZCC_TYPE_STRING:
        return std::string("\"") + v.string() + "\"";
    case ZCC_TYPE_MATRIX3:
    case ZCC_TYPE_MATRIX:
    {
        const int n = type == ZCC_TYPE_MATRIX3 ? 3 : 4;
        // Plain form is one flat row, with six decimals for the 4x4 matrix only, so 1 prints there
        // as 1.000000. Braced form groups by row: {{1 0 0} {0 1 0} {0 0 1}}.
        if (!braced)
            return row(0, n * n, type == ZCC_TYPE_MATRIX);
        out = "{";
        for (int r = 0; r < n; ++r)
            out += (r ? " {" : "{") + row(r * n, n, false) + "}";
        return out + "}";
    }
    default:
        return "";
    }
}
}

std::string
formatValueBraced(const ZCC_ValueHolder &v, int type)
{
    return formatValue(v, type, true);
}

std::string
formatValuePlain(const ZCC_ValueHolder &v, int type)
{
    return formatValue(v, type, false);
}

bool
valuesEqual(const ZCC_ValueHolder &a, const ZCC_ValueHolder &b, int type)
{
    // Two empty holders don't count as equal either.
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (type == ZCC_TYPE_STRING)
        return !strcmp(a.string(), b.string());
    const int n = typeValueSize(type);
    if (n == 0)
        return false;
    for (int i = n - 1; i >= 0; --i)
    {
        const double x = a.doubles()[i], y = b.doubles()[i];
        if (!(x == y))
            return false;
    }
    return true;
}
