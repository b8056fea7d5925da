/*
 * Holds one viewer's sources with the index of the current one, and mirrors the state of the bars
 * around its view. A change to the source list first adjusts the index and then calls
 * sourcesChanged, so an override sees both in step. Bar state flows two ways: a held unstow value
 * calls barOpenedClosed, while setLayout pushes states out to feels, bar values and unstow values,
 * both through showBar. The list of managers and the image cache are shared by the process and are
 * left alone once they are gone at exit.
 */
#include "IMGUI_ViewerManager.h"

#include "IMGUI_Histogram.h"
#include "IMGUI_View2D.h"
#include "TIL_ImageSource.h"
#include "UI_Feel.h"

#include <algorithm>

std::vector<IMGUI_ViewerManager *> IMGUI_ViewerManager::theManagers;
// 1 Gb until the viewer prefs say otherwise.
TIL_ImageCache IMGUI_ViewerManager::theImageCache(size_t(1) << 30);

namespace
{
// False once the list and the cache above are gone at exit: a viewer
// destroyed later (a program's global object) leaves them alone.
bool theStaticsAlive = false;
// Defined after the list and the cache, theGuard is destroyed before them, so the flag is already
// false when they go.
struct StaticsGuard
{
    StaticsGuard() { theStaticsAlive = true; }
    ~StaticsGuard() { theStaticsAlive = false; }
} theGuard;
} // namespace

IMGUI_ViewerManager::IMGUI_ViewerManager(const char *name)
    : AP_Interface(name), myView(new IMGUI_View2D), myHistogram(new IMGUI_Histogram),
      myTemplate(nullptr), myCurrent(-1)
{
    theManagers.push_back(this);
}

IMGUI_ViewerManager::~IMGUI_ViewerManager()
{
    // The registered callbacks capture this and the values are not owned, so they must let go even
    // at exit, before the early return below.
    for (UI_Value *v : myUnstow)
        if (v)
            v->removeInterest(this);
    if (!theStaticsAlive)
        return;
    theManagers.erase(std::remove(theManagers.begin(), theManagers.end(), this),
                      theManagers.end());
}

void
IMGUI_ViewerManager::addSource(std::shared_ptr<TIL_ImageSource> source)
{
    if (!source)
        return;
    mySources.push_back(std::move(source));
    // Only the first source becomes current by itself; later ones leave the selection alone.
    if (myCurrent < 0)
        myCurrent = 0;
    sourcesChanged();
}

void
IMGUI_ViewerManager::removeSource(int index)
{
    if (index < 0 || index >= int(mySources.size()))
        return;
    mySources.erase(mySources.begin() + index);
    // The index moves only when it falls past the end: 2 of three sources becomes 1, and removing
    // the sole source gives -1.
    if (myCurrent >= int(mySources.size()))
        myCurrent = int(mySources.size()) - 1;
    sourcesChanged();
}

void
IMGUI_ViewerManager::setCurrentSourceIndex(int i)
{
    if (i >= 0 && i < int(mySources.size()))
        myCurrent = i;
}

TIL_ImageSource *
IMGUI_ViewerManager::getCurrentSource() const
{
    return myCurrent >= 0 && myCurrent < int(mySources.size()) ? mySources[size_t(myCurrent)].get()
                                                               : nullptr;
}

void
IMGUI_ViewerManager::clearImageCache()
{
    if (theStaticsAlive)
        theImageCache.clear();
}

void
IMGUI_ViewerManager::setZoomFactor(float zoom)
{
    myView->setZoomFactor(zoom);
}

void
IMGUI_ViewerManager::swapSources(int a, int b)
{
    const int n = int(mySources.size());
    if (a < 0 || b < 0 || a >= n || b >= n || a == b)
        return;
    std::swap(mySources[size_t(a)], mySources[size_t(b)]);
    // The index follows the source, so the same image stays current: with 0 current, swapping 0
    // and 2 makes it 2.
    if (myCurrent == a)
        myCurrent = b;
    else if (myCurrent == b)
        myCurrent = a;
    sourcesChanged();
}

void
IMGUI_ViewerManager::setDisplayPlane(const char *name, int index, bool redraw)
{
    myPlane = name ? name : "";
    myPlaneIndex = index;
    myView->setDisplayPlane(myPlane.c_str());
    if (redraw)
        refresh(true);
}

void
IMGUI_ViewerManager::fitViewer(bool)
{
    myView->fit();
    refresh(true);
}

void
IMGUI_ViewerManager::setDiffEnable(bool on)
{
    // Only stored here; the view learns of it at the next compareChanged.
    myDiffOn = on;
}

void
IMGUI_ViewerManager::compareChanged(void *)
{
    myView->setDiff(myDiffOn, myDiffDialog.getCurrentDiffMethod(), myDiffDialog.getBlendFactor());
    refresh(true);
}

const char *
IMGUI_ViewerManager::getBarValueName(int bar)
{
    static const char *const names[NUM_BARS] = {"mainbarValue",    "menubarValue",    "toolbarValue",
                                                "displaybarValue", "controlbarValue", "audiobarValue",
                                                "playbarValue",    "inspectbarValue", "diffbarValue"};
    return bar >= 0 && bar < NUM_BARS ? names[bar] : "";
}

void
IMGUI_ViewerManager::holdUnstowValue(int bar, UI_Value *unstow)
{
    if (bar < 0 || bar >= NUM_BARS)
        return;
    UI_Value *&held = myUnstow[size_t(bar)];
    // The old value is released before its slot is overwritten, as the slot is what the destructor
    // uses to find it.
    if (held)
        held->removeInterest(this);
    held = unstow;
    if (held)
        held->addInterest(this, [this](UI_Value *v) { barOpenedClosed(v); });
}

// The bar's feel shown or hidden and its value set to match, announced
// when it changes.
void
IMGUI_ViewerManager::showBar(int bar, bool open)
{
    if (UI_Feel *f = myBarFeels[bar])
        f->setShown(open);
    UI_Value &v = myBarValues[bar];
    // Compared as shown or not, so a value of 2 already counts as closed and is neither rewritten
    // nor announced.
    if ((v.getInt() == 1) != open)
    {
        v.setValue(open ? 1.0 : 0.0);
        v.changed();
    }
}

void
IMGUI_ViewerManager::barOpenedClosed(UI_Value *unstow)
{
    for (int bar = 0; bar < NUM_BARS; ++bar)
    {
        // Empty slots are null too, so a null argument must match no bar. A value held for several
        // bars drives each of them.
        if (!unstow || myUnstow[bar] != unstow)
            continue;
        const bool open = unstow->getInt() == 1;
        showBar(bar, open);
    }
}

void
IMGUI_ViewerManager::setLayout(int menubar, int mainbar, int toolbar, int displaybar, int controlbar,
                               int inspectbar, int diffbar, int playbar, int audiobar)
{
    // The arguments come in another order than the enum, so each state is stored by its bar's
    // name.
    int state[NUM_BARS];
    state[BAR_MENU] = menubar;
    state[BAR_MAIN] = mainbar;
    state[BAR_TOOL] = toolbar;
    state[BAR_DISPLAY] = displaybar;
    state[BAR_CONTROL] = controlbar;
    state[BAR_INSPECT] = inspectbar;
    state[BAR_DIFF] = diffbar;
    state[BAR_PLAY] = playbar;
    state[BAR_AUDIO] = audiobar;
    for (int bar = 0; bar < NUM_BARS; ++bar)
    {
        const bool open = state[bar] == 1;
        showBar(bar, open);
        UI_Value *u = myUnstow[bar];
        // The bar's own value is already set by now, so a callback into barOpenedClosed finds it
        // matching and announces nothing twice.
        if (u && (u->getInt() == 1) != open)
        {
            u->setValue(open ? 1.0 : 0.0);
            u->changed();
        }
    }
}
