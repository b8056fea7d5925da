#ifndef OP_MULTICHANNEL_H
#define OP_MULTICHANNEL_H

// A channel group that may belong to an operator node (null: to none).

#include "CH_MultiChannel.h"

class OP_Node;

class OP_MultiChannel : public CH_MultiChannel
{
public:
    explicit OP_MultiChannel(const char *name = "", OP_Node *node = nullptr)
        : CH_MultiChannel(name), myNode(node)
    {
    }
    OP_Node *getNode() const { return myNode; }

private:
    OP_Node *myNode;
};

#endif
