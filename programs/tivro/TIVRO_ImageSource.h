#ifndef TIVRO_IMAGESOURCE_H
#define TIVRO_IMAGESOURCE_H

// The base of the viewer's image sources: the per-source settings (locked
// range, start override, frame step, hold mode, flip, collapse of missing
// frames, pixel aspect, rate), the sequence they give with those applied,
// and images by frame through the process image cache.  Ids come from
// theNextSourceId: whoever makes a source gives it the counter and raises
// it.

#include "TIL_ImageSource.h"
#include "TIL_Plane.h"
#include "TIL_Sequence.h"

#include "SYS_Types.h"

#include <memory>
#include <string>

class CH_Channel;
class IMG_Stat;
class PXL_Raster;
class TIVRO_WindowContext;

class TIVRO_ImageSource : public TIL_ImageSource
{
public:
    static int theNextSourceId;

    TIVRO_ImageSource(TIVRO_WindowContext *viewer, int id);

    int getId() const { return myId; }
    TIVRO_WindowContext *getViewer() const { return myViewer; }

    // The subclass's own information at a time (none: null).
    virtual const TIL_Sequence *getSequenceInfo(double time) = 0;
    // Reads the image of a frame from its file or stream.
    virtual bool readImage(PXL_Raster &raster, int frame) = 0;
    virtual int getImageFrame(int frame, bool exact);
    // The time of the image shown at a time.
    double getImageTime(double time, bool exact);
    virtual bool isFileBased() const { return false; }
    // Whether the images may be kept in the image cache.
    virtual bool isCachingNeeded() const { return true; }
    virtual void setCaching(bool) {}
    // The image cache's key of the image of a frame.
    virtual std::string getCacheKey(int frame);
    // The prefix every cache key of this source starts with.
    std::string getCacheKeyPrefix() const;
    bool isSameSource(const TIL_ImageSource *other) const;
    // Frames taken out of (put back into) the sequence by index.
    // false when the frame is not there or cannot be deleted now
    virtual bool deleteFrame(int) { return false; }
    virtual void addFrame(int) {}
    virtual bool canAddFrame() const { return false; }
    virtual void clearSequenceCache() {}
    // Whether the source's channel blocking may be edited.
    virtual bool hasBlockingChanges() const { return false; }
    // The dope sheet re-timed the source: the k-th existing image goes to
    // the frame of the channel's k-th key.
    virtual void applyBlocking(const CH_Channel &) {}
    // Whether the image shown at a frame is the frame's own (blocking did
    // not move another one there).
    virtual bool isFrameInPlace(int) const { return true; }
    // The source's name, kind and the information of its sequence now.
    virtual std::string getInfoText();
    // The data window (inclusive pixels) of the image shown at a time;
    // false when it is not known.
    virtual bool getImageBounds(double, int &, int &, int &, int &) { return false; }
    virtual bool getComment(double, std::string &) { return false; }
    virtual void setComment(const char *, double) {}
    // What showing the images depends on changed: cached images are
    // stale and the viewer is told (when notifyManager).
    virtual void sourceChanged(bool notifyManager);
    // The text shown after images were written.
    static std::string writeCompletedText(int written, int failed, const std::string &failedFiles);
    void writeCompleted(int written, int failed, const std::string &failedFiles);

    const TIL_Sequence *getSequence(double time) override;
    // The image of a frame, through the image cache.
    bool getImage(PXL_Raster &raster, int frame) override;
    // With alphaOption a source that is not file based gets its colour
    // and alpha planes combined: without an alpha plane the image is
    // opaque; a failed read leaves opaque black.
    bool getImage(PXL_Raster &raster, int frame, bool alphaOption);
    // The same image shared with the image cache where it is cached, without
    // copying it; null where it cannot be read.
    std::shared_ptr<const PXL_Raster> getSharedImage(int frame, bool alphaOption);
    // The colour plane: 8-bit r, g, b.
    const TIL_Plane *getDefaultPlane() const { return &myDefaultPlane; }

    // A rate not above 0 changes nothing.
    virtual void setFrameRate(float rate);
    float getFrameRate() const { return myFrameRate; }
    void setFrameRange(bool lock, int start, int end);
    void setStartOverride(bool on, int frame);
    void setHoldFrame(int mode);
    int getHoldFrame() const { return myHoldFrame; }
    void setFlip(bool on) { myFlip = on; }
    virtual void setCollapseBlack(bool on) { myCollapseBlack = on; }
    bool getCollapseBlack() const { return myCollapseBlack; }
    void setFrameStep(int step) { myFrameStep = step > 0 ? step : 1; }
    int getFrameStep() const { return myFrameStep; }
    void setPixelAspect(float aspect) { myAspect = aspect; }
    float getPixelAspect() const { return myAspect; }
    bool isRangeLocked() const { return myLockRange; }
    int getStartFrame() const { return myStartFrame; }
    int getEndFrame() const { return myEndFrame; }
    int getFirstFrame() const { return myFirstFrame; }
    int getLastFrame() const { return myLastFrame; }
    bool isStartOverridden() const { return myOverrideStart; }
    int getRangeStart() const { return myRangeStart; }
    unsigned getVersion() const { return myVersion; }

    // A pixel coordinate as a fraction of a resolution: v / (res - 1), and
    // 0 on an axis one pixel long (or less).
    static double windowFraction(double v, int res);

protected:
    // Sizes raster w x h for a decode that writes every row (no clearing) and
    // takes the image's data window; false when no pixel memory could be had.
    static bool prepareRaster(PXL_Raster &raster, int w, int h, const IMG_Stat &stat);

    TIL_Sequence mySequence;
    TIL_Plane myDefaultPlane;
    std::string myTypeName;
    TIVRO_WindowContext *myViewer;
    int myId;
    float myFrameRate;
    int myHoldFrame;
    int myFrameStep;
    int myFirstFrame;
    int myLastFrame;
    int myRangeStart;
    int myStartFrame;
    int myEndFrame;
    float myAspect;
    unsigned myVersion;
    bool myLockRange;
    bool myOverrideStart;
    bool myCollapseBlack;
    bool myFlip;
};

#endif
