#ifndef GD_TRIMFACE_H
#define GD_TRIMFACE_H

#include "GD_Face.h"
#include "SYS_Types.h"
#include "UT_LinkNode.h"

// One piece of a trim region: a profile curve between two of its own
// (real) parameters; a reversed piece runs from end to start.
class GD_TrimFace : public UT_LinkNode
{
public:
    GD_TrimFace(GD_Face *face, fpreal32 start, fpreal32 end)
        : myFace(face), myStart(start), myEnd(end)
    {
    }

    GD_Face *getFace() const { return myFace; }
    fpreal32 getStart() const { return myStart; }
    fpreal32 getEnd() const { return myEnd; }
    void reverse()
    {
        const fpreal32 t = myStart;
        myStart = myEnd;
        myEnd = t;
    }

private:
    GD_Face *myFace;
    fpreal32 myStart;
    fpreal32 myEnd;
};

#endif
