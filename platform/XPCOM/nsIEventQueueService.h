#ifndef nsIEventQueueService_h
#define nsIEventQueueService_h

#include "nsISupports.h"

class nsIEventQueue;

// The event queue of each thread.
class nsIEventQueueService : public nsISupports
{
public:
    NS_DECLARE_STATIC_IID({0xdd53d072, 0xa31b, 0x45a2, {0x95, 0x77, 0x35, 0xde, 0x3e, 0x30, 0xf8, 0x2e}})

    // The queue of the calling thread, made on first use.
    virtual nsresult GetThreadEventQueue(nsIEventQueue **queue) = 0;
};

#endif
