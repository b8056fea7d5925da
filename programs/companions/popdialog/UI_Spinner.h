#ifndef UI_SPINNER_H
#define UI_SPINNER_H

// The busy indicator of the progress dialog: six coloured balls with
// fading trails that repel, attract and circle the centre, or (raster
// mode, process-wide) five built-in 64 by 64 images in turn.  Each render
// draws one frame and, unless paused, advances the animation.

#include "UI_Look.h"

#include "SYS_Types.h"

struct UT_RGBA;

class UI_Spinner : public UI_Look
{
public:
    enum
    {
        NUM_BALLS = 6,
        NUM_TRAIL = 8,
        NUM_IMAGES = 5,
        IMAGE_SIZE = 64,
        PREFERRED_SIZE = 66
    };

    // One ball (156 bytes).
    struct Ball
    {
        float pos[3];
        float trail[NUM_TRAIL][3];
        float vel[3];
        float acc[3];
        float color[3];
        float charge;
        float invMass;
        float closeness;
    };

    UI_Spinner();
    const char *className() const override { return "UI_Spinner"; }

    void getPreferredSizes(int &minw, int &minh, int &prefw, int &maxw, int &prefh,
                           int &maxh) override;
    void render(RE_Render *r, short x, short y, short width, short height, void *data) override;

    void setPaused(bool paused) { myPaused = paused; }
    bool isPaused() const { return myPaused; }
    int16 getFrame() const { return myFrame; }

    static void setRasterMode(bool on);
    static bool isRasterMode();

    // The process-wide ball state, set up on first use (seeded from the
    // clock unless seedRandom came first; seedRandom starts it over).
    static Ball *getBalls();
    static void seedRandom(uint32 seed);
    static void stepBalls();
    static int getRotation();
    static int getFadeCount();
    // The built-in image of a frame (0..4), row 0 the top row.
    static const UT_RGBA *getImage(int index);

private:
    void renderBalls(RE_Render *r, short x, short y, short width, short height);
    void renderRaster(RE_Render *r, short x, short y);

    int16 myFrame;
    bool myPaused;
};

#endif
