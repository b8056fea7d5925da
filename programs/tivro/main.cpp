// tivro: the flipbook viewer.  The interface framework supplies the entry
// point; this is the application object it starts.

#include "AP_Interface.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_ViewerManager.h"
#include "UI_Manager.h"
#include "UI_Window.h"
#include "UT_Exit.h"

#include <malloc.h>
#include <unistd.h>

namespace
{
void
clearCacheAtExit(void *)
{
    IMGUI_ViewerManager::clearImageCache();
}
} // namespace

class tivroApp : public AP_Interface
{
public:
    tivroApp() : AP_Interface("Tivro"), myViewer(nullptr)
    {
        // Large blocks get mappings of their own.
        mallopt(M_MMAP_THRESHOLD, 2 * getpagesize() - 15);
        mallopt(M_MMAP_MAX, 100000);
    }
    ~tivroApp() override { delete myViewer; }

    int answerCommandLine(int argc, const char **argv) override
    {
        int status = -1;
        return TIVRO_CommandLine::answerWithoutWindow(argc, argv, status) ? status : -1;
    }

    void initApplication(UI_Manager *uims, int argc, const char **argv) override
    {
        UT_Exit::addExitCallback(clearCacheAtExit, this);
        // The windows share the command line's settings record.
        myViewer = TIVRO_ViewerManager::createViewer(uims, argc, argv, TIVRO_CommandLine::settings());
        int width, height, x, y;
        if (myViewer && myViewer->getMainWindow() && getWindowGeometry(width, height, x, y))
        {
            UI_Window *w = myViewer->getMainWindow();
            w->setLimitPositions(false);
            w->setPreferredSize(width, height);
            w->setLocation(x, y);
        }
        if (myViewer && myViewer->isBuilt())
            myViewer->openLoadDialogWhenEmpty();
        AP_Interface::theMainApplication = this;
    }

private:
    TIVRO_ViewerManager *myViewer;
};

tivroApp theTivroApp;
