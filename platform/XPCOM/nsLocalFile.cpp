/*
 * Keeps one absolute path and answers each question about it with a fresh system call, so nothing
 * about the file itself is cached. The factory function makes the object, hands it over with one
 * reference, and sets the path only when it is not empty. Failed system calls go through
 * fromErrno, which turns errno into a result code.
 */
#include "nsLocalFile.h"

#include "nsSupportsUtils.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
nsresult
fromErrno()
{
    // Reads errno, so call it straight after the failing system call, before anything else can
    // overwrite it.
    return errno == ENOENT ? NS_ERROR_FILE_NOT_FOUND
           : errno == EACCES || errno == EPERM ? NS_ERROR_FILE_ACCESS_DENIED
                                               : NS_ERROR_FAILURE;
}
}

nsresult
nsLocalFile::QueryInterface(const nsIID &iid, void **result)
{
    if (!result)
        return NS_ERROR_NULL_POINTER;
    NS_QI_ENTRY(nsILocalFile, this)
    NS_QI_ENTRY(nsIFile, this)
    NS_QI_ENTRY(nsISupports, this)
    *result = nullptr;
    return NS_NOINTERFACE;
}

nsresult
nsLocalFile::InitWithNativePath(const nsACString &path)
{
    // Relative paths are refused too, and a refused path leaves the earlier mPath in place.
    if (path.IsEmpty() || path.get()[0] != '/')
        return NS_ERROR_FILE_NOT_FOUND;
    mPath = path;
    return NS_OK;
}

nsresult
nsLocalFile::GetNativePath(nsACString &path)
{
    path = mPath;
    return NS_OK;
}

nsresult
nsLocalFile::Exists(PRBool *exists)
{
    if (!exists)
        return NS_ERROR_NULL_POINTER;
    // lstat does not follow links, so a link whose target is gone still exists here, while
    // GetFileSize uses stat and reports on the target.
    struct stat st;
    *exists = !mPath.IsEmpty() && lstat(mPath.get(), &st) == 0;
    return NS_OK;
}

nsresult
nsLocalFile::Remove(PRBool recursive)
{
    if (mPath.IsEmpty())
        return NS_ERROR_FILE_NOT_FOUND;
    struct stat st;
    if (lstat(mPath.get(), &st) != 0)
        return fromErrno();
    // Directories only when empty: the recursive form is not needed here.
    const int rc = S_ISDIR(st.st_mode) ? (recursive ? -1 : rmdir(mPath.get())) : unlink(mPath.get());
    // For a recursive request on a directory rc is -1 without a system call, so errno says nothing
    // and that case must be told apart first.
    if (rc != 0)
        return recursive && S_ISDIR(st.st_mode) ? NS_ERROR_NOT_IMPLEMENTED : fromErrno();
    return NS_OK;
}

nsresult
nsLocalFile::GetFileSize(PRInt64 *size)
{
    if (!size)
        return NS_ERROR_NULL_POINTER;
    struct stat st;
    if (stat(mPath.get(), &st) != 0)
        return fromErrno();
    *size = st.st_size;
    return NS_OK;
}

nsresult
NS_NewNativeLocalFile(const nsACString &path, PRBool, nsILocalFile **result)
{
    if (!result)
        return NS_ERROR_NULL_POINTER;
    *result = nullptr;
    nsLocalFile *f = new (std::nothrow) nsLocalFile();
    if (!f)
        return NS_ERROR_OUT_OF_MEMORY;
    // The count starts at zero; with this reference held, the Release on the error path destroys
    // the object.
    f->AddRef();
    if (!path.IsEmpty())
    {
        const nsresult rv = f->InitWithNativePath(path);
        if (NS_FAILED(rv))
        {
            f->Release();
            return rv;
        }
    }
    *result = f;
    return NS_OK;
}
