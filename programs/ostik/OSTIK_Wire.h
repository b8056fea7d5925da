#ifndef OSTIK_WIRE_H
#define OSTIK_WIRE_H

#include "OSTIK_Object.h"

// A visible piece of a polygon edge: a thick segment drawn in front of
// everything once the hidden-line pass has cut it.
class OSTIK_Wire : public OSTIK_Object
{
public:
    OSTIK_Wire(const float *a, const float *b, float wa, float wb, const float *color);
    ~OSTIK_Wire() override;

    void setEndColors(const float *ca, const float *cb);
    bool hasEndColors() const { return myEndColors != nullptr; }
    float *endColor(int i) { return myEndColors ? myEndColors + 4 * i : nullptr; }

    int addToRenderer(OSTIK_Renderer &r, OSTIK_RenderContext &ctx) override;
    int scanRow(OSTIK_Renderer &r, OSTIK_RenderContext &ctx, OSTIK_FragmentRow &frow, int row,
                int width) override;
    void writePostScript(OSTIK_Renderer &r, OSTIK_RenderContext &ctx, OSTIK_PSFile &ps) override;

    // Camera ends, screen box, rows and columns from the projected ends.
    void computeBounds(const OSTIK_RenderContext &ctx);
    // True when the projected segment is shorter than a thousandth.
    bool isPoint() const;

    float myA[3], myB[3];
    float myWidthA, myWidthB;
    float myColor[4];
    float *myEndColors;
    int myLastRowWidth = 0;
    int myFirstCol = 0, myLastCol = 0;
    float myCamA[3] = {0, 0, 0}, myCamB[3] = {0, 0, 0};
    float myBox[4] = {0, 0, 0, 0};

private:
    void roundCap(OSTIK_Renderer &r, OSTIK_RenderContext &ctx, const float *c, float radius,
                  float dx, float dy, const float *color);
};

#endif
