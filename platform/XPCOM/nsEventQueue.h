#ifndef nsEventQueue_h
#define nsEventQueue_h

#include "nsIEventQueue.h"

#include <deque>
#include <mutex>

// The events of one thread: any thread posts, the owner runs them.
class nsEventQueue : public nsIEventQueue
{
public:
    nsEventQueue() = default;
    NS_IMPL_INLINE_REFCOUNTING
    nsresult QueryInterface(const nsIID &iid, void **result) override;
    nsresult PostEvent(std::function<void()> event) override;
    PRUint32 ProcessPendingEvents() override;

private:
    ~nsEventQueue() override = default;
    PRUint32 mRefCnt = 0;
    std::mutex mLock;
    std::deque<std::function<void()>> mEvents;
};

#endif
