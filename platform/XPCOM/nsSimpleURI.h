#ifndef nsSimpleURI_h
#define nsSimpleURI_h

#include "nsIURI.h"

// A URI of the form scheme:path; the path is everything after the colon.
class nsSimpleURI : public nsIURI
{
public:
    nsSimpleURI() = default;
    NS_IMPL_INLINE_REFCOUNTING
    nsresult QueryInterface(const nsIID &iid, void **result) override;
    nsresult GetSpec(nsACString &spec) override;
    nsresult SetSpec(const nsACString &spec) override;
    nsresult GetScheme(nsACString &scheme) override;
    nsresult GetPath(nsACString &path) override;

private:
    ~nsSimpleURI() override = default;
    PRUint32 mRefCnt = 0;
    nsCString mScheme, mPath;
};

#endif
