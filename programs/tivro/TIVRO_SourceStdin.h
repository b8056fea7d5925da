#ifndef TIVRO_SOURCESTDIN_H
#define TIVRO_SOURCESTDIN_H

// Raw frames piped into the viewer on its standard input: count frames of
// width x height pixels, each 8-bit r, g, b, a, row 0 the top row, one
// after the other with no header.  A reader thread copies the stream into
// the frame buffer while the viewer shows what has arrived; frames not yet
// read (and the rest of a frame cut short) are transparent black.  Frame k
// of the buffer is frame start + k x step.  The viewer's 500 ms poll
// follows the reading and learns when it has ended.  Without frame
// counts the stream is one image file, kept as the file holds it (every
// plane in its own data type, the data window) and shown as 8-bit colour
// and alpha.

#include "SYS_Types.h"
#include "TIVRO_ImageSource.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IMG_Stat;
class UT_Thread;

class TIVRO_SourceStdin : public TIVRO_ImageSource
{
public:
    enum { MAX_SIZE = 32768, POLL_MS = 500 };

    // The source of the command line's counts, reading descriptor fd (0:
    // standard input); null, with a message naming the sizes and the
    // limit, when the frames would not fit the memory limit.  Counts that
    // do not describe raw frames (a count below 1, a width or height below
    // 2) read one image file of any format the image library recognises
    // from the stream (at most the memory limit of bytes): one still frame.
    static std::shared_ptr<TIVRO_SourceStdin> create(TIVRO_WindowContext *viewer, int count,
                                                     int width, int height, int start, int step,
                                                     int fd = 0);
    // Bytes the frames need, or -1 when the counts do not describe raw
    // frames or the sizes are out of range; message says why.  The limit
    // is the memory limit of viewer's settings record.
    static long long bufferBytes(int count, int width, int height, std::string &message,
                                 TIVRO_WindowContext *viewer = nullptr);

    TIVRO_SourceStdin(TIVRO_WindowContext *viewer, int id);
    ~TIVRO_SourceStdin() override;

    bool open(int &token, int flag, double time) override;
    void close(int) override {}
    const TIL_Sequence *getSequenceInfo(double time) override;
    bool frameExists(int frame, bool exact) override;
    bool readImage(PXL_Raster &raster, int frame) override;
    // Straight from the frame buffer (it fills while it is shown).
    bool getImage(PXL_Raster &raster, int frame) override;
    std::string getSourceName() const override { return "stdin"; }
    std::string getFullSourceName() const override { return "stdin"; }

    int getSubstituteFrame(int frame) const;
    // Refused (false) while the reader runs or for an index with no frame.
    bool deleteFrame(int index) override;
    // The frame's own comment, beside the base's comment at a time.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
    std::string getComment(int frame) const;
    void setComment(const std::string &text, int frame);
    // The comment of the frame at a time (false: no frames).
    bool getComment(double time, std::string &text) override;
    void setComment(const char *text, double time) override;
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    // On the interface thread: follows the reading; true once it is over.
    bool pollLoading();
    // Waits up to ms for the reader to end (tests).
    bool waitForReader(int ms);

    int getFrameCount() const { return myFrameCount; }
    int getFramesRead() const { return myFramesRead.load(); }
    int getStart() const { return myStart; }
    int getStep() const { return myStep; }
    // The viewer's 500 ms poll of this source.
    static void startPoll(TIVRO_WindowContext *viewer, std::shared_ptr<TIVRO_SourceStdin> source);

private:
    static std::shared_ptr<TIVRO_SourceStdin> createFromImage(TIVRO_WindowContext *viewer, int start, int fd);
    // The image form: the file's planes kept in their data types, with
    // its data window; shown as 8-bit colour and alpha.
    static std::shared_ptr<TIVRO_SourceStdin> loadImageFile(TIVRO_WindowContext *viewer, int start,
                                                            const std::string &name);
    bool showImageFile(PXL_Raster &raster) const;
    static int formatOfType(int type);
    static uint8 byteOf(int type, const uint8 *p);
    static void *readerMain(void *data);
    static void exitCallback(void *data);
    void stopReader();
    int frameIndex(int frame) const;

    std::unique_ptr<IMG_Stat> myStat;
    std::vector<unsigned char> myBuffer;
    std::vector<std::string> myComments;
    mutable std::mutex myBufferLock;
    TIL_Sequence myInfo;
    UT_Thread *myThread;
    std::atomic<int> myFramesRead;
    std::atomic<bool> myReaderDone;
    int myLastNotified;
    int myFrameCount;
    int myWidth;
    int myHeight;
    int myStart;
    int myStep;
    int myFd;
    long long myFrameSize;
};

#endif
