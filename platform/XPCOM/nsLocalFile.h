#ifndef nsLocalFile_h
#define nsLocalFile_h

#include "nsILocalFile.h"

// A file of the local file system, by its path.
class nsLocalFile : public nsILocalFile
{
public:
    nsLocalFile() = default;
    NS_IMPL_INLINE_REFCOUNTING
    nsresult QueryInterface(const nsIID &iid, void **result) override;
    nsresult GetNativePath(nsACString &path) override;
    nsresult Exists(PRBool *exists) override;
    nsresult Remove(PRBool recursive) override;
    nsresult GetFileSize(PRInt64 *size) override;
    nsresult InitWithNativePath(const nsACString &path) override;

private:
    ~nsLocalFile() override = default;
    PRUint32 mRefCnt = 0;
    nsCString mPath;
};

// A local file at path (empty: not yet pointed anywhere).
nsresult NS_NewNativeLocalFile(const nsACString &path, PRBool followLinks, nsILocalFile **result);

#endif
