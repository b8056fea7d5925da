#ifndef nsIClassInfo_h
#define nsIClassInfo_h

#include "nsISupports.h"

// What a component's class offers: its interfaces.
class nsIClassInfo : public nsISupports
{
public:
    NS_DECLARE_STATIC_IID({0xedc49ad8, 0xfaa2, 0x4e96, {0x8f, 0xa3, 0x0c, 0x91, 0xc7, 0x44, 0x96, 0xa6}})

    virtual nsresult GetInterfaces(PRUint32 *count, nsIID ***array) = 0;
};

#endif
