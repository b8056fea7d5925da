#ifndef OSTIK_LINE_H
#define OSTIK_LINE_H

#include "OSTIK_Object.h"

// A segment of an open curve, drawn as two triangles with mitred joins to
// the next segment of its chain.
class OSTIK_Line : public OSTIK_Object
{
public:
    OSTIK_Line(const float *e1, const float *e2, float w1, float w2, const float *color);

    // a's next in chain becomes b, whose join count grows.
    static void join(OSTIK_Line *a, OSTIK_Line *b);

    int addToRenderer(OSTIK_Renderer &r, OSTIK_RenderContext &ctx) override;
    int scanRow(OSTIK_Renderer &r, OSTIK_RenderContext &ctx, OSTIK_FragmentRow &frow, int row,
                int width) override;
    void writePostScript(OSTIK_Renderer &r, OSTIK_RenderContext &ctx, OSTIK_PSFile &ps) override;

    float myE1[3], myE2[3];
    float myW1, myW2;
    float myColor[4];
    int myDone = 0;
    OSTIK_Line *myChain = nullptr;
    int myPending = 0;
};

#endif
