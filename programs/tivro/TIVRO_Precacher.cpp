/*
 * Steps the shared playback time through the frames of a window's file-based sources and reads
 * each plane's image, so that the image cache fills. The constructor builds the dialog and then
 * calls run, which lists the sources, lifts the memory limit, loads, and finally puts the time and
 * the limit back. Events are handled in drain before each image; a cancel there only sets a flag,
 * which the loops test.
 */
#include "TIVRO_Precacher.h"
#include "TIVRO_InterfaceFile.h"

#include "IMGUI_View2D.h"
#include "IMGUI_ViewerPrefs.h"
#include "PXL_Raster.h"
#include "SI_ProgressMeter.h"
#include "TIL_Plane.h"
#include "TIL_Sequence.h"
#include "TIVRO_ImageSource.h"
#include "TIVRO_Playback.h"
#include "TIVRO_SourceFile.h"
#include "IMGUI_ViewerManager.h"
#include "TIVRO_WindowContext.h"
#include "UI_Manager.h"
#include "UI_TriggerButton.h"
#include "UI_Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

const char *const TIVRO_Precacher::theUIFile = "tivro9.0.653/TIVRO_Precacher.ui";

namespace
{
// One source to load, with the frame range and rate its sequence had at time 0. The pointer is not
// owned.
struct tivro_SourceInfo
{
    TIVRO_ImageSource *mySource;
    int myFirst;
    int myLast;
    float myRate;
};

TIVRO_Precacher::DrainFn &
drainFunction()
{
    // Created on first use and not destroyed at exit. It is empty until setDrainFunction fills it,
    // and drain tests for that.
    static TIVRO_Precacher::DrainFn *fn = new TIVRO_Precacher::DrainFn;
    return *fn;
}

int
nearest(double x)
{
    return int(std::floor(x + 0.5));
}
} // namespace

TIVRO_Precacher::TIVRO_Precacher(TIVRO_WindowContext *viewer, TIVRO_ImageSource *source)
    : AP_Interface("TIVRO_Precacher"), myOpen(0.0), myCancel(0.0), myFile(""), myProgress(0.0),
      myWindow(nullptr), myTotal(0), myCount(0), myCancelled(false)
{
    // Must come before run, which reports through the values bound here. With a null viewer only
    // the dialog is set up.
    initApplication(UI_Manager::getManager(), 0, nullptr);
    if (viewer)
        run(viewer, source);
}

TIVRO_Precacher::~TIVRO_Precacher()
{
    if (UI_Manager *m = UI_Manager::getManager())
        if (myWindow)
            m->deleteWindow(myWindow);
}

void
TIVRO_Precacher::setDrainFunction(DrainFn fn)
{
    drainFunction() = std::move(fn);
}

void
TIVRO_Precacher::initApplication(UI_Manager *uims, int, const char **)
{
    bindValue("open.val", &myOpen);
    bindValue("cancel.val", &myCancel);
    bindValue("file.val", &myFile);
    bindValue("progress.val", &myProgress);
    // If the load fails the run still takes place, but with no window and no cancel interest.
    if (!TIVRO_InterfaceFile::load(*this, theUIFile, uims))
        return;
    myCancel.addInterest(this, [this](UI_Value *) { myCancelled = true; });
    if (uims)
    {
        myWindow = uims->getWindow("Precache.win");
        myWindow->setTitle("Precache");
        myWindow->setMargin(0.08);
        myWindow->setSpacing(0.06);
        myWindow->setPosition(0.5, 0.5);
        SI_ProgressMeter *meter = new SI_ProgressMeter(&myProgress, &myFile);
        myWindow->appendChild(meter);
        UI_TriggerButton *b = new UI_TriggerButton("Cancel", UI_TriggerButton::MOMENTARY);
        b->setValue(&myCancel);
        myWindow->appendChild(b);
        // Added only once myWindow is set, so the callback can use it without a test.
        myOpen.addInterest(this, [this](UI_Value *v) {
            if (v->getInt())
                myWindow->open();
            else
                myWindow->close();
        });
    }
    myOpen.setValue(1.0);
    myOpen.changed();
}

void
TIVRO_Precacher::drain()
{
    if (UI_Manager *m = UI_Manager::getManager())
        m->processEvents();
    if (drainFunction())
        drainFunction()(*this);
}

void
TIVRO_Precacher::run(TIVRO_WindowContext *viewer, TIVRO_ImageSource *only)
{
    TIVRO_Playback *bar = viewer->getPlaybar();
    // The loop drives the clock shared by all windows, so the time is kept for the end.
    const float savedTime = bar->getCurrentTime();
    // The cache may grow to the memory size the user gave, not past it.
    const size_t limit = size_t(IMGUI_ViewerPrefs::getMemSize()) * 1024;

    viewer->loadBackground();
    std::vector<TIVRO_ImageSource *> sources;
    for (int i = 0; i < viewer->manager().getNumSources(); ++i)
        if (TIVRO_ImageSource *s = dynamic_cast<TIVRO_ImageSource *>(viewer->manager().getSource(i)))
            sources.push_back(s);
    if (TIVRO_SourceFile *bg = viewer->backgroundSource())
        sources.push_back(bg);
    std::vector<tivro_SourceInfo> infos;
    for (TIVRO_ImageSource *s : sources)
    {
        if (!s->isFileBased() || (only && s != only))
            continue;
        // A source with no sequence at time 0 keeps these values: it gets one pass, at frame 0,
        // and adds nothing to the total.
        tivro_SourceInfo info{s, 0, 0, 30.0f};
        if (const TIL_Sequence *seq = s->getSequence(0))
        {
            info.myFirst = nearest(seq->getStart());
            info.myLast = nearest(seq->getStart() + seq->getLength() - 1);
            info.myRate = seq->getFrameRate();
            // A sequence without a rate cannot be timed: skipped.
            if (!(info.myRate > 0) || !std::isfinite(info.myRate))
                continue;
            // Counts images, not frames: 2 planes over 10 frames add 20. Sources that turn out to
            // need no caching are counted here but never loaded, so the meter can end below 1.
            myTotal += seq->getNumPlanes() * seq->getLength();
        }
        infos.push_back(info);
    }

    // The limit is off while the cache fills; the byte check after each frame takes its place.
    const bool limited = IMGUI_ViewerPrefs::getLimitMem();
    if (limited)
        IMGUI_ViewerPrefs::setLimitMem(false);
    bool stop = false;
    for (const tivro_SourceInfo &info : infos)
    {
        for (int f = info.myFirst; !stop && f <= info.myLast; ++f)
        {
            // Uses the source's own rate: frame 25 at 24 is time 1, which a bar running at 30
            // shows as frame 31.
            const float t = float((f - 1) / info.myRate);
            bar->setCurrentTime(t);
            TIVRO_ImageSource *src = info.mySource;
            // Asked again at this time, since the planes may differ from those at time 0.
            const TIL_Sequence *seq = src->getSequence(t);
            if (seq && src->isCachingNeeded())
            {
                const std::vector<std::string> planes = seq->getPlanes();
                for (const std::string &plane : planes)
                {
                    char text[1024];
                    std::snprintf(text, sizeof(text), "%s (%s) %d", src->getSourceName().c_str(),
                                  plane.c_str(), f);
                    myFile.setValue(text);
                    myFile.changed();
                    // Runs before the read, so the name can appear first and a cancel spares this
                    // image.
                    drain();
                    // Leaves only the plane loop; the test below it then ends the frame and source
                    // loops.
                    if (myCancelled)
                        break;
                    // The images of every plane come from the one decoded
                    // frame the cache keeps.
                    PXL_Raster image;
                    src->getImage(image, f);
                    ++myCount;
                    // max avoids dividing by a zero total, and min holds the meter at 1 if more
                    // images are read than were counted.
                    myProgress.setValue(std::min(1.0, double(myCount) / std::max(1, myTotal)));
                    myProgress.changed();
                }
            }
            // Tested after a whole frame, so the cache can end somewhat above the limit. A limit
            // of 0 means no stop on size.
            if ((limit && IMGUI_ViewerManager::theImageCache.getBytes() >= limit) || myCancelled)
                stop = true;
        }
        if (stop)
            break;
    }
    bar->setCurrentTime(savedTime);
    if (!myCancelled)
    {
        const int factor = IMGUI_ViewerPrefs::theHardwareLUT && IMGUI_ViewerPrefs::theHardwareAccel ? 1 : 2;
        // The size is in kilobytes: a cache of 512000 gives 513024 with factor 1 and 1025024 with
        // factor 2. A cancelled run keeps the old setting.
        IMGUI_ViewerPrefs::setMemSize(
            1024 + (long long)(IMGUI_ViewerManager::theImageCache.getBytes() / 1024) * factor);
    }
    // Comes after the new size is set, so the limit does not return with the old one.
    if (limited)
        IMGUI_ViewerPrefs::setLimitMem(true);
    myOpen.setValue(0.0);
    myOpen.changed();
    if (UI_Manager *m = UI_Manager::getManager())
        m->processEvents();
}
