#ifndef XVFBDISPLAY_H
#define XVFBDISPLAY_H

// A virtual X display of a test's own (Xvfb on a free display number),
// with the xdotool and ImageMagick steps that program tests take: find a
// window by its title, read its place, press keys, take a screenshot.

#include "ProgramRun.h"

#include <X11/Xlib.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace progtest
{

class XvfbDisplay
{
public:
    enum { WIDTH = 1280, HEIGHT = 1024 };

    XvfbDisplay()
    {
        const int base = 200 + int(::getpid() % 600);
        for (int n = base; n < base + 40 && myPid < 0; ++n)
            tryStart(n);
    }
    ~XvfbDisplay()
    {
        if (myPid > 0)
        {
            ::kill(myPid, SIGTERM);
            int st;
            ::waitpid(myPid, &st, 0);
        }
    }
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    bool ok() const { return myPid > 0; }
    const std::string &name() const { return myName; }
    EnvList env() const { return EnvList{{"DISPLAY", myName}}; }

    // Runs a tool on this display; its standard output.
    std::string tool(std::vector<std::string> args, int *status = nullptr) const
    {
        Result r = run(args, "", env());
        if (status)
            *status = r.status;
        return r.out;
    }

    // The window whose title is exactly title, waiting up to ms; "" if none.
    std::string findWindow(const std::string &title, int ms = 15000) const
    {
        auto t0 = std::chrono::steady_clock::now();
        for (;;)
        {
            int st = 0;
            std::string out =
                tool({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^" + quoteRegex(title) + "$"}, &st);
            if (st == 0 && !out.empty())
                return out.substr(0, out.find('\n'));
            if (std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(ms))
                return "";
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // Whether a visible window of that title is there now.
    bool hasWindow(const std::string &title) const { return !findWindow(title, 0).empty(); }

    struct Geometry
    {
        int x = -1, y = -1, width = 0, height = 0;
    };
    Geometry geometry(const std::string &window) const
    {
        Geometry g;
        std::string out = tool({"/usr/bin/xdotool", "getwindowgeometry", "--shell", window});
        auto field = [&](const char *key) {
            const std::string k = std::string(key) + "=";
            size_t p = out.find(k);
            return p == std::string::npos ? -1 : std::atoi(out.c_str() + p + k.size());
        };
        g.x = field("X");
        g.y = field("Y");
        g.width = field("WIDTH");
        g.height = field("HEIGHT");
        return g;
    }

    // Gives window the keyboard focus and types keys (xdotool key names).
    void keys(const std::string &window, const std::vector<std::string> &names) const
    {
        tool({"/usr/bin/xdotool", "windowfocus", "--sync", window});
        std::vector<std::string> args = {"/usr/bin/xdotool", "key", "--delay", "50"};
        args.insert(args.end(), names.begin(), names.end());
        tool(args);
    }

    // Gives window the keyboard focus and types text.
    void type(const std::string &window, const std::string &text) const
    {
        tool({"/usr/bin/xdotool", "windowfocus", "--sync", window});
        tool({"/usr/bin/xdotool", "type", "--delay", "20", text});
    }

    // Asks the window to close, as a window manager's close button does
    // (the tests link X11).
    bool closeWindow(const std::string &window) const
    {
        Display *dpy = XOpenDisplay(myName.c_str());
        if (!dpy)
            return false;
        XEvent ev;
        std::memset(&ev, 0, sizeof(ev));
        ev.xclient.type = ClientMessage;
        ev.xclient.window = Window(std::strtoul(window.c_str(), nullptr, 10));
        ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        const Status ok = XSendEvent(dpy, ev.xclient.window, False, NoEventMask, &ev);
        XFlush(dpy);
        XCloseDisplay(dpy);
        return ok != 0;
    }

    // The whole screen as 8-bit RGB, row 0 at the top (empty on failure).
    std::vector<unsigned char> screenshot(const std::string &dir) const
    {
        const std::string png = dir + "/shot.png", raw = dir + "/shot.rgb";
        tool({"/usr/bin/import", "-window", "root", png});
        run({"/usr/bin/convert", png, "-depth", "8", "rgb:" + raw});
        std::string data = readFile(raw);
        if (data.size() != size_t(WIDTH) * HEIGHT * 3)
            return {};
        return std::vector<unsigned char>(data.begin(), data.end());
    }

private:
    static std::string quoteRegex(const std::string &s)
    {
        std::string out;
        for (char c : s)
        {
            if (std::string(".[]()*+?^$|\\{}").find(c) != std::string::npos)
                out += '\\';
            out += c;
        }
        return out;
    }

    void tryStart(int n)
    {
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
        if (std::filesystem::exists(lock) || std::filesystem::exists(sock))
            return;
        const std::string disp = ":" + std::to_string(n);
        const std::string screen = std::to_string(WIDTH) + "x" + std::to_string(HEIGHT) + "x24";
        std::vector<std::string> args = {"/usr/bin/Xvfb", disp, "-screen", "0", screen,
                                         "-nolisten", "tcp", "-noreset"};
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0)
            return;
        for (int i = 0; i < 100; ++i)
        {
            int st;
            if (::waitpid(pid, &st, WNOHANG) == pid)
                return; // lost the race for this number
            if (std::filesystem::exists(sock))
            {
                myPid = pid;
                myName = disp;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(pid, SIGKILL);
        int st;
        ::waitpid(pid, &st, 0);
    }

    pid_t myPid = -1;
    std::string myName;
};

} // namespace progtest

// Xlib's short macros would clash with the test framework's names.
#undef None
#undef Bool
#undef Status
#undef True
#undef False
#undef Success
#undef Always
#undef CurrentTime
#undef ClientMessage

#endif
