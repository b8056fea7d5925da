/*
 * Receives rendered pictures over sockets and shows them as a sequence, one image slot per frame.
 * A server thread claims a lock file, accepts connections and reads their headers, then hands
 * finished readers over through thePending under theConnectionLock. pollConnections takes them
 * from there, attaches each to the current source (made anew when theNewSource asks for it) and
 * feeds waiting input to their handlers. A source places the arriving images by frame number,
 * stands in neighbours for missing frames, can shift frames by key times and report the moves to
 * the host, and can page older images out to disk. startListening must write the lock before the
 * thread starts, and stopListening must end the thread before the server socket goes.
 */
#include "TIVRO_SourceSocket.h"


#include "CH_Channel.h"
#include "FS_Info.h"
#include "IMGUI_ViewerPrefs.h"
#include "PXL_Raster.h"
#include "TIL_DeepSocketHandler.h"
#include "TIL_TileTivro.h"
#include "TIVRO_Blocking.h"
#include "TIVRO_HostLink.h"
#include "TIVRO_Playback.h"
#include "IMGUI_ViewerManager.h"
#include "TIVRO_WindowContext.h"
#include "UT_Exit.h"
#include "UT_Lock.h"
#include "UT_NetSocket.h"
#include "UT_Process.h"
#include "UT_SysMisc.h"
#include "UT_Thread.h"
#include "UT_WorkBuffer.h"
#include "tivro_DeepReader.h"
#include "tivro_RenderedImage.h"

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

namespace
{
// Path of the lock file this process has to remove; empty when it has none, which turns
// removeLockFile into a no-op.
std::string theLockPath;
bool theListenMode = false;
UT_NetSocket *theServer = nullptr;
UT_Thread *theThread = nullptr;
TIVRO_WindowContext *theManager = nullptr;
// Readers whose header is complete, linked through next. The accept thread adds to the list and
// pollConnections empties it, both under theConnectionLock.
tivro_DeepReader *thePending = nullptr;
// Readers attached to a source and still being fed, also linked through next. A reader is unlinked
// before it is deleted.
tivro_DeepReader *theActive = nullptr;
UT_Lock theConnectionLock(0, false);
// Set by stopListening and exitCallback, and tested by acceptLoop on both sides of its poll.
std::atomic<int> theStopFlag(0);
// Turned on by the accept thread just before it polls, so waitUntilListening knows that the loop
// has been reached.
std::atomic<bool> theListening(false);
// The source that takes new connections. It is a plain pointer without ownership, so the
// destructor clears it when that source goes.
TIVRO_SourceSocket *theCurrent = nullptr;
// When true, the next reader attached gets a source of its own instead of joining theCurrent.
bool theNewSource = true;
// Numbers sources in order of creation, from 1. findNewestSource picks the largest, and 0 is left
// free to mark a forgotten source.
int theSocketNumber = 1;
// Set when setImageFrame has placed an image, and kept until a sourceChanged call finds the
// playbar not playing; theLastFrame is the frame passed on then.
bool theFrameChanged = false;
int theLastFrame = 1;

int
nearest(double x)
{
    // Halves round up, for negative values too: 12.5 gives 13 and -0.5 gives 0. Callers add 1
    // because time 0 is frame 1, so at 24 frames a second 0.5 seconds is frame 13.
    return int(std::floor(x + 0.5));
}

// Largest process number accepted from a lock file. It is read from the system once and then
// remembered; the preset value stays when the file cannot be read or holds a number outside
// 1..INT_MAX.
int
maxProcessId()
{
    static int value = 0;
    if (value == 0)
    {
        value = 4194304;
        if (FILE *f = std::fopen("/proc/sys/kernel/pid_max", "r"))
        {
            long v = 0;
            if (std::fscanf(f, "%ld", &v) == 1 && v > 0 && v <= INT_MAX)
                value = int(v);
            std::fclose(f);
        }
    }
    return value;
}

// Holds theConnectionLock for the length of a scope, so early returns and breaks release it as
// well.
struct LockGuard
{
    LockGuard() { theConnectionLock.lockLW(); }
    ~LockGuard() { theConnectionLock.unlock(); }
};

// Channel names are joined with blanks into the command exportBlocking sends, so a blank or
// another character with meaning there would change the command. An empty name is refused too.
bool
channelNameIsSafe(const std::string &name)
{
    if (name.empty())
        return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && !std::strchr("_./:-", c))
            return false;
    return true;
}
} // namespace

// ---------------------------------------------------------------- source

TIVRO_SourceSocket::TIVRO_SourceSocket(TIVRO_WindowContext *viewer, int id, bool flipbook)
    : TIVRO_ImageSource(viewer, id), mySourceName("ip"), myFirstSlotFrame(1), myRangeLength(0),
      myRenderMode(0), mySocketNumber(theSocketNumber++), myProgress(0), myShownOnce(false),
      myRangeSet(false), myFlipbook(flipbook), myDestroying(false)
{
}

// myDestroying goes up first, because ending the readers can lead back to removeReader and
// updateProgress, which must then leave the viewer alone. The images are deleted last, after the
// readers that were filling them have ended.
TIVRO_SourceSocket::~TIVRO_SourceSocket()
{
    myDestroying = true;
    // Only this source's connections end with it; readers kept elsewhere
    // forget it.
    closeConnections(this, true, 0);
    for (tivro_DeepReader *r : myReaders)
        r->setSource(nullptr);
    // Clearing theCurrent alone would leave a dangling state for later readers to join, so the
    // next connection is also told to start a new source.
    if (theCurrent == this)
    {
        theNewSource = true;
        theCurrent = nullptr;
    }
    TIVRO_Blocking::forgetSource(this);
    for (tivro_RenderedImage *img : myImages)
        delete img;
}

std::string
TIVRO_SourceSocket::getFullSourceName() const
{
    return theListenMode ? "Flipbook Images" : "Rendered Images";
}

tivro_RenderedImage *
TIVRO_SourceSocket::getSlot(int i) const
{
    return i >= 0 && i < getNumSlots() ? myImages[size_t(i)] : nullptr;
}

// Finds the image by its address, not by its frame number, which may differ from the slot while a
// block edit is pending. Gives -1 for an image not held here.
int
TIVRO_SourceSocket::slotOfImage(const tivro_RenderedImage *image) const
{
    for (size_t i = 0; i < myImages.size(); ++i)
        if (myImages[i] == image)
            return int(i);
    return -1;
}

// Tells whether a connection is still filling the image. Such an image must not be deleted when
// slots are rearranged.
bool
TIVRO_SourceSocket::isReaderImage(const tivro_RenderedImage *image) const
{
    for (tivro_DeepReader *r : myReaders)
        if (r->getImage() == image)
            return true;
    return false;
}

// Slot to show for a frame, after the missing-frame mode. The result is clamped, so a frame
// outside the sequence lands on the first or last slot: with slots for frames 10 to 12, frame 20
// gives slot 2 even when no substitution takes place. It is -1 just for a source without slots,
// and the slot found may still be empty.
int
TIVRO_SourceSocket::slotAtFrame(int frame) const
{
    const int n = getNumSlots();
    if (n == 0)
        return -1;
    return std::clamp(getSubstituteFrame(frame) - myFirstSlotFrame, 0, n - 1);
}

void
TIVRO_SourceSocket::giveSequence(int start, int length)
{
    myInfo.setStart(float(start));
    myInfo.setLength(length);
    myInfo.setFrameRate(myFrameRate);
}

bool
TIVRO_SourceSocket::frameExists(int frame, bool)
{
    // The difference is taken in long, so that frame numbers far apart do not overflow an int
    // before the range test.
    const long i = long(frame) - myFirstSlotFrame;
    return i >= 0 && i < getNumSlots() && myImages[size_t(i)];
}

// Frame whose image stands in for a missing one. Mode 1 looks back, mode 2 looks ahead, mode 0
// takes the nearest and mode 3 substitutes nothing; without a viewer mode 3 holds. With frames 10
// and 12 present and 11 empty, frame 11 becomes 10 in modes 0 and 1 and 12 in mode 2. The frame
// itself comes back when nothing suits.
int
TIVRO_SourceSocket::getSubstituteFrame(int frame) const
{
    const int mode = myViewer ? myViewer->getMissingFrameMode() : 3;
    const int n = getNumSlots();
    if (mode == 3 || n == 0)
        return frame;
    long i = long(frame) - myFirstSlotFrame;
    // A frame past the end can fall back to the last slot just in the modes that look back, and
    // one before the start to the first slot just in those that look ahead. Frame 20 after a last
    // frame of 12 thus stays 20 in mode 2.
    if (i >= n && (mode == 0 || mode == 1))
        i = n - 1;
    else if (i < 0 && (mode == 0 || mode == 2))
        i = 0;
    else if (i < 0 || i >= n)
        return frame;
    if (myImages[size_t(i)])
        return myFirstSlotFrame + int(i);
    if (mode == 1)
    {
        for (long k = i - 1; k >= 0; --k)
            if (myImages[size_t(k)])
                return myFirstSlotFrame + int(k);
        return frame;
    }
    if (mode == 2)
    {
        for (long k = i + 1; k < n; ++k)
            if (myImages[size_t(k)])
                return myFirstSlotFrame + int(k);
        return frame;
    }
    // Searches outwards one step at a time. The earlier frame is tested first, so it wins when
    // both neighbours are equally far.
    for (long d = 1; i - d >= 0 || i + d < n; ++d)
    {
        if (i - d >= 0 && myImages[size_t(i - d)])
            return myFirstSlotFrame + int(i - d);
        if (i + d < n && myImages[size_t(i + d)])
            return myFirstSlotFrame + int(i + d);
    }
    return frame;
}

bool
TIVRO_SourceSocket::open(int &, int, double time)
{
    const int n = getNumSlots();
    // A known render range sets the length even while few of its frames have arrived; without one,
    // the number of slots does.
    const int length = myRangeLength >= 1 ? myRangeLength : n;
    giveSequence(myFirstSlotFrame, length);
    // CURRENT_TIME is a marker rather than a time, and has to be replaced before it is turned into
    // a frame.
    if (time == CURRENT_TIME)
        time = theCurrentTime;
    const int frame = nearest(time * myFrameRate) + 1;
    const int i = frame - myFirstSlotFrame;
    if (i >= 0 && i < n && myImages[size_t(i)] && !myImages[size_t(i)]->getName().empty())
        mySourceName = myImages[size_t(i)]->getName();
    else
        mySourceName = theListenMode ? "Flipbook" : "Render";
    return n > 0;
}

// Describes the image shown at a time. The result points at myInfo, which the next call fills
// again, so a caller must not keep it to compare two times. Null when the source holds no image at
// all.
const TIL_Sequence *
TIVRO_SourceSocket::getSequenceInfo(double time)
{
    const int n = getNumSlots();
    if (n == 0)
        return nullptr;
    const int length = myRangeLength >= 1 ? myRangeLength : n;
    giveSequence(myFirstSlotFrame, length);
    const tivro_RenderedImage *img = myImages[size_t(slotAtFrame(nearest(time * myFrameRate) + 1))];
    // An empty slot borrows resolution and planes from the first image present, so a sequence
    // still being rendered has a description at its missing frames.
    if (!img)
        for (const tivro_RenderedImage *other : myImages)
            if ((img = other) != nullptr)
                break;
    if (!img)
        return nullptr;
    myInfo.setResolution(img->getXres(), img->getYres());
    std::vector<std::string> planes;
    for (int p = 0; p < img->getNumPlanes(); ++p)
        planes.push_back(img->getPlane(p).name);
    myInfo.setPlanes(planes);
    myInfo.setStill(false);
    return &myInfo;
}

// Fills the raster from the slot standing in for the frame, bringing the image back first in case
// pageOutImages has moved it to disk. A failed read-back is reported and the conversion still
// runs; success is judged by the raster having a width.
bool
TIVRO_SourceSocket::readImage(PXL_Raster &raster, int frame)
{
    const int slot = slotAtFrame(frame);
    if (slot < 0 || !myImages[size_t(slot)])
        return false;
    tivro_RenderedImage *img = myImages[size_t(slot)];
    if (!img->readFromDisk())
        std::fprintf(stderr, "tivro: cannot read back the image of frame %d from disk\n", frame);
    // Plane "C" is preferred; an image without one shows its first plane.
    const int plane = img->findPlane("C");
    img->toRGBA(raster, plane >= 0 ? plane : 0);
    return raster.getXres() > 0;
}

bool
TIVRO_SourceSocket::getImage(PXL_Raster &raster, int frame)
{
    return readImage(raster, frame);
}

// The index is a slot, counted from 0, not a frame number.
bool
TIVRO_SourceSocket::deleteFrame(int index)
{
    if (index < 0 || index >= getNumSlots())
        return false;
    tivro_RenderedImage *img = myImages[size_t(index)];
    // A reader may still be filling this image. Its connection is ended and its raster pointer
    // cleared before the delete, or later input would write into freed memory.
    for (tivro_DeepReader *r : myReaders)
        if (img && r->getImage() == img)
        {
            if (TIL_DeepSocketHandler *h = r->getHandler())
                h->terminate();
            r->setDeepRaster(nullptr);
        }
    delete img;
    myImages.erase(myImages.begin() + index);
    // Later images move down one slot, so their own numbers follow: deleting index 1 of frames 1,
    // 2, 3, 4 leaves 1, 2, 3. Otherwise exportBlocking would take them for moved frames.
    for (size_t k = size_t(index); k < myImages.size(); ++k)
        if (myImages[k])
            myImages[k]->frame -= 1;
    sourceChanged(true);
    return true;
}

// Stops receiving into this source and makes the next connection open a new one. A source that is
// not the current one is left as it is.
void
TIVRO_SourceSocket::removeSequence()
{
    if (theCurrent != this)
        return;
    theNewSource = true;
    closeConnections(this, true, 0);
    theCurrent = nullptr;
}

void
TIVRO_SourceSocket::sourceChanged(bool notifyManager)
{
    TIVRO_ImageSource::sourceChanged(notifyManager);
    // During playback the new frame range waits: theFrameChanged stays set, and a later call with
    // the playbar at rest passes it on. The sequence menu is updated once per source, the first
    // time this happens.
    if (theFrameChanged && myViewer && !(myViewer->getPlaybar() && myViewer->getPlaybar()->isPlaying()))
    {
        theFrameChanged = false;
        myViewer->updateFrameRange(theLastFrame);
        if (!myShownOnce)
        {
            myViewer->updateSequenceMenu();
            myShownOnce = true;
        }
    }
}

// True once no connection is left. The list of active readers is shared by all sources, so a
// render into another source counts as well.
bool
TIVRO_SourceSocket::pollLoading() const
{
    return !hasConnections();
}

// An image is in place when its own number agrees with its slot. After applyBlocking the two
// differ for moved images, until exportBlocking makes the slot's number the image's own.
bool
TIVRO_SourceSocket::isFrameInPlace(int frame) const
{
    const long i = long(frame) - myFirstSlotFrame;
    return i >= 0 && i < getNumSlots() && myImages[size_t(i)] && myImages[size_t(i)]->frame == frame;
}

std::string
TIVRO_SourceSocket::getComment(int frame) const
{
    const int slot = slotAtFrame(frame);
    return slot >= 0 && myImages[size_t(slot)] ? myImages[size_t(slot)]->comment : std::string();
}

bool
TIVRO_SourceSocket::getComment(double time, std::string &text)
{
    const int slot = slotAtFrame(nearest(time * myFrameRate) + 1);
    if (slot < 0 || !myImages[size_t(slot)])
        return false;
    text = myImages[size_t(slot)]->comment;
    return true;
}

void
TIVRO_SourceSocket::setComment(const char *text, double time)
{
    setComment(std::string(text ? text : ""), nearest(time * myFrameRate) + 1);
}

void
TIVRO_SourceSocket::setComment(const std::string &text, int frame)
{
    const int slot = slotAtFrame(frame);
    if (slot >= 0 && myImages[size_t(slot)])
        myImages[size_t(slot)]->comment = text;
}

void
TIVRO_SourceSocket::setBlockedChannels(const std::vector<std::string> &names)
{
    myBlockedChannels.clear();
    for (const std::string &n : names)
    {
        if (channelNameIsSafe(n))
            myBlockedChannels.push_back(n);
        else
        {
            std::string shown;
            // Unprintable characters are shown as "?", so the warning cannot send control codes to
            // the terminal.
            for (unsigned char c : n)
                shown += std::isprint(c) ? char(c) : '?';
            std::fprintf(stderr, "tivro warning: blocked channel \"%s\" dropped: only letters, "
                                 "digits and \"_ . / : -\" may name a channel\n",
                         shown.c_str());
        }
    }
}

// Moves the existing images to the frames of their keys, the first image to the first key and so
// on, leaving empty slots between them. The images keep their old numbers, which is how
// exportBlocking later knows what moved.
void
TIVRO_SourceSocket::applyBlocking(const std::vector<float> &keyTimes)
{
    std::vector<tivro_RenderedImage *> order;
    for (tivro_RenderedImage *img : myImages)
        if (img)
            order.push_back(img);
    bool changed = false;
    std::vector<int> frames(order.size());
    for (size_t k = 0; k < order.size(); ++k)
    {
        // An image without a key keeps its frame: frame 13 at 24 a second becomes 0.5 seconds, and
        // the next line turns that back into 13.
        const float t = k < keyTimes.size() ? keyTimes[k] : float(order[k]->frame - 1) / theFrameRate;
        frames[k] = std::clamp(nearest(double(t) * theFrameRate) + 1, int(MIN_FRAME), int(MAX_FRAME));
        changed = changed || frames[k] != order[k]->frame;
    }
    // The start can move to an earlier frame but not to a later one, since the search begins at
    // the present first slot.
    int first = myFirstSlotFrame;
    for (int f : frames)
        first = std::min(first, f);
    int last = first;
    for (int f : frames)
        last = std::max(last, f);
    // Keys spread too far apart would need a huge slot list; nothing has been changed at this
    // point, so the old arrangement stays.
    if (last - first + 1 > MAX_RANGE)
        return;
    std::vector<tivro_RenderedImage *> slots;
    std::vector<tivro_RenderedImage *> extra;
    for (size_t k = 0; k < order.size(); ++k)
    {
        const size_t s = size_t(frames[k] - first);
        if (slots.size() <= s)
            slots.resize(s + 1, nullptr);
        if (slots[s])
            extra.push_back(order[k]); // two keys on one frame: the later one follows
        else
            slots[s] = order[k];
    }
    // Images that lost their frame to an earlier key go after the last slot, so each image is
    // still held and will be deleted with the source.
    for (tivro_RenderedImage *img : extra)
        slots.push_back(img);
    myImages = slots;
    myFirstSlotFrame = first;
    myRangeLength = getNumSlots();
    TIVRO_Blocking::setBlockingChanged(changed);
    sourceChanged(true);
    if (myViewer)
        myViewer->refresh(true);
}

void
TIVRO_SourceSocket::applyBlocking(const CH_Channel &channel)
{
    std::vector<float> times;
    for (int k = 0; k < channel.getNumKeys(); ++k)
        times.push_back(float(channel.getKeyTime(k)));
    applyBlocking(times);
}

// Builds the host command from the blocked channels followed by pairs of old and new frame: an
// image numbered 5 now in the slot of frame 9 adds "5 9". The new number is stored as each pair is
// written, so a second call finds nothing moved, sends nothing and returns an empty text.
std::string
TIVRO_SourceSocket::exportBlocking()
{
    std::string cmd = "chkeymv -q ";
    for (const std::string &c : myBlockedChannels)
        cmd += c + " ";
    bool any = false;
    for (size_t i = 0; i < myImages.size(); ++i)
    {
        tivro_RenderedImage *img = myImages[i];
        const int now = myFirstSlotFrame + int(i);
        if (!img || img->frame == now)
            continue;
        cmd += std::to_string(img->frame) + " " + std::to_string(now) + " ";
        img->frame = now;
        any = true;
    }
    if (!any)
        return "";
    // The bar takes the source again: its cells show nothing moved.
    if (myViewer && myViewer->getPlaybar())
    {
        myViewer->getPlaybar()->setSource(nullptr, false);
        myViewer->getPlaybar()->setSource(this, false);
    }
    TIVRO_Blocking::setBlockingChanged(false);
    TIVRO_HostLink::sendHostCommand(cmd.c_str());
    if (myViewer)
        myViewer->refresh(true);
    return cmd;
}

void
TIVRO_SourceSocket::setMouseLocation(int x, int y)
{
    if (const TIL_Sequence *seq = getSequenceInfo(theCurrentTime))
    {
        const float aspect = seq->getAspect();
        // Brings x from displayed to image pixels when the pixels are not square: at an aspect of
        // 2, x 101 becomes 51. The test for a positive aspect also avoids a division by zero.
        if (aspect > 0 && aspect != 1)
            x = int(std::floor(x / aspect + 0.5));
    }
    for (auto it = myReaders.rbegin(); it != myReaders.rend(); ++it)
        if (TIL_DeepSocketHandler *h = (*it)->getHandler())
            h->setMousePosition(x, y);
}

// Takes over the image of the reader, if it has one, and puts it in a new last slot. It stays
// there until setImageFrame learns its frame and moves it.
void
TIVRO_SourceSocket::addReader(tivro_DeepReader *reader)
{
    tivro_RenderedImage *img = reader->takeImage();
    if (img)
    {
        myImages.push_back(img);
        // Render over: the new render starts from the picture before it.
        tivro_RenderedImage *prev = nullptr;
        // Looks backwards for the nearest image before the one just added. The index starts at the
        // new image and is lowered before use, so with four images the search begins at slot 2.
        // With render over turned off the loop does not run.
        for (size_t i = myImages.size() - 1; IMGUI_ViewerPrefs::theRenderOver && i-- > 0 && !prev;)
            prev = myImages[i];
        // The earlier picture may have been paged out, so it is read back first, and it is copied
        // just when it matches the new image.
        if (prev && prev->readFromDisk() && prev->matches(*img))
        {
            img->copy(*prev);
            for (int p = 0; p < img->getNumPlanes(); ++p)
                img->dither(p);
            img->setIncomplete(false);
        }
    }
    myReaders.push_back(reader);
}

// Forgets the reader without deleting it. The viewer is not refreshed while the source is being
// destroyed.
void
TIVRO_SourceSocket::removeReader(tivro_DeepReader *reader)
{
    if (myViewer && !myDestroying)
        myViewer->refresh(true);
    myReaders.erase(std::remove(myReaders.begin(), myReaders.end(), reader), myReaders.end());
}

// Takes the first range as given and afterwards widens it without shrinking it. With frames 10 to
// 14 set and slots present, a range of 5 to 20 makes 5 to 20, while 12 to 13 leaves 10 to 14.
// Outside render mode 2 the call does nothing unless forced.
void
TIVRO_SourceSocket::setRenderRange(int start, int end, bool force)
{
    if (myRenderMode != 2 && !force)
        return;
    // Worked out before myFirstSlotFrame moves below, as the old end depends on the old start.
    const int last = myFirstSlotFrame + myRangeLength - 1;
    int effStart;
    if (getNumSlots() > 0 && start < myFirstSlotFrame)
    {
        // Empty slots in front keep the images already present on their own frames when the start
        // moves back.
        myImages.insert(myImages.begin(), size_t(myFirstSlotFrame - start), nullptr);
        myFirstSlotFrame = start;
        effStart = start;
    }
    else if (myRangeSet && start >= myFirstSlotFrame)
        effStart = myFirstSlotFrame;
    else
    {
        myFirstSlotFrame = start;
        effStart = start;
    }
    const int effEnd = (end > last || !myRangeSet) ? end : last;
    // At least one frame, even if the end given lies before the start.
    myRangeLength = std::max(1, effEnd - effStart + 1);
    giveSequence(effStart, myRangeLength);
    if (myViewer)
        myViewer->updateFrameRange(effStart);
    myRangeSet = true;
}

// Gives an image its frame number and, in render mode 2, moves it from the slot where addReader
// left it to the slot of that frame. Slots are added at either end as needed. With A and B on
// frames 1 and 2 and a new N in the last slot, frame 2 for N gives A, N, and the old B is deleted.
void
TIVRO_SourceSocket::setImageFrame(int frame, tivro_RenderedImage *image)
{
    if (!image)
        return;
    // Without a range the first frame to arrive fixes where the slots start.
    if (!myRangeSet)
    {
        myFirstSlotFrame = frame;
        myRangeSet = true;
    }
    image->frame = frame;
    if (frame < myFirstSlotFrame)
    {
        myImages.insert(myImages.begin(), size_t(myFirstSlotFrame - frame), nullptr);
        myFirstSlotFrame = frame;
    }
    else if (frame - myFirstSlotFrame >= getNumSlots())
        myImages.resize(size_t(frame - myFirstSlotFrame + 1), nullptr);
    const int slot = frame - myFirstSlotFrame;
    if (myRenderMode == 2 && myImages[size_t(slot)] != image)
    {
        // Looked up after the slots were extended, because inserting in front shifts each index.
        const int p = slotOfImage(image);
        tivro_RenderedImage *occupant = myImages[size_t(slot)];
        if (p >= 0 && occupant)
        {
            // A re-render of a frame starts from its previous picture.
            image->copy(*occupant);
            // Set again after the copy, so the number holds whatever copy brings over from the
            // other image.
            image->frame = frame;
        }
        // The image and the occupant trade places. An image not held by this source is not stored,
        // since p is then -1, and the slot is emptied instead.
        myImages[size_t(slot)] = p >= 0 ? image : nullptr;
        if (p >= 0)
            myImages[size_t(p)] = occupant;
        if (occupant && isReaderImage(occupant))
        {
            // stays, now in slot p
        }
        else if (occupant)
        {
            // The replaced picture is no longer needed, and its slot goes with it, or the sequence
            // would show a gap where the new image used to wait.
            delete occupant;
            if (p >= 0)
                myImages.erase(myImages.begin() + p);
        }
        else if (p >= 0 && p == getNumSlots() - 1)
            myImages.pop_back();
    }
    // Both must be set before sourceChanged, which reads them to update the frame range.
    theFrameChanged = true;
    theLastFrame = frame;
    sourceChanged(false);
    if (myViewer)
    {
        myViewer->sourceUpdated(this, false);
        myViewer->refresh(true);
    }
}

// Splits a connection off into a source of its own, which becomes the current one. Without a
// viewer nothing happens.
void
TIVRO_SourceSocket::startNewSource(tivro_DeepReader *reader, tivro_RenderedImage *image, bool newFrame)
{
    if (!myViewer)
        return;
    auto src = std::make_shared<TIVRO_SourceSocket>(myViewer, theNextSourceId++, theListenMode);
    theCurrent = src.get();
    const int slot = slotOfImage(image);
    // Taken out of the list without being deleted: the image lives on with its reader, and this
    // source must not delete it in its destructor.
    if (slot >= 0)
        myImages.erase(myImages.begin() + slot);
    myReaders.erase(std::remove(myReaders.begin(), myReaders.end(), reader), myReaders.end());
    reader->setSource(src.get());
    src->addReader(reader);
    src->setFrameRate(theFrameRate);
    src->setRenderMode(newFrame ? 2 : 0);
    // The manager has to take the shared pointer here; theCurrent is a plain pointer and would not
    // keep the new source alive after this method returns.
    myViewer->manager().addSource(src);
    myViewer->updateFrameRange(1);
}

// Reduces the source to the one image being edited. Images that a reader is still filling are kept
// as well, the rest are deleted.
void
TIVRO_SourceSocket::startBlockEdit(tivro_RenderedImage *image)
{
    // A length below 1 makes open and getSequenceInfo use the number of slots, and clearing
    // myRangeSet lets the next range or image frame set the start afresh.
    myRangeLength = -1;
    myRangeSet = false;
    myFirstSlotFrame = 0;
    std::vector<tivro_RenderedImage *> keep;
    for (tivro_RenderedImage *img : myImages)
        if (img == image || (img && isReaderImage(img)))
            keep.push_back(img);
        else
            delete img;
    // The image stands alone in slot 0 (other live renders follow it).
    std::stable_partition(keep.begin(), keep.end(), [image](tivro_RenderedImage *i) { return i == image; });
    myImages = keep;
    if (myImages.empty() && image)
        myImages.push_back(image);
}

// The frame of the slot the image is in, which after a block edit may differ from its own number.
// An image not held here gives the frame just before the first slot, so with slots from 1 on the
// answer is 0.
int
TIVRO_SourceSocket::frameOfImage(const tivro_RenderedImage *image) const
{
    const int slot = slotOfImage(image);
    return slot >= 0 ? myFirstSlotFrame + slot : myFirstSlotFrame - 1;
}

void
TIVRO_SourceSocket::updateProgress(float fraction, tivro_RenderedImage *image)
{
    // Not while the source goes: its window may be half destroyed.
    if (!myViewer || myDestroying || !pthread_equal(pthread_self(), UT_Thread::getMainThreadId()))
        return;
    const int slot = slotAtFrame(nearest(theCurrentTime * theFrameRate) + 1);
    const tivro_RenderedImage *shown = slot >= 0 ? myImages[size_t(slot)] : nullptr;
    // Progress is shown just for the image in view. When another image reports, the bar is set
    // back to 0, unless the one in view is itself still being received.
    if (shown == image)
    {
        myProgress = fraction;
        myViewer->manager().setProgress(fraction, true);
    }
    else if (!isReaderImage(shown))
    {
        myProgress = 0;
        myViewer->manager().setProgress(0, true);
    }
}

// ---------------------------------------------------------------- server

bool
TIVRO_SourceSocket::parseLockText(const char *text, size_t length, int &pid, int &port)
{
    // The copy ends the text with a zero, which strtol needs and a raw read does not supply, and
    // limits how much is looked at.
    std::string s(text, std::min(length, size_t(256)));
    const char *p = s.c_str();
    char *end = nullptr;
    // strtol reports overflow through errno and does not clear it, so an older error would
    // otherwise be taken for a bad number.
    errno = 0;
    const long a = std::strtol(p, &end, 10);
    if (end == p || errno != 0)
        return false;
    p = end;
    const long b = std::strtol(p, &end, 10);
    if (end == p || errno != 0)
        return false;
    // Process numbers below 1 are refused because claimLockFile may pass the number to kill, where
    // 0 and negative values address whole groups of processes.
    if (a < 1 || a > maxProcessId() || b < INT_MIN || b > INT_MAX)
        return false;
    pid = int(a);
    port = int(b);
    return true;
}

std::string
TIVRO_SourceSocket::getLockPath()
{
    return theLockPath;
}

bool
TIVRO_SourceSocket::getListenMode()
{
    return theListenMode;
}

int
TIVRO_SourceSocket::getServerPort()
{
    return theServer ? theServer->getPort() : 0;
}

// Tries the plain case, no lock present. O_EXCL makes the test and the creation one step, so two
// processes starting together cannot both succeed. The caller gets the open descriptor and must
// write and close it; -1 means no lock was made.
int
TIVRO_SourceSocket::createLockFile(bool flipbook)
{
    UT_WorkBuffer path;
    if (!TIL_TileTivro::getLockFile(path, flipbook))
    {
        theLockPath.clear();
        errno = EACCES;
        return -1;
    }
    // Remembered only when made here: a lock that exists is another's.
    const int fd = ::open(path.buffer(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    theLockPath = fd >= 0 ? path.buffer() : "";
    return fd;
}

// Clearing the path makes a second call harmless: it cannot remove a lock that another process has
// made there since.
void
TIVRO_SourceSocket::removeLockFile()
{
    if (theLockPath.empty())
        return;
    ::unlink(theLockPath.c_str());
    theLockPath.clear();
}

// Deals with a lock that already exists. One that cannot be read as a lock, names a dead process
// or names this process is removed; a live owner is left alone unless takeOver is set, and with
// exitIfRunning this process ends instead. Then the lock is created anew, and its open descriptor
// returned.
int
TIVRO_SourceSocket::claimLockFile(bool flipbook, bool exitIfRunning, bool takeOver)
{
    UT_WorkBuffer path;
    if (!TIL_TileTivro::getLockFile(path, flipbook))
    {
        std::fprintf(stderr, "\tError restarting tivro server lock file: the lock directory %s\n",
                     path.buffer());
        if (exitIfRunning)
            UT_Exit::exit(1);
        return -1;
    }
    const std::string file = path.buffer();
    // O_NONBLOCK keeps the open from hanging should the path be a pipe, and O_NOFOLLOW refuses a
    // symbolic link.
    const int rfd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    // ELOOP means a symbolic link sits at the path. It counts as present, and since nothing was
    // read from it, it is treated as an invalid lock and the link itself is removed.
    const bool present = rfd >= 0 || errno == ELOOP;
    if (present)
    {
        char text[64];
        ssize_t n = -1;
        if (rfd >= 0)
        {
            n = ::read(rfd, text, sizeof(text) - 1);
            ::close(rfd);
        }
        int pid = 0, port = 0;
        // The path is ours to remove only once the lock is found stale or
        // taken over: a live owner's lock stays.
        if (n <= 0 || !parseLockText(text, size_t(n), pid, port))
        {
            std::fputs("\tInvalid lock file -- re-trying\n", stderr);
            theLockPath = file;
            removeLockFile();
        }
        else if (!UTisAnyProcessRunning(pid) || pid == int(::getpid()))
        {
            theLockPath = file;
            removeLockFile();
        }
        else if (exitIfRunning)
            ::_exit(1);
        else if (!takeOver)
            return -1;
        else
        {
            ::kill(pid, SIGUSR1);
            // Gives the signalled owner up to 50 naps to take its file away, ending early once the
            // file is gone. It is removed afterwards in either case.
            for (int i = 0; i < 50 && FS_Info(file.c_str()).hasAccess(FS_Info::READ); ++i)
                UTnap(800);
            theLockPath = file;
            removeLockFile();
        }
    }
    // Exclusive again: if another process made its lock after the old one went, this fails rather
    // than sharing the file.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
    {
        theLockPath = file;
        return fd;
    }
    char msg[4200];
    std::snprintf(msg, sizeof(msg), "\tError restarting tivro server lock file %s", file.c_str());
    std::perror(msg);
    if (exitIfRunning)
        UT_Exit::exit(1);
    return -1;
}

// Brings the server up in a fixed order: lock file, socket, process number and port written into
// the lock, then the thread. A step that fails undoes the ones before it, so no lock is left
// pointing at a server that does not run; with exitIfRunning it also ends the program.
bool
TIVRO_SourceSocket::startListening(TIVRO_WindowContext *viewer, bool flipbook, bool exitIfRunning,
                                   bool takeOver)
{
    if (theThread)
        stopListening();
    theListenMode = flipbook;
    theStopFlag = 0;
    int fd = createLockFile(flipbook);
    if (fd < 0)
        fd = claimLockFile(flipbook, exitIfRunning, takeOver);
    if (fd < 0)
        return false;
    theServer = UT_NetSocket::newSocket(0, false);
    if (!theServer || !theServer->isValid() || theServer->getPort() <= 0)
    {
        std::fputs("tivro Error: unable to open tivro socket server.\n", stderr);
        ::close(fd);
        removeLockFile();
        delete theServer;
        theServer = nullptr;
        if (exitIfRunning)
            UT_Exit::exit(1);
        return false;
    }
    char text[64];
    const int n = std::snprintf(text, sizeof(text), "%d %d\n", int(::getpid()), theServer->getPort());
    // A short write counts as a failure, and so does an error from close, which may be where a
    // file system first reports that the data was not stored.
    const bool written = ::write(fd, text, size_t(n)) == n;
    if (::close(fd) != 0 || !written)
    {
        std::fprintf(stderr, "tivro Error: cannot write the lock file %s\n", theLockPath.c_str());
        removeLockFile();
        delete theServer;
        theServer = nullptr;
        if (exitIfRunning)
            UT_Exit::exit(1);
        return false;
    }
    // Set before the thread starts, as pollConnections needs it for the sources it makes from the
    // connections that follow.
    theManager = viewer;
    // The settings table is made on first use: here, before the thread.
    UT_NetSocket::replyLimit();
    theThread = UT_Thread::allocThread(0);
    if (!theThread || !theThread->startThread(acceptLoop, nullptr))
    {
        std::fputs("tivro Error: unable to start the tivro socket server.\n", stderr);
        delete theThread;
        theThread = nullptr;
        removeLockFile();
        delete theServer;
        theServer = nullptr;
        if (exitIfRunning)
            UT_Exit::exit(1);
        return false;
    }
    UT_Exit::addExitCallback(exitCallback, nullptr);
    return true;
}

// The lock file goes first, so that no new peer finds the port while the server shuts down. The
// socket is deleted after the wait, because the thread polls it until it ends.
void
TIVRO_SourceSocket::stopListening()
{
    removeLockFile();
    theStopFlag = 1;
    if (theThread)
    {
        // The thread sees the flag within a second (or after the header it
        // is reading): wait for it rather than cancel it.
        theThread->waitThread(1);
        delete theThread;
        theThread = nullptr;
    }
    theListening = false;
    delete theServer;
    theServer = nullptr;
}

bool
TIVRO_SourceSocket::isListening()
{
    return theListening;
}

// Waits up to ms milliseconds for the accept thread to reach its poll. Gives up at once when no
// thread exists.
bool
TIVRO_SourceSocket::waitUntilListening(int ms)
{
    auto t0 = std::chrono::steady_clock::now();
    while (!theListening)
    {
        if (!theThread || std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(ms))
            return false;
        UTnap(10);
    }
    return true;
}

namespace
{
// Taken from the steady clock, so setting the system time neither expires nor prolongs a header
// deadline.
int64
nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Every connection the server has waiting in its queue, each a reader
// whose header is yet to come.
void
acceptWaiting(UT_NetSocket *server, std::vector<tivro_DeepReader *> &headers)
{
    for (;;)
    {
        int status = 0;
        UT_NetSocket *c = server->accept(true, status);
        if (!c)
        {
            // Out of descriptors: the queue keeps them until some close.
            if (status != UT_NetSocket::UT_WOULD_BLOCK)
                UTnap(20);
            return;
        }
        tivro_DeepReader *r = new tivro_DeepReader;
        r->beginHeader(c, nowMs() + tivro_DeepReader::HEADER_TIMEOUT_MS);
        headers.push_back(r);
    }
}
} // namespace

void *
TIVRO_SourceSocket::acceptLoop(void *)
{
    // The headers of every new connection are read side by side as their
    // bytes come, so no quiet peer holds up another.
    UT_NetSocket *server = theServer;
    std::vector<tivro_DeepReader *> headers;
    std::vector<struct pollfd> fds;
    while (!theStopFlag)
    {
        // Entry 0 is the server and entry i + 1 belongs to header i; the reading below relies on
        // that.
        fds.assign(1, pollfd{server->getSocket(), POLLIN, 0});
        // At most a second, so the stop flag is noticed even when nothing arrives. A nearer header
        // deadline shortens it: with 300 ms left, the poll waits 300 ms.
        int64 wait = 1000;
        const int64 now = nowMs();
        for (tivro_DeepReader *r : headers)
        {
            fds.push_back(pollfd{r->getPendingConnection()->getSocket(), POLLIN, 0});
            wait = std::min(wait, std::max<int64>(0, r->getHeaderDeadline() - now));
        }
        theListening = true;
        const int n = ::poll(fds.data(), nfds_t(fds.size()), int(wait));
        if (theStopFlag)
            break;
        if (n < 0 && errno != EINTR)
            UTnap(20);
        const int64 later = nowMs();
        size_t kept = 0;
        for (size_t i = 0; i < headers.size(); ++i)
        {
            tivro_DeepReader *r = headers[i];
            // Waiting bytes are read before the deadline is tested, so a header completed by them
            // is still accepted though its time is up.
            int state = tivro_DeepReader::HEADER_MORE;
            if (n > 0 && fds[i + 1].revents)
                state = r->continueHeader();
            if (state == tivro_DeepReader::HEADER_MORE && later >= r->getHeaderDeadline())
                state = tivro_DeepReader::HEADER_FAILED;
            if (state == tivro_DeepReader::HEADER_MORE)
                headers[kept++] = r;
            else if (state == tivro_DeepReader::HEADER_FAILED)
                delete r;
            else
            {
                LockGuard g;
                r->next = thePending;
                thePending = r;
            }
        }
        headers.resize(kept);
        // New connections join after the headers have been gone through, since they have no entry
        // in fds for this round.
        if (n > 0 && fds[0].revents)
            acceptWaiting(server, headers);
    }
    // Headers still unfinished at the stop belong to no list and are deleted here.
    for (tivro_DeepReader *r : headers)
        delete r;
    return nullptr;
}

// Attaches the readers the accept thread has finished with, then feeds input to the active ones
// until none is waiting. The polls have a timeout of 0, so it does not wait for peers. The flags
// returned tell whether readers were attached, a source was made or input was seen.
int
TIVRO_SourceSocket::pollConnections()
{
    int flags = 0;
    bool attached = false;
    {
        LockGuard g;
        tivro_DeepReader *list = thePending;
        thePending = nullptr;
        while (list)
        {
            tivro_DeepReader *r = list;
            list = r->next;
            bool created = false;
            std::shared_ptr<TIVRO_SourceSocket> made;
            if (r->wantsNewSource())
                theNewSource = true;
            // All readers taken in this call share one source, unless one of them asks for a new
            // one.
            if (!theCurrent || theNewSource)
            {
                made = std::make_shared<TIVRO_SourceSocket>(theManager, theNextSourceId++, theListenMode);
                theCurrent = made.get();
                made->setFrameRate(theFrameRate);
                flags |= POLL_NEW_SOURCE;
                theNewSource = false;
                created = true;
            }
            theCurrent->addReader(r);
            r->setSource(theCurrent);
            r->next = theActive;
            theActive = r;
            // The shared pointer made above is local to this round, so the manager must receive it
            // here to keep the source alive.
            if (created && theManager)
                theManager->manager().addSource(made);
            flags |= POLL_ATTACHED;
            attached = true;
        }
    }
    if (attached && theCurrent)
    {
        theCurrent->giveSequence(theCurrent->myFirstSlotFrame, theCurrent->getNumSlots());
        if (theManager)
            theManager->refresh(true);
    }
    std::vector<struct pollfd> fds;
    std::vector<tivro_DeepReader *> polled;
    for (;;)
    {
        fds.clear();
        polled.clear();
        {
            LockGuard g;
            // Walks by the address of the link instead of the reader, so that dropping a finished
            // reader works alike at the head and in the middle of the list.
            for (tivro_DeepReader **link = &theActive; *link;)
            {
                tivro_DeepReader *r = *link;
                TIL_DeepSocketHandler *h = r->getHandler();
                if (!h || !h->hasConnection())
                {
                    *link = r->next;
                    delete r;
                    continue;
                }
                fds.push_back(pollfd{h->getConnection()->getSocket(), POLLIN, 0});
                polled.push_back(r);
                link = &r->next;
            }
        }
        if (fds.empty())
            return flags;
        if (::poll(fds.data(), nfds_t(fds.size()), 0) <= 0)
            return flags;
        flags |= POLL_INPUT;
        LockGuard g;
        // The lock was released for the poll, so the active list may have changed. Ready readers
        // are remembered by address and looked up while the present list is walked, and those
        // addresses are not followed on their own.
        std::set<tivro_DeepReader *> ready;
        for (size_t i = 0; i < fds.size(); ++i)
            if (fds[i].revents)
                ready.insert(polled[i]);
        for (tivro_DeepReader **link = &theActive; *link;)
        {
            tivro_DeepReader *r = *link;
            TIL_DeepSocketHandler *h = r->getHandler();
            if (h && h->hasConnection() && ready.count(r))
                h->processInput();
            // Asked again after processInput, which may have ended the connection; a finished
            // reader is removed at once.
            if (!h || !h->hasConnection())
            {
                *link = r->next;
                delete r;
                continue;
            }
            link = &r->next;
        }
    }
}

bool
TIVRO_SourceSocket::hasConnections()
{
    LockGuard g;
    return theActive != nullptr;
}

// Ends a connection before its render is done and deletes the reader, which the caller must
// already have unlinked from theActive.
void
TIVRO_SourceSocket::endReader(tivro_DeepReader *r)
{
    if (TIL_DeepSocketHandler *h = r->getHandler())
    {
        h->terminate();
        if (TIL_DeepRaster *img = r->getDeepRaster())
            img->setIncomplete(true);
        r->complete();
        // The raster is fetched and marked again, so the mark holds whatever complete() does.
        // pageOutImages passes over images marked incomplete.
        if (TIL_DeepRaster *img = r->getDeepRaster())
            img->setIncomplete(true);
    }
    delete r;
}

void
TIVRO_SourceSocket::closeAllConnections()
{
    LockGuard g;
    while (theActive)
    {
        tivro_DeepReader *r = theActive;
        theActive = r->next;
        endReader(r);
    }
}

// Ends the connections of one source: all of them, or the first whose image sits at the given
// frame. The frame is ignored when all is set. The result tells whether connections remain for
// whatever source, not just this one.
bool
TIVRO_SourceSocket::closeConnections(TIVRO_SourceSocket *source, bool all, int frame)
{
    LockGuard g;
    for (tivro_DeepReader **link = &theActive; *link;)
    {
        tivro_DeepReader *r = *link;
        const bool taken = r->getSource() == source &&
                           (all || (source && source->frameOfImage(r->getImage()) == frame));
        if (!taken)
        {
            link = &r->next;
            continue;
        }
        *link = r->next;
        endReader(r);
        if (!all)
            break;
    }
    return theActive != nullptr;
}

TIVRO_SourceSocket *
TIVRO_SourceSocket::getCurrentSource()
{
    return theCurrent;
}

void
TIVRO_SourceSocket::setCurrentSource(TIVRO_SourceSocket *source)
{
    theCurrent = source;
}

// Newest source of the given kind in the first manager, judged by the largest socket number.
// Sources given number 0 by requestNewSource are passed over.
TIVRO_SourceSocket *
TIVRO_SourceSocket::findNewestSource(bool flipbook)
{
    if (IMGUI_ViewerManager::theManagers.empty())
        return nullptr;
    IMGUI_ViewerManager *m = IMGUI_ViewerManager::theManagers.front();
    TIVRO_SourceSocket *best = nullptr;
    for (int i = 0; i < m->getNumSources(); ++i)
    {
        TIVRO_SourceSocket *s = dynamic_cast<TIVRO_SourceSocket *>(m->getSource(i));
        if (!s || s->myFlipbook != flipbook || s->mySocketNumber == 0)
            continue;
        if (!best || s->mySocketNumber > best->mySocketNumber)
            best = s;
    }
    return best;
}

// Makes the next connection open a new source while the present one stays and is returned, or null
// if there is none. With forget it also gets number 0, so findNewestSource no longer offers it.
TIVRO_SourceSocket *
TIVRO_SourceSocket::requestNewSource(bool forget)
{
    theNewSource = true;
    if (forget && theCurrent)
        theCurrent->mySocketNumber = 0;
    return theCurrent;
}

bool
TIVRO_SourceSocket::isAppending()
{
    return !theNewSource;
}

void
TIVRO_SourceSocket::exitCallback(void *)
{
    theStopFlag = 1;
    {
        // The lock is held for this block alone. stopListening waits for the accept thread, which
        // takes the same lock to hand over a reader, so waiting with it held could block both for
        // good.
        LockGuard g;
        for (tivro_DeepReader *r = theActive; r; r = r->next)
            if (TIL_DeepSocketHandler *h = r->getHandler())
                h->terminate();
    }
    stopListening();
    tivro_RenderedImage::removeDiskFiles();
}

// Writes images to disk, oldest first, until those in memory fit the limit, and returns how many
// were moved. With a limit of 100 and images of 60, 50 and 40, moving the first leaves 90 and the
// loop stops at 1. readImage fetches them back when they are shown.
int
TIVRO_SourceSocket::pageOutImages(int64 limit)
{
    if (IMGUI_ViewerManager::theManagers.empty())
        return 0;
    // What must stay: the images being received and those shown now.
    std::set<const tivro_RenderedImage *> keep;
    std::vector<tivro_RenderedImage *> candidates;
    int64 total = 0;
    IMGUI_ViewerManager *m = IMGUI_ViewerManager::theManagers.front();
    const int current = nearest(theCurrentTime * theFrameRate) + 1;
    for (int i = 0; i < m->getNumSources(); ++i)
        if (TIVRO_SourceSocket *s = dynamic_cast<TIVRO_SourceSocket *>(m->getSource(i)))
        {
            for (tivro_DeepReader *r : s->myReaders)
                keep.insert(r->getImage());
            const int slot = s->slotAtFrame(current);
            if (slot >= 0)
                keep.insert(s->myImages[size_t(slot)]);
            for (tivro_RenderedImage *img : s->myImages)
                if (img)
                {
                    total += img->getMemoryBytes();
                    candidates.push_back(img);
                }
        }
    if (total <= limit)
        return 0;
    // Oldest first: the registry's order.
    std::set<const tivro_RenderedImage *> held(candidates.begin(), candidates.end());
    UT_WorkBuffer dir;
    if (!TIL_TileTivro::getLockDirectory(dir))
        return 0;
    int moved = 0;
    for (tivro_RenderedImage *img : tivro_RenderedImage::getLiveImages())
    {
        if (total <= limit)
            break;
        if (!held.count(img) || keep.count(img) || img->isOnDisk() || img->isIncomplete())
            continue;
        // Asked before the write, since the image may hold less memory afterwards and the total
        // would then be lowered by too little.
        const int64 bytes = img->getMemoryBytes();
        if (!img->writeToDisk(dir.buffer()))
        {
            std::fprintf(stderr, "tivro: cannot page a rendered image out to %s\n", dir.buffer());
            // A directory that refuses one image is likely to refuse the next, so the first
            // failure ends the round.
            break;
        }
        total -= bytes;
        ++moved;
    }
    return moved;
}
