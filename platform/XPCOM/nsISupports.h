#ifndef nsISupports_h
#define nsISupports_h

#include "nsID.h"

// The base of every interface: identity by interface identifier, and
// reference counting.
class nsISupports
{
public:
    NS_DECLARE_STATIC_IID({0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}})

    virtual nsresult QueryInterface(const nsIID &iid, void **result) = 0;
    virtual PRUint32 AddRef() = 0;
    virtual PRUint32 Release() = 0;

protected:
    virtual ~nsISupports() = default;
};

#endif
