/*
 * Declares a callback that receives a request's progress and its maximum as 64-bit values,
 * together with the request and a context object.
 */
#ifndef nsIProgressEventSink_h
#define nsIProgressEventSink_h

#include "nsISupports.h"

class nsIRequest;

// Told how far a request has got.
class nsIProgressEventSink : public nsISupports
{
public:
    NS_DECLARE_STATIC_IID({0xfe093612, 0x63d0, 0x4b3a, {0x81, 0xa2, 0x59, 0x62, 0x65, 0x0d, 0xb9, 0xb5}})

    virtual nsresult OnProgress(nsIRequest *request, nsISupports *context, PRUint64 progress, PRUint64 progressMax) = 0;
};

#endif
