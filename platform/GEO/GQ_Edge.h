#ifndef GQ_EDGE_H
#define GQ_EDGE_H

#include "SYS_Types.h"

class GEO_Point;
class GQ_Face;

// A half-edge of a GQ_Detail: it runs from its origin point to the origin
// of sym(), with its left face on its left (null on the outside of a
// boundary).  The flag word belongs to the caller.
class GQ_Edge
{
public:
    GEO_Point *org() const { return myOrg; }
    GEO_Point *dest() const { return mySym ? mySym->myOrg : nullptr; }
    GQ_Edge *sym() const { return mySym; }
    // Next and previous half-edge around the left face (around the hole for
    // a boundary half-edge).
    GQ_Edge *lnext() const { return myLNext; }
    GQ_Edge *lprev() const { return myLPrev; }
    // Next and previous half-edge counter-clockwise around the origin; null
    // where a boundary interrupts the fan.
    GQ_Edge *onext() const { return myLPrev ? myLPrev->mySym : nullptr; }
    GQ_Edge *oprev() const { return mySym ? mySym->myLNext : nullptr; }
    GQ_Face *lface() const { return myLFace; }
    GQ_Face *rface() const { return mySym ? mySym->myLFace : nullptr; }
    bool isBoundary() const { return !myLFace || !rface(); }

    uint32 getFlags() const { return myFlags; }
    void setFlags(uint32 f) { myFlags = f; }

private:
    friend class GQ_Detail;
    GEO_Point *myOrg = nullptr;
    GQ_Edge *mySym = nullptr;
    GQ_Edge *myLNext = nullptr;
    GQ_Edge *myLPrev = nullptr;
    GQ_Face *myLFace = nullptr;
    uint32 myFlags = 0;
};

#endif
