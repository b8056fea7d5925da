#ifndef OSTIK_CLIPOBJECT_H
#define OSTIK_CLIPOBJECT_H

#include "OSTIK_Object.h"

class OSTIK_Wire;

// A render object that may hide wires: triangles and geometry details.
class OSTIK_ClipObject : public OSTIK_Object
{
public:
    virtual bool isOccluder(OSTIK_Renderer &r) = 0;
    // 0 when the wire vanished behind the object.
    virtual int hideWire(OSTIK_Wire &wire, OSTIK_RenderContext &ctx) = 0;

    int myFirstCol = 0;
    int myLastCol = 0;
};

#endif
