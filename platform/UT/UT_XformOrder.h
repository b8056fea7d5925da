#ifndef UT_XFORMORDER_H
#define UT_XFORMORDER_H

// The order of a transform's scale, rotation and translation and the order
// of the rotation's axes.  Names read in the order of application to a row
// vector: SRT scales, then rotates, then translates (p * S * R * T); XYZ
// turns about x, then y, then z.  Codes are the enumerator values:
// rstOrder TRS 0, TSR 1, RTS 2, RST 3, STR 4, SRT 5; xyzOrder XYZ 0, XZY 1,
// YXZ 2, YZX 3, ZXY 4, ZYX 5.
class UT_XformOrder
{
public:
    enum rstOrder { TRS, TSR, RTS, RST, STR, SRT };
    enum xyzOrder { XYZ, XZY, YXZ, YZX, ZXY, ZYX };
    // The steps of a transform, for step().
    enum Step { SCALE, ROTATE, TRANSLATE };

    UT_XformOrder(rstOrder rst = SRT, xyzOrder xyz = XYZ) : myRst(rst), myXyz(xyz) {}

    void reorder(rstOrder rst, xyzOrder xyz)
    {
        myRst = rst;
        myXyz = xyz;
    }
    // By code; a code out of range gives SRT or XYZ.
    void reorder(int rst, int xyz)
    {
        myRst = (rst >= TRS && rst <= SRT) ? rstOrder(rst) : SRT;
        myXyz = (xyz >= XYZ && xyz <= ZYX) ? xyzOrder(xyz) : XYZ;
    }

    rstOrder mainOrder() const { return myRst; }
    xyzOrder rotOrder() const { return myXyz; }

    // The i-th step (0 first) of the rst order.
    Step step(int i) const
    {
        static constexpr Step theSteps[6][3] = {
            {TRANSLATE, ROTATE, SCALE}, {TRANSLATE, SCALE, ROTATE}, {ROTATE, TRANSLATE, SCALE},
            {ROTATE, SCALE, TRANSLATE}, {SCALE, TRANSLATE, ROTATE}, {SCALE, ROTATE, TRANSLATE}};
        return theSteps[myRst][i];
    }
    // Where a step falls in the rst order (0 first).
    int stepPosition(Step s) const
    {
        for (int i = 0; i < 2; ++i)
            if (step(i) == s)
                return i;
        return 2;
    }
    // The axis (0 x, 1 y, 2 z) of the i-th rotation (0 first).
    int rotAxis(int i) const
    {
        static constexpr int theAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                              {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
        return theAxes[myXyz][i];
    }

    bool operator==(const UT_XformOrder &o) const { return myRst == o.myRst && myXyz == o.myXyz; }
    bool operator!=(const UT_XformOrder &o) const { return !(*this == o); }

private:
    rstOrder myRst;
    xyzOrder myXyz;
};

#endif
