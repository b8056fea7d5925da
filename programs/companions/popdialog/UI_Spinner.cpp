#include "UI_Spinner.h"

#include "IMG_Raster.h"
#include "RE_OGLRender.h"
#include "UT_Process.h"

#include <sys/time.h>

#include <cmath>
#include <cstring>

namespace
{
const float theColors[UI_Spinner::NUM_BALLS][3] = {
    {1, 0, 0.15f}, {0.1f, 1, 0}, {0.1f, 0.2f, 1}, {1, 1, 0}, {1, 0.23f, 0}, {0.7f, 0.2f, 0.9f}};
// Head first, then trail points 1..8.
const float theWeights[UI_Spinner::NUM_TRAIL + 1] = {0.65f, 0.4f, 0.37f, 0.33f, 0.3f,
                                                     0.28f, 0.25f, 0.22f, 0.2f};

struct BallState
{
    UI_Spinner::Ball balls[UI_Spinner::NUM_BALLS];
    int rotation = 0;
    int fade = 4;
    bool initialised = false;
    bool seeded = false;
    uint32 random = 0;
};

BallState &
state()
{
    static BallState s;
    return s;
}

bool theRasterMode = false;

float
draw()
{
    BallState &s = state();
    s.random = 1664525u * s.random + 1013904223u;
    const uint32 bits = 0x3f800000u | (s.random & 0x7fffffu);
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f - 1.0f;
}

float
length(const float v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

void
limit(float v[3], float maxlen)
{
    const float len = length(v);
    if (len > maxlen)
        for (int k = 0; k < 3; ++k)
            v[k] *= maxlen / len;
}

void
setUp()
{
    BallState &s = state();
    if (!s.seeded)
    {
        struct timeval tv;
        ::gettimeofday(&tv, nullptr);
        s.random = uint32(tv.tv_usec);
        s.seeded = true;
    }
    for (int i = 0; i < UI_Spinner::NUM_BALLS; ++i)
    {
        UI_Spinner::Ball &b = s.balls[i];
        for (int k = 0; k < 3; ++k)
            b.pos[k] = (draw() - 0.5f) * 8.0f;
        for (int t = 0; t < UI_Spinner::NUM_TRAIL; ++t)
            std::memcpy(b.trail[t], b.pos, sizeof(b.pos));
        for (int k = 0; k < 3; ++k)
            b.vel[k] = (draw() - 0.5f) * 0.1f;
        for (int k = 0; k < 3; ++k)
            b.acc[k] = (draw() - 0.5f) * 0.01f;
        b.invMass = 1.0f / (2.0f * draw() + 1.0f);
        b.charge = draw();
        if (draw() - 0.5f > 0.4f)
            b.charge = -b.charge;
        std::memcpy(b.color, theColors[i], sizeof(b.color));
        b.closeness = 0;
    }
    s.initialised = true;
}

// The five images: a ring of twelve dots with a bright arc that moves on
// by one fifth of a turn per image.
struct Images
{
    UT_RGBA pixels[UI_Spinner::NUM_IMAGES][UI_Spinner::IMAGE_SIZE * UI_Spinner::IMAGE_SIZE];
    Images()
    {
        const int n = UI_Spinner::IMAGE_SIZE;
        for (int f = 0; f < UI_Spinner::NUM_IMAGES; ++f)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                {
                    const double dx = x + 0.5 - n / 2.0, dy = n / 2.0 - (y + 0.5);
                    const double r = std::sqrt(dx * dx + dy * dy);
                    double a = std::atan2(dy, dx) / (2 * M_PI);
                    a = a < 0 ? a + 1 : a;
                    const double d = std::fmod(a - f / 5.0 + 1.0, 1.0);
                    UT_RGBA p{40, 40, 48, 255};
                    if (r > 16 && r < 28)
                    {
                        const uint8 lit = uint8(255 - 180 * d);
                        p = UT_RGBA{lit, uint8(lit / 2 + 40), 60, 255};
                    }
                    pixels[f][y * n + x] = p;
                }
    }
};

const Images &
images()
{
    static Images im;
    return im;
}
} // namespace

UI_Spinner::UI_Spinner() : myFrame(0), myPaused(false) {}

void
UI_Spinner::getPreferredSizes(int &minw, int &minh, int &prefw, int &, int &prefh, int &)
{
    minw = minh = prefw = prefh = PREFERRED_SIZE;
}

void
UI_Spinner::setRasterMode(bool on)
{
    theRasterMode = on;
}

bool
UI_Spinner::isRasterMode()
{
    return theRasterMode;
}

UI_Spinner::Ball *
UI_Spinner::getBalls()
{
    if (!state().initialised)
        setUp();
    return state().balls;
}

void
UI_Spinner::seedRandom(uint32 seed)
{
    BallState &s = state();
    s.random = seed;
    s.seeded = true;
    s.initialised = false;
    s.rotation = 0;
    s.fade = 4;
}

int
UI_Spinner::getRotation()
{
    return state().rotation;
}

int
UI_Spinner::getFadeCount()
{
    return state().fade;
}

const UT_RGBA *
UI_Spinner::getImage(int index)
{
    return index >= 0 && index < NUM_IMAGES ? images().pixels[index] : nullptr;
}

void
UI_Spinner::stepBalls()
{
    Ball *balls = getBalls();
    for (int i = 0; i < NUM_BALLS; ++i)
        balls[i].closeness = 0;
    for (int i = 0; i < NUM_BALLS; ++i)
        for (int j = i + 1; j < NUM_BALLS; ++j)
        {
            float d[3];
            for (int k = 0; k < 3; ++k)
                d[k] = balls[i].pos[k] - balls[j].pos[k];
            if (d[0] == 0 && d[1] == 0 && d[2] == 0)
                continue;
            const float r = length(d);
            const float q = balls[i].charge + balls[j].charge;
            balls[i].closeness += r;
            balls[j].closeness += r;
            for (int k = 0; k < 3; ++k)
            {
                const float f = d[k] / r * q / (r * r + 1);
                balls[i].acc[k] += 0.3f * balls[i].invMass * f;
                balls[j].acc[k] -= 0.3f * balls[j].invMass * f;
            }
        }
    for (int i = 0; i < NUM_BALLS; ++i)
    {
        Ball &b = balls[i];
        // Points 8, 6, 4, 2 (indices 7, 5, 3, 1) move up; the odd ones
        // take the midpoints of their new neighbours.
        for (int t = 7; t >= 1; t -= 2)
        {
            const float *from = t == 1 ? b.pos : b.trail[t - 2];
            std::memcpy(b.trail[t], from, sizeof(b.pos));
        }
        for (int t = 6; t >= 0; t -= 2)
        {
            const float *lower = t == 0 ? b.pos : b.trail[t - 1];
            for (int k = 0; k < 3; ++k)
                b.trail[t][k] = 0.5f * (b.trail[t + 1][k] + lower[k]);
        }
        for (int k = 0; k < 3; ++k)
        {
            b.pos[k] += b.vel[k];
            b.vel[k] += b.acc[k];
        }
        const float len = length(b.pos);
        if (len > 0)
            for (int k = 0; k < 3; ++k)
                b.acc[k] -= 0.02f * len * b.invMass * b.pos[k];
        limit(b.acc, 0.25f);
        limit(b.vel, 0.15f);
    }
}

void
UI_Spinner::render(RE_Render *r, short x, short y, short width, short height, void *)
{
    if (theRasterMode)
        renderRaster(r, x, y);
    else
        renderBalls(r, x, y, width, height);
}

void
UI_Spinner::renderBalls(RE_Render *r, short x, short y, short width, short height)
{
    BallState &s = state();
    if (!myPaused)
        stepBalls();
    else
        getBalls();

    const bool wasBlending = r->isBlending();
    const bool wasSmooth = r->isSmoothingLines();
    r->pushMatrix();
    r->pushColor();
    r->pushViewport();
    r->depthBuffer(false);
    const int m = getMargin();
    r->viewport2DI(x + m, y + m, x + width - 2 * m - 1, y + height - 2 * m - 1);
    r->screenMask2DI(x + m, y + m, x + width - 2 * m - 1, y + height - 2 * m - 1);
    r->ortho2DW(-6, 6, -6, 6);
    if (s.fade == 0)
    {
        r->blend(true);
        r->blendAlphaFactors(3, 4);
    }
    r->setConstantColor(0, 0.2f);
    r->rectf(-6, -6, 6, 6);
    if (r->hasLineSmoothing())
        r->smoothLines(true);
    if (s.fade > 0)
    {
        r->blend(true);
        r->blendAlphaFactors(3, 4);
        --s.fade;
    }
    r->rotate(float(s.rotation), 2);
    for (int i = 0; i < NUM_BALLS; ++i)
    {
        const Ball &b = s.balls[i];
        float t = b.closeness / 20.0f;
        t = t > 1 ? 1 : t;
        for (int k = 0; k <= NUM_TRAIL; ++k)
        {
            const float *p = k == 0 ? b.pos : b.trail[k - 1];
            const float w = theWeights[k];
            r->setColor(UT_Color(UT_RGB, b.color[0], b.color[1], b.color[2]), t * w + (1 - t));
            float sc = 1.0f / (2.0f * p[2] + 8.0f);
            sc = sc > 0.3f ? 0.3f : sc;
            const float px = p[0] * sc / 0.08f, py = p[1] * sc / 0.08f;
            r->circlef(px, py, 4 * sc * w);
            r->circle(px, py, 4 * sc * w);
        }
    }
    r->popViewport();
    r->popMatrix();
    r->beginLineStrip();
    r->setConstantColor(10);
    r->vertex2(x, y);
    r->vertex2(x, y + height - 1);
    r->vertex2(x + width - 1, y + height - 1);
    r->setConstantColor(15);
    r->vertex2(x + width - 1, y);
    r->vertex2(x, y);
    r->endLineStrip();
    r->popColor();
    if (!wasBlending)
        r->blend(false);
    if (!wasSmooth)
        r->smoothLines(false);
    if (!myPaused)
    {
        s.rotation += 4;
        if (s.rotation >= 360)
            s.rotation = 0;
    }
    UTnap(10);
}

void
UI_Spinner::renderRaster(RE_Render *r, short x, short y)
{
    // The counter as a 16-bit value widened to 32 unsigned bits.
    const uint32 index = uint32(int32(myFrame)) % NUM_IMAGES;
    IMG_Raster raster;
    raster.setNewRaster(getImage(int(index)), IMAGE_SIZE, IMAGE_SIZE);
    r->displayRaster(raster, x, y, IMAGE_SIZE, IMAGE_SIZE, -1, 1);
    r->pushColor();
    r->setConstantColor(15);
    r->rect(x, y, x + 63, y + 63);
    r->popColor();
    raster.setNewRaster(nullptr);
    if (!myPaused)
        myFrame = int16(uint16(uint16(myFrame) + 1));
}
