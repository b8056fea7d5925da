/*
 * Keeps a linked list of cleanup functions and runs it once at process end through an atexit
 * handler. Adding to an empty list installs the handler, and new nodes go after theTail to keep
 * registration order. theAlreadyRun, shared by explicit runs and the handler, makes later runs do
 * nothing.
 */
#include "UT_Exit.h"

#include "UT_Console.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

struct UT_Exit::Node
{
    UT_ExitCallback myCallback;
    void *myData;
    Node *myNext;
};

// Plain pointers and a flag: nothing here is destroyed at exit, so the
// handler may run after any static destructor.
UT_Exit::Node *UT_Exit::theHead = nullptr;
UT_Exit::Node *UT_Exit::theTail = nullptr;
bool UT_Exit::theAlreadyRun = false;

extern "C" {
static void
doExitCallbacks()
{
    UT_Exit::runExitCallbacks();
}
}

bool
UT_Exit::addExitCallback(UT_ExitCallback callback, void *data)
{
    if (!callback)
        return false;
    for (const Node *n = theHead; n; n = n->myNext)
        if (n->myCallback == callback && n->myData == data)
            return false;
    // Checked before the node is made, so a failure leaves the list unchanged. Emptying and
    // refilling the list installs the handler again; theAlreadyRun makes the extra calls harmless.
    if (!theHead && std::atexit(doExitCallbacks) != 0)
        return false;

    Node *node = new Node{callback, data, nullptr};
    if (theTail)
        theTail->myNext = node;
    else
        theHead = node;
    theTail = node;
    return true;
}

bool
UT_Exit::removeExitCallback(UT_ExitCallback callback, void *data)
{
    Node *prev = nullptr;
    for (Node *n = theHead; n; prev = n, n = n->myNext)
    {
        if (n->myCallback != callback || n->myData != data)
            continue;
        if (prev)
            prev->myNext = n->myNext;
        else
            theHead = n->myNext;
        // Becomes null when the only node goes, so the next registration starts again at theHead.
        if (theTail == n)
            theTail = prev;
        delete n;
        return true;
    }
    return false;
}

void
UT_Exit::removeAllExitCallbacks()
{
    Node *n = theHead;
    theHead = theTail = nullptr;
    while (n)
    {
        Node *next = n->myNext;
        delete n;
        n = next;
    }
}

void
UT_Exit::runExitCallbacks()
{
    if (theAlreadyRun)
        return;
    // Set before the walk, so a callback that reaches this function again returns at once.
    theAlreadyRun = true;

    // Detach first so the walk never sees a node changed under it.
    Node *n = theHead;
    theHead = theTail = nullptr;
    while (n)
    {
        Node *next = n->myNext;
        n->myCallback(n->myData);
        delete n;
        n = next;
    }
}

void
UT_Exit::exit(int status)
{
    // The console is closed before std::exit starts the callbacks.
    UT_Console::terminateConsole();
    std::exit(status);
}

int
UT_Exit::checkStandardOutput(const char *program, int status)
{
    // ferror can report an older failure while fflush succeeds; errno then stays 0 and EIO
    // supplies the reason. A nonzero status such as 3 is returned unchanged.
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return status;
    std::fprintf(stderr, "%s: cannot write the standard output: %s\n", program ? program : "",
                 std::strerror(errno ? errno : EIO));
    return status == 0 ? 1 : status;
}
