#include "GD_TrimLoop.h"

#include "GD_TrimPiece.h"

#include <algorithm>
#include <vector>

GD_TrimLoop::~GD_TrimLoop()
{
    for (GD_TrimPiece *p = myPieces; p;)
    {
        GD_TrimPiece *n = p->next();
        delete p;
        p = n;
    }
    // The rest of the list, without recursion.
    GD_TrimLoop *l = myNext;
    while (l)
    {
        GD_TrimLoop *n = l->myNext;
        l->myNext = nullptr;
        delete l;
        l = n;
    }
}

int
GD_TrimLoop::getNumPieces() const
{
    int n = 0;
    for (GD_TrimPiece *p = myPieces; p; p = p->next())
        ++n;
    return n;
}

void
GD_TrimLoop::appendPiece(GD_TrimPiece *piece)
{
    piece->setNext(nullptr);
    if (myLast)
        myLast->setNext(piece);
    else
        myPieces = piece;
    myLast = piece;
}

fpreal64
GD_TrimLoop::signedArea2() const
{
    // The Bezier control polygons: a span's area is that of its control
    // polygon for straight spans and close to it otherwise.
    std::vector<UT_Vector3> pts;
    for (GD_TrimPiece *p = myPieces; p; p = p->next())
        for (const UT_Vector3 &c : p->cvs())
            pts.push_back(c);
    fpreal64 a = 0;
    for (size_t i = 0; i < pts.size(); ++i)
    {
        const UT_Vector3 &p = pts[i], &q = pts[(i + 1) % pts.size()];
        a += fpreal64(p.x()) * q.y() - fpreal64(q.x()) * p.y();
    }
    return a;
}

void
GD_TrimLoop::findDirection()
{
    if (signedArea2() < 0)
        myFlags |= HOLE;
    else
        myFlags &= ~HOLE;
}

void
GD_TrimLoop::reverse()
{
    for (GD_TrimLoop *l = this; l; l = l->myNext)
    {
        std::vector<GD_TrimPiece *> pieces;
        for (GD_TrimPiece *p = l->myPieces; p; p = p->next())
            pieces.push_back(p);
        l->myPieces = l->myLast = nullptr;
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
        {
            GD_TrimPiece *p = *it;
            // A Bezier span run backwards over the same interval.
            std::reverse(p->cvs().begin(), p->cvs().end());
            l->appendPiece(p);
        }
        l->myFlags ^= HOLE;
    }
}
