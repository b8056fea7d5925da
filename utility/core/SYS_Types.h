#ifndef SYS_TYPES_H
#define SYS_TYPES_H

// Fixed-width scalar types used across the utility library and everything on it.

#include <cstddef>
#include <cstdint>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;
typedef float fpreal32;
typedef double fpreal64;
typedef unsigned char uchar;
typedef unsigned int uint;

#endif
