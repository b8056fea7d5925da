#ifndef nsIEventQueue_h
#define nsIEventQueue_h

#include "nsISupports.h"
#include <functional>

// Events run on the thread that owns the queue.
class nsIEventQueue : public nsISupports
{
public:
    NS_DECLARE_STATIC_IID({0x8caf2368, 0x9fb7, 0x4d10, {0xb4, 0xe2, 0xa1, 0xcc, 0x51, 0x02, 0x03, 0xef}})

    virtual nsresult PostEvent(std::function<void()> event) = 0;
    // Runs the events posted so far (and those they post); the number run.
    virtual PRUint32 ProcessPendingEvents() = 0;
};

#endif
