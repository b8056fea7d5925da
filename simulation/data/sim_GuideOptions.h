#ifndef SIM_GUIDEOPTIONS_H
#define SIM_GUIDEOPTIONS_H

// Readers of the guide options the visualization types get during a guide
// build: a missing option (or none at all) is off or takes its default.

#include "SIM_Visualization.h"
#include "UT_Vector3.h"

class GB_AttributeDict;
class SIM_Options;

// A toggle (off when missing), a colour and a scale (def when missing).
bool simGuideToggle(const SIM_Options *options, const char *name);
UT_Vector3 simGuideColor(const SIM_Options *options, const char *name, const UT_Vector3 &def);
fpreal32 simGuideScale(const SIM_Options *options, const char *name, fpreal32 def);

// The offset of a point vector attribute (a vector or three floats); -1
// without one.
int simVectorAttribOffset(const GB_AttributeDict &attribs, const char *name);

// Appends an item of the one attribute at offset in the given colour.
void simAppendGuideItem(simVisualizationItemArray &items, int offset, const UT_Vector3 &color);

#endif
