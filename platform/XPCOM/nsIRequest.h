/*
 * Declares the controls that loads share: state queries, cancelling with a status, suspending and
 * resuming, and access to the load group and flags. GetStatus gives two results: the return value
 * concerns the call, the out parameter the request.
 */
#ifndef nsIRequest_h
#define nsIRequest_h

#include "nsISupports.h"
#include "nsCString.h"

class nsILoadGroup;

// A request that runs on its own: pending until it ends.
class nsIRequest : public nsISupports
{
public:
    NS_DECLARE_STATIC_IID({0x062e724e, 0x77c3, 0x4a9e, {0x9a, 0xe0, 0xb1, 0xbe, 0x56, 0xda, 0x26, 0xa0}})

    virtual nsresult GetName(nsACString &name) = 0;
    virtual nsresult IsPending(PRBool *pending) = 0;
    virtual nsresult GetStatus(nsresult *status) = 0;
    virtual nsresult Cancel(nsresult status) = 0;
    virtual nsresult Suspend() = 0;
    virtual nsresult Resume() = 0;
    virtual nsresult GetLoadGroup(nsILoadGroup **group) = 0;
    virtual nsresult SetLoadGroup(nsILoadGroup *group) = 0;
    virtual nsresult GetLoadFlags(PRUint32 *flags) = 0;
    virtual nsresult SetLoadFlags(PRUint32 flags) = 0;
};

#endif
