// File sources over real image files: numbering, missing and collapsed
// frames, what an image read brings, names and titles.

#include "PXL_Raster.h"
#include "ProgramRun.h"
#include "TIL_Sequence.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_Playback.h"
#include "TIVRO_SourceFile.h"
#include "TIVRO_ViewerManager.h"
#include "TivroTestFiles.h"

#include "IMG_FileParms.h"

#include "LsanSystemLibraries.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <memory>
#include <string>

namespace
{

std::string
frameName(const progtest::ScratchDir &dir, int frame)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), "img.%04d.png", frame);
    return dir.file(buf);
}

// Stores the frame number as red in the first colour and blue in the second, which is what
// shownFile() reads back.
void
makeFrames(const progtest::ScratchDir &dir, std::initializer_list<int> frames)
{
    for (int f : frames)
    {
        const unsigned char v = static_cast<unsigned char>(f);
        ASSERT_TRUE(tivrotest::writePng(frameName(dir, f), 4, 2, {v, 0, 0, 255}, {0, 0, v, 255}));
    }
}

// Tests own the result alone. SaveViewportImage passes it on to a shared pointer through
// release(), because the viewer shares its sources.
std::unique_ptr<TIVRO_SourceFile>
patternSource(TIVRO_ViewerManager *viewer, const progtest::ScratchDir &dir)
{
    std::unique_ptr<TIVRO_SourceFile> s(new TIVRO_SourceFile(viewer, 0, true));
    s->setPattern(dir.file("img.$F4.png"));
    int token = 0;
    s->open(token, 0, 0.0);
    return s;
}

// The frame number whose file an image at frame holds (its red level).
int
shownFile(TIVRO_SourceFile &s, int frame)
{
    PXL_Raster r;
    // A failed read gives -1, which cannot be mistaken for a red level of 0 to 255.
    if (!s.readImage(r, frame))
        return -1;
    return r.getPixel(0, 0)[0];
}

class SourceFile : public testing::Test
{
protected:
    void SetUp() override
    {
        TIVRO_CommandLine::settings() = TIVRO_CommandLine::Settings();
        theFrameRate = 30.0f;
        theCurrentTime = 0;
    }
    progtest::ScratchDir myDir;
    TIVRO_ViewerManager myViewer;
};

} // namespace

TEST_F(SourceFile, CollapsedAndMissingFrames)
{
    makeFrames(myDir, {1, 2, 4, 5});
    auto s = patternSource(&myViewer, myDir);
    const TIL_Sequence *seq = s->getSequence(0);
    ASSERT_NE(seq, nullptr);
    // The length spans first to last file, 1 to 5, and so counts the gap at 3.
    EXPECT_EQ(seq->getLength(), 5);
    EXPECT_FALSE(s->frameExists(3, false));
    // The gap at 3 is filled by the mode: 1 takes the frame before it (2), 2 the frame after it
    // (4), and 3 gives no image, hence -1.
    myViewer.setMissingFrameMode(1);
    EXPECT_EQ(shownFile(*s, 3), 2);
    myViewer.setMissingFrameMode(2);
    EXPECT_EQ(shownFile(*s, 3), 4);
    myViewer.setMissingFrameMode(3);
    EXPECT_EQ(shownFile(*s, 3), -1);

    // Collapsing closes the gap, so the length drops to 4, frame 3 reads file 4 and frame 4 reads
    // file 5. Mode 3 is still set, yet nothing is missing now.
    s->setCollapseBlack(true);
    seq = s->getSequence(0);
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(seq->getLength(), 4);
    EXPECT_EQ(shownFile(*s, 3), 4);
    EXPECT_EQ(shownFile(*s, 4), 5);
}

// Frames far apart: the kept information grows with the frames asked
// about, not with the span of their numbers.
TEST_F(SourceFile, SparseFrames)
{
    makeFrames(myDir, {1});
    // Written directly, since makeFrames() keeps the number in one byte; 9 marks this file
    // instead. Nine digits still match $F4, whose width is a minimum.
    ASSERT_TRUE(tivrotest::writePng(myDir.file("img.999999999.png"), 4, 2, {9, 0, 0, 255},
                                    {0, 0, 9, 255}));
    auto s = patternSource(&myViewer, myDir);
    const TIL_Sequence *seq = s->getSequence(0);
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(seq->getLength(), 999999999);
    EXPECT_EQ(shownFile(*s, 999999999), 9);
    EXPECT_LE(s->getNumKeptFrames(), 2);
    // getExistingFrames() gives offsets from the first frame, so frames 1 and 999999999 appear as
    // 0 and 999999998.
    EXPECT_EQ(s->getExistingFrames(), (std::vector<int>{0, 999999998}));
}

// Colour comes with its alpha; row 0 of the raster is the file's top row.
TEST_F(SourceFile, ColourReadWithAlpha)
{
    // The first colour fills the upper rows and the second the lower ones. Red stays 200 beside
    // alpha 128, so colour is not multiplied by alpha.
    ASSERT_TRUE(tivrotest::writePng(frameName(myDir, 1), 4, 4, {200, 10, 20, 128},
                                    {5, 6, 250, 255}));
    auto s = patternSource(&myViewer, myDir);
    PXL_Raster r;
    ASSERT_TRUE(s->readImage(r, 1));
    ASSERT_EQ(r.getXres(), 4);
    ASSERT_EQ(r.getYres(), 4);
    EXPECT_EQ(r.getPixel(1, 0)[0], 200);
    EXPECT_EQ(r.getPixel(1, 0)[3], 128);
    EXPECT_EQ(r.getPixel(1, 3)[2], 250);
    EXPECT_EQ(r.getPixel(1, 3)[3], 255);
}

TEST_F(SourceFile, MissingFramesEightToALine)
{
    // Files 1 and 13 leave the eleven frames 2 to 12 missing: eight on the first line, three on
    // the second.
    makeFrames(myDir, {1, 13});
    auto s = patternSource(&myViewer, myDir);
    EXPECT_EQ(s->getMissingFramesText(),
              "\n\nMissing Frames:\n  2  3  4  5  6  7  8  9\n  10  11  12");
    progtest::ScratchDir full;
    makeFrames(full, {1, 2});
    EXPECT_EQ(patternSource(&myViewer, full)->getMissingFramesText(), "");
}

TEST_F(SourceFile, NamesAndTitles)
{
    // Names are worked out from the pattern alone, so neither a viewer nor files on disk are
    // needed.
    TIVRO_SourceFile s(nullptr, 0, true);
    s.setPattern("render/img.$F4.pic");
    EXPECT_EQ(s.getPattern(), "render/img.*.pic");
    EXPECT_EQ(s.getSourceName(), "img.$F4.pic");
    EXPECT_EQ(s.getFullPattern(), "render/img.$F4.pic");

    // A prefix ending in a slash gives no file name before the frame number, so the last directory
    // is kept if another path precedes it: /data/shots/ gives shots/$F.pic. A lone shots/ is
    // dropped.
    const struct
    {
        const char *prefix;
        const char *base;
    } parts[] = {{"/data/shots/", "shots/$F.pic"}, {"shots/", "$F.pic"}, {"shots/img.", "img.$F.pic"}};
    for (const auto &p : parts)
    {
        TIVRO_SourceFile t(nullptr, 0, true);
        t.setPatternParts(p.prefix, ".pic");
        EXPECT_EQ(t.getSourceName(), p.base) << p.prefix;
    }
}

TEST_F(SourceFile, ListForm)
{
    makeFrames(myDir, {1, 2, 3, 4, 5});
    TIVRO_SourceFile empty(&myViewer, 0, false);
    int token = 0;
    EXPECT_FALSE(empty.open(token, 0, 0.0));
    TIVRO_SourceFile list(&myViewer, 0, false);
    for (int f = 1; f <= 5; ++f)
        list.addFile(frameName(myDir, f), 1, 5);
    EXPECT_TRUE(list.open(token, 0, 0.0));
    EXPECT_EQ(list.getSequence(0)->getLength(), 5);
    // Asked beyond its ends, the list shows its first or last file.
    EXPECT_TRUE(list.open(token, 0, 8 / 30.0));
    // 8/30 s is frame 9, past the five files, so the last one is opened; -1/30 s is frame 0 and
    // opens the first. For a list, getPattern() is the path of the opened file.
    EXPECT_EQ(list.getPattern(), frameName(myDir, 5));
    EXPECT_TRUE(list.open(token, 0, -1 / 30.0));
    EXPECT_EQ(list.getPattern(), frameName(myDir, 1));
}

// Blocking moves the existing frames to the frames their keys stand on:
// a key at t is on frame floor(t x rate + 0.5) + 1.
TEST_F(SourceFile, BlockingKeysToFrames)
{
    makeFrames(myDir, {3, 4});
    auto s = patternSource(&myViewer, myDir);
    // Two files need two keys, so a single key is refused.
    EXPECT_FALSE(s->applyBlocking({0.0f}));
    // Changed after the source was opened, to show that blocking uses the rate in force when it is
    // called.
    theFrameRate = 24.0f;
    // Frames 3 and 10 at 24 per second.
    ASSERT_TRUE(s->applyBlocking({2.0f / 24, 9.0f / 24}));
    // The keys give floor(2.5) + 1 = 3 and floor(9.5) + 1 = 10. As offsets from the first frame,
    // 3, these are 0 and 7.
    EXPECT_EQ(s->getExistingFrames(), (std::vector<int>{0, 7}));
}

TEST_F(SourceFile, Titles)
{
    TIVRO_SourceFile s(nullptr, 0, true);
    s.setPattern("/a/b/img.0001.pic");
    EXPECT_EQ(TIVRO_ViewerManager::titleFor(&s), "Tivro - /a/b/img.*.pic");
    EXPECT_EQ(TIVRO_ViewerManager::titleFor(nullptr), "Tivro");
}

// A window one pixel wide or high has no span to divide by.
TEST(TIVRO_ImageSource, WindowFractions)
{
    // The position is divided by the width less one: 5 / (11 - 1) = 0.5. Widths 1 and 0 give 0.
    EXPECT_DOUBLE_EQ(TIVRO_ImageSource::windowFraction(5, 11), 0.5);
    EXPECT_DOUBLE_EQ(TIVRO_ImageSource::windowFraction(0, 1), 0.0);
    EXPECT_DOUBLE_EQ(TIVRO_ImageSource::windowFraction(0, 0), 0.0);
}

TEST_F(SourceFile, NoImagesInTheMenu)
{
    myViewer.updateSequenceMenu();
    ASSERT_EQ(myViewer.getSequenceMenu().entries(), 1);
    EXPECT_EQ(myViewer.getSequenceMenu()(0), "(No images)");
}

// The view written to a file replaces it only when all of it is written.
TEST_F(SourceFile, SaveViewportImage)
{
    ASSERT_TRUE(tivrotest::writePng(frameName(myDir, 1), 6, 4, {250, 0, 0, 255}, {0, 0, 250, 255}));
    std::shared_ptr<TIVRO_SourceFile> s(patternSource(&myViewer, myDir).release());
    myViewer.IMGUI_ViewerManager::addSource(s);
    const std::string out = myDir.file("view.png");
    // An older file stands at the target, so the save has to replace it and not merely create it.
    progtest::writeFile(out, "old");
    ASSERT_TRUE(myViewer.saveViewportImage(out.c_str()));
    IMG_FileParms parms;
    parms.setDataType(IMG_UCHAR);
    std::unique_ptr<IMG_File> in(IMG_File::open(out.c_str(), &parms));
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(in->getStat().getXres(), 6u);
    std::vector<unsigned char> row(size_t(in->getStat().bytesPerScanline()));
    ASSERT_TRUE(in->read(0, row.data()));
    EXPECT_EQ(row[0], 250);
    // Row 3 is the bottom row, blue in the source, and byte 2 is the blue of its first pixel.
    // Together with red in row 0 this proves that the view is not written upside down.
    ASSERT_TRUE(in->read(3, row.data()));
    EXPECT_EQ(row[2], 250);
    in->close();

    testing::internal::CaptureStderr();
    EXPECT_FALSE(myViewer.saveViewportImage(myDir.file("no/such/dir/view.png").c_str()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("tivro: cannot write"), std::string::npos);
    int files = 0;
    // Counts names beginning with a dot in the scratch directory; neither the save that worked nor
    // the one that failed may leave such a file.
    for (const auto &e : std::filesystem::directory_iterator(myDir.path()))
        files += e.path().filename().string()[0] == '.';
    EXPECT_EQ(files, 0);
}
