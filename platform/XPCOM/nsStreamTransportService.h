/*
 * Declares a service without state of its own beyond its reference count.
 */
#ifndef nsStreamTransportService_h
#define nsStreamTransportService_h

#include "nsIStreamTransportService.h"

// Makes input transports over streams.
class nsStreamTransportService : public nsIStreamTransportService
{
public:
    nsStreamTransportService() = default;
    NS_IMPL_INLINE_REFCOUNTING
    nsresult QueryInterface(const nsIID &iid, void **result) override;
    nsresult CreateInputTransport(nsIInputStream *stream, PRInt64 startOffset, PRInt64 readLimit,
                                  PRBool closeWhenDone, nsITransport **transport) override;

private:
    // Private, so the object cannot live on the stack and is destroyed through Release.
    ~nsStreamTransportService() override = default;
    // Starts at zero, so whoever creates the service must AddRef it before use.
    PRUint32 mRefCnt = 0;
};

#endif
