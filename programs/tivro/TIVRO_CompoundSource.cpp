/*
 * Joins child image sources end to end and presents them as one sequence. updateLayout gives each
 * child a segment of the joined frame range and an offset from joined to own frame numbers;
 * lookups find the segment with childOfFrame, add the offset and pass the request to that child.
 * The primary child anchors the numbering and supplies the frame rate imposed on children added
 * later, while prepended children push the start downwards. Changes to the list, the rate or a
 * child must be followed by updateLayout, or frames would be looked up in the old segments.
 */
#include "TIVRO_CompoundSource.h"

#include "TIVRO_Playback.h"
#include "IMGUI_ViewerManager.h"
#include "TIVRO_WindowContext.h"

#include <algorithm>
#include <cmath>

namespace
{
int
nearest(double x)
{
    return int(std::floor(x + 0.5));
}
} // namespace

// A single segment start means no segments, so childOfFrame answers -1 until a child is laid out.
TIVRO_CompoundSource::TIVRO_CompoundSource(TIVRO_WindowContext *viewer, int id)
    : TIVRO_ImageSource(viewer, id), myPrimary(nullptr), myPrimaryStart(1), mySegmentStarts{1},
      myTotalFrames(0), myPrependOffset(0)
{
    myTypeName = "Combined Image Sequences";
}

// Start and length are left untouched on failure, so callers preset them. The values are copied
// before the close because the sequence belongs to the child.
bool
TIVRO_CompoundSource::startOf(TIVRO_ImageSource *child, double time, int &start, int &length)
{
    int token = 0;
    if (!child->open(token, 0, time))
        return false;
    const TIL_Sequence *seq = child->getSequence(time);
    if (seq)
    {
        start = nearest(seq->getStart());
        length = seq->getLength();
    }
    child->close(token);
    return seq != nullptr;
}

// When the viewer's template is the source now being absorbed, the compound takes its place.
void
TIVRO_CompoundSource::swapTemplate(TIVRO_ImageSource *child)
{
    if (myViewer && myViewer->manager().getTemplateSource() && child &&
        child->isSameSource(myViewer->manager().getTemplateSource()))
        myViewer->manager().setTemplateSource(this);
}

void
TIVRO_CompoundSource::setPrimary(TIVRO_ImageSource *child)
{
    if (!child)
        return;
    myPrimary = child;
    myChildren.push_back(child);
    myPrependOffset = 0;
    int start = 1, length = 0;
    if (startOf(child, theCurrentTime, start, length))
        myPrimaryStart = start;
    // Must be set before updateLayout, which divides by it.
    myFrameRate = child->getFrameRate();
    updateLayout();
    swapTemplate(child);
}

void
TIVRO_CompoundSource::appendSequence(TIVRO_ImageSource *child)
{
    if (!child)
        return;
    myChildren.push_back(child);
    child->sourceChanged(true);
    child->setFrameRate(myFrameRate);
    updateLayout();
    swapTemplate(child);
}

void
TIVRO_CompoundSource::prependSequence(TIVRO_ImageSource *child)
{
    if (!child)
        return;
    myChildren.insert(myChildren.begin(), child);
    child->sourceChanged(true);
    int start = 1, length = 0;
    // Moves the joined start down by the new child's length so that the primary keeps its frame
    // numbers: 5 frames before a primary starting at 101 make the sequence start at 96. A child
    // that cannot be opened leaves the offset alone.
    if (startOf(child, theCurrentTime, start, length))
        myPrependOffset -= length;
    child->setFrameRate(myFrameRate);
    updateLayout();
    swapTemplate(child);
}

void
TIVRO_CompoundSource::removeChild(TIVRO_ImageSource *child)
{
    auto it = std::find(myChildren.begin(), myChildren.end(), child);
    if (it == myChildren.end())
        return;
    const size_t i = size_t(it - myChildren.begin());
    myChildren.erase(it);
    if (child == myPrimary)
    {
        if (myChildren.empty())
            myPrimary = nullptr;
        else
        {
            // i is the removed child's old index, so the one before it takes over, or the new
            // first child when the first was removed.
            myPrimary = myChildren[i == 0 ? 0 : i - 1];
            myPrependOffset = 0;
            int start = 1, length = 0;
            if (startOf(myPrimary, theCurrentTime, start, length))
                myPrimaryStart = start;
            myFrameRate = myPrimary->getFrameRate();
        }
    }
    sourceChanged(true);
    // Without a primary updateLayout returns early and leaves the old layout standing, so it is
    // emptied here by hand.
    if (myChildren.empty())
    {
        mySequence.reset();
        myCompoundSequence.reset();
        myTotalFrames = 0;
        mySegmentStarts.assign(1, 1);
        myChildOffsets.clear();
        myJoinedName.clear();
    }
}

bool
TIVRO_CompoundSource::moveUp(TIVRO_ImageSource *child)
{
    auto it = std::find(myChildren.begin(), myChildren.end(), child);
    if (it == myChildren.end() || it == myChildren.begin())
        return false;
    TIVRO_ImageSource *before = *(it - 1);
    // The primary role stays with the position in the list: whichever child ends up in the
    // primary's old place takes it over, along with the anchoring start frame.
    TIVRO_ImageSource *newPrimary = nullptr;
    if (before == myPrimary)
        newPrimary = child;
    else if (child == myPrimary)
        newPrimary = before;
    if (newPrimary)
    {
        myPrimary = newPrimary;
        int start = 1, length = 0;
        if (startOf(newPrimary, theCurrentTime, start, length))
            myPrimaryStart = start;
    }
    std::iter_swap(it, it - 1);
    sourceChanged(true);
    return true;
}

// The first pass lays the segments out as if the primary started at frame 1; the second shifts
// them to its real start. With 5 frames from 1 placed before a primary of 10 frames from 101, the
// starts are 96, 101 and 111 and the offsets -95 and 0.
void
TIVRO_CompoundSource::updateLayout()
{
    if (!myPrimary)
        return;
    const size_t n = myChildren.size();
    myTotalFrames = 0;
    // One more start than children: the extra one is the end of the last segment.
    mySegmentStarts.assign(n + 1, 0);
    myChildOffsets.assign(n, 0);
    std::vector<int> ownStart(n, 1);
    int next = myPrependOffset + 1;
    myJoinedName.clear();
    for (size_t i = 0; i < n; ++i)
    {
        TIVRO_ImageSource *child = myChildren[i];
        const double t = (next - 1) / double(myFrameRate);
        myJoinedName += (i ? " + " : "") + child->getSourceName();
        // A child without frames gets an empty segment where it stands.
        mySegmentStarts[i] = next;
        int token = 0;
        if (!child->open(token, 1, t))
            continue;
        // The hold setting is changed just for this query and put back before the close, so the
        // child keeps its own.
        const int hold = child->getHoldFrame();
        child->setHoldFrame(3);
        const TIL_Sequence *seq = child->getSequence(t);
        const bool still = seq && seq->isStill();
        const float start = seq ? seq->getStart() : 1;
        const int length = seq ? seq->getLength() : 0;
        child->setHoldFrame(hold);
        child->close(token);
        if (!seq)
            continue;
        // A still takes one frame whatever length it reports, and its own frame is taken as 1.
        if (still)
        {
            myTotalFrames += 1;
            ownStart[i] = 1;
        }
        else
        {
            myTotalFrames += std::max(0, length);
            ownStart[i] = nearest(start);
        }
        next = myTotalFrames + myPrependOffset + 1;
    }
    mySegmentStarts[n] = next;
    for (size_t i = 0; i < n; ++i)
    {
        mySegmentStarts[i] += myPrimaryStart - 1;
        myChildOffsets[i] = ownStart[i] - mySegmentStarts[i];
    }
    mySegmentStarts[n] += myPrimaryStart - 1;
    myCompoundSequence.setStart(float(myPrimaryStart + myPrependOffset));
    myCompoundSequence.setLength(myTotalFrames);
    myCompoundSequence.setStill(false);
    myCompoundSequence.setFrameRate(myFrameRate);
    ++myVersion;
}

// A segment includes its start but not the next one's, so an empty segment never matches and each
// frame has at most one child. Frames outside the joined range give -1.
int
TIVRO_CompoundSource::childOfFrame(int f) const
{
    for (size_t i = 0; i + 1 < mySegmentStarts.size() && i < myChildren.size(); ++i)
        if (mySegmentStarts[i] <= f && f < mySegmentStarts[i + 1])
            return int(i);
    return -1;
}

// The same token variable passes through all the children. A child that fails to open does not
// make the whole fail.
bool
TIVRO_CompoundSource::open(int &token, int flag, double time)
{
    for (TIVRO_ImageSource *c : myChildren)
        c->open(token, flag, time);
    return true;
}

void
TIVRO_CompoundSource::close(int token)
{
    for (TIVRO_ImageSource *c : myChildren)
        c->close(token);
}

const TIL_Sequence *
TIVRO_CompoundSource::getSequenceInfo(double time)
{
    const int base = myPrimaryStart + myPrependOffset;
    // Rounds the time to a joined frame: with base 96 at 24 fps, 4 sec. is 1 frame past the base,
    // frame 97.
    const int f = nearest((time - (base - 1) / double(myFrameRate)) * myFrameRate) + base;
    const int i = childOfFrame(f);
    if (i >= 0)
    {
        TIVRO_ImageSource *child = myChildren[size_t(i)];
        const double own = (f + myChildOffsets[size_t(i)] - 1) / double(myFrameRate);
        int token = 0;
        if (child->open(token, 0, own))
        {
            // Takes over the child's description as a whole; the start, length, still flag and
            // rate set below then replace its own with those of the joined sequence. The result is
            // a member, so the next call changes what an earlier caller was given.
            if (const TIL_Sequence *seq = child->getSequence(own))
                myCompoundSequence = *seq;
            child->close(token);
        }
    }
    myCompoundSequence.setStart(float(base));
    myCompoundSequence.setLength(myTotalFrames);
    myCompoundSequence.setStill(false);
    myCompoundSequence.setFrameRate(myFrameRate);
    return &myCompoundSequence;
}

bool
TIVRO_CompoundSource::frameExists(int frame, bool exact)
{
    const int i = childOfFrame(frame);
    return i >= 0 && myChildren[size_t(i)]->frameExists(frame + myChildOffsets[size_t(i)], exact);
}

bool
TIVRO_CompoundSource::readImage(PXL_Raster &raster, int frame)
{
    const int i = childOfFrame(frame);
    if (i < 0)
        return false;
    TIVRO_ImageSource *child = myChildren[size_t(i)];
    // With an offset of -95, joined frame 97 is the child's frame 2. The child gets this number
    // both as the time to open at and as the frame to read.
    const int own = frame + myChildOffsets[size_t(i)];
    int token = 0;
    if (!child->open(token, 0, (own - 1) / double(myFrameRate)))
        return false;
    const bool ok = child->readImage(raster, own);
    child->close(token);
    return ok;
}

bool
TIVRO_CompoundSource::isFileBased() const
{
    for (TIVRO_ImageSource *c : myChildren)
        if (c->isFileBased())
            return true;
    return false;
}

bool
TIVRO_CompoundSource::deleteFrame(int frame)
{
    const int i = childOfFrame(frame);
    const bool deleted =
        i >= 0 && myChildren[size_t(i)]->deleteFrame(frame + myChildOffsets[size_t(i)]);
    updateLayout();
    return deleted;
}

// Children are refreshed without notifying, so the manager hears at most once, from the base
// class, after the layout is up to date.
void
TIVRO_CompoundSource::sourceChanged(bool notifyManager)
{
    for (TIVRO_ImageSource *c : myChildren)
        c->sourceChanged(false);
    updateLayout();
    TIVRO_ImageSource::sourceChanged(notifyManager);
}

void
TIVRO_CompoundSource::setCollapseBlack(bool on)
{
    for (TIVRO_ImageSource *c : myChildren)
        c->setCollapseBlack(on);
}

void
TIVRO_CompoundSource::clearSequenceCache()
{
    for (TIVRO_ImageSource *c : myChildren)
        c->clearSequenceCache();
}

void
TIVRO_CompoundSource::setFrameRate(float rate)
{
    // Written this way round so that a NaN is refused too, as it would pass a test for rate <= 0.
    if (!(rate > 0))
        return;
    myFrameRate = rate;
    for (TIVRO_ImageSource *c : myChildren)
        c->setFrameRate(rate);
    myCompoundSequence.setFrameRate(rate);
    updateLayout();
}
