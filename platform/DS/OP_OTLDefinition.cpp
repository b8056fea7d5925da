/*
 * Starts a definition with deep-copying strings, so text given to a setter need not outlive the
 * call.
 */
#include "OP_OTLDefinition.h"

OP_OTLDefinition::OP_OTLDefinition()
    : myName(UT_String::ALWAYS_DEEP), myLabel(UT_String::ALWAYS_DEEP),
      myIcon(UT_String::ALWAYS_DEEP), myExtraInfo(UT_String::ALWAYS_DEEP),
      myTable(UT_String::ALWAYS_DEEP), myPath(UT_String::ALWAYS_DEEP),
      myShaderType(UT_String::ALWAYS_DEEP),
      myMinInputs(0), myMaxInputs(0)
{
}
