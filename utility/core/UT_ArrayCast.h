/*
 * Declares the UTcast overloads, one for each pair, and overload resolution picks the conversion
 * from the two pointer types. Source and destination of the same type have no overload, so generic
 * code must handle that case itself. The groups below follow the destination type, and a new
 * element type needs declarations here as well as matching rows in the source file's macro list.
 */
#ifndef UT_ARRAYCAST_H
#define UT_ARRAYCAST_H

// Element by element conversion of one numeric array into another, for
// every ordered pair of distinct element types.  n == 0 does nothing.
// dest and src must not overlap, except that they may be the same array
// when the destination element is not wider than the source element.
//
//   integer <- integer   low-order bits, same bits, or sign/zero extension
//   integer <- float     truncation toward zero; NaN gives 0 and values
//                        beyond the destination's range give its minimum
//                        or maximum
//   integer <- fpreal16  the half as float, then as from float
//   float   <- integer   nearest value; unsigned 64-bit values with the top
//                        bit set go through the signed conversion plus 2^64
//   float   <- double    rounded to nearest
//   fpreal16 <- any      the value as float, then the half rounding

#include "SYS_Types.h"

// A forward declaration is enough, since the overloads only take pointers to it.
class fpreal16;

// Same width, so the bits are kept and 200 becomes -56.
void UTcast(int8 *dest, const uint8 *src, unsigned n);
void UTcast(int8 *dest, const int16 *src, unsigned n);
void UTcast(int8 *dest, const uint16 *src, unsigned n);
// Integer narrowing wraps and does not saturate: 300 becomes 44, although 300.0f from a float
// array becomes 127.
void UTcast(int8 *dest, const int32 *src, unsigned n);
void UTcast(int8 *dest, const uint32 *src, unsigned n);
void UTcast(int8 *dest, const int64 *src, unsigned n);
void UTcast(int8 *dest, const uint64 *src, unsigned n);
void UTcast(int8 *dest, const fpreal16 *src, unsigned n);
// Fractions are dropped toward zero, so 127.9 gives 127 and -1.9 gives -1; -200 gives -128.
void UTcast(int8 *dest, const float *src, unsigned n);
void UTcast(int8 *dest, const double *src, unsigned n);

// Negative values wrap, so -1 becomes 255.
void UTcast(uint8 *dest, const int8 *src, unsigned n);
void UTcast(uint8 *dest, const int16 *src, unsigned n);
void UTcast(uint8 *dest, const uint16 *src, unsigned n);
void UTcast(uint8 *dest, const int32 *src, unsigned n);
void UTcast(uint8 *dest, const uint32 *src, unsigned n);
void UTcast(uint8 *dest, const int64 *src, unsigned n);
void UTcast(uint8 *dest, const uint64 *src, unsigned n);
void UTcast(uint8 *dest, const fpreal16 *src, unsigned n);
// All negative values give 0, and 255.5 gives 255.
void UTcast(uint8 *dest, const float *src, unsigned n);
void UTcast(uint8 *dest, const double *src, unsigned n);

// The destination is wider here, so the two arrays must be separate: writing the first element in
// place would overwrite the second source byte.
void UTcast(int16 *dest, const int8 *src, unsigned n);
void UTcast(int16 *dest, const uint8 *src, unsigned n);
// 40000 becomes -25536, the same 16 bits read as signed.
void UTcast(int16 *dest, const uint16 *src, unsigned n);
void UTcast(int16 *dest, const int32 *src, unsigned n);
void UTcast(int16 *dest, const uint32 *src, unsigned n);
void UTcast(int16 *dest, const int64 *src, unsigned n);
void UTcast(int16 *dest, const uint64 *src, unsigned n);
void UTcast(int16 *dest, const fpreal16 *src, unsigned n);
void UTcast(int16 *dest, const float *src, unsigned n);
void UTcast(int16 *dest, const double *src, unsigned n);

// The sign is extended before the bits are read as unsigned, so -1 gives 65535 and not 255.
void UTcast(uint16 *dest, const int8 *src, unsigned n);
void UTcast(uint16 *dest, const uint8 *src, unsigned n);
void UTcast(uint16 *dest, const int16 *src, unsigned n);
// Keeps the low 16 bits, so 70000 becomes 4464.
void UTcast(uint16 *dest, const int32 *src, unsigned n);
void UTcast(uint16 *dest, const uint32 *src, unsigned n);
void UTcast(uint16 *dest, const int64 *src, unsigned n);
void UTcast(uint16 *dest, const uint64 *src, unsigned n);
void UTcast(uint16 *dest, const fpreal16 *src, unsigned n);
// Saturates where the integer overloads wrap: 70000.0f gives 65535.
void UTcast(uint16 *dest, const float *src, unsigned n);
void UTcast(uint16 *dest, const double *src, unsigned n);

// Sign extension keeps the value, so -1 stays -1.
void UTcast(int32 *dest, const int8 *src, unsigned n);
void UTcast(int32 *dest, const uint8 *src, unsigned n);
void UTcast(int32 *dest, const int16 *src, unsigned n);
void UTcast(int32 *dest, const uint16 *src, unsigned n);
// Values from 2^31 up turn negative: 4294967295 becomes -1.
void UTcast(int32 *dest, const uint32 *src, unsigned n);
void UTcast(int32 *dest, const int64 *src, unsigned n);
void UTcast(int32 *dest, const uint64 *src, unsigned n);
void UTcast(int32 *dest, const fpreal16 *src, unsigned n);
// Both elements are four bytes wide, so this may run in place; 3e9f gives 2147483647.
void UTcast(int32 *dest, const float *src, unsigned n);
void UTcast(int32 *dest, const double *src, unsigned n);

// -1 becomes 4294967295 through sign extension.
void UTcast(uint32 *dest, const int8 *src, unsigned n);
void UTcast(uint32 *dest, const uint8 *src, unsigned n);
void UTcast(uint32 *dest, const int16 *src, unsigned n);
void UTcast(uint32 *dest, const uint16 *src, unsigned n);
void UTcast(uint32 *dest, const int32 *src, unsigned n);
void UTcast(uint32 *dest, const int64 *src, unsigned n);
void UTcast(uint32 *dest, const uint64 *src, unsigned n);
void UTcast(uint32 *dest, const fpreal16 *src, unsigned n);
// Converted one element at a time; -5.0f gives 0 and 5e9f gives 4294967295.
void UTcast(uint32 *dest, const float *src, unsigned n);
void UTcast(uint32 *dest, const double *src, unsigned n);

// Conversions to 64-bit integers run one element at a time.
void UTcast(int64 *dest, const int8 *src, unsigned n);
void UTcast(int64 *dest, const uint8 *src, unsigned n);
void UTcast(int64 *dest, const int16 *src, unsigned n);
void UTcast(int64 *dest, const uint16 *src, unsigned n);
void UTcast(int64 *dest, const int32 *src, unsigned n);
// Zero extension, so 4294967295 keeps its value.
void UTcast(int64 *dest, const uint32 *src, unsigned n);
void UTcast(int64 *dest, const uint64 *src, unsigned n);
void UTcast(int64 *dest, const fpreal16 *src, unsigned n);
// 2^63 and above give the largest int64, since float has no value equal to that maximum.
void UTcast(int64 *dest, const float *src, unsigned n);
void UTcast(int64 *dest, const double *src, unsigned n);

// Sign extension fills the upper bits, so -1 becomes 2^64 - 1.
void UTcast(uint64 *dest, const int8 *src, unsigned n);
void UTcast(uint64 *dest, const uint8 *src, unsigned n);
void UTcast(uint64 *dest, const int16 *src, unsigned n);
void UTcast(uint64 *dest, const uint16 *src, unsigned n);
void UTcast(uint64 *dest, const int32 *src, unsigned n);
void UTcast(uint64 *dest, const uint32 *src, unsigned n);
void UTcast(uint64 *dest, const int64 *src, unsigned n);
void UTcast(uint64 *dest, const fpreal16 *src, unsigned n);
// Unlike the signed integer sources, a negative float gives 0 and does not wrap.
void UTcast(uint64 *dest, const float *src, unsigned n);
void UTcast(uint64 *dest, const double *src, unsigned n);

// Conversions to half run one element at a time through float.
void UTcast(fpreal16 *dest, const int8 *src, unsigned n);
void UTcast(fpreal16 *dest, const uint8 *src, unsigned n);
void UTcast(fpreal16 *dest, const int16 *src, unsigned n);
void UTcast(fpreal16 *dest, const uint16 *src, unsigned n);
void UTcast(fpreal16 *dest, const int32 *src, unsigned n);
void UTcast(fpreal16 *dest, const uint32 *src, unsigned n);
// A large value is rounded to float first and to half second.
void UTcast(fpreal16 *dest, const int64 *src, unsigned n);
void UTcast(fpreal16 *dest, const uint64 *src, unsigned n);
void UTcast(fpreal16 *dest, const float *src, unsigned n);
// The step through float means two roundings, which can differ from rounding the double to half
// directly.
void UTcast(fpreal16 *dest, const double *src, unsigned n);

// 8-bit and 16-bit integers are exact in float.
void UTcast(float *dest, const int8 *src, unsigned n);
void UTcast(float *dest, const uint8 *src, unsigned n);
void UTcast(float *dest, const int16 *src, unsigned n);
void UTcast(float *dest, const uint16 *src, unsigned n);
// Exact up to 2^24 in magnitude; beyond that values are rounded, so 16777217 becomes 16777216.
void UTcast(float *dest, const int32 *src, unsigned n);
void UTcast(float *dest, const uint32 *src, unsigned n);
void UTcast(float *dest, const int64 *src, unsigned n);
void UTcast(float *dest, const uint64 *src, unsigned n);
void UTcast(float *dest, const fpreal16 *src, unsigned n);
// May run in place, as the destination is narrower.
void UTcast(float *dest, const double *src, unsigned n);

// Integers of up to 32 bits are exact in double.
void UTcast(double *dest, const int8 *src, unsigned n);
void UTcast(double *dest, const uint8 *src, unsigned n);
void UTcast(double *dest, const int16 *src, unsigned n);
void UTcast(double *dest, const uint16 *src, unsigned n);
void UTcast(double *dest, const int32 *src, unsigned n);
void UTcast(double *dest, const uint32 *src, unsigned n);
// Exact up to 2^53 in magnitude; 2^53 + 1 is rounded to 2^53.
void UTcast(double *dest, const int64 *src, unsigned n);
// The largest value, 2^64 - 1, is rounded up to 2^64.
void UTcast(double *dest, const uint64 *src, unsigned n);
void UTcast(double *dest, const fpreal16 *src, unsigned n);
// Widening is exact, but the arrays must be separate.
void UTcast(double *dest, const float *src, unsigned n);

#endif
