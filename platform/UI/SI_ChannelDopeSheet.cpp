#include "SI_ChannelDopeSheet.h"

#include "CH_Manager.h"
#include "SI_PlaybackLook.h"

#include <algorithm>
#include <cmath>

namespace
{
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
    SI_PlaybackLook *look = const_cast<SI_ChannelDopeSheet *>(this)->getPlaybackLook();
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
            if (f >= mySelFirst - theTolerance && f <= mySelLast + theTolerance)
                frames.push_back(f + myDragShift);
        }
    }
}

bool
SI_ChannelDopeSheet::shiftSelection(int frames)
{
    if (!mySelecting || frames == 0 || !isRowEditable(mySelectedRow))
        return false;
    const double rate = getFrameRate();
    if (!(rate > 0))
        return false;
    // Refused when a cell would land on a key that stays.
    bool any = false;
    for (int c = 0; c < rowChannels(mySelectedRow); ++c)
    {
        const CH_Channel *ch = rowChannel(mySelectedRow, c);
        for (int k = 0; k < ch->getNumKeys(); ++k)
        {
            const double f = keyFrame(ch, k);
            if (f < mySelFirst - theTolerance || f > mySelLast + theTolerance)
                continue;
            any = true;
            const double to = f + frames;
            if ((to < mySelFirst - theTolerance || to > mySelLast + theTolerance) &&
                ch->findKey((to - 1) / rate, 0.5 / rate) >= 0)
                return false;
        }
    }
    if (!any)
        return false;
    saveUndoState();
    for (int c = 0; c < rowChannels(mySelectedRow); ++c)
    {
        CH_Channel *ch = rowChannel(mySelectedRow, c);
        // Keys move in the direction of the shift's far end first, so none
        // passes over another selected key.
        std::vector<int> moving;
        for (int k = 0; k < ch->getNumKeys(); ++k)
        {
            const double f = keyFrame(ch, k);
            if (f >= mySelFirst - theTolerance && f <= mySelLast + theTolerance)
                moving.push_back(k);
        }
        if (frames > 0)
            std::reverse(moving.begin(), moving.end());
        for (int k : moving)
            ch->moveKey(k, ch->getKeyTime(k) + frames / rate);
    }
    mySelFirst += frames;
    mySelLast += frames;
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
            myDrag = SHIFT;
            myDragFrom = frame;
            return;
        }
        myDrag = SELECT;
        if ((modifiers & 1) && mySelecting && row == mySelectedRow)
            setSelection(row, std::min(myAnchor, frame), std::max(myAnchor, frame));
        else
        {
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
    else if (myDrag == SHIFT)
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
    mouseDrag(frame, row, modifiers);
    const Drag was = myDrag;
    myDrag = NONE;
    if (was == SCRUB)
        frameChanged(frame, 3);
    else if (was == SHIFT)
    {
        const int shift = myDragShift;
        myDragShift = 0;
        if (!shiftSelection(shift))
            redraw();
    }
}
