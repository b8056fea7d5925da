#ifndef nsInputStreamPump_h
#define nsInputStreamPump_h

#include "nsCOMPtr.h"
#include "nsIEventQueue.h"
#include "nsIInputStream.h"
#include "nsIInputStreamPump.h"
#include "nsIStreamListener.h"

// Reads a stream in steps run from the calling thread's event queue: the
// listener gets OnStartRequest, OnDataAvailable for what each step finds,
// and OnStopRequest at the end of the stream, on a failure or a cancel.
class nsInputStreamPump : public nsIInputStreamPump
{
public:
    nsInputStreamPump() = default;
    NS_IMPL_INLINE_REFCOUNTING
    nsresult QueryInterface(const nsIID &iid, void **result) override;
    nsresult GetName(nsACString &name) override;
    nsresult IsPending(PRBool *pending) override;
    nsresult GetStatus(nsresult *status) override;
    nsresult Cancel(nsresult status) override;
    nsresult Suspend() override;
    nsresult Resume() override;
    nsresult GetLoadGroup(nsILoadGroup **group) override;
    nsresult SetLoadGroup(nsILoadGroup *group) override;
    nsresult GetLoadFlags(PRUint32 *flags) override;
    nsresult SetLoadFlags(PRUint32 flags) override;
    nsresult Init(nsIInputStream *stream, PRInt64 position, PRInt64 length, PRUint32 segmentSize,
                  PRUint32 segmentCount, PRBool closeWhenDone) override;
    nsresult AsyncRead(nsIStreamListener *listener, nsISupports *context) override;

private:
    ~nsInputStreamPump() override = default;
    void post(void (nsInputStreamPump::*step)());
    void start();
    void read();
    void stop();

    PRUint32 mRefCnt = 0;
    nsCOMPtr<nsIInputStream> mStream;
    nsCOMPtr<nsIStreamListener> mListener;
    nsCOMPtr<nsISupports> mContext;
    nsCOMPtr<nsIEventQueue> mQueue;
    nsresult mStatus = NS_OK;
    PRUint32 mLoadFlags = 0;
    PRUint32 mSuspendCount = 0;
    PRUint64 mOffset = 0;
    PRBool mCloseWhenDone = PR_FALSE;
    bool mPending = false;
    bool mWaiting = false;  // a step was held back by Suspend
};

#endif
