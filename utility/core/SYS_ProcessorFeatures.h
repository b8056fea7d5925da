#ifndef SYS_PROCESSORFEATURES_H
#define SYS_PROCESSORFEATURES_H

// Processor features (cpuid), the environment switches that turn the
// extended ones off, and memory-size formatting.  The settings-table toggles
// (UTgetProcessorFeatures) and the platform name are the utility services'
// (UT_ProcessorFeatures.h).

#include "SYS_Types.h"

#include <cstddef>

// Bits of the feature mask.
enum
{
    SYS_PROC_MMX = 1,
    SYS_PROC_XMMX = 2, // integer SSE (MMX extensions)
    SYS_PROC_SSE = 4,
    SYS_PROC_SSE2 = 8,
    SYS_PROC_CMOV = 16,
    SYS_PROC_FCMOV = 32,
    SYS_PROC_HT = 64,
    SYS_PROC_3DNOW = 128
};

// Processor queries; each asks the processor every time.  hasSSE and
// hasSSE2 also need MMX and checkSSE().
bool hasMMX();
bool hasIntSSE();
bool hasSSE();
bool hasSSE2();
bool hasCondMov();
bool hasFPCondMov();
bool hasHyperThreading();
bool has3DNow();
// 4 on "GenuineIntel" with SSE, 128 on "AuthenticAMD" with the extended
// 3DNow bit, else 0.
int SYSgetVendorFeatures();

// True (use the feature) when the variable is unset or reads as the
// number 0.
bool checkEnv(const char *name);
// Read once each, from CORVANE_DISABLE_MMX, CORVANE_DISABLE_XMMX,
// CORVANE_DISABLE_SSE and CORVANE_DISABLE_3DNOW; each later switch also
// needs the ones before it (3DNow needs MMX and XMMX).
bool checkMMX();
bool checkXMMX();
bool checkSSE();
bool check3DNow();

// The processor type (always 3) and the feature mask, computed on the first
// call and returned unchanged afterwards.
void SYSgetProcessor(int &type, int &mask);

// The byte count with two decimals as KB below 1 MiB, MB below 1 GiB and GB
// from there on ("%*.2f %s" when width > 0); a negative count gives
// "-0.01 B ".  Truncated to the buffer; returns the length it wanted.
int SYSprintMemory(char *buffer, size_t size, int64 bytes, int width);

template <size_t N>
inline int
SYSprintMemory(char (&buffer)[N], int64 bytes, int width)
{
    return SYSprintMemory(buffer, N, bytes, width);
}

#endif
