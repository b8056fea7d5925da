#ifndef ZMAT_Context_h
#define ZMAT_Context_h

#include "ZEL_Context.h"

// A material (shading) context: surface, displace, light, shadow, fog,
// photon and bsdf. A registered function installer runs on every new one.
class ZMAT_Context : public ZEL_Context
{
public:
    typedef void (*FunctionInstaller)(ZEL_Context *context);

    explicit ZMAT_Context(int type);

    static void setFunctionInstaller(FunctionInstaller installer);
    static FunctionInstaller getFunctionInstaller();
};

#endif
