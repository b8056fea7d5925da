/*
 * Holds the playback clock, rate and ranges that all windows share, and the bar that shows them in
 * one window. A new time enters through setCurrentTime, which stores it and then moves each other
 * window's bar, with a shared flag stopping the nested calls from spreading further. setSource
 * turns the frames a source has into keys of one channel, which the dope sheet displays; it also
 * creates that channel, so rows with frames can be set only after it has run.
 */
#include "TIVRO_Playback.h"

#include "CH_Channel.h"
#include "OP_Director.h"
#include "TIL_Access.h"
#include "TIL_Sequence.h"
#include "TIVRO_Blocking.h"
#include "TIVRO_DopeSheetLook.h"
#include "TIVRO_FrameCollection.h"
#include "TIVRO_ImageSource.h"
#include "IMGUI_ViewerManager.h"
#include "TIVRO_WindowContext.h"

#include <cmath>
#include <cstdio>
#include <string>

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
// Nonzero while setCurrentTime is moving the other bars; a nested call then stores the time and
// returns.
int theBroadcast = 0;

int
nearest(double x)
{
    // Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2.
    return int(std::floor(x + 0.5));
}
} // namespace

TIVRO_Playback::TIVRO_Playback(TIVRO_WindowContext *viewer, UI_Value *timeValue)
    : SI_Playback(timeValue), myDopeSheet(this, viewer), myOwnGroup("frames"), myViewer(viewer),
      myLastSource(nullptr), myCollection(nullptr), myFrames(nullptr), myLastVersion(0),
      myFramesEditable(false)
{
    theBarFlag = 1;
    setDopeSheet(&myDopeSheet);
    setRows(false, false);
    myDopeSheet.setDisplayRange(nearest(theRangeStart), nearest(theRangeEnd), false);
    setBlockEditing(TIVRO_Blocking::getAllBlockEditing());
}

TIVRO_Playback::~TIVRO_Playback()
{
    // The sheet, the base class and the group let go of the channel before the collection that
    // made it is deleted.
    setDopeSheet(nullptr);
    myDopeSheet.setChannel(nullptr, nullptr);
    myOwnGroup.clear();
    delete myCollection;
}

void
TIVRO_Playback::setRows(bool withFrames, bool editable)
{
    // Refilled from empty, so repeated calls do not add the channel twice. Asking for frames
    // requires myFrames to exist.
    myOwnGroup.clear();
    if (withFrames)
        myOwnGroup.append(myFrames);
    myDopeSheet.getPlaybackLook()->setRows({&myOwnGroup}, {editable});
}

void
TIVRO_Playback::setBlockEditing(bool on)
{
    myDopeSheet.changeEditKeyState(on);
    myDopeSheet.getPlaybackLook()->setKeyEditing(on);
}

void
TIVRO_Playback::scrubTo(double frame, int reason)
{
    if (reason == 2 || reason == 3)
        updateScrub(float(frame), reason == 3 ? 1 : 0);
    else
        stopPlay();
}

UI_Value *
TIVRO_Playback::getRangeValue()
{
    // "first last", shared by every bar.
    static UI_Value *range = new UI_Value("1 301");
    // Made on first use and owned by no bar, so it stays valid when windows close.
    return range;
}

void
TIVRO_Playback::clearSource()
{
    // Forgetting the source makes the next setSource rebuild the keys even for the same source and
    // version.
    myLastSource = nullptr;
    if (myFrames)
        myFrames->clear();
    myLastVersion = 0;
    myFramesEditable = false;
    setRows(false, false);
    myDopeSheet.setChannel(nullptr, nullptr);
    myDopeSheet.redraw();
}

void
TIVRO_Playback::setCurrentTime(float t)
{
    // Stored ahead of the flag test, so nested calls keep the time too.
    theCurrentTime = t;
    if (theBroadcast)
        return;
    theBroadcast = 1;
    // Frames count from 1: time 2 at rate 30 is frame 61.
    const double frame = double(t) * theFrameRate + 1;
    for (IMGUI_ViewerManager *m : IMGUI_ViewerManager::theManagers)
    {
        TIVRO_WindowContext *v = dynamic_cast<TIVRO_WindowContext *>(m);
        TIVRO_Playback *bar = v ? v->getPlaybar() : nullptr;
        if (!bar)
            continue;
        bar->myDopeSheet.positionFrameIndicator(frame, bar == this ? 1 : 2);
        bar->myDopeSheet.redraw();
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
    // The negated test above also turns away NaN. The current time is kept, so its frame number
    // moves with the rate: time 2 is frame 61 at 30 but frame 49 at 24.
    theFrameRate = rate;
    if (OP_Director *dir = OPgetDirector())
        dir->getChannelManager()->setSamplesPerSec(rate);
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
    // Frame 1 sits at the start time, hence n - 1: 301 frames at 30 from time 0 end at 10. A later
    // rate change does not recompute this.
    theEndTime = (n - 1) / theFrameRate + theStartTime;
}

namespace
{
std::string
rangeText(float first, float last)
{
    char buf[64];
    // %g drops trailing zeros, so 1 and 301 print as "1 301", the same form the shared value
    // starts with; setPlayRange relies on this when it compares texts.
    std::snprintf(buf, sizeof(buf), "%g %g", double(first), double(last));
    return buf;
}
} // namespace

void
TIVRO_Playback::setPlayRange(float first, float last)
{
    theRangeStart = first;
    theRangeEnd = last;
    UI_Value *range = getRangeValue();
    const std::string text = rangeText(first, last);
    // Announced only when the text differs, so a listener that calls back with the same range
    // would not loop.
    if (range->getString() != text)
    {
        range->setValue(text.c_str());
        range->changed();
    }
    if (nearest(first) != myDopeSheet.getDisplayFirst() || nearest(last) != myDopeSheet.getDisplayLast())
        myDopeSheet.setDisplayRange(nearest(first), nearest(last), false);
    updateFromManager();
}

float
TIVRO_Playback::timeFromFrame(float f) const
{
    // Rounds to a whole frame first, unlike setCurrentFrame: 60.7 becomes 61, which is time 2 at
    // rate 30.
    return (nearest(f) - 1) / theFrameRate;
}

void
TIVRO_Playback::setSource(TIVRO_ImageSource *source, bool adjustRange)
{
    if (!myCollection)
    {
        myCollection = new TIVRO_FrameCollection;
        myFrames = myCollection->addChannel("frames", 0);
    }
    if (!source)
    {
        myLastSource = nullptr;
        myDopeSheet.setChannel(nullptr, nullptr);
        return;
    }
    if (source == myLastSource && source->getVersion() == myLastVersion)
        return;
    {
        TIL_Access access(source, 0, TIL_ImageSource::CURRENT_TIME);
        myLastVersion = source->getVersion();
        if (access.isValid())
        {
            // The hold frame is changed for this one query and put back at once.
            const int hold = source->getHoldFrame();
            source->setHoldFrame(3);
            const TIL_Sequence *seq = source->getSequence(theCurrentTime);
            source->setHoldFrame(hold);
            if (seq)
            {
                const int first = nearest(seq->getStart());
                const int last = nearest(seq->getStart() + seq->getLength() - 1);
                myFrames->clear();
                // Missing frames get no key, which leaves gaps in the row. Key times use the rate
                // of the moment: at 30, frame 31 lands at time 1.
                for (int f = first; f <= last; ++f)
                    if (source->frameExists(f, false))
                        myFrames->setKeyValue(myFrames->insertKey((f - 1) / double(theFrameRate)), f);
                myFramesEditable = source->hasBlockingChanges();
                setRows(true, myFramesEditable);
                myDopeSheet.setChannel(source, myFrames);
                myDopeSheet.redraw();
                // The new range goes out through the shared value; theRangeStart and theRangeEnd
                // are not written here.
                if (adjustRange && (nearest(theRangeStart) != first || nearest(theRangeEnd) != last))
                {
                    UI_Value *range = getRangeValue();
                    range->setValue(rangeText(float(first), float(last)).c_str());
                    range->changed();
                    updateFromManager();
                }
            }
        }
    }
    // Remembered even when the access failed or gave no sequence, so the same version is not tried
    // again until clearSource or another source intervenes.
    myLastSource = source;
}

void
TIVRO_Playback::stepToImage(int delta)
{
    const float frame = getCurrentFrame();
    if (!myViewer)
        return;
    TIVRO_ImageSource *src = dynamic_cast<TIVRO_ImageSource *>(myViewer->manager().getCurrentSource());
    int token = 0;
    // From here on, each way out has to close the token.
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
        // A nonzero delta ends at an existing frame or past one end. With frames 1, 2 and 5
        // present, +1 from 2 passes 3 and 4 and stops at 5. At an end, g is clamped without asking
        // whether that frame exists.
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
    myDopeSheet.frameChanged(g, 1);
    setCurrentFrame(float(g));
    // setCurrentTime refreshes the other windows but skips its own, so this one is refreshed here.
    myViewer->refresh(true);
}
