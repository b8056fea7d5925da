#ifndef nsIModule_h
#define nsIModule_h

#include "nsISupports.h"

// The components of a loaded library.
class nsIModule : public nsISupports
{
public:
    NS_DECLARE_STATIC_IID({0xd5bd307d, 0x8988, 0x430b, {0xa5, 0x37, 0xcc, 0x8c, 0xe4, 0xa8, 0x87, 0xfb}})

    virtual PRUint32 GetComponentCount() = 0;
    virtual const nsCID *GetComponentCID(PRUint32 i) = 0;
    virtual const char *GetComponentContractID(PRUint32 i) = 0;
    virtual nsresult CreateInstance(const nsCID &cid, nsISupports *outer, const nsIID &iid,
                                    void **result) = 0;
};

// The one entry point of a component library.
class nsIFile;
typedef nsresult (*nsGetModuleProc)(nsISupports *componentManager, nsIFile *location,
                                    nsIModule **result);

#endif
