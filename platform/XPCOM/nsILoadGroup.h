/*
 * Declares a group that requests are added to and removed from; removal also passes a status,
 * which can tell how the request ended.
 */
#ifndef nsILoadGroup_h
#define nsILoadGroup_h

#include "nsISupports.h"

class nsIRequest;

// A group of requests that load together.
class nsILoadGroup : public nsISupports
{
public:
    NS_DECLARE_STATIC_IID({0x5ea82746, 0x02f9, 0x46d3, {0x92, 0x67, 0x4a, 0xe1, 0xe8, 0x18, 0xfc, 0xe7}})

    virtual nsresult AddRequest(nsIRequest *request, nsISupports *context) = 0;
    virtual nsresult RemoveRequest(nsIRequest *request, nsISupports *context, nsresult status) = 0;
};

#endif
