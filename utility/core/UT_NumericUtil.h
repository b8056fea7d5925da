#ifndef UT_NUMERICUTIL_H
#define UT_NUMERICUTIL_H

// Small numeric services: the prime sizes of hash tables, a bit-level floor
// and bit dumps of half and full floats.

#include "fpreal16.h"

#include <iosfwd>

// Prime sizes: 5, 11, then each the smallest prime at least 1.2 times the
// one before, up to 824156741, then 988988087 and 1186785703.
//   UTbumpAllocToPrime: the first table prime above n (n itself above 1186785702).
//   UTdecreaseAllocToPrime: the table prime p with p < n <= the next one;
//   5 for n <= 5; n itself above the last prime.
int UTbumpAllocToPrime(int n);
int UTdecreaseAllocToPrime(int n);

// Floor as a float, on the bits: -0.0 gives 0.0, values without fraction
// bits (|x| >= 2^23, infinities, NaN) come back unchanged.
float SYSfloorIL(float x);

// Bits from the most significant down, with a blank after the sign and after
// the exponent: 18 characters for a half, 34 for a float.  The buffer forms
// write a terminating zero byte as well (buffers of 19 and 35 bytes).
void SYSprintBits(std::ostream &os, fpreal16 h);
void SYSprintBits(std::ostream &os, float f);
void SYSprintBits(char *buffer, fpreal16 h);
void SYSprintBits(char *buffer, float f);

#endif
