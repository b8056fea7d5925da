#ifndef TIVRO_LISTENCONTROL_H
#define TIVRO_LISTENCONTROL_H

// The viewer's side of listening for renders (mode 1) or flipbooks
// (mode 2): starting and stopping the render socket server, the 100 ms
// poll that feeds incoming images to the windows (redrawing them at most
// every 0.6 s), the keys that end renders, and the signals: SIGUSR1 (a
// second viewer took over listening) stops listening; SIGTERM, SIGINT and
// SIGHUP end the viewer as quitting does, with status 128 + the signal.
//
// Each window's values: "render.source" (the mode, a menu of "Off",
// "Renders", "Flipbooks"), "socket_server" (1 while this process
// listens), and the keys "disconnect.key", "killrender.key" and
// "newsequence.key", enabled while listening (a gadget of the same name
// follows).

#include <string>

class TIVRO_WindowContext;
class UI_Value;

class TIVRO_ListenControl
{
public:
    enum { POLL_MS = 100, REDRAW_MS = 600, START_WAIT_MS = 5000 };

    // Once, for the first window: the signal handlers, and -K / -k.
    static void startup(TIVRO_WindowContext *viewer);
    // Publishes the window's listening values (and forgets them).
    static void bindValues(TIVRO_WindowContext *viewer);
    static void forgetValues(TIVRO_WindowContext *viewer);
    // "render.source" = mode (0 off, 1 renders, 2 flipbooks), notified.
    static void setListenMode(TIVRO_WindowContext *viewer, int mode);
    // "render.source" changed: the server stops and starts again in the
    // new mode; when another viewer listens the user may take over.
    // False when listening could not start (told).
    static bool listenModeChanged(TIVRO_WindowContext *viewer);
    static int getListenMode();
    // "socket_server" = on, the keys enabled when on, "render.source" =
    // mode (without starting anything).
    static void setListenState(TIVRO_WindowContext *viewer, bool on, int mode);
    static bool isKeyEnabled(const TIVRO_WindowContext *viewer, const std::string &key);
    // After a start: the newest socket source of the kind becomes current,
    // the wait (bounded) for the listener thread, the poll.
    static bool listeningStarted(TIVRO_WindowContext *viewer, bool flipbook);
    static void pollRenders(TIVRO_WindowContext *viewer);
    static void killCurrentRender(TIVRO_WindowContext *viewer);
    static void killAllRenders();
    // From the interface loop after a signal woke it.
    static void handleSignals(bool takenOver);

private:
    static void startPoll(TIVRO_WindowContext *viewer);
};

#endif
