/*
 * Adds to the input stream interface an Init that ties the stream to a file; reading then goes
 * through the inherited methods.
 */
#ifndef nsIFileInputStream_h
#define nsIFileInputStream_h

#include "nsIInputStream.h"

class nsIFile;

// An input stream over a local file.
class nsIFileInputStream : public nsIInputStream
{
public:
    NS_DECLARE_STATIC_IID({0xe3e2ed29, 0x96df, 0x482f, {0x95, 0xc8, 0x4e, 0xd5, 0x04, 0xf6, 0x4f, 0x6b}})

    virtual nsresult Init(nsIFile *file, PRInt32 ioFlags, PRInt32 perm, PRInt32 behaviorFlags) = 0;
};

#endif
