/*
 * Pumps a stream to a listener as a chain of events on the queue of the thread that called
 * AsyncRead. Init supplies the stream, AsyncRead posts start, and each step posts its successor
 * until stop, so at most one step is queued and other events can run in between. mStatus keeps the
 * first failure and steers the chain to stop. mWaiting marks a chain parked by Suspend, with
 * nothing queued until Resume or Cancel restarts it.
 */
#include "nsInputStreamPump.h"

#include "nsComponentManager.h"
#include "nsIEventQueueService.h"
#include "nsSupportsUtils.h"
#include "nsXPCOMCID.h"

namespace
{
// The most that one OnDataAvailable call offers: 150000 available bytes go out as 65536, 65536 and
// 18928 if the listener reads each portion.
const PRUint32 theStepBytes = 65536;
}

nsresult
nsInputStreamPump::QueryInterface(const nsIID &iid, void **result)
{
    if (!result)
        return NS_ERROR_NULL_POINTER;
    NS_QI_ENTRY(nsIInputStreamPump, this)
    NS_QI_ENTRY(nsIRequest, this)
    NS_QI_ENTRY(nsISupports, this)
    *result = nullptr;
    return NS_NOINTERFACE;
}

nsresult
nsInputStreamPump::GetName(nsACString &name)
{
    name.Truncate();
    return NS_OK;
}

nsresult
nsInputStreamPump::IsPending(PRBool *pending)
{
    if (!pending)
        return NS_ERROR_NULL_POINTER;
    *pending = mPending;
    return NS_OK;
}

nsresult
nsInputStreamPump::GetStatus(nsresult *status)
{
    if (!status)
        return NS_ERROR_NULL_POINTER;
    *status = mStatus;
    return NS_OK;
}

nsresult
nsInputStreamPump::Cancel(nsresult status)
{
    // An earlier failure is kept. A success code passed in becomes NS_BINDING_ABORTED, because the
    // steps recognise a cancel only by a failed mStatus.
    if (NS_SUCCEEDED(mStatus))
        mStatus = NS_FAILED(status) ? status : NS_BINDING_ABORTED;
    // A parked chain has no queued step that could notice the new status, so stop is posted here.
    // Clearing mWaiting keeps a later Resume from posting a second step.
    if (mPending && mWaiting)
    {
        mWaiting = false;
        post(&nsInputStreamPump::stop);
    }
    return NS_OK;
}

nsresult
nsInputStreamPump::Suspend()
{
    if (!mPending)
        return NS_ERROR_UNEXPECTED;
    ++mSuspendCount;
    return NS_OK;
}

nsresult
nsInputStreamPump::Resume()
{
    if (!mPending || mSuspendCount == 0)
        return NS_ERROR_UNEXPECTED;
    // Suspends nest: after two of them the first Resume only lowers the count to 1. If mWaiting is
    // false, the chain was never parked and goes on by itself.
    if (--mSuspendCount == 0 && mWaiting)
    {
        mWaiting = false;
        post(&nsInputStreamPump::read);
    }
    return NS_OK;
}

nsresult
nsInputStreamPump::GetLoadGroup(nsILoadGroup **group)
{
    if (!group)
        return NS_ERROR_NULL_POINTER;
    *group = nullptr;
    return NS_OK;
}

nsresult
nsInputStreamPump::SetLoadGroup(nsILoadGroup *)
{
    return NS_OK;
}

nsresult
nsInputStreamPump::GetLoadFlags(PRUint32 *flags)
{
    if (!flags)
        return NS_ERROR_NULL_POINTER;
    *flags = mLoadFlags;
    return NS_OK;
}

nsresult
nsInputStreamPump::SetLoadFlags(PRUint32 flags)
{
    mLoadFlags = flags;
    return NS_OK;
}

// The position, length and segment arguments are ignored; reading starts wherever the stream
// stands.
nsresult
nsInputStreamPump::Init(nsIInputStream *stream, PRInt64, PRInt64, PRUint32, PRUint32,
                        PRBool closeWhenDone)
{
    if (!stream)
        return NS_ERROR_NULL_POINTER;
    if (mPending)
        return NS_ERROR_IN_PROGRESS;
    mStream = stream;
    mCloseWhenDone = closeWhenDone;
    return NS_OK;
}

nsresult
nsInputStreamPump::AsyncRead(nsIStreamListener *listener, nsISupports *context)
{
    if (!listener)
        return NS_ERROR_NULL_POINTER;
    if (!mStream)
        return NS_ERROR_UNEXPECTED;
    if (mPending)
        return NS_ERROR_IN_PROGRESS;
    nsCOMPtr<nsIEventQueueService> service;
    nsresult rv = nsServiceManager::GetService(NS_EVENTQUEUESERVICE_CID,
                                               NS_GET_IID(nsIEventQueueService),
                                               service.VoidSlot());
    if (NS_FAILED(rv))
        return rv;
    rv = service->GetThreadEventQueue(mQueue.StartAssignment());
    if (NS_FAILED(rv))
        return rv;
    mListener = listener;
    mContext = context;
    mPending = true;
    mOffset = 0;
    post(&nsInputStreamPump::start);
    return NS_OK;
}

void
nsInputStreamPump::post(void (nsInputStreamPump::*step)())
{
    // The event captures a counted reference, so the pump stays alive until the step has run even
    // if its owner lets go.
    nsCOMPtr<nsInputStreamPump> self = this;
    mQueue->PostEvent([self, step]() { (self.get()->*step)(); });
}

void
nsInputStreamPump::start()
{
    const nsresult rv = mListener->OnStartRequest(this, mContext);
    // A refusal by the listener ends the request, but does not replace a status set by Cancel
    // during the callback.
    if (NS_FAILED(rv) && NS_SUCCEEDED(mStatus))
        mStatus = rv;
    post(NS_FAILED(mStatus) ? &nsInputStreamPump::stop : &nsInputStreamPump::read);
}

void
nsInputStreamPump::read()
{
    // Tested before the suspend count, so a cancelled pump goes on to stop even while suspended.
    if (NS_FAILED(mStatus))
        return post(&nsInputStreamPump::stop);
    if (mSuspendCount)
    {
        mWaiting = true;
        return;
    }
    PRUint32 avail = 0;
    nsresult rv = mStream->Available(&avail);
    // A closed stream and one with no bytes available both count as the end, and mStatus stays a
    // success.
    if (rv == NS_BASE_STREAM_CLOSED || (NS_SUCCEEDED(rv) && avail == 0))
        return post(&nsInputStreamPump::stop);
    if (NS_FAILED(rv))
    {
        mStatus = rv;
        return post(&nsInputStreamPump::stop);
    }
    const PRUint32 count = avail < theStepBytes ? avail : theStepBytes;
    rv = mListener->OnDataAvailable(this, mContext, mStream, (PRUint32)mOffset, count);
    // Advances by the bytes offered, not by those the listener took, so offsets match the stream
    // only if it reads all of count.
    mOffset += count;
    if (NS_FAILED(rv) && NS_SUCCEEDED(mStatus))
        mStatus = rv;
    post(NS_FAILED(mStatus) ? &nsInputStreamPump::stop : &nsInputStreamPump::read);
}

void
nsInputStreamPump::stop()
{
    if (!mPending)
        return;
    if (mCloseWhenDone)
        mStream->Close();
    // Locals keep the listener and context alive while the members are cleared, which also breaks
    // a reference cycle with a listener that holds the pump. Since mPending is false before the
    // callback, AsyncRead called from OnStopRequest is not refused as in progress.
    nsCOMPtr<nsIStreamListener> listener = mListener;
    nsCOMPtr<nsISupports> context = mContext;
    mListener = nullptr;
    mContext = nullptr;
    mPending = false;
    listener->OnStopRequest(this, context, mStatus);
}
