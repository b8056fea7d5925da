#ifndef UT_SWAP_H
#define UT_SWAP_H

// Byte order reversal of whole arrays (big-endian file data to the
// machine's order and back).  n <= 0 does nothing.

#include "SYS_Types.h"

class fpreal16;

// In place.
void UTswapBytes(int16 *values, int n);
void UTswapBytes(int32 *values, int n);
void UTswapBytes(int64 *values, int n);
void UTswapBytes(fpreal16 *values, int n);
void UTswapBytes(float *values, int n);
void UTswapBytes(double *values, int n);

// Copying: dest[i] = src[i] with its bytes reversed; src is unchanged.
void UTswapBytes(int16 *dest, const int16 *src, int n);
void UTswapBytes(int32 *dest, const int32 *src, int n);
void UTswapBytes(int64 *dest, const int64 *src, int n);
void UTswapBytes(fpreal16 *dest, const fpreal16 *src, int n);
void UTswapBytes(float *dest, const float *src, int n);
void UTswapBytes(double *dest, const double *src, int n);

// Each source element's bytes reversed, then converted: double to float
// rounds to nearest, float to double widens exactly.
void UTswapBytes(float *dest, const double *src, int n);
void UTswapBytes(double *dest, const float *src, int n);

#endif
