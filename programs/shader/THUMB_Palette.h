#ifndef THUMB_PALETTE_H
#define THUMB_PALETTE_H

#include "UT_String.h"
#include "UT_WorkBuffer.h"

class UT_IStream;

// What a shader palette file says about one shader: its type, how each
// renderer family invokes it, and extra scene text for the Solvik script.
class THUMB_Palette
{
public:
    enum Entry
    {
        ENTRY_VSOLVIK,
        ENTRY_RIB,
        ENTRY_MI,
        ENTRY_COUNT
    };

    // Reads keyword lines up to "ShopData" or the end: "ShaderType",
    // "VSolvik", "RIB" and "MI" with one value each, lines between
    // "BeginIfdExtra" and "EndIfdExtra" as extra text; "#" starts a
    // comment line, anything else is passed over.
    void read(UT_IStream &is);

    UT_String myShaderType;
    UT_String myEntries[ENTRY_COUNT];
    UT_WorkBuffer myExtra;
};

#endif
