/*
 * Declares a factory that wraps an input stream in a transport, given a start offset, a read limit
 * and whether to close the stream when done.
 */
#ifndef nsIStreamTransportService_h
#define nsIStreamTransportService_h

#include "nsISupports.h"

class nsIInputStream;
class nsITransport;

// Makes transports over streams.
class nsIStreamTransportService : public nsISupports
{
public:
    NS_DECLARE_STATIC_IID({0xb0f479c9, 0x628b, 0x448d, {0x97, 0xf6, 0xeb, 0xf4, 0x13, 0xfa, 0x19, 0xc3}})

    virtual nsresult CreateInputTransport(nsIInputStream *stream, PRInt64 startOffset, PRInt64 readLimit, PRBool closeWhenDone, nsITransport **transport) = 0;
};

#endif
