#ifndef OSTIK_FRAGMENT_H
#define OSTIK_FRAGMENT_H

#include "SYS_Types.h"

class OSTIK_Poly;

// One triangle's coverage of one pixel: the covered samples and the depth
// range over them.  The triangle's colour is the fragment's colour.
struct OSTIK_Fragment
{
    float myNear;
    float myFar;
    uint32 myMask;
    OSTIK_Poly *myPoly;
    OSTIK_Fragment *myNext;
};

#endif
