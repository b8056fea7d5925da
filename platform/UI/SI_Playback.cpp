/*
 * Runs the clock of a playback bar and draws its button and frame label. startPlayback sets a
 * direction and calls schedule, whose timer callback calls tick and then schedules again while the
 * direction is not 0. tick works out the next frame and hands it to updateFrame, which sets the
 * subclass's time, announces the frame and redraws. Frames count from 1, so frame 1 is time 0.
 */
#include "SI_Playback.h"

#include "SI_DopeSheet.h"
#include "UI_Manager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace
{
// floor keeps the rounding even across zero, with halves going up: 2.5 gives 3 and -2.5 gives -2.
int
nearest(double x)
{
    return int(std::floor(x + 0.5));
}
} // namespace

SI_Playback::SI_Playback(UI_Value *timeValue)
    : UI_Feel(CELL), myTime(timeValue), myFrameValue(1.0), myAlive(std::make_shared<bool>(true)),
      myDirection(0), myMode(0), myWasShown(false)
{
}

SI_Playback::~SI_Playback()
{
    *myAlive = false;
}

void
SI_Playback::setPlayMode(SI_Playback *bar, int mode)
{
    if (bar && mode >= 0 && mode <= 2)
        bar->myMode = mode;
}

// At 24 frames a second frame 25 is time 1.0. The time is set before the frame is announced, so
// listeners that read it get the new one. Without a positive rate nothing happens.
void
SI_Playback::updateFrame(SI_Playback *bar, int frame, int, bool)
{
    if (!bar || !(bar->getFrameRate() > 0))
        return;
    bar->setCurrentTime(float((frame - 1) / double(bar->getFrameRate())));
    bar->myFrameValue.setValue(double(frame));
    bar->myFrameValue.changed();
    bar->updateFromManager();
}

void
SI_Playback::startPlayback(int direction)
{
    const bool wasPlaying = isPlaying();
    myDirection = direction < 0 ? -1 : 1;
    if (!wasPlaying)
    {
        // The first step falls due one period after this moment.
        myDue = std::chrono::steady_clock::now();
        schedule();
    }
    updateFromManager();
}

void
SI_Playback::stopPlayback()
{
    myDirection = 0;
    updateFromManager();
}

void
SI_Playback::schedule()
{
    UI_Manager *m = UI_Manager::getManager();
    if (!m || !myDirection)
        return;
    // Outside real time the clock steps as fast as it can, with a wait of 1 ms.
    int ms = 1;
    const double rate = getFrameRate() * (getRealTimeFactor() > 0 ? getRealTimeFactor() : 1.0f);
    if (getRealTime() && rate > 0)
    {
        const auto now = std::chrono::steady_clock::now();
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(1.0 / rate));
        // Counting from the last due time, not from now, keeps lateness from adding up: at 25
        // steps a second a callback 10 ms late waits 30 ms instead of 40.
        myDue += period;
        // Behind by more than a step: start counting again from now.
        if (myDue + period < now)
            myDue = now;
        ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(myDue - now).count());
        ms = ms < 0 ? 0 : ms;
    }
    // The callback can fire after the bar is gone, so it holds only a weak reference and tests it
    // before touching this.
    std::weak_ptr<bool> alive = myAlive;
    m->startTimer(ms, [this, alive] {
        if (auto a = alive.lock())
            if (*a && myDirection)
            {
                if (windowShown())
                    tick();
                schedule();
            }
    });
}

// Once true it stays true, so hiding the window later does not pause playback. A bar without a
// widget counts as shown, or it could never play.
bool
SI_Playback::windowShown()
{
    if (myWasShown)
        return true;
    QWidget *w = peekWidget();
    if (!w)
        return myWasShown = true;
    QWindow *handle = w->window()->windowHandle();
    return myWasShown = handle && handle->isExposed();
}

void
SI_Playback::tick()
{
    const float rate = getFrameRate();
    if (!(rate > 0) || !myDirection)
        return;
    float first, last;
    getPlayRange(first, last);
    const int lo = nearest(first), hi = nearest(last);
    // In real time each step is one frame; otherwise it is the rounded interval, at least 1, so
    // 0.3 still moves on.
    const int step = getRealTime() ? 1 : std::max(1, nearest(getPlayEvery()));
    int frame = nearest(getCurrentTime() * double(rate) + 1.0) + myDirection * step;
    if (frame > hi || frame < lo)
    {
        if (myMode == 1)
        {
            // Stops on the last frame of the range; the direction is cleared before updateFrame so
            // that the button already reads Play.
            frame = frame > hi ? hi : lo;
            myDirection = 0;
        }
        else if (myMode == 2)
        {
            // Turns without showing the end frame twice: in 1-10 with step 1, frame 10 is followed
            // by 9. The clamp keeps a step longer than the range inside it.
            myDirection = -myDirection;
            frame = frame > hi ? std::max(lo, hi - step) : std::min(hi, lo + step);
        }
        else
            frame = frame > hi ? lo : hi;
    }
    updateFrame(this, frame, 1, true);
}

// Only records the scrub; the current time is left alone.
void
SI_Playback::updateScrub(float frame, int last)
{
    myScrubFrame = frame;
    myScrubbing = last == 0;
}

QWidget *
SI_Playback::makeWidget(QWidget *parent)
{
    QWidget *outer = nullptr;
    if (myDopeSheet)
    {
        // The bar's row on top, the dope sheet under it.
        outer = new QWidget(parent);
        QVBoxLayout *column = new QVBoxLayout(outer);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // The row must become a child of the outer widget, not of the original parent.
        parent = outer;
    }
    QWidget *w = new QWidget(parent);
    QHBoxLayout *box = new QHBoxLayout(w);
    box->setContentsMargins(4, 2, 4, 2);
    QPushButton *play = new QPushButton("Play", w);
    // updateFromManager finds the button and the label by these object names, so change both
    // places together.
    play->setObjectName("play");
    play->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(play, &QPushButton::clicked, [this](bool) {
        if (isPlaying())
            stopPlay();
        else
            startPlay(1);
    });
    QLabel *label = new QLabel(w);
    label->setObjectName("frame");
    box->addWidget(play);
    box->addWidget(label, 1);
    if (!outer)
        return w;
    outer->layout()->addWidget(w);
    outer->layout()->addWidget(myDopeSheet->getWidget(outer));
    return outer;
}

// The search goes through all descendants, so it works with and without the dope sheet's outer
// widget.
void
SI_Playback::updateFromManager()
{
    QWidget *w = peekWidget();
    if (!w)
        return;
    if (QLabel *l = w->findChild<QLabel *>("frame"))
    {
        float first, last;
        getPlayRange(first, last);
        l->setText(QString("Frame %1 of %2-%3")
                       .arg(nearest(getCurrentTime() * double(getFrameRate()) + 1.0))
                       .arg(nearest(first))
                       .arg(nearest(last)));
    }
    if (QPushButton *b = w->findChild<QPushButton *>("play"))
        b->setText(isPlaying() ? "Stop" : "Play");
}
