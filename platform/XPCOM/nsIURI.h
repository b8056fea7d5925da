/*
 * Declares access to a URI as text: the whole spec can be read and replaced, while the scheme and
 * path have getters only.
 */
#ifndef nsIURI_h
#define nsIURI_h

#include "nsISupports.h"
#include "nsCString.h"

// A URI: its spec, scheme and path.
class nsIURI : public nsISupports
{
public:
    NS_DECLARE_STATIC_IID({0x2800cb81, 0x133b, 0x424c, {0xa3, 0xbe, 0x84, 0xcc, 0x88, 0xc6, 0x73, 0xfa}})

    virtual nsresult GetSpec(nsACString &spec) = 0;
    virtual nsresult SetSpec(const nsACString &spec) = 0;
    virtual nsresult GetScheme(nsACString &scheme) = 0;
    virtual nsresult GetPath(nsACString &path) = 0;
};

#endif
