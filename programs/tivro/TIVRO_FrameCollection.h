#ifndef TIVRO_FRAMECOLLECTION_H
#define TIVRO_FRAMECOLLECTION_H

// The channels of a playback bar (the "frames" channel of its source):
// owned by nothing and living nowhere.

#include "CH_Collection.h"

#include <string>

class TIVRO_FrameCollection : public CH_Collection
{
public:
    TIVRO_FrameCollection();

    OP_Node *getOwner() const override { return nullptr; }
    std::string getFullPath() const override { return ""; }
    const std::string &getName() const override { return myName; }
    void changed() override {}

private:
    std::string myName;
};

#endif
