#ifndef OpdefHandler_h
#define OpdefHandler_h

#include "IOpdefHandler.h"

// Makes the simple URIs and the channels of opdef URLs.
class OpdefHandler : public IOpdefHandler
{
public:
    OpdefHandler();

    nsresult QueryInterface(const nsIID &iid, void **result) override;
    NS_IMPL_INLINE_REFCOUNTING
    nsresult GetScheme(nsACString &scheme) override;
    nsresult GetDefaultPort(PRInt32 *port) override;
    nsresult GetProtocolFlags(PRUint32 *flags) override;
    nsresult NewURI(const nsACString &spec, const char *charset, nsIURI *base,
                    nsIURI **result) override;
    nsresult NewChannel(nsIURI *uri, nsIChannel **result) override;
    nsresult AllowPort(PRInt32 port, const char *scheme, PRBool *allow) override;

    // The handler's own factory: no aggregation test, out pointer kept.
    static nsresult Create(nsISupports *outer, const nsIID &iid, void **result);

private:
    ~OpdefHandler() override;
    PRUint32 mRefCnt;
};

#endif
