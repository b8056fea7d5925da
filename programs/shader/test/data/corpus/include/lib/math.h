/*
 * Supplies guarded arithmetic macros, nested expansions and a further include.
 */
#ifndef LIB_MATH_H
#define LIB_MATH_H
#define SQR(x) ((x) * (x))
#define CLAMP(x, lo, hi) ((x) < (lo) ? (lo) : (x) > (hi) ? (hi) : (x))
#define MIXER(t) SQR(t)
#define VMIX(a, b, t) BLEND(a, b, t)
#include "inner.h"
#endif
