#ifndef UT_PROCESSORFEATURES_H
#define UT_PROCESSORFEATURES_H

// The processor features as the settings table lets them be used, the
// platform name and the processor notice.  The features themselves and
// memory-size formatting are the utility core's (SYS_ProcessorFeatures.h).

#include "SYS_ProcessorFeatures.h"

// SYSgetProcessor's answer with the disabling toggles of the settings table
// applied: MMX off clears MMX, XMMX and SSE; else XMMX off clears XMMX and
// SSE; else SSE off clears SSE.
void UTgetProcessorFeatures(int &type, int &mask);

// "linux_intel".
const char *SYSgetOsProc();

// Prints the notice that the processor lacks SSE, once per process.
void obsoleteWarning();

#endif
