// Raw frames on standard input: sizes and their limits, frames as they
// arrive, the frame numbering with a start and a step, deleting frames.

#include "IMG_File.h"
#include "IMG_FileParms.h"
#include "IMG_Stat.h"
#include "PXL_Raster.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_Hotkeys.h"
#include "TIVRO_Playback.h"
#include "TIVRO_SourceStdin.h"
#include "TIVRO_ViewerManager.h"
#include "UI_Value.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Settings, frame rate and current time are globals that outlive a test, so SetUp puts them back
// each time. SizesAndLimits, for one, lowers the memory limit and CommentsByTime moves the current
// time.
class StdinTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TIVRO_CommandLine::settings() = TIVRO_CommandLine::Settings();
        theFrameRate = 30.0f;
        theCurrentTime = 0;
        myViewer.reset(new TIVRO_ViewerManager);
    }
    // A source reading what feed writes into a pipe (closed afterwards).
    std::shared_ptr<TIVRO_SourceStdin> pipeSource(int count, int w, int h, int start, int step,
                                                  const std::vector<unsigned char> &feed)
    {
        // A second call in one test must come after joining myWriter and closing myReadEnd. Both
        // members are assigned again here, and assigning to a std::thread that is still joinable
        // terminates the program.
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        // Feeding from a second thread lets a feed larger than the pipe's capacity block in write
        // while the source reads. The thread takes its own copy of feed, so the caller's vector
        // may go away. Closing the write end gives the reader its end of file, also after a failed
        // write.
        myWriter = std::thread([fd = fds[1], feed] {
            size_t sent = 0;
            while (sent < feed.size())
            {
                const ssize_t n = ::write(fd, feed.data() + sent, feed.size() - sent);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
            ::close(fd);
        });
        // The fixture keeps the read end and closes it in TearDown, after the test body has let go
        // of its source.
        myReadEnd = fds[0];
        return TIVRO_SourceStdin::create(myViewer.get(), count, w, h, start, step, fds[0]);
    }
    void TearDown() override
    {
        // The writer is joined before the read end closes, because writing to a pipe without a
        // reader raises SIGPIPE. The joinable check covers tests that never called pipeSource.
        if (myWriter.joinable())
            myWriter.join();
        if (myReadEnd >= 0)
            ::close(myReadEnd);
    }
    std::unique_ptr<TIVRO_ViewerManager> myViewer;
    std::thread myWriter;
    int myReadEnd = -1;
};

// n pixels of one colour.
std::vector<unsigned char>
pixels(size_t n, std::vector<unsigned char> rgba)
{
    std::vector<unsigned char> out;
    // Four bytes per pixel are reserved, so rgba is expected to hold four values.
    out.reserve(n * 4);
    for (size_t i = 0; i < n; ++i)
        out.insert(out.end(), rgba.begin(), rgba.end());
    return out;
}

} // namespace

TEST_F(StdinTest, TwoAndAHalfFramesOf640x480)
{
    const size_t frame = 640 * 480;
    std::string why;
    // A frame takes 640 x 480 x 4 = 1228800 bytes of pixels, and 16 more are counted for each
    // frame, 3686448 in all.
    EXPECT_EQ(TIVRO_SourceStdin::bufferBytes(3, 640, 480, why), 3 * (1228800 + 16));
    std::vector<unsigned char> feed = pixels(frame, {255, 0, 0, 255});
    const std::vector<unsigned char> blue = pixels(frame, {0, 0, 255, 255});
    feed.insert(feed.end(), blue.begin(), blue.end());
    // 153600 pixels fill rows 0 to 239 of the third frame.
    const std::vector<unsigned char> half = pixels(frame / 2, {0, 255, 0, 255});
    feed.insert(feed.end(), half.begin(), half.end());
    auto src = pipeSource(3, 640, 480, 1, 1, feed);
    ASSERT_TRUE(src);
    ASSERT_TRUE(src->waitForReader(10000));
    // A frame that arrived in part counts as read.
    EXPECT_EQ(src->getFramesRead(), 3);
    EXPECT_TRUE(src->pollLoading());
    const TIL_Sequence *seq = src->getSequenceInfo(0);
    ASSERT_TRUE(seq);
    EXPECT_EQ(seq->getLength(), 3);
    EXPECT_FALSE(seq->isStill());
    PXL_Raster r;
    ASSERT_TRUE(src->getImage(r, 1));
    ASSERT_EQ(r.getXres(), 640);
    EXPECT_EQ(r.getPixel(0, 0)[0], 255);
    ASSERT_TRUE(src->getImage(r, 2));
    // The far corner is sampled to show that the whole second frame landed at the right offset.
    EXPECT_EQ(r.getPixel(639, 479)[2], 255);
    ASSERT_TRUE(src->getImage(r, 3));
    EXPECT_EQ(r.getPixel(639, 239)[1], 255);
    // The lower half never came: transparent black.
    const unsigned char *p = r.getPixel(0, 240);
    // The bytes add up as int, so the sum is 0 just when all four are 0.
    EXPECT_EQ(p[0] + p[1] + p[2] + p[3], 0);
}

TEST_F(StdinTest, SizesAndLimits)
{
    std::string why;
    // A refusal is a negative result, with the reason left in why.
    EXPECT_LT(TIVRO_SourceStdin::bufferBytes(0, 640, 480, why), 0);
    EXPECT_LT(TIVRO_SourceStdin::bufferBytes(3, 1, 480, why), 0);
    EXPECT_LT(TIVRO_SourceStdin::bufferBytes(3, 32769, 2, why), 0);
    // Sizes whose int products overflow are refused, not wrapped.
    EXPECT_LT(TIVRO_SourceStdin::bufferBytes(2000000000, 32768, 32768, why), 0);
    EXPECT_NE(why.find("2000000000 frames of 32768 x 32768"), std::string::npos) << why;
    // The setting counts units of 1024 bytes despite its name: 1024 here is the 1048576 bytes of
    // the message, below the 3686448 that three frames need.
    TIVRO_CommandLine::settings().memoryBytes = 1024; // -m 1
    EXPECT_LT(TIVRO_SourceStdin::bufferBytes(3, 640, 480, why), 0);
    EXPECT_NE(why.find("memory limit of 1048576 bytes"), std::string::npos) << why;
    EXPECT_FALSE(TIVRO_SourceStdin::create(myViewer.get(), 3, 640, 480, 1, 1, -1));
    // With the limit switched off the same size passes, although memoryBytes is still 1024.
    TIVRO_CommandLine::settings().limitMemory = false;
    EXPECT_EQ(TIVRO_SourceStdin::bufferBytes(3, 640, 480, why), 3 * (1228800 + 16));
}

TEST_F(StdinTest, OneFrameIsStill)
{
    // An empty feed ends the reader at once. The length of 1 comes from the count asked for, not
    // from data received.
    auto src = pipeSource(1, 640, 480, 1, 1, {});
    ASSERT_TRUE(src);
    ASSERT_TRUE(src->waitForReader(5000));
    EXPECT_TRUE(src->getSequenceInfo(0)->isStill());
    EXPECT_EQ(src->getSequenceInfo(0)->getLength(), 1);
}

TEST_F(StdinTest, StartAndStep)
{
    // Start 10 and step 2 number the three frames 10, 12 and 14. They exist by number even though
    // no pixel data was sent.
    auto src = pipeSource(3, 4, 4, 10, 2, {});
    ASSERT_TRUE(src);
    ASSERT_TRUE(src->waitForReader(5000));
    EXPECT_TRUE(src->frameExists(10, true));
    EXPECT_TRUE(src->frameExists(12, true));
    EXPECT_TRUE(src->frameExists(14, true));
    EXPECT_FALSE(src->frameExists(11, true));
    EXPECT_FALSE(src->frameExists(16, true));
    // Frame 11 lies between 10 and 12: modes 0 and 1 give 10, mode 2 gives 12, and mode 3 hands
    // the number back unchanged. Past the end, 20 becomes the last frame 14 except in mode 3;
    // before the start, 3 becomes 10.
    struct Case
    {
        int mode, frame, shown;
    } cases[] = {
        {1, 11, 10}, {2, 11, 12}, {0, 11, 10}, {3, 11, 11},
        {0, 20, 14}, {1, 20, 14}, {2, 20, 14}, {3, 20, 20}, {0, 3, 10},
    };
    for (const Case &c : cases)
    {
        myViewer->setMissingFrameMode(c.mode);
        EXPECT_EQ(src->getSubstituteFrame(c.frame), c.shown) << c.mode << " " << c.frame;
    }
    // The length spans frame numbers, 14 - 10 + 1 = 5, rather than counting the three frames held.
    EXPECT_EQ(src->getSequenceInfo(0)->getLength(), 5);
}

TEST_F(StdinTest, DeletingTheMiddleFrame)
{
    // The red value 1, 2 or 3 marks each frame, so the test can tell which one is left at a
    // number.
    std::vector<unsigned char> feed = pixels(16, {1, 0, 0, 255});
    for (unsigned char v : {2, 3})
    {
        const std::vector<unsigned char> f = pixels(16, {v, 0, 0, 255});
        feed.insert(feed.end(), f.begin(), f.end());
    }
    auto src = pipeSource(3, 4, 4, 1, 1, feed);
    ASSERT_TRUE(src);
    ASSERT_TRUE(src->waitForReader(5000));
    // Refused until the poll has seen the reader end.
    EXPECT_FALSE(src->deleteFrame(1));
    ASSERT_TRUE(src->pollLoading());
    src->setComment(std::string("third"), 3);
    ASSERT_TRUE(src->deleteFrame(1));
    EXPECT_EQ(src->getFrameCount(), 2);
    PXL_Raster r;
    // Deleting closes the gap in the numbering: the old frame 3 now answers to 2, and its comment
    // has moved with it.
    ASSERT_TRUE(src->getImage(r, 2));
    EXPECT_EQ(r.getPixel(0, 0)[0], 3);
    EXPECT_EQ(src->getComment(2), "third");
}

TEST_F(StdinTest, PollFollowsTheFrameBeingRead)
{
    // Two whole frames of 8 x 8 at 10, 12, the third never sent.
    std::vector<unsigned char> feed = pixels(128, {9, 9, 9, 255});
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // These 512 bytes fit in the pipe, so no writer thread is needed. The write end stays open to
    // keep the reader waiting for the third frame.
    ASSERT_EQ(::write(fds[1], feed.data(), feed.size()), ssize_t(feed.size()));
    auto src = TIVRO_SourceStdin::create(myViewer.get(), 3, 8, 8, 10, 2, fds[0]);
    ASSERT_TRUE(src);
    // The qualified name calls the base class's addSource directly, without virtual dispatch.
    myViewer->IMGUI_ViewerManager::addSource(src);
    // The count reaches 3 while the third frame is still being waited for, so it includes the
    // frame in progress. The loop gives the reader thread about five seconds.
    for (int i = 0; i < 500 && src->getFramesRead() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(src->getFramesRead(), 3);
    // While reading goes on the poll returns false and moves the playbar to the frame being read:
    // 10 + 2 x 2 = 14.
    EXPECT_FALSE(src->pollLoading());
    EXPECT_EQ(int(std::floor(myViewer->getPlaybar()->getCurrentFrame() + 0.5)), 14);
    ::close(fds[1]);
    // The reader can end now that the write end is closed; before that it was still waiting for
    // bytes.
    ASSERT_TRUE(src->waitForReader(5000));
    EXPECT_TRUE(src->pollLoading());
    ::close(fds[0]);
}

#include "ProgramRun.h"
#include "TivroTestFiles.h"

TEST_F(StdinTest, WithoutCountsTheStreamIsOneImageFile)
{
    progtest::ScratchDir dir;
    ASSERT_TRUE(tivrotest::writePng(dir.file("a.png"), 6, 4, {255, 0, 0, 255}, {0, 0, 255, 255}));
    const std::string png = progtest::readFile(dir.file("a.png"));
    // A count of 0 selects the image file path, and the sizes of -1 are not used as dimensions:
    // the raster comes out 6 x 4, as in the PNG.
    auto src = pipeSource(0, -1, -1, 7, 1, std::vector<unsigned char>(png.begin(), png.end()));
    ASSERT_TRUE(src);
    // No waitForReader is needed here, as the image is already loaded when create returns.
    EXPECT_TRUE(src->pollLoading());
    const TIL_Sequence *seq = src->getSequenceInfo(0);
    ASSERT_TRUE(seq);
    EXPECT_TRUE(seq->isStill());
    EXPECT_EQ(seq->getLength(), 1);
    EXPECT_EQ(seq->getStart(), 7.0f);
    PXL_Raster r;
    ASSERT_TRUE(src->getImage(r, 7));
    ASSERT_EQ(r.getXres(), 6);
    ASSERT_EQ(r.getYres(), 4);
    EXPECT_EQ(r.getPixel(0, 0)[0], 255);
    EXPECT_EQ(r.getPixel(5, 3)[2], 255);
    // Not an image: no source.
    myWriter.join();
    ::close(myReadEnd);
    testing::internal::CaptureStderr();
    // The count of 0 decides even when a valid-looking 2 x 2 size is given: the four bytes are
    // tried as an image and refused.
    EXPECT_FALSE(pipeSource(0, 2, 2, 1, 1, {'n', 'o', 'p', 'e'}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("stdin: not an image"), std::string::npos);
}

// The copy of an image stream has no name while it is read, so a signal
// that stops the viewer then leaves no file behind.
TEST_F(StdinTest, ImageCopyHasNoNameWhileItIsRead)
{
    progtest::ScratchDir tmp;
    const char *was = std::getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer getenv returned. Later, was
    // serves just to tell unset from set.
    const std::string old = was ? was : "";
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::shared_ptr<TIVRO_SourceStdin> src;
    // For an image stream create does not return until the input ends, so it runs on its own
    // thread while this one writes. src may be looked at only after the join.
    std::thread reader([&] { src = TIVRO_SourceStdin::create(myViewer.get(), 0, 0, 0, 1, 1, fds[0]); });
    // A write past the pipe's capacity returns only once the viewer copies.
    const std::vector<char> block(size_t(1) << 20, '\0');
    size_t sent = 0;
    while (sent < block.size())
    {
        const ssize_t n = ::write(fds[1], block.data() + sent, block.size() - sent);
        ASSERT_GT(n, 0);
        sent += size_t(n);
    }
    // The directory is listed while the write end is open, so create is still in the middle of its
    // copy.
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(tmp.path()))
        names.push_back(e.path().filename().string());
    ::close(fds[1]);
    testing::internal::CaptureStderr();
    reader.join();
    testing::internal::GetCapturedStderr();
    ::close(fds[0]);
    // The environment belongs to the whole process, so later tests would otherwise inherit the
    // scratch directory. An unset variable is unset again rather than left empty.
    if (was)
        ::setenv("TMPDIR", old.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    // The streamed names[0] is evaluated only when the check fails, and then names has an entry.
    EXPECT_TRUE(names.empty()) << names[0];
    EXPECT_FALSE(src);
}

// "Add Comment" on frames from standard input shows the frame's comment
// and Apply keeps the text at the frame shown.
TEST_F(StdinTest, CommentsByTime)
{
    auto src = pipeSource(3, 4, 4, 1, 1, pixels(48, {1, 2, 3, 255}));
    ASSERT_TRUE(src);
    ASSERT_TRUE(src->waitForReader(30000));
    myViewer->IMGUI_ViewerManager::addSource(src);
    myViewer->setCurrentSourceIndex(0);
    src->setComment(std::string("second frame"), 2);
    std::string text;
    // At 30 frames per second, time 1/30 is one frame after the start, which is frame 2.
    ASSERT_TRUE(src->getComment(1.0 / 30, text));
    EXPECT_EQ(text, "second frame");
    theCurrentTime = 1.0f / 30.0f;
    UI_Value *add = myViewer->getValueSymbol("addcomment.val");
    UI_Value *apply = myViewer->getValueSymbol("applycomment.val");
    ASSERT_TRUE(add && apply);
    // The hotkey looks up the frame at theCurrentTime, raises the add value and fills the text
    // field with that frame's comment.
    EXPECT_TRUE(TIVRO_Hotkeys::handleKeypress(myViewer.get(), "tivro.addcomment"));
    EXPECT_EQ(add->getInt(), 1);
    EXPECT_EQ(myViewer->getCommentText().getString(), "second frame");
    myViewer->getCommentText().setValue("looked at");
    // Setting the value alone is not relied on; changed() follows it to set off the apply. Frames
    // 1 and 3 are checked afterwards to show that just frame 2 was written.
    apply->setValue(1.0);
    apply->changed();
    EXPECT_EQ(src->getComment(2), "looked at");
    EXPECT_EQ(src->getComment(1), "");
    EXPECT_EQ(src->getComment(3), "");
}

// An image stream keeps its data: a float colour plane stays float in the
// sequence and shows clamped and rounded as 8-bit pixels.
TEST_F(StdinTest, ImageStreamKeepsItsDataType)
{
    progtest::ScratchDir dir;
    const std::string path = dir.file("f.tif");
    {
        // The block destroys the writer before the file is read back, and close is checked so that
        // a failed write shows up here.
        IMG_Stat stat(3, 2, IMG_FLOAT, IMG_RGBA);
        IMG_FileParms parms;
        parms.setDataType(IMG_FLOAT);
        std::unique_ptr<IMG_File> out(IMG_File::create(path.c_str(), stat, &parms));
        ASSERT_TRUE(out);
        // Three RGBA pixels, with 2.0 and -1.0 outside the displayable range to exercise the
        // clamping.
        const std::vector<float> row = {0.5f, 2.0f, -1.0f, 1.0f, 0.25f, 0.75f, 0.0f, 1.0f, 0.1f, 0.2f, 0.3f, 0.4f};
        for (int y = 0; y < 2; ++y)
            ASSERT_TRUE(out->write(y, row.data()));
        ASSERT_TRUE(out->close());
    }
    const std::string tif = progtest::readFile(path);
    auto src = pipeSource(0, -1, -1, 1, 1, std::vector<unsigned char>(tif.begin(), tif.end()));
    ASSERT_TRUE(src);
    const TIL_Sequence *seq = src->getSequenceInfo(0);
    ASSERT_TRUE(seq);
    ASSERT_EQ(seq->getNumPlanes(), 1);
    EXPECT_EQ(const_cast<TIL_Sequence *>(seq)->getPlane(0)->getFormat(), 3);
    PXL_Raster r;
    ASSERT_TRUE(src->getImage(r, 1));
    ASSERT_EQ(r.getXres(), 3);
    // v clamped to 0..1, then v x 255 + 0.5 truncated.
    const unsigned char want[] = {128, 255, 0, 255, 64, 191, 0, 255, 26, 51, 77, 102};
    for (int x = 0; x < 3; ++x)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(r.getPixel(x, 1)[c], want[x * 4 + c]) << x << " " << c;
}
