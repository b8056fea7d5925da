#ifndef nsIMIMEService_h
#define nsIMIMEService_h

#include "nsISupports.h"
#include "nsCString.h"

class nsIFile;

// The content type of a file, by its extension.
class nsIMIMEService : public nsISupports
{
public:
    NS_DECLARE_STATIC_IID({0x88f8926b, 0xb3f7, 0x4c02, {0x9d, 0xb5, 0xad, 0x28, 0xdf, 0x69, 0xf9, 0x49}})

    virtual nsresult GetTypeFromFile(nsIFile *file, nsACString &type) = 0;
};

#endif
