/*
 * Reads a regular file through a POSIX descriptor. Init opens it, Available and Read work from the
 * descriptor's own offset, and Close puts mFd back to -1, the value that marks a closed stream.
 * Once closed, Available reports NS_BASE_STREAM_CLOSED, while Read succeeds with zero bytes, the
 * same answer as at the end of the file.
 */
#include "nsFileInputStream.h"

#include "nsIFile.h"
#include "nsSupportsUtils.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

nsFileInputStream::~nsFileInputStream()
{
    Close();
}

nsresult
nsFileInputStream::QueryInterface(const nsIID &iid, void **result)
{
    if (!result)
        return NS_ERROR_NULL_POINTER;
    NS_QI_ENTRY(nsIFileInputStream, this)
    NS_QI_ENTRY(nsIInputStream, this)
    NS_QI_ENTRY(nsISupports, this)
    *result = nullptr;
    return NS_NOINTERFACE;
}

nsresult
nsFileInputStream::Init(nsIFile *file, PRInt32, PRInt32, PRInt32)
{
    if (!file)
        return NS_ERROR_NULL_POINTER;
    // Drops a descriptor left by an earlier Init, so the object can be pointed at another file
    // without leaking one.
    Close();
    nsCString path;
    file->GetNativePath(path);
    mFd = path.IsEmpty() ? -1 : open(path.get(), O_RDONLY | O_CLOEXEC);
    if (mFd < 0)
        return errno == EACCES ? NS_ERROR_FILE_ACCESS_DENIED : NS_ERROR_FILE_NOT_FOUND;
    struct stat st;
    // Opening a directory read-only succeeds, so the type is checked afterwards; anything but a
    // regular file is reported as not found.
    if (fstat(mFd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        Close();
        return NS_ERROR_FILE_NOT_FOUND;
    }
    return NS_OK;
}

nsresult
nsFileInputStream::Close()
{
    if (mFd >= 0)
        close(mFd);
    mFd = -1;
    return NS_OK;
}

nsresult
nsFileInputStream::Available(PRUint32 *count)
{
    if (!count)
        return NS_ERROR_NULL_POINTER;
    *count = 0;
    if (mFd < 0)
        return NS_BASE_STREAM_CLOSED;
    struct stat st;
    const off_t here = lseek(mFd, 0, SEEK_CUR);
    if (fstat(mFd, &st) != 0 || here < 0)
        return NS_ERROR_FAILURE;
    // A file cut shorter than the current offset gives 0 instead of a negative count. Large
    // remainders are capped: with 3 GiB left the count is 2147483647.
    const off_t left = st.st_size > here ? st.st_size - here : 0;
    *count = left > 0x7fffffff ? 0x7fffffffu : (PRUint32)left;
    return NS_OK;
}

nsresult
nsFileInputStream::Read(char *buffer, PRUint32 count, PRUint32 *read)
{
    if (!buffer || !read)
        return NS_ERROR_NULL_POINTER;
    *read = 0;
    if (mFd < 0)
        return NS_OK;
    for (;;)
    {
        const ssize_t n = ::read(mFd, buffer, count);
        // A signal that interrupts the call before any data arrives is not a failure, so the read
        // is repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return NS_ERROR_FAILURE;
        *read = (PRUint32)n;
        return NS_OK;
    }
}
