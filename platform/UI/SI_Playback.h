#ifndef SI_PLAYBACK_H
#define SI_PLAYBACK_H

// A playback bar: a play toggle and the frame shown, and the clock that
// plays a range.  The subclass keeps time, rate and range; the clock steps
// the frame (every N-th unless in real time, where it follows the rate)
// and, at the end of the range, loops (mode 0), stops (1) or turns (2).
// The current-frame value announces every frame change.

#include "UI_Feel.h"
#include "UI_Value.h"

#include <chrono>
#include <memory>

class SI_DopeSheet;

class SI_Playback : public UI_Feel
{
public:
    explicit SI_Playback(UI_Value *timeValue);
    ~SI_Playback() override;
    const char *className() const override { return "SI_Playback"; }

    virtual float getFrameRate() const = 0;
    virtual float getCurrentTime() const = 0;
    virtual void setCurrentTime(float t) = 0;
    virtual void getPlayRange(float &first, float &last) const = 0;
    virtual int getRealTime() const = 0;
    virtual float getRealTimeFactor() const = 0;
    virtual float getPlayEvery() const = 0;
    virtual void startPlay(int direction) { startPlayback(direction); }
    virtual void stopPlay() { stopPlayback(); }

    void startPlayback(int direction);
    void stopPlayback();
    bool isPlaying() const { return myDirection != 0; }
    static void setPlayMode(SI_Playback *bar, int mode);
    // 0 plays backwards, 1 stops, 2 plays forwards; other values do
    // nothing.
    void setPlayDirection(int direction)
    {
        if (direction == 0)
            startPlay(-1);
        else if (direction == 1)
            stopPlay();
        else if (direction == 2)
            startPlay(1);
    }
    int getPlayDirection() const { return myDirection; }
    int getPlayMode() const { return myMode; }

    // Goes to frame and announces it.
    static void updateFrame(SI_Playback *bar, int frame, int, bool);
    UI_Value *getCurrentFrameValue() { return &myFrameValue; }
    UI_Value *getTimeValue() { return myTime; }
    // Redraws the frame shown.
    void updateFromManager();
    // One step of the clock (the timer calls it).
    void tick();

    // The dope sheet drawn under the bar (not owned; null: none).  Set it
    // before the bar's widget is made.
    void setDopeSheet(SI_DopeSheet *sheet) { myDopeSheet = sheet; }
    SI_DopeSheet *getDopeSheet() const { return myDopeSheet; }
    // A scrub through the dope sheet reached frame (last: it ended).
    void updateScrub(float frame, int last);
    float getScrubFrame() const { return myScrubFrame; }
    bool isScrubbing() const { return myScrubbing; }

protected:
    QWidget *makeWidget(QWidget *parent) override;

private:
    void schedule();
    // False while the bar's window has not yet been on screen, so the
    // first frame is drawn before the clock steps.
    bool windowShown();

    UI_Value *myTime;
    SI_DopeSheet *myDopeSheet = nullptr;
    float myScrubFrame = 1;
    bool myScrubbing = false;
    UI_Value myFrameValue;
    // In real time, when the next step is due (steps keep to the rate
    // however long each one takes, never bunching after a stall).
    std::chrono::steady_clock::time_point myDue;
    std::shared_ptr<bool> myAlive;
    int myDirection;
    int myMode;
    bool myWasShown;
};

#endif
