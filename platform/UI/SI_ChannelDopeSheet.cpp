/*
 * Turns mouse gestures, given as frames and rows, into a selection of keys and into edits of the
 * channels on the selected row. A press chooses one drag mode; dragging then changes only the
 * selection, the scrubbed frame or a pending whole-frame shift, and release commits that shift
 * through shiftSelection or stretchSelection. Both end in moveSelection, which plans the whole row
 * before it writes anything. The selected row, its span and the pending shift are shared by all
 * these steps, so the order in which they are updated matters.
 */
#include "SI_ChannelDopeSheet.h"

#include "CH_Manager.h"
#include "SI_PlaybackLook.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Slack for comparing frames held as doubles, so that a key on the very edge of the span still
// counts as inside.
const double theTolerance = 1e-4;
}

SI_ChannelDopeSheet::SI_ChannelDopeSheet(void *errorManager)
    : SI_DopeSheet(errorManager), mySelFirst(0), mySelLast(0), myAnchor(0), myDragFrom(0),
      mySelectedRow(-1), myDragShift(0), myDrag(NONE), mySelecting(false), myEditKeys(false)
{
}

SI_ChannelDopeSheet::~SI_ChannelDopeSheet() = default;

double
SI_ChannelDopeSheet::getFrameRate() const
{
    return CHgetManager()->getSamplesPerSec();
}

void
SI_ChannelDopeSheet::changeEditKeyState(bool on)
{
    myEditKeys = on;
    redraw();
}

int
SI_ChannelDopeSheet::rowChannels(int row) const
{
    // getPlaybackLook makes the look on first use and so is not const, hence the cast.
    SI_PlaybackLook *look = const_cast<SI_ChannelDopeSheet *>(this)->getPlaybackLook();
    // Returning 0 here makes loops over the channels run no times, so rowChannel, which checks
    // nothing, is not reached for a bad row.
    if (!look || row < 0 || row >= look->getNumRows() || !look->getRow(row))
        return 0;
    return look->getRow(row)->entries();
}

CH_Channel *
SI_ChannelDopeSheet::rowChannel(int row, int i) const
{
    SI_PlaybackLook *look = const_cast<SI_ChannelDopeSheet *>(this)->getPlaybackLook();
    return (*look->getRow(row))(i);
}

double
SI_ChannelDopeSheet::keyFrame(const CH_Channel *c, int k) const
{
    // Rounds to the nearest whole frame: at 24 frames per second a key at 0.5 s gives 12 + 1 = 13.
    return std::floor(c->getKeyTime(k) * getFrameRate() + 0.5) + 1;
}

bool
SI_ChannelDopeSheet::isRowEditable(int row) const
{
    SI_PlaybackLook *look = const_cast<SI_ChannelDopeSheet *>(this)->getPlaybackLook();
    return myEditKeys && look && look->isRowEditable(row) && rowChannels(row) > 0;
}

void
SI_ChannelDopeSheet::setSelection(int row, double first, double last)
{
    if (last < first)
        std::swap(first, last);
    mySelectedRow = row;
    mySelFirst = first;
    mySelLast = last;
    mySelecting = true;
    // Runs once the new span is in place; a subclass may clear the selection here, so mySelecting
    // can be false afterwards.
    validateSelection();
    redraw();
}

void
SI_ChannelDopeSheet::clearPendingSelection()
{
    mySelecting = false;
    mySelFirst = mySelLast = 0;
    mySelectedRow = -1;
    myDragShift = 0;
}

void
SI_ChannelDopeSheet::getSelectedKeyFrames(std::vector<double> &frames) const
{
    if (!mySelecting)
        return;
    for (int c = 0; c < rowChannels(mySelectedRow); ++c)
    {
        const CH_Channel *ch = rowChannel(mySelectedRow, c);
        for (int k = 0; k < ch->getNumKeys(); ++k)
        {
            const double f = keyFrame(ch, k);
            if (f < mySelFirst - theTolerance || f > mySelLast + theTolerance)
                continue;
            const double span = mySelLast - mySelFirst;
            // Uses the same rounding as stretchSelection, so the preview shows where keys will
            // land: span 10 to 20 with shift 5 puts a key at 14 on 10 + 4 x 15 / 10 = 16.
            if (myDrag == STRETCH && span >= 1)
                frames.push_back(mySelFirst + std::floor((f - mySelFirst) * (span + myDragShift) / span + 0.5));
            else
                frames.push_back(f + (myDrag == STRETCH ? 0 : myDragShift));
        }
    }
}

bool
SI_ChannelDopeSheet::shiftSelection(int frames)
{
    if (frames == 0)
        return false;
    const double first = mySelFirst, last = mySelLast;
    return moveSelection([frames](double f) { return f + frames; }, first + frames, last + frames);
}

bool
SI_ChannelDopeSheet::stretchSelection(int frames)
{
    const double first = mySelFirst, span = mySelLast - mySelFirst;
    // A span under one frame has nothing to scale and could divide by zero; a negative new span
    // would put the last frame before the first.
    if (frames == 0 || span < 1 || span + frames < 0)
        return false;
    const double scale = (span + frames) / span;
    return moveSelection([first, scale](double f) { return first + std::floor((f - first) * scale + 0.5); }, first,
                         first + span + frames);
}

bool
SI_ChannelDopeSheet::moveSelection(const std::function<double(double)> &to, double newFirst, double newLast)
{
    if (!mySelecting || !isRowEditable(mySelectedRow))
        return false;
    const double rate = getFrameRate();
    // Written as a negation so that a NaN rate is refused too; the rate is a divisor below.
    if (!(rate > 0))
        return false;
    // Each channel's keys after the move: refused when two would share a
    // frame (one would be lost).
    struct Plan
    {
        CH_Channel *channel;
        std::vector<std::pair<double, double>> keys; // frame, value
    };
    // All channels are planned before any is changed, so a clash in a later channel leaves the
    // earlier ones as they were.
    std::vector<Plan> plans;
    bool moved = false;
    for (int c = 0; c < rowChannels(mySelectedRow); ++c)
    {
        Plan plan{rowChannel(mySelectedRow, c), {}};
        for (int k = 0; k < plan.channel->getNumKeys(); ++k)
        {
            double f = keyFrame(plan.channel, k);
            if (f >= mySelFirst - theTolerance && f <= mySelLast + theTolerance)
            {
                const double g = to(f);
                moved = moved || std::fabs(g - f) > theTolerance;
                f = g;
            }
            // Keys outside the span are kept as well, because the channel is emptied and rebuilt
            // from this list.
            plan.keys.push_back({f, plan.channel->getKeyValue(k)});
        }
        // A moved key can pass one that stayed; once sorted, only neighbours need comparing. Keys
        // at 5 and 8 with only the first shifted by 3 both land on 8, and the move is refused.
        std::sort(plan.keys.begin(), plan.keys.end());
        for (size_t k = 1; k < plan.keys.size(); ++k)
            if (plan.keys[k].first - plan.keys[k - 1].first < 0.5)
                return false;
        plans.push_back(std::move(plan));
    }
    if (!moved)
        return false;
    // Comes after the last refusal, so a move that fails leaves no undo step, and before the first
    // clear.
    saveUndoState();
    for (Plan &plan : plans)
    {
        plan.channel->clear();
        // Undoes the + 1 of keyFrame: frame 13 at rate 24 goes back to 12 / 24 = 0.5 s.
        for (const auto &key : plan.keys)
            plan.channel->setKeyValue(plan.channel->insertKey((key.first - 1) / rate), key.second);
    }
    // The span follows its keys before channelChanged runs, so an override sees keys and selection
    // agree.
    mySelFirst = newFirst;
    mySelLast = newLast;
    channelChanged();
    redraw();
    return true;
}

void
SI_ChannelDopeSheet::selectAll()
{
    const int row = mySelectedRow >= 0 ? mySelectedRow : 0;
    double lo = 0, hi = 0;
    bool any = false;
    for (int c = 0; c < rowChannels(row); ++c)
    {
        const CH_Channel *ch = rowChannel(row, c);
        for (int k = 0; k < ch->getNumKeys(); ++k)
        {
            const double f = keyFrame(ch, k);
            lo = any ? std::min(lo, f) : f;
            hi = any ? std::max(hi, f) : f;
            any = true;
        }
    }
    // A row without keys leaves the current selection alone.
    if (any)
        setSelection(row, lo, hi);
}

void
SI_ChannelDopeSheet::clearSelection()
{
    clearPendingSelection();
    redraw();
}

void
SI_ChannelDopeSheet::homeToSelection()
{
    if (!mySelecting)
        return;
    setDisplayRange(int(std::floor(mySelFirst + 0.5)), int(std::floor(mySelLast + 0.5)), true);
}

void
SI_ChannelDopeSheet::snapSelection()
{
    std::vector<double> frames;
    getSelectedKeyFrames(frames);
    if (frames.empty())
        return;
    const auto mm = std::minmax_element(frames.begin(), frames.end());
    mySelFirst = *mm.first;
    mySelLast = *mm.second;
    redraw();
}

void
SI_ChannelDopeSheet::mousePress(double frame, int row, int modifiers)
{
    myDragShift = 0;
    if (row >= 0 && isRowEditable(row))
    {
        if (mySelecting && row == mySelectedRow && frame >= mySelFirst - theTolerance &&
            frame <= mySelLast + theTolerance && !(modifiers & 1))
        {
            myDrag = (modifiers & 2) ? STRETCH : SHIFT;
            myDragFrom = frame;
            return;
        }
        myDrag = SELECT;
        if ((modifiers & 1) && mySelecting && row == mySelectedRow)
            setSelection(row, std::min(myAnchor, frame), std::max(myAnchor, frame));
        else
        {
            // The anchor stays put while shift-presses extend the span: from 10, a press at 15
            // gives 10 to 15, and one at 7 then gives 7 to 10.
            myAnchor = frame;
            setSelection(row, frame, frame);
        }
        return;
    }
    myDrag = SCRUB;
    frameChanged(frame, 2);
}

void
SI_ChannelDopeSheet::mouseDrag(double frame, int row, int)
{
    (void)row;
    if (myDrag == SCRUB)
        frameChanged(frame, 2);
    else if (myDrag == SELECT && mySelecting)
        setSelection(mySelectedRow, std::min(myAnchor, frame), std::max(myAnchor, frame));
    else if (myDrag == SHIFT || myDrag == STRETCH)
    {
        const int shift = int(std::floor(frame - myDragFrom + 0.5));
        if (shift != myDragShift)
        {
            myDragShift = shift;
            redraw();
        }
    }
}

void
SI_ChannelDopeSheet::mouseRelease(double frame, int row, int modifiers)
{
    // Takes in the release position while myDrag is still set, so the final shift includes it.
    mouseDrag(frame, row, modifiers);
    const Drag was = myDrag;
    myDrag = NONE;
    if (was == SCRUB)
        frameChanged(frame, 3);
    else if (was == SHIFT || was == STRETCH)
    {
        // The shift is reset before the keys move; otherwise getSelectedKeyFrames, called from a
        // hook, would add it to keys already moved.
        const int shift = myDragShift;
        myDragShift = 0;
        // A successful move redraws by itself; a refused one needs this redraw to take the preview
        // away.
        if (!(was == SHIFT ? shiftSelection(shift) : stretchSelection(shift)))
            redraw();
    }
}
