#ifndef OSTIK_PROGRAM_H
#define OSTIK_PROGRAM_H

#include "UT_Matrix4.h"

#include <cstdio>
#include <string>
#include <vector>

class CMD_Args;
class CMD_Manager;
class OSTIK_Detail;
class OSTIK_Renderer;

// The renderer program: its settings, the placed objects, the command
// handlers that fill them in and the start-up and input loop.
class OSTIK_Program
{
public:
    static OSTIK_Program &get();

    // The whole program run: options, then commands from standard input.
    int main(int argc, char *argv[]);

    // Installs the render commands into the manager.
    void installCommands(CMD_Manager &mgr);
    // Back to the state before the first command (a fresh renderer, no
    // objects, no geometry).
    void reset();

    // Fatal messages end the process with status 1 unless a handler is
    // set, which is then called in place of the exit (the command that
    // failed returns and no further command should run).
    typedef void (*FatalHandler)(const char *message);
    void setFatalHandler(FatalHandler h) { myFatalHandler = h; }
    bool stopped() const { return myStopped; }

    OSTIK_Renderer &renderer() { return *myRenderer; }
    CMD_Manager *manager() { return myManager; }

    // Render settings.
    int myWidth = -1;
    int myHeight = -1;
    float myZoom = 1.20711f;
    float myOrthoWidth = 1.0f;
    int myOrtho = 0;
    float myJitter = -1.0f;
    float myFrame = 1.0f;
    float myAspect = 1.0f;
    float myLOD = 1.0f;
    UT_Matrix4 myXform = UT_Matrix4(1.0f);
    std::vector<OSTIK_Detail *> myObjects;
    std::string myImageName;
    bool myHaveImageName = false;
    int myQuit = 0;
    int myVerbose = 0;
    // Commands that failed: unknown, refused, or with a file that could not
    // be read or made.  Any makes the run end with status 1.
    int myFailures = 0;

    void fatal(const char *fmt, const char *arg);
    static void warning(const char *fmt, const char *arg);

    // Releases the placed objects and the named geometry.
    void releaseObjects();

private:
    OSTIK_Program();
    void usage(FILE *to);
    [[noreturn]] void usageExit(FILE *to, int status);
    void statistics();
    static void releaseAtExit(void *program);

    OSTIK_Renderer *myRenderer;
    CMD_Manager *myManager = nullptr;
    FatalHandler myFatalHandler = nullptr;
    bool myStopped = false;
};

#endif
