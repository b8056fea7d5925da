// The precacher: the images it counts and loads, its progress, cancel
// and the sequences it skips.

#include "IMGUI_ViewerPrefs.h"
#include "PXL_Raster.h"
#include "TIL_Sequence.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_ImageSource.h"
#include "TIVRO_Playback.h"
#include "TIVRO_Precacher.h"
#include "TIVRO_ViewerManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

// A file-like source of frames first..last with the planes given.
class PlaneSource : public TIVRO_ImageSource
{
public:
    // Each source takes a fresh id from the shared counter, so no two of them share one. By
    // default it is file based at 24 fps.
    PlaneSource(int first, int last, std::vector<std::string> planes, bool file = true,
                float rate = 24)
        : TIVRO_ImageSource(nullptr, theNextSourceId++), myFile(file), myRate(rate)
    {
        myInfo.setStart(float(first));
        // Both ends count: frames 1 to 10 give a length of 10.
        myInfo.setLength(last - first + 1);
        myInfo.setPlanes(planes);
        myInfo.setFrameRate(rate);
        setFrameRate(rate);
    }
    bool open(int &, int, double) override { return true; }
    void close(int) override {}
    const TIL_Sequence *getSequenceInfo(double) override { return &myInfo; }
    const TIL_Sequence *getSequence(double t) override
    {
        const TIL_Sequence *s = TIVRO_ImageSource::getSequence(t);
        // Set after the base call, so mySequence carries this source's rate, 0 included, whatever
        // the base put there.
        mySequence.setFrameRate(myRate);
        return s;
    }
    bool frameExists(int, bool) override { return true; }
    bool readImage(PXL_Raster &r, int frame) override
    {
        // One entry per decode, not per plane, which lets a test tell a real read from a plane
        // found in the cache.
        myReads.push_back(frame);
        r.init(2, 2);
        return true;
    }
    bool isFileBased() const override { return myFile; }
    std::string getSourceName() const override { return "seq"; }
    std::string getFullSourceName() const override { return "seq.*.pic"; }
    std::vector<int> myReads;

private:
    TIL_Sequence myInfo;
    bool myFile;
    float myRate;
};

class Precacher : public testing::Test
{
protected:
    void SetUp() override
    {
        TIVRO_CommandLine::settings() = TIVRO_CommandLine::Settings();
        theFrameRate = 24.0f;
        // The image cache outlives a viewer; frames left by an earlier test would be found there
        // and not read, which would upset the myReads counts.
        IMGUI_ViewerManager::clearImageCache();
        myViewer.reset(new TIVRO_ViewerManager);
        // A time other than 0, so that a run which fails to put it back shows.
        theCurrentTime = 0.25f;
    }
    void TearDown() override
    {
        // The drain function is static and may hold references to a test's locals, so it must not
        // outlast the test.
        TIVRO_Precacher::setDrainFunction(nullptr);
        myViewer.reset();
        IMGUI_ViewerManager::clearImageCache();
    }
    std::shared_ptr<PlaneSource> add(std::shared_ptr<PlaneSource> s)
    {
        // The qualified call picks the base class version even if the viewer class has its own.
        // The source is handed back so the test can look at its reads.
        myViewer->IMGUI_ViewerManager::addSource(s);
        return s;
    }
    std::unique_ptr<TIVRO_ViewerManager> myViewer;
};

} // namespace

TEST_F(Precacher, ProgressOverEveryPlane)
{
    // 10 frames of 3 planes make 30 images and the next source adds 20 of one plane, 50 in all.
    auto a = add(std::make_shared<PlaneSource>(1, 10, std::vector<std::string>{"C", "A", "Pz"}));
    auto b = add(std::make_shared<PlaneSource>(1, 20, std::vector<std::string>{"C"}));
    // not file based: skipped
    auto c = add(std::make_shared<PlaneSource>(1, 5, std::vector<std::string>{"C"}, false));
    std::vector<float> seen;
    std::vector<std::string> texts;
    // Called before each image, so the first progress seen is that of nothing done.
    TIVRO_Precacher::setDrainFunction([&](TIVRO_Precacher &p) {
        seen.push_back(p.getProgress());
        texts.push_back(p.getFileText());
    });
    // The constructor does the whole run; the counts are final when it returns.
    TIVRO_Precacher run(myViewer.get(), nullptr);
    EXPECT_EQ(run.getTotal(), 50);
    EXPECT_EQ(run.getCount(), 50);
    ASSERT_EQ(seen.size(), 50u);
    // before the 26th image 25 of 50 are done
    EXPECT_FLOAT_EQ(seen[25], 0.5f);
    EXPECT_FLOAT_EQ(run.getProgress(), 1.0f);
    // The planes of a frame come one after another before the next frame starts.
    EXPECT_EQ(texts[0], "seq (C) 1");
    EXPECT_EQ(texts[1], "seq (A) 1");
    EXPECT_EQ(texts[2], "seq (Pz) 1");
    // every frame decoded once, the planes from the cache
    EXPECT_EQ(a->myReads.size(), 10u);
    EXPECT_EQ(b->myReads.size(), 20u);
    EXPECT_TRUE(c->myReads.empty());
    EXPECT_FLOAT_EQ(theCurrentTime, 0.25f);
}

TEST_F(Precacher, CancelAndSkippedSequences)
{
    auto a = add(std::make_shared<PlaneSource>(1, 10, std::vector<std::string>{"C", "A"}));
    const long long memSize = IMGUI_ViewerPrefs::getMemSize();
    // Cancels at the first call, before any image is loaded, so the count stays 0.
    TIVRO_Precacher::setDrainFunction([](TIVRO_Precacher &p) { p.cancel(); });
    {
        TIVRO_Precacher run(myViewer.get(), nullptr);
        EXPECT_EQ(run.getCount(), 0);
    }
    EXPECT_TRUE(a->myReads.empty());
    EXPECT_FLOAT_EQ(theCurrentTime, 0.25f);
    EXPECT_EQ(IMGUI_ViewerPrefs::getMemSize(), memSize);

    // A sequence of rate 0 cannot be timed and is skipped; only the one
    // source asked for is cached.
    TIVRO_Precacher::setDrainFunction(nullptr);
    // File based and with frames to load, so only its rate can rule it out.
    auto z = add(std::make_shared<PlaneSource>(1, 4, std::vector<std::string>{"C"}, true, 0.0f));
    {
        TIVRO_Precacher run(myViewer.get(), z.get());
        EXPECT_EQ(run.getTotal(), 0);
    }
    EXPECT_TRUE(z->myReads.empty());
    {
        // 10 frames of 2 planes are 20 images but 10 reads; the cancelled run above added none.
        TIVRO_Precacher run(myViewer.get(), a.get());
        EXPECT_EQ(run.getTotal(), 20);
    }
    EXPECT_EQ(a->myReads.size(), 10u);
    EXPECT_TRUE(z->myReads.empty());
}
