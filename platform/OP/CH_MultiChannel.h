#ifndef CH_MULTICHANNEL_H
#define CH_MULTICHANNEL_H

// A named group of channels shown together (one row of a channel
// editor).  The channels are not owned.

#include "CH_Channel.h"

#include <string>
#include <vector>

class CH_MultiChannel
{
public:
    explicit CH_MultiChannel(const char *name = "") : myName(name ? name : "") {}
    virtual ~CH_MultiChannel() = default;

    const std::string &getName() const { return myName; }
    void setName(const char *name) { myName = name ? name : ""; }
    void append(CH_Channel *channel)
    {
        if (channel)
            myChannels.push_back(channel);
    }
    void clear() { myChannels.clear(); }
    int entries() const { return int(myChannels.size()); }
    CH_Channel *operator()(int i) const { return myChannels[size_t(i)]; }

private:
    std::vector<CH_Channel *> myChannels;
    std::string myName;
};

#endif
