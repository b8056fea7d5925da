#ifndef nsIInputStream_h
#define nsIInputStream_h

#include "nsISupports.h"

// A stream of bytes to read.
class nsIInputStream : public nsISupports
{
public:
    NS_DECLARE_STATIC_IID({0x847ebcec, 0x0d13, 0x4ead, {0xb0, 0xcb, 0xb3, 0x23, 0xee, 0x17, 0x1b, 0x21}})

    virtual nsresult Close() = 0;
    // Bytes that can be read now; NS_BASE_STREAM_CLOSED once closed.
    virtual nsresult Available(PRUint32 *count) = 0;
    virtual nsresult Read(char *buffer, PRUint32 count, PRUint32 *read) = 0;
};

#endif
