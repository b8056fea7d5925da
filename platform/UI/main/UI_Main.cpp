// The entry point of programs built on the interface framework: the
// program supplies its application object (a global AP_Interface); this
// makes the UI manager, starts the application and runs the event loop.

#include "AP_Interface.h"
#include "UI_Manager.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

// Leak checking passes over what the system font and message-bus
// libraries keep for the life of the process.
extern "C" const char *
__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

int
main(int argc, char **argv)
{
    AP_Interface *app = AP_Interface::getApplication();
    if (!app)
    {
        std::fprintf(stderr, "%s: no application object\n", argc > 0 ? argv[0] : "program");
        return 1;
    }
    int answered = 0;
    if (app->answerWithoutWindow(argc, const_cast<const char **>(argv), answered))
        return answered;
    // Qt aborts when it finds no display: say so and fail instead.
    auto set = [](const char *name) {
        const char *v = std::getenv(name);
        return v && *v;
    };
    if (!set("QT_QPA_PLATFORM") && !set("DISPLAY") && !set("WAYLAND_DISPLAY"))
    {
        std::fprintf(stderr, "%s: cannot open a window: no display (DISPLAY is not set)\n",
                     argc > 0 ? argv[0] : "program");
        return 1;
    }
    try
    {
        UI_Manager uims(argc, argv);
        app->initApplication(&uims, argc, const_cast<const char **>(argv));
        const int status = uims.run();
        app->preTerminateCallback();
        return status;
    }
    catch (const std::exception &e)
    {
        std::fprintf(stderr, "%s: %s\n", argc > 0 ? argv[0] : "program", e.what());
    }
    catch (...)
    {
        std::fprintf(stderr, "%s: unexpected failure\n", argc > 0 ? argv[0] : "program");
    }
    return 1;
}
