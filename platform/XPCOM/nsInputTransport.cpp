/*
 * Wraps a source stream so that reading it reports progress. OpenInputStream succeeds once per
 * transport and hands out a TransportStream, which applies the read limit, forwards to the source
 * and passes its running total to readProgress. From there the total goes to the sink, through the
 * event queue if one was set and directly otherwise. The stream holds a reference to the
 * transport, which therefore lives at least as long.
 */
#include "nsInputTransport.h"

#include "nsSupportsUtils.h"

namespace
{
class TransportStream : public nsIInputStream
{
public:
    TransportStream(nsInputTransport *t, nsIInputStream *s, PRInt64 limit, PRBool closeWhenDone)
        : mTransport(t), mSource(s), mLeft(limit), mCloseWhenDone(closeWhenDone)
    {
    }
    NS_IMPL_INLINE_REFCOUNTING
    nsresult QueryInterface(const nsIID &iid, void **result) override
    {
        if (!result)
            return NS_ERROR_NULL_POINTER;
        NS_QI_ENTRY(nsIInputStream, this)
        NS_QI_ENTRY(nsISupports, this)
        *result = nullptr;
        return NS_NOINTERFACE;
    }
    nsresult Close() override
    {
        // From here on Available and Read answer without touching the source.
        mClosed = true;
        return mSource ? mSource->Close() : NS_OK;
    }
    nsresult Available(PRUint32 *count) override
    {
        if (!count)
            return NS_ERROR_NULL_POINTER;
        *count = 0;
        if (mClosed)
            return NS_BASE_STREAM_CLOSED;
        const nsresult rv = mSource->Available(count);
        // With 100 bytes left of the limit and 4096 available, the count becomes 100. Once the
        // limit is used up it is 0, which nsInputStreamPump takes as the end of the stream.
        if (NS_SUCCEEDED(rv) && mLeft >= 0 && *count > mLeft)
            *count = (PRUint32)mLeft;
        return rv;
    }
    nsresult Read(char *buffer, PRUint32 count, PRUint32 *read) override
    {
        if (!read)
            return NS_ERROR_NULL_POINTER;
        *read = 0;
        if (mClosed)
            return NS_OK;
        if (mLeft >= 0 && count > mLeft)
            count = (PRUint32)mLeft;
        // At the limit count is 0, so the source is not asked and the read succeeds with nothing.
        const nsresult rv = count ? mSource->Read(buffer, count, read) : NS_OK;
        if (NS_FAILED(rv))
            return rv;
        mDone += *read;
        if (mLeft >= 0)
            mLeft -= *read;
        // Also called for the empty read at the end, which reports the last total once more.
        mTransport->readProgress(mDone);
        if (*read == 0 && mCloseWhenDone)
            Close();
        return NS_OK;
    }

private:
    ~TransportStream() override = default;
    PRUint32 mRefCnt = 0;
    nsCOMPtr<nsInputTransport> mTransport;
    nsCOMPtr<nsIInputStream> mSource;
    // Bytes the limit still allows; a negative value means no limit and is never counted down.
    PRInt64 mLeft;
    PRBool mCloseWhenDone;
    PRUint64 mDone = 0;
    bool mClosed = false;
};
}

nsInputTransport::nsInputTransport(nsIInputStream *source, PRInt64 readLimit,
                                   PRBool closeWhenDone)
    : mSource(source), mReadLimit(readLimit), mCloseWhenDone(closeWhenDone)
{
}

nsresult
nsInputTransport::QueryInterface(const nsIID &iid, void **result)
{
    if (!result)
        return NS_ERROR_NULL_POINTER;
    NS_QI_ENTRY(nsITransport, this)
    NS_QI_ENTRY(nsISupports, this)
    *result = nullptr;
    return NS_NOINTERFACE;
}

nsresult
nsInputTransport::SetEventSink(nsITransportEventSink *sink, nsIEventQueue *queue)
{
    mSink = sink;
    mQueue = queue;
    return NS_OK;
}

nsresult
nsInputTransport::OpenInputStream(PRUint32, PRUint32, PRUint32, nsIInputStream **stream)
{
    if (!stream)
        return NS_ERROR_NULL_POINTER;
    *stream = nullptr;
    if (mOpened)
        return NS_ERROR_IN_PROGRESS;
    TransportStream *s = new (std::nothrow) TransportStream(this, mSource, mReadLimit, mCloseWhenDone);
    if (!s)
        return NS_ERROR_OUT_OF_MEMORY;
    s->AddRef();
    // Set only after the allocation succeeded, so a call that ran out of memory can be repeated.
    mOpened = true;
    *stream = s;
    return NS_OK;
}

void
nsInputTransport::readProgress(PRUint64 progress)
{
    if (!mSink)
        return;
    // The event captures both references, so the sink and the transport survive until it runs,
    // even if SetEventSink names another sink meanwhile.
    nsCOMPtr<nsITransportEventSink> sink = mSink;
    nsCOMPtr<nsInputTransport> self = this;
    // Without a limit the maximum is the largest 64-bit value. With a limit of 500 it is 500, even
    // if the source holds less.
    const PRUint64 max = mReadLimit >= 0 ? (PRUint64)mReadLimit : ~PRUint64(0);
    auto event = [sink, self, progress, max]() {
        sink->OnTransportStatus(self.get(), NS_NET_STATUS_READING, progress, max);
    };
    if (mQueue)
        mQueue->PostEvent(event);
    else
        event();
}
