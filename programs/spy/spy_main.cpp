// spy: a full-screen terminal file manager and command shell.

#include "SPY_App.h"

int
main()
{
    static SPY_App app;
    return app.main();
}
