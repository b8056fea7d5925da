#ifndef ZEL_I3DContext_h
#define ZEL_I3DContext_h

#include "ZEL_Context.h"

// The image3d (volume) context. A registered function installer runs on
// every new one.
class ZEL_I3DContext : public ZEL_Context
{
public:
    typedef void (*FunctionInstaller)(ZEL_Context *context);

    explicit ZEL_I3DContext(int type);

    static void setFunctionInstaller(FunctionInstaller installer);
    static FunctionInstaller getFunctionInstaller();
};

#endif
