#ifndef GD_TRIMLOOP_H
#define GD_TRIMLOOP_H

#include "SYS_Types.h"

class GD_TrimPiece;

// A closed trim boundary in a surface's unit parameter square, as a chain
// of Bezier pieces.  Loops are chained into lists through next; a loop
// owns its pieces and the loops after it.  Flag bit value 2 marks a loop
// running the hole way (clockwise), set by findDirection.
class GD_TrimLoop
{
public:
    enum
    {
        HOLE = 2
    };

    GD_TrimLoop() : myPieces(nullptr), myLast(nullptr), myNext(nullptr), myFlags(0) {}
    ~GD_TrimLoop();
    GD_TrimLoop(const GD_TrimLoop &) = delete;
    GD_TrimLoop &operator=(const GD_TrimLoop &) = delete;

    GD_TrimPiece *getPieces() const { return myPieces; }
    int getNumPieces() const;
    // Takes ownership.
    void appendPiece(GD_TrimPiece *piece);
    GD_TrimLoop *next() const { return myNext; }
    // Takes ownership of the rest of a list.
    void setNext(GD_TrimLoop *loop) { myNext = loop; }
    int getFlags() const { return myFlags; }
    void setFlags(int f) { myFlags = f; }

    // Sets or clears HOLE from the loop's signed area.
    void findDirection();
    // The list as one chain of loops (lists here are never nested, so the
    // list itself); returns its head.
    GD_TrimLoop *flatten() { return this; }
    // Turns every loop of the list around: pieces in the opposite order,
    // each run backwards, and HOLE toggled.
    void reverse();
    // Twice the signed area enclosed by the control polygons.
    fpreal64 signedArea2() const;

private:
    GD_TrimPiece *myPieces;
    GD_TrimPiece *myLast;
    GD_TrimLoop *myNext;
    int myFlags;
};

#endif
