/*
 * Feeds the viewer with pixels read from a file descriptor: either raw 4-byte-per-pixel frames,
 * which a reader thread copies into one preallocated buffer, or a single image file, which is
 * decoded before the source is handed out. Both keep their pixels in slots of myBuffer, a small
 * header followed by the frame. While raw frames load, the thread reports through myFramesRead and
 * myReaderDone, and myBufferLock guards the bytes. A repeating timer polls that state on the
 * interface side, moves the viewer's range along and joins the finished thread. Requests by frame
 * number pass through the missing-frame rule before they become a slot index.
 */
#include "TIVRO_SourceStdin.h"

#include "IMG_File.h"
#include "IMG_FileParms.h"
#include "IMG_Plane.h"
#include "IMG_Stat.h"
#include "TIL_Plane.h"
#include "fpreal16.h"
#include "PXL_Raster.h"
#include "TIVRO_MemoryLimit.h"
#include "IMGUI_ViewerManager.h"
#include "TIVRO_WindowContext.h"
#include "UI_Manager.h"
#include "UT_Exit.h"
#include "UT_Process.h"
#include "UT_Thread.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Bytes ahead of the pixels in each slot. They keep the zeroes the buffer is filled with, but
// offsets into myBuffer have to count them.
const int theSlotHeader = 16;
} // namespace

// Total buffer size for the raw frames, or -1 with the reason in message; message is left alone on
// success. Ten frames of 100 x 50 take 10 * (20000 + 16) = 200160 bytes.
long long
TIVRO_SourceStdin::bufferBytes(int count, int width, int height, std::string &message,
                               TIVRO_WindowContext *viewer)
{
    char text[256];
    if (count < 1 || width < 2 || height < 2)
    {
        message = "stdin: raw frames need -S with a count of 1 or more and -w and -h of 2 or more";
        return -1;
    }
    if (width > MAX_SIZE || height > MAX_SIZE)
    {
        std::snprintf(text, sizeof(text), "stdin: frames of %d x %d are larger than %d x %d", width,
                      height, int(MAX_SIZE), int(MAX_SIZE));
        message = text;
        return -1;
    }
    // The cast comes first so that the product is made in 64 bits; in int it would overflow once a
    // frame reached 2^31 bytes.
    const long long slot = (long long)width * height * 4 + theSlotHeader;
    const long long limit = TIVRO_MemoryLimit::bytes(TIVRO_WindowContext::settingsOf(viewer));
    // Dividing avoids a count * slot that might overflow before it is compared. With a limit of
    // 1000000 and slots of 20016 bytes, 49 frames pass and 50 do not.
    if (count > limit / slot)
    {
        std::snprintf(text, sizeof(text),
                      "stdin: %d frames of %d x %d need more than the memory limit of %lld bytes",
                      count, width, height, limit);
        message = text;
        return -1;
    }
    return count * slot;
}

// Copies the stream to its end on the calling thread, so the caller waits for the whole image.
// Returns null when the copy or the decoding fails; fd itself is left open.
std::shared_ptr<TIVRO_SourceStdin>
TIVRO_SourceStdin::createFromImage(TIVRO_WindowContext *viewer, int start, int fd)
{
    // The stream goes to a file of our own (within the memory limit) that
    // the image library then recognises by its contents.
    const char *tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/tivro-stdin-XXXXXX";
    // mkostemp() writes the chosen name over the X's, so it needs a writable array with its own
    // terminator.
    std::vector<char> templ(name.begin(), name.end());
    templ.push_back('\0');
    const int out = ::mkostemp(templ.data(), O_CLOEXEC);
    if (out < 0)
    {
        std::fprintf(stderr, "tivro warning: stdin: cannot make a temporary file: %s\n", std::strerror(errno));
        return nullptr;
    }
    // Unlinked at once, so no signal leaves it behind: the image library
    // opens it through its descriptor.
    ::unlink(templ.data());
    // The path stays valid only while out is open, which is why out is closed after
    // loadImageFile() has returned. Opening it again starts at the beginning of the file, although
    // out's own position is at the end.
    name = "/proc/self/fd/" + std::to_string(out);
    const long long limit = TIVRO_MemoryLimit::bytes(TIVRO_WindowContext::settingsOf(viewer));
    std::vector<char> chunk(size_t(1) << 16);
    long long total = 0;
    bool ok = true;
    for (;;)
    {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        // A signal that interrupts the read is not the end of the stream; without the retry the
        // image would be cut short.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += n;
        if (total > limit || ::write(out, chunk.data(), size_t(n)) != n)
        {
            ok = false;
            break;
        }
    }
    std::shared_ptr<TIVRO_SourceStdin> src;
    if (!ok)
        std::fprintf(stderr, "tivro warning: stdin: the image is larger than the memory limit of %lld bytes\n",
                     limit);
    else
        src = loadImageFile(viewer, start, name);
    ::close(out);
    return src;
}

// Decodes everything before returning, so the source never gets a thread: myThread stays null and
// the first pollLoading() already reports the end.
std::shared_ptr<TIVRO_SourceStdin>
TIVRO_SourceStdin::loadImageFile(TIVRO_WindowContext *viewer, int start, const std::string &name)
{
    // The image as the file holds it: every plane in its own data type,
    // the data window's rows one after the other.
    IMG_FileParms parms;
    std::unique_ptr<IMG_File> file(IMG_File::open(name.c_str(), &parms));
    const IMG_Stat *stat = file ? &file->getStat() : nullptr;
    const long long w = stat ? stat->getDataWidth() : 0, h = stat ? stat->getDataHeight() : 0;
    const long long limit = TIVRO_MemoryLimit::bytes(TIVRO_WindowContext::settingsOf(viewer));
    const long long scan = stat ? stat->bytesPerScanline() : 0;
    // The order of the tests matters: a missing file is caught before stat is used, and h < 1
    // before the division by h. Two sizes must fit the limit, the rows in the file's own data
    // types and the 8-bit, four-channel picture made from them.
    if (!file || w < 1 || h < 1 || w > MAX_SIZE || h > MAX_SIZE || stat->getNumPlanes() < 1 ||
        scan > (limit - theSlotHeader) / h || w * h * 4 > limit)
    {
        std::fprintf(stderr, "tivro warning: stdin: not an image the viewer can read\n");
        return nullptr;
    }
    auto src = std::make_shared<TIVRO_SourceStdin>(viewer, theNextSourceId++);
    // A copy, since file is gone when this function ends. A set myStat is also what sends
    // readImage() to showImageFile().
    src->myStat.reset(new IMG_Stat(*stat));
    src->myFrameCount = 1;
    src->myWidth = int(w);
    src->myHeight = int(h);
    src->myStart = start;
    // Unlike the raw case this is not width * height * 4: scanlines of 800 bytes and 50 rows give
    // 40000, whatever the width.
    src->myFrameSize = scan * h;
    src->myBuffer.assign(size_t(src->myFrameSize + theSlotHeader), 0);
    src->myComments.assign(1, std::string());
    // Rows after one that fails keep the zeroes from assign(), and the image is still shown.
    for (long long y = 0; y < h; ++y)
        if (!file->readIntoBuffer(int(y), &src->myBuffer[theSlotHeader + size_t(y * scan)]))
            break;
    file->close();
    // The sequence lists the file's planes with their formats.
    static const char *const names[] = {"r", "g", "b", "a"};
    std::vector<TIL_Plane> planes;
    for (int i = 0; i < stat->getNumPlanes(); ++i)
    {
        const IMG_Plane *plane = stat->getPlane(i);
        const int n = std::min(4, plane->getComponentCount());
        // Planes of two to four components take that many names from r, g, b, a. A single
        // component is called "a" in the plane "A" and "v" elsewhere.
        std::vector<std::string> comps(names, names + std::max(1, n));
        if (n == 1)
            comps = {std::string(stat->getPlaneName(i)) == "A" ? "a" : "v"};
        planes.emplace_back(stat->getPlaneName(i), formatOfType(plane->getDataType()), comps);
    }
    // The sequence reports the stat's full resolution, while myWidth and myHeight are those of the
    // data window; the two can differ.
    src->myInfo.setResolution(int(stat->getXres()), int(stat->getYres()));
    src->myInfo.setPlaneList(planes);
    src->myInfo.setAspect(stat->getAspectRatio());
    src->myInfo.setFrameRate(30.0f);
    src->myInfo.setStill(true);
    src->setHoldFrame(3);
    // The state of a finished load, so waitForReader() returns at once.
    src->myReaderDone = true;
    src->myFramesRead = 1;
    return src;
}

int
TIVRO_SourceStdin::formatOfType(int type)
{
    switch (type)
    {
    case IMG_UCHAR: return 0;
    case IMG_USHORT: return 1;
    case IMG_UINT: return 2;
    case IMG_FLOAT: return 3;
    case IMG_HALF: return 4;
    default: return 0;
    }
}

// Expects the caller to hold myBufferLock, as readImage() does. Within a buffer row the planes
// follow one another, so pixel x of a plane lies at the plane's offset + x * components * bytes
// per value.
bool
TIVRO_SourceStdin::showImageFile(PXL_Raster &raster) const
{
    // The colour plane (the first when none is "C") and the alpha plane
    // as 8-bit pixels, rounded as the image library rounds.
    const IMG_Stat &stat = *myStat;
    if (!prepareRaster(raster, myWidth, myHeight, stat))
        return false;
    const int c = std::max(0, stat.getPlaneIndex("C")), a = stat.getPlaneIndex("A");
    const IMG_Plane *cp = stat.getPlane(c);
    const IMG_Plane *ap = a >= 0 ? stat.getPlane(a) : nullptr;
    const int comps = cp->getComponentCount();
    const int64 cs = IMGbytesPerValue(cp->getDataType()), as = ap ? IMGbytesPerValue(ap->getDataType()) : 0;
    const int64 scan = stat.bytesPerScanline();
    for (int y = 0; y < myHeight; ++y)
    {
        const uint8 *row = &myBuffer[theSlotHeader + size_t(y * scan)];
        const uint8 *cr = row + stat.planeOffset(c);
        const uint8 *ar = ap ? row + stat.planeOffset(a) : nullptr;
        uint8 *d = raster.getPixel(0, y);
        for (int x = 0; x < myWidth; ++x, d += 4)
        {
            const uint8 *p = cr + int64(x) * comps * cs;
            d[0] = byteOf(cp->getDataType(), p);
            // A one-component plane repeats its value and comes out grey; with two components blue
            // takes the red value.
            d[1] = comps > 1 ? byteOf(cp->getDataType(), p + cs) : d[0];
            d[2] = comps > 2 ? byteOf(cp->getDataType(), p + 2 * cs) : d[0];
            // Alpha comes from the colour plane's fourth component if it has one, else from the
            // first value of the "A" plane, else it is opaque.
            d[3] = comps > 3 ? byteOf(cp->getDataType(), p + 3 * cs)
                   : ar     ? byteOf(ap->getDataType(), ar + int64(x) * ap->getComponentCount() * as)
                            : 255;
        }
    }
    return true;
}

// Turns one stored value into 0 to 255. The values are fetched with memcpy because p points into a
// byte buffer and need not be aligned for the type.
uint8
TIVRO_SourceStdin::byteOf(int type, const uint8 *p)
{
    double v = 0;
    switch (type)
    {
    case IMG_UCHAR: return *p;
    case IMG_USHORT:
    {
        uint16 u;
        std::memcpy(&u, p, 2);
        v = u / 65535.0;
        break;
    }
    case IMG_UINT:
    {
        uint32 u;
        std::memcpy(&u, p, 4);
        v = double(u);
        break;
    }
    case IMG_FLOAT:
    {
        float f;
        std::memcpy(&f, p, 4);
        v = f;
        break;
    }
    case IMG_HALF:
    {
        uint16 u;
        std::memcpy(&u, p, 2);
        v = fpreal16::bitsToFloat(u);
        break;
    }
    default: break;
    }
    // NaN becomes 0 and the rest is held to 0..1, which keeps the cast below within a byte: 0.5
    // gives 128, 2.0 gives 255.
    v = std::isnan(v) ? 0.0 : std::min(1.0, std::max(0.0, v));
    return uint8(v * 255.0 + 0.5);
}

// A count below 1 or a side below 2 selects the image path, where step plays no part and the call
// lasts until the input ends. Raw frames return at once and fill in later. Null means that no
// source could be made.
std::shared_ptr<TIVRO_SourceStdin>
TIVRO_SourceStdin::create(TIVRO_WindowContext *viewer, int count, int width, int height, int start,
                          int step, int fd)
{
    if (count < 1 || width < 2 || height < 2)
        return createFromImage(viewer, start, fd);
    std::string message;
    const long long bytes = bufferBytes(count, width, height, message, viewer);
    if (bytes < 0)
    {
        std::fprintf(stderr, "tivro warning: %s\n", message.c_str());
        return nullptr;
    }
    auto src = std::make_shared<TIVRO_SourceStdin>(viewer, theNextSourceId++);
    src->myFrameCount = count;
    src->myWidth = width;
    src->myHeight = height;
    src->myStart = start;
    // Frame lookups divide by the step, so it must not be 0.
    src->myStep = std::max(1, step);
    src->myFd = fd;
    src->myFrameSize = (long long)width * height * 4;
    // Allocated in full before the thread starts, so the reader's addresses stay valid; frames
    // that have not arrived read as zero bytes.
    src->myBuffer.assign(size_t(bytes), 0);
    src->myComments.assign(size_t(count), std::string());
    src->myInfo.setResolution(width, height);
    src->myInfo.setPlanes({"C"});
    src->myInfo.setFrameRate(30.0f);
    src->myInfo.setStill(count == 1);
    src->setHoldFrame(3);
    src->myThread = UT_Thread::allocThread(0);
    // The thread gets a bare pointer that does not keep the source alive, so the destructor has to
    // stop it. If it cannot start, the source is still returned with its zeroed frames and counts
    // as done.
    if (!src->myThread || !src->myThread->startThread(readerMain, src.get()))
    {
        std::fprintf(stderr, "tivro warning: stdin: cannot start the reader\n");
        delete src->myThread;
        src->myThread = nullptr;
        src->myReaderDone = true;
    }
    UT_Exit::addExitCallback(exitCallback, src.get());
    return src;
}

TIVRO_SourceStdin::TIVRO_SourceStdin(TIVRO_WindowContext *viewer, int id)
    : TIVRO_ImageSource(viewer, id), myThread(nullptr), myFramesRead(0), myReaderDone(false),
      myLastNotified(0), myFrameCount(0), myWidth(0), myHeight(0), myStart(1), myStep(1), myFd(0),
      myFrameSize(0)
{
}

// The exit callback goes first, as it holds a bare pointer to this object; the reader must have
// stopped before the buffer is freed.
TIVRO_SourceStdin::~TIVRO_SourceStdin()
{
    UT_Exit::removeExitCallback(exitCallback, this);
    stopReader();
}

// May be called twice, from the exit callback and then the destructor: the null myThread makes the
// second call do nothing.
void
TIVRO_SourceStdin::stopReader()
{
    if (!myThread)
        return;
    // A reader blocked in read() could wait for input without end, so it is killed; one that is
    // done only needs the join.
    if (!myReaderDone)
        myThread->killThread();
    myThread->waitThread(1);
    delete myThread;
    myThread = nullptr;
}

void
TIVRO_SourceStdin::exitCallback(void *data)
{
    static_cast<TIVRO_SourceStdin *>(data)->stopReader();
}

// Fills the slots in order until all frames are in or the input ends. myFramesRead counts from 1
// and includes the frame still being filled.
void *
TIVRO_SourceStdin::readerMain(void *data)
{
    TIVRO_SourceStdin *src = static_cast<TIVRO_SourceStdin *>(data);
    std::vector<unsigned char> chunk(size_t(1) << 16);
    src->myFramesRead = 1;
    bool ended = false;
    for (int i = 1; i <= src->myFrameCount && !ended; ++i)
    {
        src->myFramesRead = i;
        // First pixel byte of frame i: for i = 3 and frames of 20000 bytes, 2 * 20016 + 16 =
        // 40048.
        const size_t base = size_t(i - 1) * size_t(src->myFrameSize + theSlotHeader) + theSlotHeader;
        long long got = 0;
        while (got < src->myFrameSize)
        {
            // Capped at what the frame still lacks, so a read never runs into the next frame. A
            // frame of 100000 bytes takes at most 65536 first, then at most 34464.
            const size_t want = size_t(std::min<long long>((long long)chunk.size(), src->myFrameSize - got));
            // Reads into the thread's own chunk without the lock, so a stalled stream does not
            // hold up readImage(); only the memcpy below is locked.
            const ssize_t n = ::read(src->myFd, chunk.data(), want);
            if (n < 0 && errno == EINTR)
                continue;
            // Input that ends inside a frame leaves the part received in place, with zeroes after
            // it.
            if (n <= 0)
            {
                ended = true;
                break;
            }
            std::lock_guard<std::mutex> g(src->myBufferLock);
            std::memcpy(&src->myBuffer[base + size_t(got)], chunk.data(), size_t(n));
            got += n;
        }
        if (got == 0)
            break;
    }
    // The interface thread's poll announces the change.
    src->myReaderDone = true;
    return nullptr;
}

// Checks the flag every 5 ms and returns false once ms have passed. It does not join the thread;
// pollLoading() or stopReader() does.
bool
TIVRO_SourceStdin::waitForReader(int ms)
{
    auto t0 = std::chrono::steady_clock::now();
    while (!myReaderDone)
    {
        if (std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(ms))
            return false;
        UTnap(5);
    }
    return true;
}

// One step of the poll; true when no thread is left. Only a change in the frame count moves the
// viewer's range.
bool
TIVRO_SourceStdin::pollLoading()
{
    const int read = myFramesRead;
    if (myThread && read != myLastNotified)
    {
        // The number of the frame being filled: start 1, step 2 and three frames begun give frame
        // 5.
        if (myViewer)
            myViewer->updateFrameRange(myStart + (read - 1) * myStep);
        myLastNotified = read;
    }
    // Raised on each poll, not only for a new frame, because the current frame can gain rows while
    // the count stays the same.
    ++myVersion;
    if (myThread && myReaderDone)
    {
        myThread->waitThread(1);
        delete myThread;
        myThread = nullptr;
        if (myViewer)
            myViewer->refresh(false);
    }
    return !myThread;
}

// Runs pollLoading() from a timer and starts the next timer itself until loading is over. Without
// a UI manager there is no polling.
void
TIVRO_SourceStdin::startPoll(TIVRO_WindowContext *viewer, std::shared_ptr<TIVRO_SourceStdin> source)
{
    UI_Manager *m = UI_Manager::getManager();
    if (!m)
        return;
    // The weak pointer keeps a pending timer from holding the source alive; once the source is
    // gone the chain simply ends.
    std::weak_ptr<TIVRO_SourceStdin> weak = source;
    m->startTimer(POLL_MS, [viewer, weak] {
        std::shared_ptr<TIVRO_SourceStdin> src = weak.lock();
        if (!src)
            return;
        const bool over = src->pollLoading();
        if (viewer)
            viewer->refresh(false);
        if (!over)
            startPoll(viewer, src);
    });
}

bool
TIVRO_SourceStdin::open(int &, int, double)
{
    return !myBuffer.empty();
}

const TIL_Sequence *
TIVRO_SourceStdin::getSequenceInfo(double)
{
    if (myBuffer.empty())
        return nullptr;
    myInfo.setStart(float(myStart));
    // The length spans frame numbers, not images: 4 frames at step 5 give 3 * 5 + 1 = 16. It is
    // set anew on each call because deleteFrame() changes the count.
    myInfo.setLength((myFrameCount - 1) * myStep + 1);
    myInfo.setStill(myFrameCount == 1);
    return &myInfo;
}

// True only for frames that own a slot: with start 1, step 5 and 4 frames these are 1, 6, 11 and
// 16.
bool
TIVRO_SourceStdin::frameExists(int frame, bool)
{
    const long d = long(frame) - myStart;
    return !myBuffer.empty() && d >= 0 && d <= long(myFrameCount - 1) * myStep && d % myStep == 0;
}

// Moves a frame without a slot to one that has it: mode 1 takes the one before, mode 2 the one
// after, mode 0 the nearest, and frames outside the range go to its ends. In other modes, or
// without a viewer, the frame comes back unchanged.
int
TIVRO_SourceStdin::getSubstituteFrame(int frame) const
{
    const int mode = myViewer ? myViewer->getMissingFrameMode() : 3;
    if (mode < 0 || mode > 2 || myFrameCount < 1)
        return frame;
    const int s = myStart;
    const int last = s + (myFrameCount - 1) * myStep;
    if (frame < s)
        return s;
    if (frame > last)
        return last;
    const int r = (frame - s) % myStep;
    const int down = frame - r;
    if (r == 0)
        return frame;
    if (mode == 1)
        return down;
    if (mode == 2)
        return down + myStep;
    // At step 5 a remainder of 3 goes up and 2 goes down; at step 4 the tie, 2, goes down.
    return r > myStep / 2 ? down + myStep : down;
}

// The clamp is needed because the substitute may be the unchanged frame. With start 1, step 5 and
// 4 frames, frame 8 gives slot 1 and frame 40 gives 7, held to 3.
int
TIVRO_SourceStdin::frameIndex(int frame) const
{
    const int f = getSubstituteFrame(frame);
    return std::clamp((f - myStart) / myStep, 0, std::max(0, myFrameCount - 1));
}

bool
TIVRO_SourceStdin::readImage(PXL_Raster &raster, int frame)
{
    if (myBuffer.empty() || myFrameCount < 1)
        return false;
    const int k = frameIndex(frame);
    if (myStat)
    {
        std::lock_guard<std::mutex> g(myBufferLock);
        return showImageFile(raster);
    }
    raster.initForOverwrite(myWidth, myHeight);
    // Makes sure the raster really holds a whole frame before the memcpy writes into it.
    if (raster.getSize() < size_t(myFrameSize))
        return false;
    std::lock_guard<std::mutex> g(myBufferLock);
    std::memcpy(raster.getPixels(),
                &myBuffer[size_t(k) * size_t(myFrameSize + theSlotHeader) + theSlotHeader],
                size_t(myFrameSize));
    return true;
}

// Goes to the buffer on each call, so a frame still loading shows what has arrived so far.
bool
TIVRO_SourceStdin::getImage(PXL_Raster &raster, int frame)
{
    return readImage(raster, frame);
}

// index counts frame numbers from myStart, not slots: at step 5, index 10 means slot 2. Later
// images move down one step, so what was frame 16 becomes frame 11.
bool
TIVRO_SourceStdin::deleteFrame(int index)
{
    // The buffer must not move under the reader.
    if (myThread || myFrameCount < 1)
        return false;
    const int f = getSubstituteFrame(myStart + index);
    const int k = (f - myStart) / myStep;
    if (k < 0 || k >= myFrameCount)
        return false;
    // myComments runs parallel to the slots, so both must lose the same entry.
    myComments.erase(myComments.begin() + k);
    --myFrameCount;
    std::lock_guard<std::mutex> g(myBufferLock);
    const size_t slot = size_t(myFrameSize + theSlotHeader);
    // The swap frees the memory and leaves the buffer empty, which open(), frameExists() and
    // getSequenceInfo() take as having no frames.
    if (myFrameCount == 0)
        std::vector<unsigned char>().swap(myBuffer);
    else
    {
        // Header and pixels go together, which keeps the remaining slots evenly spaced for the
        // index arithmetic.
        myBuffer.erase(myBuffer.begin() + std::ptrdiff_t(size_t(k) * slot),
                       myBuffer.begin() + std::ptrdiff_t(size_t(k + 1) * slot));
        myBuffer.shrink_to_fit();
    }
    ++myVersion;
    return true;
}

// frameIndex() gives 0 even when no frames are left, so the empty test has to come before the
// lookup.
std::string
TIVRO_SourceStdin::getComment(int frame) const
{
    return myComments.empty() ? std::string() : myComments[size_t(frameIndex(frame))];
}

void
TIVRO_SourceStdin::setComment(const std::string &text, int frame)
{
    if (!myComments.empty())
        myComments[size_t(frameIndex(frame))] = text;
}

bool
TIVRO_SourceStdin::getComment(double time, std::string &text)
{
    if (myComments.empty())
        return false;
    // Time 0 is frame 1, and times round to the nearest frame: at a rate of 30, 0.5 s gives 15 + 1
    // = 16.
    text = getComment(int(std::floor(time * myFrameRate + 0.5)) + 1);
    return true;
}

// Uses the same time rule as the getter; a null text clears the comment.
void
TIVRO_SourceStdin::setComment(const char *text, double time)
{
    setComment(std::string(text ? text : ""), int(std::floor(time * myFrameRate + 0.5)) + 1);
}
