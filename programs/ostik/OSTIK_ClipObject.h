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
    // The box whose distance from a wire's lets hideWire keep the wire as
    // it is at once, when the object has one.
    virtual bool hideBox(float box[4]) const
    {
        (void)box;
        return false;
    }

    int myFirstCol = 0;
    int myLastCol = 0;
    // the renderer's active index: the turn it joined the active list at
    // (-1 when not in it) and its bins there
    int myActiveTurn = -1;
    int myActiveBins[2] = {0, 0};
};

#endif
