/*
 * Derives an op's fixed argument count and its read/write answers from one string of mode letters.
 */
#include "ZEL_OpCode.h"

ZEL_OpCode::ZEL_OpCode(const char *name, const char *rw, bool variadic,
                       uint32 flags, uint32 contextMask)
    : myName(name ? name : ""), myModes(rw ? rw : ""),
      myFixed((int)myModes.size()), myVariadic(variadic), myFlags(flags),
      myContextMask(contextMask)
{
}

void
ZEL_OpCode::getArgReadWrite(int arg, bool &read, bool &write) const
{
    read = true;
    write = false;
    // Indexes outside the fixed part, including the trailing arguments of a variadic op, keep the
    // read-only default.
    if (arg < 0 || arg >= myFixed)
        return;
    switch (myModes[arg])
    {
    case 'w':
        read = false;
        write = true;
        break;
    case 'b':
        write = true;
        break;
    default:
        break;
    }
}
