/*
 * Runs one process-wide installer, separate from the volume one, on each new material context.
 */
#include "ZMAT_Context.h"

namespace
{
ZMAT_Context::FunctionInstaller theInstaller = nullptr;
}

ZMAT_Context::ZMAT_Context(int type) : ZEL_Context(type)
{
    // The installer runs only here, so contexts built earlier are left as they were.
    if (theInstaller)
        theInstaller(this);
}

void
ZMAT_Context::setFunctionInstaller(FunctionInstaller installer)
{
    theInstaller = installer;
}

ZMAT_Context::FunctionInstaller
ZMAT_Context::getFunctionInstaller()
{
    return theInstaller;
}
