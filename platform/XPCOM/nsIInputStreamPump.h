#ifndef nsIInputStreamPump_h
#define nsIInputStreamPump_h

#include "nsIRequest.h"

class nsIInputStream;
class nsIStreamListener;

// Reads a stream on the calling thread's event queue and hands its data to a listener.
class nsIInputStreamPump : public nsIRequest
{
public:
    NS_DECLARE_STATIC_IID({0x36167335, 0x9dcc, 0x4ed7, {0xae, 0xf4, 0x73, 0x0c, 0xa0, 0x3f, 0x4c, 0x0e}})

    virtual nsresult Init(nsIInputStream *stream, PRInt64 position, PRInt64 length, PRUint32 segmentSize, PRUint32 segmentCount, PRBool closeWhenDone) = 0;
    virtual nsresult AsyncRead(nsIStreamListener *listener, nsISupports *context) = 0;
};

#endif
