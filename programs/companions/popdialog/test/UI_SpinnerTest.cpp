// The busy spinner drawn into an image: the raster frames, pausing, the
// first clearing frames and the ball steps.

#include "IMG_Raster.h"
#include "RE_OGLRender.h"
#include "UI_Spinner.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstring>

namespace
{

const int N = UI_Spinner::PREFERRED_SIZE;

void
renderInto(UI_Spinner &s, QImage &img)
{
    QPainter p(&img);
    RE_OGLRender r(&p, img.width(), img.height());
    s.render(&r, 0, 0, short(img.width()), short(img.height()), nullptr);
}

// Which built-in image the lower-left 64 by 64 pixels show (-1: none).
int
shownImage(const QImage &img)
{
    const int top = img.height() - UI_Spinner::IMAGE_SIZE;
    for (int i = 0; i < UI_Spinner::NUM_IMAGES; ++i)
    {
        const UT_RGBA *px = UI_Spinner::getImage(i);
        bool same = true;
        // Inside the outline.
        for (int y = 1; y < 63 && same; ++y)
            for (int x = 1; x < 63 && same; ++x)
            {
                const UT_RGBA p = px[y * 64 + x];
                same = img.pixelColor(x, top + y) == QColor(p.r, p.g, p.b, p.a);
            }
        if (same)
            return i;
    }
    return -1;
}

// Every ball still at one point with no motion.
void
gather(float x, float y, float z)
{
    UI_Spinner::Ball *b = UI_Spinner::getBalls();
    for (int i = 0; i < UI_Spinner::NUM_BALLS; ++i)
    {
        const float p[3] = {x, y, z};
        std::memcpy(b[i].pos, p, sizeof(p));
        for (auto &t : b[i].trail)
            std::memcpy(t, p, sizeof(p));
        std::memset(b[i].vel, 0, sizeof(b[i].vel));
        std::memset(b[i].acc, 0, sizeof(b[i].acc));
    }
}

} // namespace

TEST(UI_Spinner, PreferredSizes)
{
    UI_Spinner s;
    int v[6] = {-1, -1, -1, -1, -1, -1};
    s.getPreferredSizes(v[0], v[1], v[2], v[3], v[4], v[5]);
    const int want[6] = {66, 66, 66, -1, 66, -1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(v[i], want[i]) << i;
}

TEST(UI_Spinner, RasterFramesInTurnUnlessPaused)
{
    UI_Spinner::setRasterMode(true);
    UI_Spinner s;
    QImage img(N, N, QImage::Format_ARGB32);
    std::vector<int> shown;
    for (int i = 0; i < 6; ++i)
    {
        img.fill(Qt::black);
        renderInto(s, img);
        shown.push_back(shownImage(img));
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 0}));
    s.setPaused(true);
    for (int i = 0; i < 2; ++i)
    {
        img.fill(Qt::black);
        renderInto(s, img);
        EXPECT_EQ(shownImage(img), 1);
    }
    EXPECT_EQ(s.getFrame(), 6);
    UI_Spinner::setRasterMode(false);
}

// The first four frames replace the area with the translucent background;
// later ones lay it over what is there (alpha 0.2 of black over red).
TEST(UI_Spinner, FourClearingFramesThenTrails)
{
    UI_Spinner::setRasterMode(false);
    UI_Spinner::seedRandom(12345);
    gather(0, 0, 0);
    UI_Spinner s;
    QImage img(N, N, QImage::Format_ARGB32);
    for (int frame = 1; frame <= 6; ++frame)
    {
        img.fill(QColor(255, 0, 0, 255));
        renderInto(s, img);
        const QColor c = img.pixelColor(3, 3);
        if (frame <= 4)
        {
            EXPECT_EQ(c.alpha(), 51) << frame;
            EXPECT_EQ(c.red(), 0) << frame;
        }
        else
        {
            EXPECT_EQ(c.alpha(), 255) << frame;
            EXPECT_NEAR(c.red(), 204, 1) << frame;
        }
    }
    EXPECT_EQ(UI_Spinner::getRotation(), 24);
}

TEST(UI_Spinner, PausedFrameHoldsTheAnimation)
{
    UI_Spinner::setRasterMode(false);
    UI_Spinner::seedRandom(99);
    UI_Spinner s;
    QImage img(N, N, QImage::Format_ARGB32);
    renderInto(s, img);
    UI_Spinner::Ball before[UI_Spinner::NUM_BALLS];
    std::memcpy(before, UI_Spinner::getBalls(), sizeof(before));
    const int angle = UI_Spinner::getRotation();
    s.setPaused(true);
    img.fill(Qt::white);
    renderInto(s, img);
    EXPECT_EQ(std::memcmp(before, UI_Spinner::getBalls(), sizeof(before)), 0);
    EXPECT_EQ(UI_Spinner::getRotation(), angle);
    // Still drawn: the frame's dark bottom edge is there.
    EXPECT_NE(img.pixelColor(N / 2, N - 1), QColor(Qt::white));
    s.setPaused(false);
    renderInto(s, img);
    EXPECT_EQ(UI_Spinner::getRotation(), angle + 4);
    EXPECT_NE(std::memcmp(before, UI_Spinner::getBalls(), sizeof(before)), 0);
}

// Balls at one point pull nothing on each other and add nothing to their
// closeness sums; only the pull to the centre acts.
TEST(UI_Spinner, CoincidentBalls)
{
    UI_Spinner::seedRandom(7);
    gather(1, 0, 0);
    UI_Spinner::stepBalls();
    const UI_Spinner::Ball *b = UI_Spinner::getBalls();
    for (int i = 0; i < UI_Spinner::NUM_BALLS; ++i)
    {
        EXPECT_EQ(b[i].closeness, 0.0f) << i;
        EXPECT_FLOAT_EQ(b[i].acc[0], -0.02f * b[i].invMass) << i;
        EXPECT_EQ(b[i].acc[1], 0.0f) << i;
        EXPECT_EQ(b[i].vel[0], 0.0f) << i;
        EXPECT_EQ(b[i].pos[0], 1.0f) << i;
    }
}

// Even trail points move up two places, odd ones take the midpoints of
// their new neighbours; then the head moves by the velocity.
TEST(UI_Spinner, TrailMoves)
{
    UI_Spinner::seedRandom(7);
    gather(100, 0, 0); // far from the others' reach
    UI_Spinner::Ball &b = UI_Spinner::getBalls()[0];
    const float head[3] = {0.5f, 0, 0};
    std::memcpy(b.pos, head, sizeof(head));
    for (int t = 0; t < UI_Spinner::NUM_TRAIL; ++t)
        b.trail[t][0] = float(t + 1); // point k at x = k
    b.vel[0] = 0.125f;
    UI_Spinner::stepBalls();
    // Point 8 <- 6, 6 <- 4, 4 <- 2, 2 <- head; 7 = (8+6)/2 ...
    const float want[8] = {0.5f, 0.5f, 1.25f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    for (int t = 0; t < UI_Spinner::NUM_TRAIL; ++t)
        EXPECT_FLOAT_EQ(b.trail[t][0], want[t]) << t + 1;
    EXPECT_FLOAT_EQ(b.pos[0], 0.625f);
    EXPECT_TRUE(std::isfinite(b.acc[0]));
}
