#ifndef nsMIMEService_h
#define nsMIMEService_h

#include "nsIMIMEService.h"

// The content types of a few extensions.
class nsMIMEService : public nsIMIMEService
{
public:
    nsMIMEService() = default;
    NS_IMPL_INLINE_REFCOUNTING
    nsresult QueryInterface(const nsIID &iid, void **result) override;
    // NS_ERROR_NOT_AVAILABLE for an extension it does not know.
    nsresult GetTypeFromFile(nsIFile *file, nsACString &type) override;

private:
    ~nsMIMEService() override = default;
    PRUint32 mRefCnt = 0;
};

#endif
