#ifndef TIVRO_PLAYBACK_H
#define TIVRO_PLAYBACK_H

// The playback bar of a viewer window.  Every window's bar answers from
// the process-wide playback values below, so all windows share one clock,
// one rate and one range.  Frames are numbered from 1:
// frame = rate x time + 1.

#include "OP_MultiChannel.h"
#include "SI_Playback.h"
#include "TIVRO_DopeSheet.h"

#include "SYS_Types.h"

class CH_Channel;
class TIVRO_FrameCollection;
class TIVRO_ImageSource;
class TIVRO_WindowContext;

extern int theEndFrame;
extern float theFrameRate;
extern float theEndTime;
extern float theRangeStart;
extern float theRangeEnd;
extern int theShowTicks;
extern int theShowAudio;
extern float theBarStep;
extern float theRealTimeFactor;
extern float thePlayEvery;
extern float theStartTime;
extern float theCurrentTime;
extern int theRealTime;
extern uint8 theBarFlag;

class TIVRO_Playback : public SI_Playback
{
public:
    TIVRO_Playback(TIVRO_WindowContext *viewer, UI_Value *timeValue);
    ~TIVRO_Playback() override;
    const char *className() const override { return "TIVRO_Playback"; }

    float getFrameRate() const override { return theFrameRate; }
    float getCurrentTime() const override { return theCurrentTime; }
    // Stores the time and moves every other window to it once.
    void setCurrentTime(float t) override;
    void getPlayRange(float &first, float &last) const override;
    int getRealTime() const override { return theRealTime; }
    float getRealTimeFactor() const override { return theRealTimeFactor; }
    float getPlayEvery() const override { return thePlayEvery; }

    // A rate not above 0 changes nothing.
    void setFrameRate(float rate);
    void setTimeRange(float start, float end);
    void setEndFrame(int n);
    int getEndFrame() const { return theEndFrame; }
    float getStartTime() const { return theStartTime; }
    float getEndTime() const { return theEndTime; }
    void setPlayRange(float first, float last);
    float getTimeTolerance() const { return 1.0f / (100.0f * theFrameRate); }
    float frameFromTime(float t) const { return theFrameRate * t + 1; }
    float timeFromFrame(float f) const;
    void setCurrentFrame(float frame) { setCurrentTime((frame - 1) / theFrameRate); }
    float getCurrentFrame() const { return theFrameRate * theCurrentTime + 1; }
    void setRealTime(int on) { theRealTime = on; }
    void setRealTimeFactor(float f) { theRealTimeFactor = f; }
    void setPlayEvery(float n) { thePlayEvery = n; }
    void setShowTicks(int on) { theShowTicks = on; }
    void setShowAudio(int on) { theShowAudio = on; }

    // The source shown (not owned): its existing frames become the keys
    // of the "frames" channel (at each frame's time, valued by the frame
    // number), rebuilt only when the source or its version changed.  With
    // adjustRange the play range follows the source's frames.
    void setSource(TIVRO_ImageSource *source, bool adjustRange);
    void clearSource();
    TIVRO_ImageSource *getLastSource() const { return myLastSource; }
    // The "frames" channel (null before the first setSource).
    CH_Channel *getFramesChannel() const { return myFrames; }
    // Whether the frames row may be edited (the source's blocking).
    bool isFramesEditable() const { return myFramesEditable; }
    // The frames the frame strip shows.
    void getDisplayRange(int &first, int &last) const
    {
        first = myDopeSheet.getDisplayFirst();
        last = myDopeSheet.getDisplayLast();
    }
    TIVRO_DopeSheet &getDopeSheet() { return myDopeSheet; }
    // Key editing in the dope sheet on or off.
    void setBlockEditing(bool on);
    // The dope sheet scrubbed to frame: reasons 2 (dragging) and 3 (let
    // go) scrub, any other stops playback.
    void scrubTo(double frame, int reason);
    // The shared range value (first, last) the bar's slider shows.
    static UI_Value *getRangeValue();
    // The next (+1) or previous (-1) frame of the source that has an image.
    void stepToImage(int delta);

    TIVRO_WindowContext *getViewer() const { return myViewer; }

private:
    // The rows of the dope sheet: the own group, holding the "frames"
    // channel while a source is shown.
    void setRows(bool withFrames, bool editable);

    TIVRO_DopeSheet myDopeSheet;
    OP_MultiChannel myOwnGroup;
    TIVRO_WindowContext *myViewer;
    TIVRO_ImageSource *myLastSource;
    TIVRO_FrameCollection *myCollection;
    CH_Channel *myFrames;
    unsigned myLastVersion;
    bool myFramesEditable;
};

#endif
