/*
 * Declares access to a local file's path, existence and size, and its removal; answers come
 * through out parameters, while the nsresult reports success or failure.
 */
#ifndef nsIFile_h
#define nsIFile_h

#include "nsISupports.h"
#include "nsCString.h"

// A file of the local file system.
class nsIFile : public nsISupports
{
public:
    NS_DECLARE_STATIC_IID({0xe61c6455, 0xb0dc, 0x4831, {0x95, 0xff, 0x01, 0x4b, 0xfa, 0xe8, 0xa7, 0x4b}})

    virtual nsresult GetNativePath(nsACString &path) = 0;
    virtual nsresult Exists(PRBool *exists) = 0;
    virtual nsresult Remove(PRBool recursive) = 0;
    virtual nsresult GetFileSize(PRInt64 *size) = 0;
};

#endif
