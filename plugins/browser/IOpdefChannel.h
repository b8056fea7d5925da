#ifndef IOpdefChannel_h
#define IOpdefChannel_h

#include <nsIChannel.h>

// The channel of one opdef URL.
class IOpdefChannel : public nsIChannel
{
public:
    NS_DECLARE_STATIC_IID({0xad480643, 0x37a3, 0x4bfd, {0x99, 0xb3, 0x37, 0x3c, 0x5c, 0x89, 0x4e, 0x36}})
};

#endif
