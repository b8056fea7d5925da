/*
 * Declares the service that maps thread ids to event queues. mLock guards mQueues, whose raw
 * pointers stand for references that the service counts by hand and gives up in its destructor.
 */
#ifndef nsEventQueueService_h
#define nsEventQueueService_h

#include "nsIEventQueueService.h"

#include <map>
#include <mutex>
#include <thread>

class nsEventQueue;

// One event queue per thread.
class nsEventQueueService : public nsIEventQueueService
{
public:
    nsEventQueueService() = default;
    NS_IMPL_INLINE_REFCOUNTING
    nsresult QueryInterface(const nsIID &iid, void **result) override;
    nsresult GetThreadEventQueue(nsIEventQueue **queue) override;

private:
    ~nsEventQueueService() override;
    PRUint32 mRefCnt = 0;
    std::mutex mLock;
    std::map<std::thread::id, nsEventQueue *> mQueues;
};

#endif
