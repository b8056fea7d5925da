/*
 * Declares a file stream whose open state is a single descriptor; mFd is -1 before Init and after
 * Close, and the destructor closes whatever is still open.
 */
#ifndef nsFileInputStream_h
#define nsFileInputStream_h

#include "nsIFileInputStream.h"

// An input stream over a local file.
class nsFileInputStream : public nsIFileInputStream
{
public:
    nsFileInputStream() = default;
    NS_IMPL_INLINE_REFCOUNTING
    nsresult QueryInterface(const nsIID &iid, void **result) override;
    // Only file is used: the other three arguments are ignored and the file is opened read-only.
    nsresult Init(nsIFile *file, PRInt32 ioFlags, PRInt32 perm, PRInt32 behaviorFlags) override;
    nsresult Close() override;
    nsresult Available(PRUint32 *count) override;
    nsresult Read(char *buffer, PRUint32 count, PRUint32 *read) override;

private:
    ~nsFileInputStream() override;
    PRUint32 mRefCnt = 0;
    int mFd = -1;
};

#endif
