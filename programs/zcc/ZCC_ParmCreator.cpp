/*
 * Adds the compiler's own parts to a dialog script whose main body the base class DS_Creator
 * writes. The overrides put text before the base header and trailer, and choose the render mask
 * from the context type or the reader.
 */
#include "ZCC_ParmCreator.h"
#include "ZCC_ParmReader.h"

#include <ostream>

ZCC_ParmCreator::ZCC_ParmCreator(ZCC_ParmReader *reader, int contextType, bool guard,
                                 const std::vector<std::string> *extra)
    : DS_Creator(reader, "zcc"), myParmReader(reader), myContextType(contextType),
      myGuard(guard), myExtra(extra)
{
}

void
ZCC_ParmCreator::writeHeader(std::ostream &os, const char *creatorName,
                             const char *sourceName)
{
    if (!myExtra)
        os << "# Context: " << myParmReader->getContextName() << "\n\n";
    if (myGuard)
        os << "#ifndef __" << sourceName << "_ds_\n"
           << "#define __" << sourceName << "_ds_\n\n";
    DS_Creator::writeHeader(os, creatorName, sourceName);
}

void
ZCC_ParmCreator::writeTrailer(std::ostream &os, const char *creatorName,
                              const char *sourceName)
{
    if (myGuard)
        os << "#endif\t// __" << sourceName << "_ds_\n";
    DS_Creator::writeTrailer(os, creatorName, sourceName);
}

bool
ZCC_ParmCreator::writeInfo(std::ostream &)
{
    return (myContextType & 63) != 0;
}

void
ZCC_ParmCreator::writeExtraInfo(std::ostream &os)
{
    if (myExtra)
    {
        // Each line starts with a newline and gets none at its end.
        for (const std::string &l : *myExtra)
            os << "\n" << l;
        return;
    }
    const bool image3d = myContextType == 0x10000;
    if (!(myContextType & 63) && !image3d && myContextType != 0x20000)
        return;
    // A mask from the reader wins over the defaults; without one, type 0x10000 gets I3D and the
    // other accepted types VSolvik.
    const char *mask = myParmReader->getRenderMask();
    if (mask && *mask)
        os << "    rendermask\t" << mask << "\n";
    else
        os << (image3d ? "    rendermask\tI3D\n" : "    rendermask\tVSolvik\n");
}
