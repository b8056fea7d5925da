#ifndef nsITransportEventSink_h
#define nsITransportEventSink_h

#include "nsISupports.h"

class nsITransport;

// Told of a transport's status as it reads or writes.
class nsITransportEventSink : public nsISupports
{
public:
    NS_DECLARE_STATIC_IID({0xfc6dd6a3, 0x62bb, 0x49ac, {0x8f, 0x2d, 0x01, 0xbb, 0x3f, 0x91, 0x73, 0xde}})

    virtual nsresult OnTransportStatus(nsITransport *transport, nsresult status, PRUint64 progress, PRUint64 progressMax) = 0;
};

#endif
