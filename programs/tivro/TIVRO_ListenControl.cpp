/*
 * Switches the viewer between listening for renders, for flipbooks or not at all, and keeps every
 * window's controls in step with that one process-wide state. A change of a window's render.source
 * value leads to listenModeChanged, which stops the old listener, starts the new one and passes to
 * listeningStarted; that shows the state in all windows and begins the timed polling for incoming
 * data. bindValues has to run for a window before its controls can take part. Signals are only
 * noted when they arrive, and handleSignals acts on them later.
 */
#include "TIVRO_ListenControl.h"

#include "SI_MessageDialog.h"
#include "TIVRO_MemoryLimit.h"
#include "TIVRO_Playback.h"
#include "TIVRO_SourceSocket.h"
#include "TIVRO_SourceStdin.h"
#include "IMGUI_ViewerManager.h"
#include "TIVRO_WindowContext.h"
#include "UI_Feel.h"
#include "UI_Manager.h"
#include "UI_StringList.h"
#include "UT_Signal.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace
{
// Written by the signal handler and read by normal code, which is what volatile sig_atomic_t
// allows. 0 means no signal is waiting.
volatile sig_atomic_t theEndSignal = 0;
UT_Signal *theEndSignals = nullptr;
int theMode = 0;
// True from the start of a poll timer until it fires, so the process has at most one pending.
bool thePolling = false;
// Input has arrived since the last redraw. It is kept from poll to poll until a redraw happens.
bool theRedrawPending = false;
std::chrono::steady_clock::time_point theLastRedraw;

void
endOnSignal(int sig)
{
    // Only recorded: the interface loop ends the program.
    theEndSignal = sig;
    UT_Signal::keepRunning();
    UI_Manager::wakeFromSignal();
}

// One window's controls. The window's manager is given the addresses of these values, so a record
// has to stay in place while the window can still use them.
struct ListenValues
{
    UI_StringList renderSource;
    UI_Value socketServer{0.0};
    UI_Value disconnectKey{0.0};
    UI_Value killrenderKey{0.0};
    UI_Value newsequenceKey{0.0};
    std::map<std::string, bool> enabled;
};
typedef std::map<const TIVRO_WindowContext *, std::unique_ptr<ListenValues>> ValueMap;
// Kept for the process: windows may outlive static destruction.
ValueMap &
values()
{
    static ValueMap *map = new ValueMap;
    return *map;
}
// Set while the state is shown: the mode value changes without a restart.
bool theShowingState = false;

// Null before bindValues and after forgetValues, so callers have to test the result.
ListenValues *
valuesOf(const TIVRO_WindowContext *viewer)
{
    auto it = values().find(viewer);
    return it != values().end() ? it->second.get() : nullptr;
}

void
enableKey(TIVRO_WindowContext *viewer, const char *key, bool on)
{
    // Noted even when the interface has no such feel, so isKeyEnabled answers from this record
    // rather than from the interface.
    if (ListenValues *v = valuesOf(viewer))
        v->enabled[key] = on;
    if (UI_Feel *feel = viewer->manager().getFeelSymbol(key))
        TIVRO_WindowContext::enableFeel(feel, on);
}

std::vector<TIVRO_WindowContext *>
everyViewer()
{
    return TIVRO_WindowContext::everyWindow();
}

// The window may already be destroyed, so only its address is compared; the cast is applied to the
// managers in the list, not to the argument.
bool
isLive(TIVRO_WindowContext *viewer)
{
    // Compared as windows: a closed one is not asked anything.
    for (IMGUI_ViewerManager *m : IMGUI_ViewerManager::theManagers)
        if (dynamic_cast<TIVRO_WindowContext *>(m) == viewer)
            return true;
    return false;
}
} // namespace

void
TIVRO_ListenControl::startup(TIVRO_WindowContext *viewer)
{
    // The signals are hooked once, by the first viewer to start; 0 ends the list.
    if (!theEndSignals)
    {
        static const int signals[] = {SIGTERM, SIGINT, SIGHUP, 0};
        theEndSignals = new UT_Signal(signals, endOnSignal, true);
    }
    theLastRedraw = std::chrono::steady_clock::now();
    for (int i = 0; i < viewer->manager().getNumSources(); ++i)
        if (auto in = std::dynamic_pointer_cast<TIVRO_SourceStdin>(viewer->manager().getSourcePtr(i)))
            TIVRO_SourceStdin::startPoll(viewer, in);
    const TIVRO_SettingsRecord &s = viewer->settings();
    if (!s.listenRenders && !s.listenFlipbooks)
        return;
    // Standard input as a source turns listening off.
    for (int i = 0; i < viewer->manager().getNumSources(); ++i)
        if (std::dynamic_pointer_cast<TIVRO_SourceStdin>(viewer->manager().getSourcePtr(i)))
            return;
    // With both settings on, renders win.
    const bool flipbook = !s.listenRenders;
    // A second listener ends the process (status 1).
    if (!TIVRO_SourceSocket::startListening(viewer, flipbook, true, false))
        return;
    // Set before listeningStarted, which puts it back to 0 when the server does not come up in
    // time; setting it afterwards would undo that.
    theMode = flipbook ? 2 : 1;
    // The values are set without a restart.
    listeningStarted(viewer, flipbook);
}

int
TIVRO_ListenControl::getListenMode()
{
    return theMode;
}

void
TIVRO_ListenControl::bindValues(TIVRO_WindowContext *viewer)
{
    std::unique_ptr<ListenValues> &slot = values()[viewer];
    slot.reset(new ListenValues);
    ListenValues *v = slot.get();
    for (const char *entry : {"Off", "Renders", "Flipbooks"})
        v->renderSource.append(entry);
    // A window opened while listening is already on starts out showing the current mode.
    v->renderSource.setValue(double(theMode));
    v->socketServer.setValue(theMode != 0 ? 1.0 : 0.0);
    viewer->manager().setValueSymbol("render.source", &v->renderSource);
    viewer->manager().setValueSymbol("socket_server", &v->socketServer);
    viewer->manager().setValueSymbol("disconnect.key", &v->disconnectKey);
    viewer->manager().setValueSymbol("killrender.key", &v->killrenderKey);
    viewer->manager().setValueSymbol("newsequence.key", &v->newsequenceKey);
    for (const char *key : {"disconnect.key", "killrender.key", "newsequence.key"})
        v->enabled[key] = theMode != 0;
    // setListenState changes this value too. Without the test, merely showing the state would
    // close the connections and restart the listener.
    v->renderSource.addInterest(viewer, [viewer](UI_Value *) {
        if (!theShowingState)
            listenModeChanged(viewer);
    });
    // Takes the same route as choosing "Off" in the menu.
    v->disconnectKey.addInterest(viewer, [viewer](UI_Value *) { setListenMode(viewer, 0); });
    v->killrenderKey.addInterest(viewer, [viewer](UI_Value *) { killCurrentRender(viewer); });
    v->newsequenceKey.addInterest(viewer, [](UI_Value *) { TIVRO_SourceSocket::requestNewSource(true); });
}

void
TIVRO_ListenControl::forgetValues(TIVRO_WindowContext *viewer)
{
    values().erase(viewer);
}

bool
TIVRO_ListenControl::isKeyEnabled(const TIVRO_WindowContext *viewer, const std::string &key)
{
    const ListenValues *v = valuesOf(viewer);
    if (!v)
        return false;
    auto it = v->enabled.find(key);
    return it != v->enabled.end() && it->second;
}

// Really switches the listener, since changed() sets off the interest added in bindValues;
// setListenState only shows a state. A window without values is left alone.
void
TIVRO_ListenControl::setListenMode(TIVRO_WindowContext *viewer, int mode)
{
    ListenValues *v = valuesOf(viewer);
    if (!v)
        return;
    v->renderSource.setValue(double(mode));
    v->renderSource.changed();
}

void
TIVRO_ListenControl::setListenState(TIVRO_WindowContext *viewer, bool on, int mode)
{
    ListenValues *v = valuesOf(viewer);
    if (!v)
        return;
    // The earlier value is put back at the end rather than false, so a nested call does not lift
    // the guard of the call around it.
    const bool showing = theShowingState;
    theShowingState = true;
    v->socketServer.setValue(on ? 1.0 : 0.0);
    v->socketServer.changed();
    for (const char *key : {"disconnect.key", "killrender.key", "newsequence.key"})
        enableKey(viewer, key, on);
    if (v->renderSource.getInt() != mode)
    {
        v->renderSource.setValue(double(mode));
        v->renderSource.changed();
        v->renderSource.refresh();
    }
    theShowingState = showing;
}

// True when the mode asked for is now in effect, which includes a request for "Off"; false when
// listening could not be started.
bool
TIVRO_ListenControl::listenModeChanged(TIVRO_WindowContext *viewer)
{
    ListenValues *v = valuesOf(viewer);
    const int mode = v ? v->renderSource.getInt() : 0;
    // Everything stops first, even for a change from renders to flipbooks, and theMode stays 0
    // until a new start succeeds.
    TIVRO_SourceSocket::closeAllConnections();
    TIVRO_SourceSocket::stopListening();
    viewer->manager().setProgress(0, true);
    theMode = 0;
    if (mode == 1 || mode == 2)
    {
        const bool flipbook = mode == 2;
        if (TIVRO_SourceSocket::startListening(viewer, flipbook, false, false))
        {
            theMode = mode;
            if (listeningStarted(viewer, flipbook))
                return true;
        }
        else
        {
            // Another viewer holds the lock file: give up or take over.
            const char *const buttons[] = {"Cancel Listen", "Override Other Session", nullptr};
            const int answer = SIopenPromptDialog(
                flipbook ? "Tivro cannot open a connection to listen for flipbooks.\n"
                         : "Tivro cannot open a connection to listen for renders.\n",
                buttons, UI_Manager::WARNING, 0, "Perhaps another Tivro session is currently listening?",
                "Tivro");
            if (answer == 1)
            {
                if (TIVRO_SourceSocket::startListening(viewer, flipbook, false, true))
                {
                    theMode = mode;
                    if (listeningStarted(viewer, flipbook))
                        return true;
                }
                else
                    SIopenMessageDialog("Second connection attempt failed.", UI_Manager::WARNING,
                                        "Please stop the other Tivro session.", "Tivro");
            }
            else if (v)
            {
                // This comes back into listenModeChanged through the value's interest. That inner
                // run, with mode 0, has already shown every window as off, so nothing is left to
                // do here.
                setListenMode(viewer, 0);
                return false;
            }
        }
    }
    // Reached for "Off" and after a failed start; either way no window may go on showing a
    // listener.
    for (TIVRO_WindowContext *each : everyViewer())
        setListenState(each, false, 0);
    return mode == 0;
}

bool
TIVRO_ListenControl::listeningStarted(TIVRO_WindowContext *viewer, bool flipbook)
{
    const std::vector<TIVRO_WindowContext *> all = everyViewer();
    // Shown before the server is known to be up; the timeout branch below takes it back in the
    // same windows.
    for (TIVRO_WindowContext *each : all)
        setListenState(each, true, flipbook ? 2 : 1);
    // A source of the same kind left from earlier listening becomes current again; only without
    // one is a new source requested.
    if (TIVRO_SourceSocket *newest = TIVRO_SourceSocket::findNewestSource(flipbook))
    {
        TIVRO_SourceSocket::setCurrentSource(newest);
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            for (int i = 0; i < (*it)->manager().getNumSources(); ++i)
                if ((*it)->manager().getSource(i) == newest)
                {
                    (*it)->manager().setCurrentSourceIndex(i);
                    (*it)->updateSequenceMenu();
                }
    }
    else
        TIVRO_SourceSocket::requestNewSource(false);
    // Waits at most START_WAIT_MS. On a timeout the listener, theMode and the windows all return
    // to off, so callers need no clean-up of their own.
    if (!TIVRO_SourceSocket::waitUntilListening(START_WAIT_MS))
    {
        std::fprintf(stderr, "tivro: the render socket server did not start within %d s\n",
                     START_WAIT_MS / 1000);
        TIVRO_SourceSocket::stopListening();
        theMode = 0;
        for (TIVRO_WindowContext *each : all)
            setListenState(each, false, 0);
        return false;
    }
    startPoll(viewer);
    return true;
}

void
TIVRO_ListenControl::startPoll(TIVRO_WindowContext *viewer)
{
    if (thePolling)
        return;
    UI_Manager *m = UI_Manager::getManager();
    if (!m)
        return;
    thePolling = true;
    // The flag is cleared before pollRenders, which calls startPoll again for the next round; if
    // it were still set, that call would return at once and polling would end after one round.
    // isLive covers a window closed while the timer was running.
    m->startTimer(POLL_MS, [viewer] {
        thePolling = false;
        if (isLive(viewer))
            pollRenders(viewer);
    });
}

void
TIVRO_ListenControl::pollRenders(TIVRO_WindowContext *viewer)
{
    const int flags = TIVRO_SourceSocket::pollConnections();
    // Done at each poll, so the received images are held to the memory limit while a render is
    // still sending.
    TIVRO_SourceSocket::pageOutImages(TIVRO_MemoryLimit::bytes(viewer->settings()));
    if (flags & TIVRO_SourceSocket::POLL_NEW_SOURCE)
        viewer->updateSequenceMenu();
    if (flags & TIVRO_SourceSocket::POLL_INPUT)
        theRedrawPending = true;
    // Incoming data redraws at most every 0.6 s, and the last of it is
    // drawn too once that time has passed.
    const auto now = std::chrono::steady_clock::now();
    // Input that comes 0.2 s after a redraw only sets the flag; a later poll draws it once the
    // interval is over, even if nothing more has arrived.
    if (theRedrawPending && now - theLastRedraw > std::chrono::milliseconds(REDRAW_MS))
    {
        for (IMGUI_ViewerManager *m : IMGUI_ViewerManager::theManagers)
            m->refresh(false);
        theLastRedraw = now;
        theRedrawPending = false;
    }
    const bool connected = TIVRO_SourceSocket::hasConnections();
    enableKey(viewer, "killrender.key", connected);
    enableKey(viewer, "newsequence.key", TIVRO_SourceSocket::isAppending());
    // Polling ends only when there is no connection, no listener and no redraw waiting. Leaving
    // out the last test could lose the final part of an image.
    if (!connected && !TIVRO_SourceSocket::isListening() && !theRedrawPending)
    {
        if (ListenValues *v = valuesOf(viewer))
            if (v->socketServer.getInt() != 0)
            {
                v->socketServer.setValue(0.0);
                v->socketServer.changed();
            }
        return;
    }
    startPoll(viewer);
}

void
TIVRO_ListenControl::killCurrentRender(TIVRO_WindowContext *viewer)
{
    // Does nothing unless the window's current source is a socket one.
    TIVRO_SourceSocket *src = dynamic_cast<TIVRO_SourceSocket *>(viewer->manager().getCurrentSource());
    if (!src)
        return;
    // Time 0 is frame 1: at 24 frames a second, 0.5 s gives 12 + 1 = 13.
    const int frame = int(std::floor(theCurrentTime * theFrameRate + 0.5)) + 1;
    if (!TIVRO_SourceSocket::closeConnections(src, false, frame))
        return;
    TIVRO_WindowContext::setEveryStatus("");
    viewer->manager().setProgress(0, true);
}

// Unlike listenModeChanged this does not call stopListening and leaves theMode as it is, so the
// windows still show listening as on.
void
TIVRO_ListenControl::killAllRenders()
{
    TIVRO_SourceSocket::closeAllConnections();
    TIVRO_WindowContext::setEveryStatus("");
    for (TIVRO_WindowContext *each : everyViewer())
        each->manager().setProgress(0, true);
}

void
TIVRO_ListenControl::handleSignals(bool takenOver)
{
    // Asking one window is enough, as listenModeChanged then shows the off state in all of them.
    if (takenOver && !IMGUI_ViewerManager::theManagers.empty())
        if (TIVRO_WindowContext *first =
                dynamic_cast<TIVRO_WindowContext *>(IMGUI_ViewerManager::theManagers.front()))
            setListenMode(first, 0);
    if (const int sig = theEndSignal)
    {
        // Cleared before terminate so that the same signal is not acted on twice.
        theEndSignal = 0;
        // The status follows the shell's convention for a program ended by a signal: SIGTERM, 15,
        // gives 143 and SIGINT, 2, gives 130.
        if (UI_Manager *m = UI_Manager::getManager())
            m->terminate(128 + sig);
    }
}
