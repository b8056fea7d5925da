/*
 * Declares a request extended with the URI it loads, the type, charset and length of its content,
 * an owner, notification callbacks and two ways to start. Open hands back a stream for the caller
 * to read, while AsyncOpen takes a listener and a context object. Getters answer through out
 * parameters, which leaves the nsresult free to report success or failure.
 */
#ifndef nsIChannel_h
#define nsIChannel_h

#include "nsIRequest.h"

class nsIURI;
class nsIInterfaceRequestor;
class nsIInputStream;
class nsIStreamListener;

// A request that loads what a URI names.
class nsIChannel : public nsIRequest
{
public:
    NS_DECLARE_STATIC_IID({0x678c614a, 0x0571, 0x4ec9, {0xa0, 0xce, 0x73, 0xc2, 0xb2, 0x7e, 0x19, 0xee}})

    virtual nsresult GetOriginalURI(nsIURI **uri) = 0;
    virtual nsresult SetOriginalURI(nsIURI *uri) = 0;
    virtual nsresult GetURI(nsIURI **uri) = 0;
    virtual nsresult GetOwner(nsISupports **owner) = 0;
    virtual nsresult SetOwner(nsISupports *owner) = 0;
    virtual nsresult GetNotificationCallbacks(nsIInterfaceRequestor **callbacks) = 0;
    virtual nsresult SetNotificationCallbacks(nsIInterfaceRequestor *callbacks) = 0;
    virtual nsresult GetSecurityInfo(nsISupports **info) = 0;
    virtual nsresult GetContentType(nsACString &type) = 0;
    virtual nsresult SetContentType(const nsACString &type) = 0;
    virtual nsresult GetContentCharset(nsACString &charset) = 0;
    virtual nsresult SetContentCharset(const nsACString &charset) = 0;
    // The length is a signed 32-bit value, so 2147483647 is the largest it can express.
    virtual nsresult GetContentLength(PRInt32 *length) = 0;
    virtual nsresult SetContentLength(PRInt32 length) = 0;
    virtual nsresult Open(nsIInputStream **stream) = 0;
    virtual nsresult AsyncOpen(nsIStreamListener *listener, nsISupports *context) = 0;
};

#endif
