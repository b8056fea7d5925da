/*
 * Draws 2D shapes, lines and images through a QPainter, from coordinates whose y runs upwards.
 * Shapes and line vertices pass through toDevice, which applies the current model matrix, the
 * optional ortho range and the viewport, then flips y for Qt. Colour, matrix and viewport are
 * current state with a stack each, while a line strip gathers points until endLineStrip draws
 * them. Without a painter the state is still tracked but nothing is drawn.
 */
#include "RE_Render.h"

#include "IMG_Raster.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace
{
// The interface's constant colours (grey levels and the usual accents).
const float theConstantColors[RE_Render::NUM_CONSTANT_COLORS][3] = {
    {0, 0, 0},          {0.1f, 0.1f, 0.1f},  {0.2f, 0.2f, 0.2f},  {0.3f, 0.3f, 0.3f},
    {0.4f, 0.4f, 0.4f}, {0.5f, 0.5f, 0.5f},  {0.6f, 0.6f, 0.6f},  {0.2f, 0.45f, 0.85f},
    {0.8f, 0.8f, 0.8f}, {0.9f, 0.9f, 0.9f},  {0.95f, 0.95f, 0.95f}, {0.55f, 0.55f, 0.58f},
    {1, 0, 0},          {0, 1, 0},           {0, 0, 1},           {0.15f, 0.15f, 0.15f},
    {1, 1, 0},          {0, 1, 1},           {1, 0, 1},           {1, 1, 1},
    {0.3f, 0.3f, 0.35f}, {0.7f, 0.7f, 0.7f}, {0.25f, 0.25f, 0.25f}, {0.1f, 0.1f, 0.15f},
    {0.5f, 0.1f, 0.1f}, {0.1f, 0.5f, 0.1f},  {0.1f, 0.1f, 0.5f},  {0.5f, 0.5f, 0.1f},
    {0.1f, 0.5f, 0.5f}, {0.5f, 0.1f, 0.5f},  {0.75f, 0.6f, 0.3f}, {0.85f, 0.85f, 0.85f}};

QColor
qcolor(float r, float g, float b, float a)
{
    // An out-of-range component saturates: 1.3 is drawn as 1.
    auto c = [](float v) { return v < 0 ? 0.0f : v > 1 ? 1.0f : v; };
    return QColor::fromRgbF(c(r), c(g), c(b), c(a));
}
} // namespace

RE_Render::RE_Render(QPainter *painter, int width, int height)
    : myPainter(painter), myWidth(width), myHeight(height), myBlend(false), mySmooth(false)
{
    // Identity model with ortho off: until ortho2DW is called, coordinates are pixels from the
    // bottom left.
    myMatrix = Matrix{1, 0, 0, 1, 0, 0, 0, 1, 0, 1, false};
    myColor = Color{1, 1, 1, 1};
    // Viewport corners are inclusive, hence the - 1 here and the + 1 wherever a size is taken from
    // them.
    myViewport = Viewport{0, 0, width - 1, height - 1};
    if (myPainter)
    {
        // Matches myBlend and mySmooth being false: Source replaces the pixels below, alpha
        // included.
        myPainter->setCompositionMode(QPainter::CompositionMode_Source);
        myPainter->setRenderHint(QPainter::Antialiasing, false);
    }
}

RE_Render::~RE_Render() = default;

void RE_Render::pushMatrix() { myMatrixStack.push_back(myMatrix); }
void RE_Render::pushColor() { myColorStack.push_back(myColor); }
void RE_Render::pushViewport() { myViewportStack.push_back(myViewport); }

void
RE_Render::popMatrix()
{
    // A pop without a matching push keeps the current state; the other two pops do the same.
    if (myMatrixStack.empty())
        return;
    myMatrix = myMatrixStack.back();
    myMatrixStack.pop_back();
}

void
RE_Render::popColor()
{
    if (myColorStack.empty())
        return;
    myColor = myColorStack.back();
    myColorStack.pop_back();
}

void
RE_Render::popViewport()
{
    if (myViewportStack.empty())
        return;
    myViewport = myViewportStack.back();
    myViewportStack.pop_back();
    // The clip is not on the stack, so a pop removes it whole and an outer mask has to be set
    // again afterwards.
    if (myPainter)
        myPainter->setClipping(false);
}

void
RE_Render::viewport2DI(int x0, int y0, int x1, int y1)
{
    myViewport = Viewport{x0, y0, x1, y1};
}

// Replaces any earlier clip. Corners are inclusive and count from the bottom: in a window 100
// high, rows 10 to 19 become device rows 80 to 89.
void
RE_Render::screenMask2DI(int x0, int y0, int x1, int y1)
{
    if (!myPainter)
        return;
    // Device rows run downwards.
    myPainter->setClipRect(QRect(x0, myHeight - 1 - y1, x1 - x0 + 1, y1 - y0 + 1));
}

void
RE_Render::ortho2DW(float left, float right, float bottom, float top)
{
    myMatrix.l = left;
    myMatrix.r = right;
    myMatrix.bottom = bottom;
    myMatrix.top = top;
    // An empty range turns the projection off, which keeps toDevice and worldScale from dividing
    // by zero.
    myMatrix.ortho = right != left && top != bottom;
}

void
RE_Render::rotate(float degrees, int axis)
{
    if (axis != 2)
        return;
    const double rad = degrees * M_PI / 180.0;
    const double cs = std::cos(rad), sn = std::sin(rad);
    // model = model * R
    Matrix m = myMatrix;
    // The copy is needed because a and b are overwritten before c and d are worked out from them.
    // The turn is about the current origin, since tx and ty stay: from identity, 90 degrees takes
    // (1, 0) to (0, 1).
    myMatrix.a = m.a * cs + m.c * sn;
    myMatrix.b = m.b * cs + m.d * sn;
    myMatrix.c = -m.a * sn + m.c * cs;
    myMatrix.d = -m.b * sn + m.d * cs;
}

void
RE_Render::translate(float x, float y)
{
    // The offset runs along the model's own axes: after a 90 degree rotation, translate(5, 0) adds
    // 5 to ty.
    myMatrix.tx += myMatrix.a * x + myMatrix.c * y;
    myMatrix.ty += myMatrix.b * x + myMatrix.d * y;
}

// For example, with range 0 to 1 both ways over a full viewport 200 wide and 100 high, (0.5, 0.25)
// maps to pixel (100, 25) from the bottom, which is device (100, 75).
void
RE_Render::toDevice(float x, float y, double &dx, double &dy) const
{
    const double mx = myMatrix.a * x + myMatrix.c * y + myMatrix.tx;
    const double my = myMatrix.b * x + myMatrix.d * y + myMatrix.ty;
    double px = mx, py = my;
    if (myMatrix.ortho)
    {
        const double vw = myViewport.x1 - myViewport.x0 + 1;
        const double vh = myViewport.y1 - myViewport.y0 + 1;
        px = myViewport.x0 + (mx - myMatrix.l) / (myMatrix.r - myMatrix.l) * vw;
        py = myViewport.y0 + (my - myMatrix.bottom) / (myMatrix.top - myMatrix.bottom) * vh;
    }
    // Pixel centres: pixel (i, j) covers i..i+1 upwards from the bottom.
    dx = px;
    dy = myHeight - py;
}

// Pixels per unit, used for circle radii: 200 pixels over a range of 4 gives 50. It takes the
// horizontal scale alone, so circles stay round when the two axes differ, and fabs keeps a
// reversed range positive.
double
RE_Render::worldScale() const
{
    if (!myMatrix.ortho)
        return 1.0;
    const double vw = myViewport.x1 - myViewport.x0 + 1;
    return vw / std::fabs(double(myMatrix.r - myMatrix.l));
}

void
RE_Render::setColor(const UT_Color &c, float alpha)
{
    float r, g, b;
    c.getRGB(&r, &g, &b);
    myColor = Color{r, g, b, alpha};
}

void
RE_Render::setColor(float r, float g, float b, float a)
{
    myColor = Color{r, g, b, a};
}

UT_Color
RE_Render::getConstantColor(int index)
{
    // An unknown index falls back to the first entry, black.
    if (index < 0 || index >= NUM_CONSTANT_COLORS)
        index = 0;
    const float *c = theConstantColors[index];
    return UT_Color(UT_RGB, c[0], c[1], c[2]);
}

void
RE_Render::setConstantColor(int index, float alpha)
{
    setColor(getConstantColor(index), alpha);
}

void
RE_Render::blend(bool on)
{
    myBlend = on;
    if (myPainter)
        myPainter->setCompositionMode(on ? QPainter::CompositionMode_SourceOver
                                         : QPainter::CompositionMode_Source);
}

void
RE_Render::blendAlphaFactors(int, int)
{
}

void
RE_Render::smoothLines(bool on)
{
    mySmooth = on;
    if (myPainter)
        myPainter->setRenderHint(QPainter::Antialiasing, on);
}

// Callers must have checked myPainter. The brush is cleared because rectf and circlef leave theirs
// set, and circle would otherwise come out filled.
void
RE_Render::applyPen()
{
    myPainter->setPen(QPen(qcolor(myColor.r, myColor.g, myColor.b, myColor.a), 1.0));
    myPainter->setBrush(Qt::NoBrush);
}

void
RE_Render::rectf(float x0, float y0, float x1, float y1)
{
    if (!myPainter)
        return;
    QPolygonF poly;
    // Each corner is transformed separately, so a rotated model gives a rotated quadrilateral.
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i)
    {
        double dx, dy;
        toDevice(xs[i], ys[i], dx, dy);
        poly << QPointF(dx, dy);
    }
    myPainter->setPen(Qt::NoPen);
    myPainter->setBrush(qcolor(myColor.r, myColor.g, myColor.b, myColor.a));
    myPainter->drawPolygon(poly);
}

void
RE_Render::rect(float x0, float y0, float x1, float y1)
{
    // Shares the strip buffers, so calling this between beginLineStrip and endLineStrip discards
    // the points gathered so far. The fifth vertex closes the outline.
    beginLineStrip();
    vertex2(x0, y0);
    vertex2(x1, y0);
    vertex2(x1, y1);
    vertex2(x0, y1);
    vertex2(x0, y0);
    endLineStrip();
}

void
RE_Render::circlef(float x, float y, float radius)
{
    if (!myPainter)
        return;
    double dx, dy;
    toDevice(x, y, dx, dy);
    const double r = radius * worldScale();
    myPainter->setPen(Qt::NoPen);
    myPainter->setBrush(qcolor(myColor.r, myColor.g, myColor.b, myColor.a));
    myPainter->drawEllipse(QPointF(dx, dy), r, r);
}

void
RE_Render::circle(float x, float y, float radius)
{
    if (!myPainter)
        return;
    double dx, dy;
    toDevice(x, y, dx, dy);
    const double r = radius * worldScale();
    applyPen();
    myPainter->drawEllipse(QPointF(dx, dy), r, r);
}

void
RE_Render::beginLineStrip()
{
    myStrip.clear();
    myStripColors.clear();
}

void
RE_Render::vertex2(float x, float y)
{
    double dx, dy;
    // Position and colour are fixed at this call; later matrix or colour changes do not touch
    // vertices already given.
    toDevice(x, y, dx, dy);
    myStrip.push_back(dx);
    myStrip.push_back(dy);
    myStripColors.push_back(myColor);
}

void
RE_Render::endLineStrip()
{
    if (!myPainter)
        return;
    const size_t n = myStripColors.size();
    const Color keep = myColor;
    // Segment i joins vertices i - 1 and i in the colour of vertex i, so the first vertex's colour
    // goes unused and a single vertex draws nothing. applyPen reads myColor, which is therefore
    // borrowed and put back after the loop.
    for (size_t i = 1; i < n; ++i)
    {
        myColor = myStripColors[i];
        applyPen();
        // Lines through pixel centres.
        myPainter->drawLine(QPointF(myStrip[2 * i - 2] + 0.5, myStrip[2 * i - 1] - 0.5),
                            QPointF(myStrip[2 * i] + 0.5, myStrip[2 * i + 1] - 0.5));
    }
    myColor = keep;
    myStrip.clear();
    myStripColors.clear();
}

void
RE_Render::displayRaster(const IMG_Raster &raster, int x, int y, int width, int height, float,
                         int)
{
    if (!myPainter || !raster.getPixels() || width <= 0 || height <= 0)
        return;
    // Wraps the raster's memory without copying, at 4 bytes a pixel; the pixels need to last only
    // until drawImage returns.
    QImage img(reinterpret_cast<const uchar *>(raster.getPixels()), raster.getXres(),
               raster.getYres(), raster.getXres() * 4, QImage::Format_RGBA8888);
    // The position is the lower left corner in window pixels and skips the matrix and viewport: y
    // 10 and height 20 in a window 100 high start at device row 70. The image is stretched to the
    // target size, first row at the top.
    const QRectF target(x, myHeight - y - height, width, height);
    myPainter->drawImage(target, img);
}
