#ifndef nsIInterfaceRequestor_h
#define nsIInterfaceRequestor_h

#include "nsISupports.h"

// Hands out interfaces that are not its own.
class nsIInterfaceRequestor : public nsISupports
{
public:
    NS_DECLARE_STATIC_IID({0x36f1fb0e, 0x1845, 0x45f7, {0xa6, 0x80, 0x70, 0x1c, 0xbc, 0xff, 0x60, 0x75}})

    virtual nsresult GetInterface(const nsIID &iid, void **result) = 0;
};

#endif
