/*
 * Declares the factory for one URL scheme. NewURI makes a URI object from text, a charset and a
 * base URI, and NewChannel makes a channel for a URI. The other methods describe the scheme and
 * answer whether a port is allowed.
 */
#ifndef nsIProtocolHandler_h
#define nsIProtocolHandler_h

#include "nsISupports.h"
#include "nsCString.h"

class nsIURI;
class nsIChannel;

// Makes the URIs and channels of one URL scheme.
class nsIProtocolHandler : public nsISupports
{
public:
    NS_DECLARE_STATIC_IID({0xb36ca29c, 0x2ba3, 0x47d6, {0xa9, 0xa9, 0x56, 0xa8, 0xb8, 0x83, 0x18, 0x0a}})

    virtual nsresult GetScheme(nsACString &scheme) = 0;
    virtual nsresult GetDefaultPort(PRInt32 *port) = 0;
    virtual nsresult GetProtocolFlags(PRUint32 *flags) = 0;
    virtual nsresult NewURI(const nsACString &spec, const char *charset, nsIURI *base, nsIURI **result) = 0;
    virtual nsresult NewChannel(nsIURI *uri, nsIChannel **result) = 0;
    virtual nsresult AllowPort(PRInt32 port, const char *scheme, PRBool *allow) = 0;
};

#endif
