/*
 * Gives each calling thread its own event queue, made on first request and kept in a map by thread
 * id under one lock. The map holds one reference to a queue until the service is destroyed; a
 * successful call adds another for the caller.
 */
#include "nsEventQueueService.h"

#include "nsEventQueue.h"
#include "nsSupportsUtils.h"

nsEventQueueService::~nsEventQueueService()
{
    for (auto &q : mQueues)
        q.second->Release();
}

nsresult
nsEventQueueService::QueryInterface(const nsIID &iid, void **result)
{
    if (!result)
        return NS_ERROR_NULL_POINTER;
    NS_QI_ENTRY(nsIEventQueueService, this)
    NS_QI_ENTRY(nsISupports, this)
    *result = nullptr;
    return NS_NOINTERFACE;
}

nsresult
nsEventQueueService::GetThreadEventQueue(nsIEventQueue **queue)
{
    if (!queue)
        return NS_ERROR_NULL_POINTER;
    std::lock_guard<std::mutex> hold(mLock);
    // operator[] inserts a null entry for a thread not seen before, and q refers to that slot, so
    // the assignment below stores the new queue in the map.
    nsEventQueue *&q = mQueues[std::this_thread::get_id()];
    if (!q)
    {
        q = new (std::nothrow) nsEventQueue();
        if (!q)
            return NS_ERROR_OUT_OF_MEMORY;
        q->AddRef();
    }
    q->AddRef();
    *queue = q;
    return NS_OK;
}
