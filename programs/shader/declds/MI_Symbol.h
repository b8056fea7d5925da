#ifndef MI_Symbol_h
#define MI_Symbol_h

#include <UT_FloatArray.h>
#include <UT_String.h>

// One recorded parameter of a shader declaration.
class MI_Symbol
{
public:
    MI_Symbol(int type, const char *name, const char *label);

    int type;                 // parameter type code (1 boolean .. 18 data)
    UT_String name;           // with its prefix ("arr__", "ctex__", ...)
    UT_String label;          // as declared
    UT_String stringDefault;  // light arrays only
    UT_FloatArray defaults;
};

#endif
