#ifndef IOpdefHandler_h
#define IOpdefHandler_h

#include <nsIProtocolHandler.h>

// The handler of the URL scheme "opdef".
class IOpdefHandler : public nsIProtocolHandler
{
public:
    NS_DECLARE_STATIC_IID({0x080a3793, 0x6e9f, 0x4cdf, {0xae, 0xd5, 0x8f, 0xa5, 0x02, 0x0d, 0xaf, 0xf2}})
};

#endif
