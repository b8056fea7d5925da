/*
 * Queues callbacks under a mutex and runs them in posting order on the thread that calls
 * ProcessPendingEvents.
 */
#include "nsEventQueue.h"

#include "nsSupportsUtils.h"

nsresult
nsEventQueue::QueryInterface(const nsIID &iid, void **result)
{
    if (!result)
        return NS_ERROR_NULL_POINTER;
    NS_QI_ENTRY(nsIEventQueue, this)
    NS_QI_ENTRY(nsISupports, this)
    *result = nullptr;
    return NS_NOINTERFACE;
}

nsresult
nsEventQueue::PostEvent(std::function<void()> event)
{
    std::lock_guard<std::mutex> hold(mLock);
    mEvents.push_back(std::move(event));
    return NS_OK;
}

PRUint32
nsEventQueue::ProcessPendingEvents()
{
    PRUint32 n = 0;
    for (;;)
    {
        std::function<void()> event;
        {
            std::lock_guard<std::mutex> hold(mLock);
            if (mEvents.empty())
                return n;
            event = std::move(mEvents.front());
            mEvents.pop_front();
        }
        // Runs outside the lock, so an event may post others. Those run in this same call, which
        // returns only once the queue is empty.
        event();
        ++n;
    }
}
