#ifndef nsInputTransport_h
#define nsInputTransport_h

#include "nsCOMPtr.h"
#include "nsIEventQueue.h"
#include "nsIInputStream.h"
#include "nsITransport.h"
#include "nsITransportEventSink.h"

// A transport over an input stream: the stream it opens reads the source
// and tells the sink, through its event queue, how far reading has got.
class nsInputTransport : public nsITransport
{
public:
    nsInputTransport(nsIInputStream *source, PRInt64 readLimit, PRBool closeWhenDone);
    NS_IMPL_INLINE_REFCOUNTING
    nsresult QueryInterface(const nsIID &iid, void **result) override;
    nsresult SetEventSink(nsITransportEventSink *sink, nsIEventQueue *queue) override;
    nsresult OpenInputStream(PRUint32 flags, PRUint32 segmentSize, PRUint32 segmentCount,
                             nsIInputStream **stream) override;

    // Called by the opened stream after each read.
    void readProgress(PRUint64 progress);

private:
    ~nsInputTransport() override = default;
    PRUint32 mRefCnt = 0;
    nsCOMPtr<nsIInputStream> mSource;
    PRInt64 mReadLimit;
    PRBool mCloseWhenDone;
    nsCOMPtr<nsITransportEventSink> mSink;
    nsCOMPtr<nsIEventQueue> mQueue;
    bool mOpened = false;
};

#endif
