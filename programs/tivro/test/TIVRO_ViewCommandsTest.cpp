// What the view commands and the difference display change in the pixels
// the viewer draws: "setcomp", "setplane", "tivrofit", "tivrohome", and
// the current source compared with the template source.

#include "CMD_Manager.h"
#include "IMGUI_View2D.h"
#include "PXL_Raster.h"
#include "RE_Render.h"
#include "TIL_Sequence.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_Commands.h"
#include "TIVRO_ImageSource.h"
#include "TIVRO_Playback.h"
#include "TIVRO_ViewerManager.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <array>
#include <memory>
#include <sstream>

namespace
{
// Feeds one-frame sources of a single colour to a viewer, then checks what the view shows after
// commands or difference settings change. Pixels come back through a raster rendered by the view,
// zoom from its zoom factor. The fixture resets the shared settings, frame rate, time and image
// cache before each test, because these outlive the viewer. Channels are held as int so that a
// colour can also carry -1, which no byte equals.
typedef std::array<int, 4> Rgba;

// One frame of w x h in one colour.
class PlainSource : public TIVRO_ImageSource
{
public:
    // Each source takes a fresh id from the shared counter, so two sources in one test differ by
    // id although both are named "plain".
    PlainSource(int w, int h, Rgba c) : TIVRO_ImageSource(nullptr, theNextSourceId++), myW(w), myH(h), myColour(c)
    {
        myInfo.setStart(1.0f);
        myInfo.setLength(1);
    }
    bool open(int &, int, double) override { return true; }
    void close(int) override {}
    const TIL_Sequence *getSequenceInfo(double) override { return &myInfo; }
    bool frameExists(int, bool) override { return true; }
    bool isFileBased() const override { return true; }
    bool readImage(PXL_Raster &r, int) override
    {
        r.init(myW, myH);
        // Channels are narrowed to uint8, so a test colour has to stay within 0 to 255.
        for (int y = 0; y < myH; ++y)
            for (int x = 0; x < myW; ++x)
                for (int i = 0; i < 4; ++i)
                    r.getPixel(x, y)[i] = uint8(myColour[size_t(i)]);
        return true;
    }
    std::string getSourceName() const override { return "plain"; }
    std::string getFullSourceName() const override { return "plain"; }

private:
    TIL_Sequence myInfo;
    int myW, myH;
    Rgba myColour;
};

class ViewCommands : public testing::Test
{
protected:
    void SetUp() override
    {
        TIVRO_CommandLine::settings() = TIVRO_CommandLine::Settings();
        theFrameRate = 30.0f;
        theCurrentTime = 0;
        IMGUI_ViewerManager::clearImageCache();
        myViewer.reset(new TIVRO_ViewerManager);
        TIVRO_Commands::installViewerCommands();
    }
    // Runs while myViewer still exists; the fixture's members are destroyed only after TearDown.
    void TearDown() override { IMGUI_ViewerManager::clearImageCache(); }
    void add(std::shared_ptr<TIVRO_ImageSource> s)
    {
        // The qualified name calls the base class's addSource even if the derived class has its
        // own.
        myViewer->IMGUI_ViewerManager::addSource(s);
        myViewer->updateFrameRange(1);
    }
    void run(const char *line)
    {
        std::ostringstream out, err;
        TIVRO_Commands::getCommandManager()->execute(line, false, &out, &err);
        // Any error text fails the test and names the command; normal output is dropped.
        EXPECT_EQ(err.str(), "") << line;
    }
    Rgba shown(int x, int y)
    {
        PXL_Raster out;
        EXPECT_TRUE(myViewer->getView2D()->renderRaster(out));
        // EXPECT_TRUE does not stop the function, so a raster too small for the point yields -1s,
        // which match no expected colour, instead of a read out of bounds.
        if (out.getXres() <= x || out.getYres() <= y)
            return {-1, -1, -1, -1};
        const uint8 *p = out.getPixel(x, y);
        return {p[0], p[1], p[2], p[3]};
    }
    // The view drawn once into an area of w x h.
    void drawInto(int w, int h)
    {
        // The drawn pixels are never read; the call matters for the area size it gives the view.
        // The painter is declared after the image so that it is destroyed first.
        QImage target(w, h, QImage::Format_RGBA8888);
        QPainter p(&target);
        RE_Render r(&p, w, h);
        myViewer->getView2D()->render(&r, 0, 0, short(w), short(h), nullptr);
    }
    float zoom() const { return myViewer->getView2D()->getZoomFactor(); }
    std::unique_ptr<TIVRO_ViewerManager> myViewer;
};

} // namespace

TEST_F(ViewCommands, ComponentAndPlaneShown)
{
    add(std::make_shared<PlainSource>(4, 2, Rgba{10, 20, 30, 40}));
    const struct
    {
        const char *line;
        Rgba pixel;
    } cases[] = {
        {"setcomp -g", {20, 20, 20, 255}}, {"setcomp -r -b", {10, 10, 10, 255}},
        {"setcomp -a", {40, 40, 40, 255}}, {"setcomp", {10, 20, 30, 40}},
        {"setplane A", {40, 40, 40, 255}}, {"setplane C", {10, 20, 30, 40}},
    };
    // The cases share one viewer, so order counts: plain "setcomp" brings back all four components
    // before "setplane" is tried. With "-r -b" the grey expected is red's 10, not blue's 30.
    for (const auto &c : cases)
    {
        run(c.line);
        EXPECT_EQ(shown(3, 1), c.pixel) << c.line;
    }
}

TEST_F(ViewCommands, FitAndHome)
{
    add(std::make_shared<PlainSource>(40, 20, Rgba{90, 90, 90, 255}));
    drawInto(200, 200);
    run("tivrofit");
    // The tighter side decides: 200/40 = 5 against 200/20 = 10.
    EXPECT_FLOAT_EQ(zoom(), 5.0f);
    run("tivrohome");
    EXPECT_FLOAT_EQ(zoom(), 1.0f);
    // The area smaller than the image: home with -e zooms out to show it
    // whole, home without stays 1:1.
    drawInto(20, 20);
    run("tivrohome -e");
    // Here 20/40 = 0.5 is tighter than 20/20 = 1.
    EXPECT_FLOAT_EQ(zoom(), 0.5f);
    run("tivrohome");
    EXPECT_FLOAT_EQ(zoom(), 1.0f);
}

TEST_F(ViewCommands, CurrentComparedWithTheTemplate)
{
    auto red = std::make_shared<PlainSource>(4, 2, Rgba{255, 0, 0, 255});
    auto blue = std::make_shared<PlainSource>(4, 2, Rgba{0, 0, 255, 255});
    add(red);
    add(blue);
    // Red was added first, so index 0 makes it the current source and leaves blue as the template.
    myViewer->setCurrentSourceIndex(0);
    myViewer->setTemplateSource(blue.get());
    myViewer->getDiffDialog().setCurrentDiffMethod(IMGUI_View2D::SPLIT_V);
    myViewer->setDiffEnable(true);
    myViewer->compareChanged(nullptr);
    EXPECT_EQ(shown(0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(shown(0, 1), (Rgba{0, 0, 255, 255}));
    myViewer->getDiffDialog().setCurrentDiffMethod(IMGUI_View2D::SUBTRACT);
    myViewer->getDiffDialog().blendChanged(nullptr);
    // Red minus blue is 255, 0, -255; the negative channel is expected as 0 and alpha as 255. The
    // split showed blue at this same pixel.
    EXPECT_EQ(shown(0, 1), (Rgba{255, 0, 0, 255}));
    // Switched off: the current source alone.
    myViewer->setDiffEnable(false);
    myViewer->compareChanged(nullptr);
    myViewer->setTemplateSource(blue.get());
    // Setting the template again while the comparison is off must not bring blue back.
    EXPECT_EQ(shown(2, 1), (Rgba{255, 0, 0, 255}));
}
