#ifndef nsIStreamListener_h
#define nsIStreamListener_h

#include "nsIRequestObserver.h"

class nsIInputStream;

// Given the data of a request as it arrives.
class nsIStreamListener : public nsIRequestObserver
{
public:
    NS_DECLARE_STATIC_IID({0x1015ef63, 0x8b0a, 0x48e1, {0xab, 0x0e, 0x0c, 0x13, 0x17, 0x82, 0x9e, 0xe7}})

    virtual nsresult OnDataAvailable(nsIRequest *request, nsISupports *context, nsIInputStream *stream, PRUint32 offset, PRUint32 count) = 0;
};

#endif
