/*
 * Lays the per-source settings over the sequence a subclass reports and hands out images by frame
 * number. getSequence leaves the adjusted result in mySequence; getImageFrame, getImageTime and
 * the plane-combining getImage work from that stored copy, so they see a changed range or start
 * only after getSequence has run again. Images pass through IMGUI_ViewerManager::theImageCache
 * under a key that includes myVersion, and sourceChanged raises that version so that images cached
 * earlier are no longer found.
 */
#include "TIVRO_ImageSource.h"

#include "IMGUI_ViewerManager.h"
#include "IMG_Stat.h"
#include "PXL_Raster.h"
#include "PXL_Fill.h"
#include "TIL_Access.h"
#include "TIL_CompOptions.h"
#include "TIL_Raster.h"
#include "TIVRO_Playback.h"
#include "TIVRO_WindowContext.h"
#include "SI_MessageDialog.h"
#include "UI_Manager.h"

#include <algorithm>
#include <cstdio>

#include <cmath>

int TIVRO_ImageSource::theNextSourceId = 0;

namespace
{
// Halves round up, for negative values too: 2.5 gives 3 and -1.5 gives -1. A plain conversion to
// int would turn a start stored as 0.9999 into 0.
int
nearest(double x)
{
    return int(std::floor(x + 0.5));
}
} // namespace

// The range members hold 1 as placeholders; the real first and last frames come with the first
// successful getSequence.
TIVRO_ImageSource::TIVRO_ImageSource(TIVRO_WindowContext *viewer, int id)
    : myDefaultPlane(TIL_CompOptions::getColorName(), 0, {"r", "g", "b"}), myViewer(viewer), myId(id), myFrameRate(theFrameRate), myHoldFrame(0), myFrameStep(1),
      myFirstFrame(1), myLastFrame(1), myRangeStart(1), myStartFrame(1), myEndFrame(1),
      myAspect(TIVRO_WindowContext::settingsOf(viewer).pixelAspect), myVersion(0), myLockRange(false), myOverrideStart(false),
      myCollapseBlack(false), myFlip(false)
{
}

// The last pixel maps to exactly 1: with res 5, v = 4 gives 4 / 4 = 1 and v = 2 gives 0.5. The
// test on res keeps a one-pixel axis from dividing by zero.
double
TIVRO_ImageSource::windowFraction(double v, int res)
{
    return res > 1 ? v / double(res - 1) : 0.0;
}

void
TIVRO_ImageSource::setFrameRate(float rate)
{
    if (rate > 0)
        myFrameRate = rate;
}

// Only records the choice: mySequence keeps its old start and length until the next getSequence.
void
TIVRO_ImageSource::setFrameRange(bool lock, int start, int end)
{
    myLockRange = lock;
    // Unlocking keeps the numbers for a later lock.
    if (lock)
    {
        myStartFrame = start;
        myEndFrame = end;
    }
}

void
TIVRO_ImageSource::setStartOverride(bool on, int frame)
{
    myOverrideStart = on;
    if (on)
        myRangeStart = frame;
}

// Also written to mySequence at once, so getImageFrame follows the new mode without waiting for
// getSequence.
void
TIVRO_ImageSource::setHoldFrame(int mode)
{
    myHoldFrame = mode;
    mySequence.setExtendModes(mode, mode);
}

const TIL_Sequence *
TIVRO_ImageSource::getSequence(double time)
{
    const TIL_Sequence *info = getSequenceInfo(time);
    if (!info)
        return nullptr;
    // A subclass may return mySequence itself, which then needs no copy. The settings have to
    // follow this assignment, as it overwrites them.
    if (info != &mySequence)
        mySequence = *info;
    // Taken from info before the lock and the override change mySequence, which may be the same
    // object. A start of 10 and a length of 5 give frames 10 to 14.
    myFirstFrame = nearest(info->getStart());
    myLastFrame = nearest(info->getLength() + info->getStart() - 1);
    if (myLockRange)
    {
        mySequence.setStart(float(myStartFrame));
        // Both ends count: a range locked to 5..8 is 4 frames long.
        mySequence.setLength(myEndFrame - myStartFrame + 1);
    }
    // Comes after the lock so that it decides the start, while the locked length stays: 5..8 with
    // a start of 101 plays as 101..104.
    if (myOverrideStart)
        mySequence.setStart(float(myRangeStart));
    mySequence.setFrameRate(myFrameRate);
    mySequence.setExtendModes(myHoldFrame, myHoldFrame);
    if (myAspect > 0)
        mySequence.setAspect(myAspect);
    return &mySequence;
}

int
TIVRO_ImageSource::getImageFrame(int frame, bool exact)
{
    // Frame 1 is at time 0, so at 24 frames a second frame 25 is looked up at time 1.0.
    const int index = mySequence.getImageIndex((frame - 1) / double(mySequence.getFrameRate()));
    if (index < 0)
        return -1;
    const int start = nearest(mySequence.getStart());
    int f = index + start;
    // Goes back to the first frame of its step, counted from the start: with start 1 and step 3,
    // frames 4, 5 and 6 all show frame 4.
    if (myFrameStep >= 2 && !exact)
        f -= (f - start) % myFrameStep;
    // Undoes the start override to get back to the source's own numbering. With a first frame of 1
    // and a start of 101, frame 105 becomes 105 - (101 - 1) = 5; with the range locked to start at
    // 5 it becomes 9.
    if (myOverrideStart)
        f -= myRangeStart - (myLockRange ? myStartFrame : myFirstFrame);
    return f;
}

double
TIVRO_ImageSource::getImageTime(double time, bool exact)
{
    const int f = nearest(myFrameRate * time) + 1;
    return (getImageFrame(f, exact) - 1) / double(myFrameRate);
}

// The colon ends the id, so the prefix of source 1 does not match the keys of source 12.
std::string
TIVRO_ImageSource::getCacheKeyPrefix() const
{
    return std::to_string(myId) + ":";
}

// Source 3, frame 12, version 0, unflipped, aspect 1 gives "3:12:0:0:1". With flip and aspect in
// the key, going back to an earlier setting can find its images again.
std::string
TIVRO_ImageSource::getCacheKey(int frame)
{
    char aspect[32];
    std::snprintf(aspect, sizeof(aspect), "%g", double(myAspect));
    return getCacheKeyPrefix() + std::to_string(frame) + ":" + std::to_string(myVersion) + ":" +
           std::to_string(myFlip) + ":" + aspect;
}

// Ids are compared, not addresses, so two objects made with the same id count as one source. Null
// or another kind of source gives false.
bool
TIVRO_ImageSource::isSameSource(const TIL_ImageSource *other) const
{
    const TIVRO_ImageSource *o = dynamic_cast<const TIVRO_ImageSource *>(other);
    return o && o->myId == myId;
}

bool
TIVRO_ImageSource::getImage(PXL_Raster &raster, int frame)
{
    const bool cached = isCachingNeeded();
    const std::string key = getCacheKey(frame);
    if (cached)
        if (std::shared_ptr<const PXL_Raster> hit = IMGUI_ViewerManager::theImageCache.find(key))
        {
            raster = *hit;
            return true;
        }
    // A failed read is not cached, so the next request tries the file or stream again.
    if (!readImage(raster, frame))
        return false;
    if (cached)
        IMGUI_ViewerManager::theImageCache.add(key, std::make_shared<PXL_Raster>(raster));
    return true;
}

std::shared_ptr<const PXL_Raster>
TIVRO_ImageSource::getSharedImage(int frame, bool alphaOption)
{
    // File-based sources read through getImage(raster, frame) above.
    if (isFileBased() && isCachingNeeded())
    {
        const std::string key = getCacheKey(frame);
        if (std::shared_ptr<const PXL_Raster> hit = IMGUI_ViewerManager::theImageCache.find(key))
            return hit;
        auto raster = std::make_shared<PXL_Raster>();
        if (!readImage(*raster, frame))
            return nullptr;
        // From here the cache and the caller hold the same raster, which is why it is returned as
        // const.
        IMGUI_ViewerManager::theImageCache.add(key, raster);
        return raster;
    }
    auto raster = std::make_shared<PXL_Raster>();
    if (!getImage(*raster, frame, alphaOption))
        return nullptr;
    return raster;
}

bool
TIVRO_ImageSource::getImage(PXL_Raster &raster, int frame, bool alphaOption)
{
    if (!alphaOption || isFileBased())
        return getImage(raster, frame);
    const TIL_Plane *colour = mySequence.getPlane(TIL_CompOptions::getColorName());
    if (!colour)
        return false;
    // Four components already include an alpha, so the plain read is enough.
    if (colour->getVectorSize() == 4)
        return getImage(raster, frame);
    const TIL_Plane *alpha = mySequence.getPlane(TIL_CompOptions::getAlphaName());
    TIL_Raster image(TIL_Raster::packingFor(colour->getVectorSize()), colour->getFormat(), 0, 0);
    if (!getImage(image, frame))
    {
        raster.clear(0, 0, 0, 255);
        return false;
    }
    raster.init(image.getXres(), image.getYres());
    // The alpha of 255 set here is what remains when there is no alpha plane.
    raster.clear(0, 0, 0, 255);
    PXL_FillParms fill;
    fill.source = &image;
    fill.dest = &raster;
    if (colour->usesBlackWhitePoints())
        colour->getBlackWhitePoints(fill.sourceBlack, fill.sourceWhite);
    for (int c = 0; c < std::min(3, colour->getVectorSize()); ++c)
    {
        fill.sourceComponent = fill.destComponent = c;
        PXL_Fill::fill(fill);
    }
    // A single-component colour plane shows as grey.
    for (int c = colour->getVectorSize(); c < 3; ++c)
    {
        // With one component, green and blue both repeat component 0; with two, only blue does.
        fill.sourceComponent = 0;
        fill.destComponent = c;
        PXL_Fill::fill(fill);
    }
    // fill still holds the colour plane's black and white points. They are zeroed first so that an
    // alpha plane without points of its own does not take the colour's.
    if (alpha)
    {
        // The read brings the alpha in the fourth component.
        fill.sourceBlack = fill.sourceWhite = 0;
        if (alpha->usesBlackWhitePoints())
            alpha->getBlackWhitePoints(fill.sourceBlack, fill.sourceWhite);
        fill.sourceComponent = fill.destComponent = 3;
        PXL_Fill::fill(fill);
    }
    return true;
}

std::string
TIVRO_ImageSource::getInfoText()
{
    std::string out = getSourceName() + "\n";
    const std::string full = getFullSourceName();
    if (full != getSourceName())
    {
        if (!full.empty())
            out += full;
        out += "\n";
    }
    if (!myTypeName.empty())
        out += myTypeName + "\n\n";
    TIL_Access access(this, 0, theCurrentTime);
    if (access.isValid())
        if (const TIL_Sequence *seq = getSequence(theCurrentTime))
            out += seq->getInfoText();
    return out;
}

// The version and the sequence cache are dealt with before the viewer is told, so images it asks
// for in response use the new key. Nothing here removes the old entries from the image cache.
void
TIVRO_ImageSource::sourceChanged(bool notifyManager)
{
    ++myVersion;
    clearSequenceCache();
    if (myViewer && notifyManager)
        myViewer->sourceUpdated(this, false);
}

std::string
TIVRO_ImageSource::writeCompletedText(int written, int failed, const std::string &failedFiles)
{
    if (failed)
        return std::to_string(written) + " files written, " + std::to_string(failed) +
               " unsuccessful files:\n" + failedFiles;
    return std::to_string(written) + " files written successfully.";
}

void
TIVRO_ImageSource::writeCompleted(int written, int failed, const std::string &failedFiles)
{
    SIopenMessageDialog("Image write completed.", UI_Manager::MESSAGE,
                        writeCompletedText(written, failed, failedFiles).c_str(), "Tivro");
}

bool
TIVRO_ImageSource::prepareRaster(PXL_Raster &raster, int w, int h, const IMG_Stat &stat)
{
    raster.initForOverwrite(w, h);
    if (raster.getSize() == 0)
        return false;
    if (stat.hasDataWindow())
    {
        int x1, y1, x2, y2;
        stat.getDataWindow(x1, y1, x2, y2);
        raster.setDataWindow(x1, y1, x2, y2);
    }
    return true;
}
