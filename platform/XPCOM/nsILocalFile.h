#ifndef nsILocalFile_h
#define nsILocalFile_h

#include "nsIFile.h"

// A local file that can be pointed at a path.
class nsILocalFile : public nsIFile
{
public:
    NS_DECLARE_STATIC_IID({0xc9eeb3a9, 0x1942, 0x4439, {0xb8, 0x05, 0x8d, 0xb5, 0x5a, 0xe6, 0xad, 0xac}})

    virtual nsresult InitWithNativePath(const nsACString &path) = 0;
};

#endif
