#ifndef RE_RENDER_H
#define RE_RENDER_H

// Drawing for looks, over a QPainter on a widget or an image.  Coordinates
// are GL-like: pixel (0, 0) is the lower-left corner of the surface; a
// world window (ortho2DW) maps onto the current viewport, after the model
// matrix (rotate, translate, scale).  The matrix, colour and viewport each
// have a stack.  Blending off means drawing replaces the pixels, alpha and
// all; on means alpha blending over them.

#include "UT_Color.h"

#include <vector>

class QPainter;
class IMG_Raster;

class RE_Render
{
public:
    // Constant colours of the interface (index as the looks use it).
    enum { NUM_CONSTANT_COLORS = 32 };

    // painter draws on a surface width by height pixels.
    RE_Render(QPainter *painter, int width, int height);
    virtual ~RE_Render();

    RE_Render(const RE_Render &) = delete;
    RE_Render &operator=(const RE_Render &) = delete;

    int getWidth() const { return myWidth; }
    int getHeight() const { return myHeight; }

    void pushMatrix();
    void popMatrix();
    void pushColor();
    void popColor();
    void pushViewport();
    void popViewport();

    // The pixels x0..x1, y0..y1 (inclusive) become the viewport; world
    // coordinates are its pixels until ortho2DW is called.
    void viewport2DI(int x0, int y0, int x1, int y1);
    // Drawing is clipped to these pixels (inclusive).
    void screenMask2DI(int x0, int y0, int x1, int y1);
    void ortho2DW(float left, float right, float bottom, float top);
    // Rotation by degrees about the axis (0 x, 1 y, 2 z; only z turns a
    // flat drawing, x and y are ignored).
    void rotate(float degrees, int axis);
    void translate(float x, float y);

    void setColor(const UT_Color &c, float alpha = 1.0f);
    void setColor(float r, float g, float b, float a = 1.0f);
    void setConstantColor(int index, float alpha = 1.0f);
    static UT_Color getConstantColor(int index);

    void depthBuffer(bool) {}
    void blend(bool on);
    bool isBlending() const { return myBlend; }
    // Alpha blending: source alpha, one minus source alpha (the factors
    // are taken as given).
    void blendAlphaFactors(int src, int dst);
    bool hasLineSmoothing() const { return true; }
    void smoothLines(bool on);
    bool isSmoothingLines() const { return mySmooth; }

    void rectf(float x0, float y0, float x1, float y1);
    void rect(float x0, float y0, float x1, float y1);
    void circlef(float x, float y, float radius);
    void circle(float x, float y, float radius);
    // A line strip: each segment takes the colour current at its end vertex.
    void beginLineStrip();
    void vertex2(float x, float y);
    void endLineStrip();

    // Shows raster with its top row at the top, lower-left corner at pixel
    // (x, y), scaled to width by height.  zoom and flag are accepted as the
    // looks give them.
    void displayRaster(const IMG_Raster &raster, int x, int y, int width, int height,
                       float zoom = -1, int flag = 1);

private:
    struct Matrix
    {
        double a, b, c, d, tx, ty; // model: (x, y) -> (a x + c y + tx, b x + d y + ty)
        float l, r, bottom, top;   // world window
        bool ortho;
    };
    struct Viewport
    {
        int x0, y0, x1, y1;
    };
    struct Color
    {
        float r, g, b, a;
    };

    void toDevice(float x, float y, double &dx, double &dy) const;
    double worldScale() const;
    void applyPen();

    QPainter *myPainter;
    int myWidth;
    int myHeight;
    Matrix myMatrix;
    Color myColor;
    Viewport myViewport;
    std::vector<Matrix> myMatrixStack;
    std::vector<Color> myColorStack;
    std::vector<Viewport> myViewportStack;
    std::vector<double> myStrip;
    std::vector<Color> myStripColors;
    bool myBlend;
    bool mySmooth;
};

#endif
