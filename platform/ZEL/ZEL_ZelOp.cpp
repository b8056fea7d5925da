/*
 * Holds plug-in instructions in one process-wide list, in the order they were added, and answers
 * queries by index.
 */
#include "ZEL_ZelOp.h"

#include <memory>
#include <vector>

namespace
{
struct Entry
{
    std::unique_ptr<ZEL_ZelOp> op;
    std::string location;
};
std::vector<Entry> &
registry()
{
    // Built on first use, so registration also works from static initializers of other source
    // files.
    static std::vector<Entry> theOps;
    return theOps;
}
}

ZEL_ZelOp::ZEL_ZelOp(const char *signature, uint32 contextMask, uint32 flags)
    : mySignature(signature ? signature : ""), myMask(contextMask), myFlags(flags)
{
}

int
ZEL_ZelOp::getNumZelOps()
{
    return (int)registry().size();
}

const ZEL_ZelOp *
ZEL_ZelOp::getZelOp(int index)
{
    return index >= 0 && index < getNumZelOps() ? registry()[index].op.get()
                                                 : nullptr;
}

const char *
ZEL_ZelOp::getZelOpLocation(int index)
{
    return index >= 0 && index < getNumZelOps()
               ? registry()[index].location.c_str() : "";
}

void
ZEL_ZelOp::addZelOp(const char *signature, uint32 contextMask, uint32 flags,
                    const char *location)
{
    // The op keeps its address when the list grows, but the location text may move, so a pointer
    // to it holds only until the next registration.
    registry().push_back({std::make_unique<ZEL_ZelOp>(signature, contextMask,
                                                      flags),
                          location ? location : ""});
}

void
ZEL_ZelOp::clearZelOps()
{
    // This destroys the ops, so pointers from getZelOp end here.
    registry().clear();
}
