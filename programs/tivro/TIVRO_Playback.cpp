#include "TIVRO_Playback.h"

#include "TIL_Sequence.h"
#include "TIVRO_ImageSource.h"
#include "TIVRO_ViewerManager.h"

#include <cmath>

int theEndFrame = 301;
float theFrameRate = 30.0f;
float theEndTime = 10.0f;
float theRangeStart = 1.0f;
float theRangeEnd = 301.0f;
int theShowTicks = 1;
int theShowAudio = 1;
float theBarStep = 1.0f;
float theRealTimeFactor = 1.0f;
float thePlayEvery = 1.0f;
float theStartTime = 0.0f;
float theCurrentTime = 0.0f;
int theRealTime = 0;
uint8 theBarFlag = 0;

namespace
{
int theBroadcast = 0;

int
nearest(double x)
{
    return int(std::floor(x + 0.5));
}
} // namespace

TIVRO_Playback::TIVRO_Playback(TIVRO_ViewerManager *viewer, UI_Value *timeValue)
    : SI_Playback(timeValue), myViewer(viewer), myLastSource(nullptr)
{
    theBarFlag = 1;
}

void
TIVRO_Playback::setCurrentTime(float t)
{
    theCurrentTime = t;
    if (theBroadcast)
        return;
    theBroadcast = 1;
    for (IMGUI_ViewerManager *m : IMGUI_ViewerManager::theManagers)
    {
        TIVRO_ViewerManager *v = dynamic_cast<TIVRO_ViewerManager *>(m);
        TIVRO_Playback *bar = v ? v->getPlaybar() : nullptr;
        if (!bar)
            continue;
        if (bar == this)
            continue; // this window follows its own current-frame value
        bar->setCurrentTime(t);
        bar->updateFromManager();
        v->refresh(true);
    }
    theBroadcast = 0;
}

void
TIVRO_Playback::getPlayRange(float &first, float &last) const
{
    first = theRangeStart;
    last = theRangeEnd;
}

void
TIVRO_Playback::setFrameRate(float rate)
{
    // A refused rate reaches nothing else either.
    if (!(rate > 0))
        return;
    theFrameRate = rate;
}

void
TIVRO_Playback::setTimeRange(float start, float end)
{
    theStartTime = start;
    theEndTime = end;
}

void
TIVRO_Playback::setEndFrame(int n)
{
    theEndFrame = n;
    theEndTime = (n - 1) / theFrameRate + theStartTime;
}

void
TIVRO_Playback::setPlayRange(float first, float last)
{
    theRangeStart = first;
    theRangeEnd = last;
    updateFromManager();
}

float
TIVRO_Playback::timeFromFrame(float f) const
{
    return (nearest(f) - 1) / theFrameRate;
}

void
TIVRO_Playback::setSource(TIVRO_ImageSource *source, bool)
{
    myLastSource = source;
}

void
TIVRO_Playback::stepToImage(int delta)
{
    const float frame = getCurrentFrame();
    if (!myViewer)
        return;
    TIVRO_ImageSource *src = dynamic_cast<TIVRO_ImageSource *>(myViewer->getCurrentSource());
    int token = 0;
    if (!src || !src->open(token, 0, TIL_ImageSource::CURRENT_TIME))
        return;
    const TIL_Sequence *seq = src->getSequence(theCurrentTime);
    if (!seq)
    {
        src->close(token);
        return;
    }
    const double start = seq->getStart(), end = start + seq->getLength() - 1;
    double g = nearest(frame);
    for (;;)
    {
        g += delta;
        if (g < start)
        {
            g = start;
            break;
        }
        if (g > end)
        {
            g = end;
            break;
        }
        if (src->frameExists(nearest(g), false))
            break;
    }
    src->close(token);
    setCurrentFrame(float(g));
    myViewer->refresh(true);
}
