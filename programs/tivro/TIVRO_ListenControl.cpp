#include "TIVRO_ListenControl.h"

#include "TIVRO_CommandLine.h"
#include "TIVRO_Playback.h"
#include "TIVRO_SourceSocket.h"
#include "TIVRO_SourceStdin.h"
#include "TIVRO_ViewerManager.h"
#include "UI_Manager.h"
#include "UT_Signal.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace
{
volatile sig_atomic_t theEndSignal = 0;
UT_Signal *theEndSignals = nullptr;
int theMode = 0;
bool thePolling = false;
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

bool
isLive(TIVRO_ViewerManager *viewer)
{
    return std::find(IMGUI_ViewerManager::theManagers.begin(), IMGUI_ViewerManager::theManagers.end(),
                     viewer) != IMGUI_ViewerManager::theManagers.end();
}
} // namespace

void
TIVRO_ListenControl::startup(TIVRO_ViewerManager *viewer)
{
    if (!theEndSignals)
    {
        static const int signals[] = {SIGTERM, SIGINT, SIGHUP, 0};
        theEndSignals = new UT_Signal(signals, endOnSignal, true);
    }
    theLastRedraw = std::chrono::steady_clock::now();
    for (int i = 0; i < viewer->getNumSources(); ++i)
        if (auto in = std::dynamic_pointer_cast<TIVRO_SourceStdin>(viewer->getSourcePtr(i)))
            TIVRO_SourceStdin::startPoll(viewer, in);
    const TIVRO_CommandLine::Settings &s = TIVRO_CommandLine::settings();
    if (!s.listenRenders && !s.listenFlipbooks)
        return;
    // Standard input as a source turns listening off.
    for (int i = 0; i < viewer->getNumSources(); ++i)
        if (std::dynamic_pointer_cast<TIVRO_SourceStdin>(viewer->getSourcePtr(i)))
            return;
    const bool flipbook = !s.listenRenders;
    // A second listener ends the process (status 1).
    if (!TIVRO_SourceSocket::startListening(viewer, flipbook, true, false))
        return;
    theMode = flipbook ? 2 : 1;
    listeningStarted(viewer, flipbook);
}

int
TIVRO_ListenControl::getListenMode()
{
    return theMode;
}

bool
TIVRO_ListenControl::setListenMode(TIVRO_ViewerManager *viewer, int mode, bool takeOver)
{
    TIVRO_SourceSocket::closeAllConnections();
    TIVRO_SourceSocket::stopListening();
    theMode = 0;
    if (mode != 1 && mode != 2)
        return true;
    const bool flipbook = mode == 2;
    if (!TIVRO_SourceSocket::startListening(viewer, flipbook, false, takeOver))
    {
        std::fprintf(stderr, "Tivro: %s", takeOver ? "Second connection attempt failed.\n"
                                         : flipbook ? "Tivro cannot open a connection to listen for flipbooks.\n"
                                                    : "Tivro cannot open a connection to listen for renders.\n");
        std::fprintf(stderr, "Tivro: %s\n", takeOver ? "Please stop the other Tivro session."
                                                     : "Perhaps another Tivro session is currently listening?");
        return false;
    }
    theMode = mode;
    return listeningStarted(viewer, flipbook);
}

bool
TIVRO_ListenControl::listeningStarted(TIVRO_ViewerManager *viewer, bool flipbook)
{
    if (TIVRO_SourceSocket *newest = TIVRO_SourceSocket::findNewestSource(flipbook))
        TIVRO_SourceSocket::setCurrentSource(newest);
    else
        TIVRO_SourceSocket::requestNewSource(false);
    if (!TIVRO_SourceSocket::waitUntilListening(START_WAIT_MS))
    {
        std::fprintf(stderr, "tivro: the render socket server did not start within %d s\n",
                     START_WAIT_MS / 1000);
        TIVRO_SourceSocket::stopListening();
        theMode = 0;
        return false;
    }
    startPoll(viewer);
    return true;
}

void
TIVRO_ListenControl::startPoll(TIVRO_ViewerManager *viewer)
{
    if (thePolling)
        return;
    UI_Manager *m = UI_Manager::getManager();
    if (!m)
        return;
    thePolling = true;
    m->startTimer(POLL_MS, [viewer] {
        thePolling = false;
        if (isLive(viewer))
            pollRenders(viewer);
    });
}

void
TIVRO_ListenControl::pollRenders(TIVRO_ViewerManager *viewer)
{
    const int flags = TIVRO_SourceSocket::pollConnections();
    if (flags & TIVRO_SourceSocket::POLL_NEW_SOURCE)
        viewer->updateSequenceMenu();
    if (flags & TIVRO_SourceSocket::POLL_INPUT)
        theRedrawPending = true;
    // Incoming data redraws at most every 0.6 s, and the last of it is
    // drawn too once that time has passed.
    const auto now = std::chrono::steady_clock::now();
    if (theRedrawPending && now - theLastRedraw > std::chrono::milliseconds(REDRAW_MS))
    {
        for (IMGUI_ViewerManager *m : IMGUI_ViewerManager::theManagers)
            m->refresh(false);
        theLastRedraw = now;
        theRedrawPending = false;
    }
    if (!TIVRO_SourceSocket::hasConnections() && !TIVRO_SourceSocket::isListening() &&
        !theRedrawPending)
        return;
    startPoll(viewer);
}

void
TIVRO_ListenControl::killCurrentRender(TIVRO_ViewerManager *viewer)
{
    TIVRO_SourceSocket *src = dynamic_cast<TIVRO_SourceSocket *>(viewer->getCurrentSource());
    if (!src)
        return;
    const int frame = int(std::floor(theCurrentTime * theFrameRate + 0.5)) + 1;
    TIVRO_SourceSocket::closeConnections(src, false, frame);
}

void
TIVRO_ListenControl::killAllRenders()
{
    TIVRO_SourceSocket::closeAllConnections();
}

void
TIVRO_ListenControl::handleSignals(bool takenOver)
{
    if (takenOver && !IMGUI_ViewerManager::theManagers.empty())
        if (TIVRO_ViewerManager *first =
                dynamic_cast<TIVRO_ViewerManager *>(IMGUI_ViewerManager::theManagers.front()))
            setListenMode(first, 0);
    if (const int sig = theEndSignal)
    {
        theEndSignal = 0;
        if (UI_Manager *m = UI_Manager::getManager())
            m->terminate(128 + sig);
    }
}
