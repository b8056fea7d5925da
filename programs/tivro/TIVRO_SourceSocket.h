#ifndef TIVRO_SOURCESOCKET_H
#define TIVRO_SOURCESOCKET_H

// Images arriving over the render socket: one slot per frame from the
// first slot's frame, each holding a rendered image or nothing.  Renders
// append their images (mode 0) or place each at the frame they name
// (mode 2).
//
// The static half is the render socket server: a TCP server on the
// loopback interface on a port the system picks, the lock file that
// announces it ("pid port\n", made exclusively with mode 0600 in the
// user's lock directory), the listener thread that accepts connections and
// reads their headers side by side (at most 5 s each), and the main-thread poll that
// hands new readers to the current socket source and feeds their input.

#include "TIVRO_ImageSource.h"

#include <atomic>
#include <string>
#include <vector>

class TIVRO_WindowContext;
class tivro_DeepReader;
class tivro_RenderedImage;

class TIVRO_SourceSocket : public TIVRO_ImageSource
{
public:
    // Flags of pollConnections.
    enum
    {
        POLL_INPUT = 1,
        POLL_ATTACHED = 2,
        POLL_NEW_SOURCE = 4
    };
    // Frames a render may name, and the longest range it may set.
    enum
    {
        MIN_FRAME = -1000000,
        MAX_FRAME = 1000000,
        MAX_RANGE = 100000
    };

    TIVRO_SourceSocket(TIVRO_WindowContext *viewer, int id, bool flipbook);
    ~TIVRO_SourceSocket() override;

    bool open(int &token, int flag, double time) override;
    void close(int) override {}
    const TIL_Sequence *getSequenceInfo(double time) override;
    bool frameExists(int frame, bool exact) override;
    bool readImage(PXL_Raster &raster, int frame) override;
    // Straight from the images (they change while they arrive).
    bool getImage(PXL_Raster &raster, int frame) override;
    std::string getSourceName() const override { return mySourceName; }
    std::string getFullSourceName() const override;

    int getSubstituteFrame(int frame) const;
    bool deleteFrame(int index) override;
    void removeSequence();
    void sourceChanged(bool flag) override;
    bool pollLoading() const;
    bool isFrameInPlace(int frame) const override;
    // The frame's own comment, beside the base's comment at a time.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
    std::string getComment(int frame) const;
    void setComment(const std::string &text, int frame);
    // The comment of the image at a time (false: no image there).
    bool getComment(double time, std::string &text) override;
    void setComment(const char *text, double time) override;
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

    // Channel blocking: channels from the "blockchannels" tag (names other
    // than letters, digits and "_ . / : -" are dropped with a warning).
    void setBlockedChannels(const std::vector<std::string> &names);
    const std::vector<std::string> &getBlockedChannels() const { return myBlockedChannels; }
    bool hasBlockingChanges() const override { return !myBlockedChannels.empty(); }
    // New frames from the key times (seconds) of the blocking channel.
    void applyBlocking(const std::vector<float> &keyTimes);
    void applyBlocking(const CH_Channel &channel) override;
    // Sends the moves to the host ("chkeymv -q <channels> <old> <new>...");
    // the command, or "" when nothing moved.
    std::string exportBlocking();
    void discardBlocking() { myBlockedChannels.clear(); }

    // The user points at (x, y) of the current frame, in display pixels
    // (x stretched by the image's pixel aspect; row 0 the top row): every
    // renderer of this source learns the image pixel.
    void setMouseLocation(int x, int y);

    void addReader(tivro_DeepReader *reader);
    void removeReader(tivro_DeepReader *reader);
    void setRenderMode(int mode) { myRenderMode = mode == 2 ? 2 : 0; }
    int getRenderMode() const { return myRenderMode; }
    void setRenderRange(int start, int end, bool force);
    void setImageFrame(int frame, tivro_RenderedImage *image);
    void startNewSource(tivro_DeepReader *reader, tivro_RenderedImage *image, bool newFrame);
    void startBlockEdit(tivro_RenderedImage *image);
    int frameOfImage(const tivro_RenderedImage *image) const;
    void updateProgress(float fraction, tivro_RenderedImage *image);
    float getProgress() const { return myProgress; }

    int getFirstSlotFrame() const { return myFirstSlotFrame; }
    int getNumSlots() const { return int(myImages.size()); }
    tivro_RenderedImage *getSlot(int i) const;
    int getRangeLength() const { return myRangeLength; }
    int getSocketNumber() const { return mySocketNumber; }
    bool isFlipbook() const { return myFlipbook; }
    int getNumReaders() const { return int(myReaders.size()); }

    // The server.
    static int createLockFile(bool flipbook);
    // A descriptor of the new lock file, or -1.
    static int claimLockFile(bool flipbook, bool exitIfRunning, bool takeOver);
    static void removeLockFile();
    static bool startListening(TIVRO_WindowContext *viewer, bool flipbook, bool exitIfRunning,
                               bool takeOver);
    static void stopListening();
    static bool isListening();
    // Waits up to ms for the listener thread to run; false when it did not.
    static bool waitUntilListening(int ms);
    static int pollConnections();
    static bool hasConnections();
    static void closeAllConnections();
    static bool closeConnections(TIVRO_SourceSocket *source, bool all, int frame);
    static TIVRO_SourceSocket *getCurrentSource();
    static void setCurrentSource(TIVRO_SourceSocket *source);
    static TIVRO_SourceSocket *findNewestSource(bool flipbook);
    static TIVRO_SourceSocket *requestNewSource(bool forget);
    static bool isAppending();
    static bool getListenMode();
    static int getServerPort();
    static std::string getLockPath();
    // "pid port" with a process id of 1 up to the system's largest.
    static bool parseLockText(const char *text, size_t length, int &pid, int &port);
    // Keeps the rendered images of the first window's socket sources
    // within limit bytes: complete images that no reader fills and no
    // window shows at the current frame move to disk, oldest first (they
    // come back when shown).  The number of images moved.
    static int pageOutImages(int64 limit);

private:
    static void *acceptLoop(void *);
    static void exitCallback(void *);
    static void endReader(tivro_DeepReader *reader);
    bool isReaderImage(const tivro_RenderedImage *image) const;
    int slotOfImage(const tivro_RenderedImage *image) const;
    int slotAtFrame(int frame) const;
    void giveSequence(int start, int length);

    std::vector<tivro_DeepReader *> myReaders;
    std::vector<tivro_RenderedImage *> myImages;
    std::vector<std::string> myBlockedChannels;
    TIL_Sequence myInfo;
    std::string mySourceName;
    int myFirstSlotFrame;
    int myRangeLength;
    int myRenderMode;
    int mySocketNumber;
    float myProgress;
    bool myShownOnce;
    bool myRangeSet;
    bool myFlipbook;
    bool myDestroying;
};

#endif
