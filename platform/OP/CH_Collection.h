#ifndef CH_COLLECTION_H
#define CH_COLLECTION_H

// A set of channels that it owns, over the channel manager (for the
// rate).  Subclasses say what owns the collection and where it lives.

#include "CH_Channel.h"

#include <memory>
#include <string>
#include <vector>

class CH_Manager;
class OP_Node;

class CH_Collection
{
public:
    explicit CH_Collection(CH_Manager *manager) : myManager(manager) {}
    virtual ~CH_Collection() = default;
    CH_Collection(const CH_Collection &) = delete;
    CH_Collection &operator=(const CH_Collection &) = delete;

    CH_Manager *getManager() const { return myManager; }
    void setExpressionLanguage(int language) { myLanguage = language; }
    int getExpressionLanguage() const { return myLanguage; }

    // A new channel, owned here (null when the name is taken).
    CH_Channel *addChannel(const char *name, double defaultValue = 0)
    {
        if (!name || getChannel(name))
            return nullptr;
        myChannels.emplace_back(new CH_Channel(name, defaultValue));
        return myChannels.back().get();
    }
    // A copy of channel (its name, default and keys), owned here; unlike
    // addChannel the name may repeat one of the collection's.
    CH_Channel *copyChannel(const CH_Channel &channel)
    {
        myChannels.emplace_back(new CH_Channel(channel));
        return myChannels.back().get();
    }
    CH_Channel *getChannel(const char *name) const
    {
        for (const auto &c : myChannels)
            if (c->getName() == name)
                return c.get();
        return nullptr;
    }
    int getNumChannels() const { return int(myChannels.size()); }

    virtual OP_Node *getOwner() const = 0;
    virtual std::string getFullPath() const = 0;
    virtual const std::string &getName() const = 0;
    // A channel of the collection changed.
    virtual void changed() = 0;

private:
    std::vector<std::unique_ptr<CH_Channel>> myChannels;
    CH_Manager *myManager;
    int myLanguage = 0;
};

#endif
