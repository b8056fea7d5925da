/*
 * Reads guide options so that callers need no checks of their own for null or missing options, and
 * turns attribute names and offsets into items for the drawing passes.
 */
#include "sim_GuideOptions.h"

#include "GB_AttributeDict.h"
#include "SIM_Options.h"

bool
simGuideToggle(const SIM_Options *options, const char *name)
{
    return options && options->hasOption(name) && options->getOptionB(name);
}

UT_Vector3
simGuideColor(const SIM_Options *options, const char *name, const UT_Vector3 &def)
{
    if (options && options->hasOption(name))
        return options->getOptionV3(name);
    return def;
}

fpreal32
simGuideScale(const SIM_Options *options, const char *name, fpreal32 def)
{
    if (options && options->hasOption(name))
        return (fpreal32)options->getOptionF(name);
    return def;
}

int
simVectorAttribOffset(const GB_AttributeDict &attribs, const char *name)
{
    // The size is in bytes: three 32-bit floats make 12. The vector type is asked for first, so it
    // wins over a plain float attribute.
    int off = attribs.getOffset(name, 12, GB_ATTRIB_VECTOR);
    if (off < 0)
        off = attribs.getOffset(name, 12, GB_ATTRIB_FLOAT);
    return off;
}

void
simAppendGuideItem(simVisualizationItemArray &items, int offset, const UT_Vector3 &color)
{
    simVisualizationItem item;
    item.attribOffsets.append(offset);
    item.itemColor = color;
    items.append(item);
}
