/*
 * Runs one process-wide installer on each new volume context.
 */
#include "ZEL_I3DContext.h"

namespace
{
ZEL_I3DContext::FunctionInstaller theInstaller = nullptr;
}

ZEL_I3DContext::ZEL_I3DContext(int type) : ZEL_Context(type)
{
    // The base constructor has filled the op set, so addOpCode already works.
    if (theInstaller)
        theInstaller(this);
}

void
ZEL_I3DContext::setFunctionInstaller(FunctionInstaller installer)
{
    theInstaller = installer;
}

ZEL_I3DContext::FunctionInstaller
ZEL_I3DContext::getFunctionInstaller()
{
    return theInstaller;
}
